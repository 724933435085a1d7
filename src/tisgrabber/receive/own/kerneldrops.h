// SPDX-License-Identifier: LGPL-2.1-or-later
// KernelDrops: the datagrams the kernel dropped at a stream socket whose buffer was full, told by SO_RXQ_OVFL.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

// With SO_RXQ_OVFL on, each datagram read after the socket's first drop carries the socket's
// count of drops until it was queued: packets the kernel had and threw away because the
// reader let the buffer fill, apart from packets that never came. Runs on the thread that
// reads the socket.
class KernelDrops {
public:
    // Room a message's control data needs for the count.
    static constexpr size_t kControlBytes = CMSG_SPACE(sizeof(uint32_t));

    // Turns the count on; false, with a debug line, where the kernel refuses. Threads: any.
    static bool ask(int fd);
    // The drops the message tells of that no earlier message told; 0 without a count (no
    // control data at all, as with every datagram before the socket's first drop).
    // Threads: the socket's reader.
    uint32_t newDrops(const msghdr& message) { return message.msg_controllen == 0 ? 0 : toldDrops(message); }

private:
    uint32_t toldDrops(const msghdr& message);

    uint32_t m_nTold = 0; // the socket's count as last told; it wraps at 32 bits
};

// One warning: the drops, the cause, and the fix (a larger buffer than the system let the
// socket have, or a frame path that keeps up). Threads: any.
void warnKernelDrops(uint64_t nDropped, int nAskedBytes, int nGrantedBytes);
