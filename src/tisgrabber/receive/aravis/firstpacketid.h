// SPDX-License-Identifier: LGPL-2.1-or-later
// firstPacketId: the block id of the oldest packet waiting in a stream's UDP socket.
#pragma once

#include <cstdint>
#include <optional>

// On the packet socket nobody reads the stream's UDP socket, and a full socket drops the newest
// datagrams, so the oldest one waiting is the first packet the camera sent this stream: its
// block id is where the camera's ids begin. Peeked, so the socket keeps it. None when nothing
// waits or the datagram is no GVSP packet.
// Threads: stream (it peeks at the socket the stream reads).
std::optional<uint64_t> firstPacketId(int fdUdp);
