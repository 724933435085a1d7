// SPDX-License-Identifier: LGPL-2.1-or-later
// bindBeside: a socket of ours on a UDP socket's own address and port, for what the first does not take.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

// Binds a new non-blocking UDP socket to local, the address and port fdBound is bound to;
// the kernel gives it every datagram that fdBound, once connected, does not match. Neither
// socket lets a third bind the port once both are bound. -1, with a warning, where it cannot.
// Threads: any, as a stream is made (under the grabber's operation lock).
int bindBeside(int fdBound, const sockaddr_in& local);

// The first bytes of a datagram that drainBeside tells: an extended GVSP header.
constexpr size_t kBesideHeadBytes = 20;

// Takes every datagram queued on such a socket, telling each one's sender, its first bytes (up
// to kBesideHeadBytes of them) and its whole length.
template <typename OnDatagram>
// Threads: the one thread that reads the socket beside (the receive or stream source thread).
void drainBeside(int fdBeside, OnDatagram onDatagram)
{
    for (;;) {
        sockaddr_in from {};
        socklen_t nLength = sizeof from;
        uint8_t aHead[kBesideHeadBytes] {};
        const ssize_t nRead = recvfrom(fdBeside, aHead, sizeof aHead, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &nLength);
        if (nRead < 0)
            return;
        const auto nBytes = static_cast<size_t>(nRead);
        onDatagram(from, aHead, nBytes < sizeof aHead ? nBytes : sizeof aHead);
    }
}
