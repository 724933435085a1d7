// SPDX-License-Identifier: LGPL-2.1-or-later
// The UDP socket of a GigE Vision stream: finding it, sizing it before its first packet, and
// asking whether packets reached it.
#pragma once

#include <arv.h>

// Aravis keeps the stream's socket to itself; it is found among the process's descriptors by
// its local port. -1 when there is none. The descriptor stays Aravis's: it lives as long as
// the stream.
// Threads: any, under the grabber's operation lock or on the stream's thread (it lists the process's descriptors).
int findStreamSocket(ArvGvStream* pStream);

struct SocketBufferSize {
    int nAsked = 0;
    // In the terms of nAsked: the kernel reports twice what it set, counting its own
    // bookkeeping too. 0 when sizing failed.
    int nGranted = 0;
};

// Aravis sizes the socket only when the first frame starts, so the burst of that frame
// meets the system's default buffer; this sizes it at once. With bForce the process passes
// net.core.rmem_max where it may (CAP_NET_ADMIN).
// Threads: any, before the socket's reader starts.
SocketBufferSize sizeStreamSocket(int fd, int nBytes, bool bForce);

// Bytes waiting in the socket: packets that reached the port and that nobody has read.
// Threads: any.
int queuedBytes(int fd);
