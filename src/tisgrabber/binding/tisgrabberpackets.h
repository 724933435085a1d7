// SPDX-License-Identifier: LGPL-2.1-or-later
// The packet counters of an open device's stream, outside the module's set of calls; hosts resolve it by name.
#pragma once

#include "tisgrabber.h"

#include <cstdint>

extern "C" {

// Bits of nCounted: the counts the receive path keeps. The others read 0 and mean "not known".
enum {
    TIS_PACKETS_RECEIVED = 1,
    TIS_PACKETS_MISSING = 2,
    TIS_PACKETS_RESEND_REQUESTS = 4,
    TIS_PACKETS_RESENT = 8,
    TIS_PACKETS_RECOVERED = 16,
    TIS_PACKETS_LATE = 32,
    TIS_PACKETS_ERROR = 64,
    TIS_PACKETS_KERNEL_DROPPED = 128,
    TIS_PACKETS_FOREIGN = 256,
};

// A plain C struct of fixed-width fields, the same for every compiler of the host. Versioned
// by its size: the caller sets nSize to the size it knows (sizeof(TIS_PacketCounters) of its
// header); the library fills no byte past it, refuses a size below TIS_PACKET_COUNTERS_SIZE_1
// and writes back the size it filled. Later versions only append fields.
typedef struct TIS_PacketCounters {
    uint32_t nSize;
    uint32_t nCounted;          // TIS_PACKETS_* of the latest stream's receive path
    uint64_t nReceived;         // stream packets of the camera's taken in
    uint64_t nMissing;          // never came, after any resend
    uint64_t nResendRequests;   // resend requests sent to the camera
    uint64_t nResent;           // resent packets that came back
    uint64_t nRecovered;        // resent packets that filled a hole of a frame
    uint64_t nLate;             // came after their frame was done or given up, twice, or could not be placed
    uint64_t nError;            // carried an error status (such as "packet unavailable" for a resend)
    uint64_t nKernelDropped;    // dropped by the kernel as the socket buffer was full
    uint64_t nForeign;          // from another sender than the camera, ignored
    uint64_t nSocketBufferAsked;   // receive buffer asked for the stream socket, bytes
    uint64_t nSocketBufferGranted; // what the kernel set, bytes (0: not known)
    // Version 2: the incomplete frames of TIS_GetStreamCounters by why they broke (each counted
    // once, under the first cause found); every receive path keeps them.
    uint64_t nFramesMissingPackets; // packets never came, after any resend
    uint64_t nFramesSpoiltPackets;  // a packet came that does not fit the frame: cut short, outside the frame, unreadable
    uint64_t nFramesUnlikeLeader;   // every packet came, but the data does not hold the image the leader claims
} TIS_PacketCounters;
#define TIS_PACKET_COUNTERS_SIZE_1 96
#define TIS_PACKET_COUNTERS_SIZE_2 120
static_assert(sizeof(TIS_PacketCounters) == TIS_PACKET_COUNTERS_SIZE_2, "the fields' sizes are part of the binary interface");

// The counts of every stream since the device with this unique name was opened, in any
// grabber of this process. 1 and the fields filled while such a device is open; 0 otherwise,
// or for a size below TIS_PACKET_COUNTERS_SIZE_1.
TISGRABBER_API int32_t TIS_GetPacketCounters(const char* szUniqueName, TIS_PacketCounters* pCounters);

}
