// SPDX-License-Identifier: LGPL-2.1-or-later
// The link a device streams through, its packet size and its share of the bandwidth budget: an extra of the grabber library, outside the module's set of calls.
#pragma once

#include "tisgrabber.h"

#include <cstdint>

extern "C" {

// How the stream packet size was chosen at open.
enum {
    TIS_PACKET_SIZE_UNKNOWN = 0,      // no stream has started since the open
    TIS_PACKET_SIZE_LOOPBACK = 1,     // the largest the camera offers: loopback carries any size
    TIS_PACKET_SIZE_MTU = 2,          // the largest the host interface's MTU carries
    TIS_PACKET_SIZE_TEST_PACKETS = 3, // the largest of the camera's test packets that reached the host
};

// Where the link's capacity came from.
enum {
    TIS_LINK_SPEED_UNKNOWN = 0,     // none: the budget leaves the link's cameras alone
    TIS_LINK_SPEED_SETTING = 1,     // TIS_SetLinkSpeed
    TIS_LINK_SPEED_ENVIRONMENT = 2, // TISGRABBER_LINK_SPEED
    TIS_LINK_SPEED_KERNEL = 3,      // the speed the network card reports
};

// Versioned by its size: the caller sets nStructSize to sizeof(TIS_StreamLink) of its header.
// Fields are only ever appended; a later library fills no more than the caller's size. The
// packet fields and szInterface are those of the latest stream since the open (szInterface
// empty on loopback or before a stream); the link's are filled while the device streams
// through a link whose capacity is known (else 0).
typedef struct TIS_StreamLink {
    uint32_t nStructSize;
    uint32_t nPacketBytes;        // stream packet size, IP and UDP headers counted
    uint32_t nPacketSizeFoundBy;  // TIS_PACKET_SIZE_*
    uint32_t nInterfaceMtu;       // of the host's interface (0 on loopback)
    char szInterface[16];         // the host's interface that reaches the device, zero-terminated
    uint64_t nLinkBitsPerSecond;  // the link's capacity as the budget takes it (0: unknown)
    uint32_t nLinkSpeedSource;    // TIS_LINK_SPEED_*
    uint32_t nCamerasOnLink;      // cameras of this process streaming through the interface now
    uint64_t nLinkNeedBitsPerSecond; // what they need together
    uint64_t nNeedBitsPerSecond;  // what this device's frames need at its frame rate (0: not streaming)
    uint64_t nShareBitsPerSecond; // this device's share of the link
    uint32_t nPacketDelayTicks;   // the stream channel packet delay last written (0: none)
    uint32_t bFits;               // 1 when the cameras on the link fit its usable part
} TIS_StreamLink;

// The link of the device with this unique name, open in any grabber of this process: 1 and
// the fields filled, 0 when no such device is open or nStructSize is below this version's.
TISGRABBER_API int32_t TIS_GetStreamLink(const char* szUniqueName, TIS_StreamLink* pLink);

// The capacity of a link for the bandwidth budget, in Mb/s, where the card reports none (a
// virtual interface) or a switch port on the way is slower than the card: for the interface of
// this name, or every interface for a null or empty name; 0 forgets the setting. Before
// TISGRABBER_LINK_SPEED; taken at the next start of a camera on the link. 1 when set.
TISGRABBER_API int32_t TIS_SetLinkSpeed(const char* szInterface, uint64_t nMegabitsPerSecond);

// The capacity the bandwidth budget takes for the interface of this name, as a start would
// take it now (TIS_SetLinkSpeed, then TISGRABBER_LINK_SPEED, then the network card's speed):
// 1 with the Mb/s and a TIS_LINK_SPEED_*, 0 (both set to 0) where it is unknown.
TISGRABBER_API int32_t TIS_GetLinkSpeed(const char* szInterface, uint64_t* pnMegabitsPerSecond, uint32_t* pnSource);

}
