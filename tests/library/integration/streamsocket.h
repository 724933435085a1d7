// SPDX-License-Identifier: LGPL-2.1-or-later
// The stream's UDP socket as a test finds it among the process's sockets, and a stray datagram sent to it.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <string>

struct Endpoint {
    in_addr address {};
    uint16_t nPort = 0;
};

// This process's UDP sockets: local address and port by inode.
std::map<std::string, Endpoint> ownUdpSockets();
// Where the UDP sockets that appeared since the snapshot listen (the stream's, and the
// library's own beside it on the same port); port 0 when none did.
Endpoint newUdpEndpoint(const std::map<std::string, Endpoint>& before);
// One datagram from the camera's address that no frame is made of: a leader's header alone,
// which the stream takes for the camera's first packet (junk it would take off the socket). It
// leaves the stream's UDP socket readable, as the camera's first packet would, and completes
// nothing.
bool sendStray(const char* szFromAddress, const Endpoint& stream);
