// SPDX-License-Identifier: LGPL-2.1-or-later
// Stream counters of the grabber library, outside the module's set of calls; hosts resolve it by name.
#pragma once

#include "tisgrabber.h"

#include <cstdint>

extern "C" {

// How a stream receives its packets.
enum {
    TIS_RECEIVE_PATH_NONE = 0,   // no stream has started since the open
    TIS_RECEIVE_PATH_UDP = 1,    // the stream's UDP socket
    TIS_RECEIVE_PATH_PACKET = 2, // a packet socket with a memory-mapped ring (CAP_NET_RAW)
    TIS_RECEIVE_PATH_GVSP = 3,   // the library's own receiver on the stream's UDP socket, which
                                 // writes each packet straight into the frame
};

// A plain C struct of fixed-width fields, the same for every compiler of the host.
typedef struct TIS_StreamCounters {
    uint64_t nCompleted;
    uint64_t nIncomplete;
    uint64_t nLost;
    // Of the latest stream since the open.
    uint32_t nReceivePath;         // TIS_RECEIVE_PATH_*
    uint32_t nPacketSocketFallbacks; // streams that gave up the packet socket for the UDP socket
    uint64_t nSocketBufferAsked;   // receive buffer asked for the UDP socket, bytes
    uint64_t nSocketBufferGranted; // what the kernel set, bytes, at most net.core.rmem_max without
                                   // CAP_NET_ADMIN (0: the socket was not found)
    uint32_t nFreshStreams;        // streams started again on a new packet socket, as Aravis
                                   // discarded the camera's packets before the first frame
    uint32_t nForeignPackets;      // stream packets ignored as not from the camera's address and
                                   // source port, since the open; stays at UINT32_MAX once there
} TIS_StreamCounters;

// Counters of the stream of the device with this unique name, open in any grabber of this process.
// 1 and the counters filled when such a device is open, 0 otherwise.
TISGRABBER_API int32_t TIS_GetStreamCounters(const char* szUniqueName, TIS_StreamCounters* pCounters);

}
