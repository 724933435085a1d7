// SPDX-License-Identifier: LGPL-2.1-or-later
// firstPacketId: the block id of the oldest packet waiting in a stream's UDP socket.
#include "firstpacketid.h"

#include <sys/socket.h>

#include <cstddef>

namespace {

// Status, block id, info word; the extended header adds a 64-bit block id and a 32-bit packet id.
constexpr size_t kStandardHeader = 8;
constexpr size_t kExtendedHeader = 20;
constexpr uint8_t kExtendedIdFlag = 0x80;

uint64_t bigEndian(const uint8_t* pBytes, size_t nCount)
{
    uint64_t nValue = 0;
    for (size_t i = 0; i < nCount; ++i)
        nValue = (nValue << 8) | pBytes[i];
    return nValue;
}

}

std::optional<uint64_t> firstPacketId(int fdUdp)
{
    if (fdUdp < 0)
        return std::nullopt;
    uint8_t aHeader[kExtendedHeader] {};
    const ssize_t nRead = recv(fdUdp, aHeader, sizeof aHeader, MSG_PEEK | MSG_DONTWAIT);
    if (nRead < static_cast<ssize_t>(kStandardHeader))
        return std::nullopt;
    if ((aHeader[4] & kExtendedIdFlag) == 0)
        return bigEndian(aHeader + 2, 2);
    if (nRead < static_cast<ssize_t>(kExtendedHeader))
        return std::nullopt;
    return bigEndian(aHeader + 8, 8);
}
