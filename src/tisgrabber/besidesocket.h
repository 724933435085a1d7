// bindBeside: a socket of ours on a UDP socket's own address and port, for what the first does not take.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// Binds a new non-blocking UDP socket to local, the address and port fdBound is bound to;
// the kernel gives it every datagram that fdBound, once connected, does not match. Neither
// socket lets a third bind the port once both are bound. -1, with a warning, where it cannot.
int bindBeside(int fdBound, const sockaddr_in& local);

// Takes every datagram queued on such a socket, telling each one's sender.
template <typename OnSender>
void drainBeside(int fdBeside, OnSender onSender)
{
    for (;;) {
        sockaddr_in from {};
        socklen_t nLength = sizeof from;
        uint8_t nByte = 0;
        if (recvfrom(fdBeside, &nByte, sizeof nByte, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &nLength) < 0)
            return;
        onSender(from);
    }
}
