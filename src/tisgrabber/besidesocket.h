// bindBeside: a socket of ours on a UDP socket's own address and port, for what the first does not take.
#pragma once

#include <netinet/in.h>

// Binds a new non-blocking UDP socket to local, the address and port fdBound is bound to;
// the kernel gives it every datagram that fdBound, once connected, does not match. Neither
// socket lets a third bind the port once both are bound. -1, with a warning, where it cannot.
int bindBeside(int fdBound, const sockaddr_in& local);
