// SPDX-License-Identifier: LGPL-2.1-or-later
// Parsing of one GVSP datagram: its header (standard or extended), a leader's and a trailer's data.
#include "gvsppacket.h"

#include "bigendian.h"

namespace {

constexpr uint32_t kExtendedFlag = 0x80000000u;
constexpr uint32_t kPayloadTypeBits = 0x7FFF; // the type and the chunk bit
constexpr size_t kLeaderGeometryEnd = 24;     // flags, type, timestamp, format, width, height

}

std::optional<GvspHeader> parseGvspHeader(const uint8_t* pDatagram, size_t nLength)
{
    if (pDatagram == nullptr || nLength < kGvspStandardHeaderBytes)
        return std::nullopt;
    GvspHeader header;
    header.nStatus = readBigEndian16(pDatagram);
    const uint32_t nInfo = readBigEndian32(pDatagram + 4);
    header.bExtended = (nInfo & kExtendedFlag) != 0;
    header.nContentType = static_cast<uint8_t>((nInfo >> 24) & 0x7F);
    if (!header.bExtended) {
        header.nBlockId = readBigEndian16(pDatagram + 2);
        header.nPacketId = nInfo & 0xFFFFFF;
        header.nHeaderBytes = kGvspStandardHeaderBytes;
        return header;
    }
    if (nLength < kGvspExtendedHeaderBytes)
        return std::nullopt;
    header.nBlockId = readBigEndian64(pDatagram + 8);
    header.nPacketId = readBigEndian32(pDatagram + 16);
    header.nHeaderBytes = kGvspExtendedHeaderBytes;
    return header;
}

std::optional<GvspLeader> parseGvspLeader(const uint8_t* pData, size_t nLength)
{
    if (pData == nullptr || nLength < 4)
        return std::nullopt;
    GvspLeader leader;
    leader.nPayloadType = readBigEndian16(pData + 2) & kPayloadTypeBits;
    if (nLength >= 12)
        leader.nTimestamp = readBigEndian64(pData + 4);
    if (nLength >= kLeaderGeometryEnd) {
        leader.bGeometry = true;
        leader.nPixelFormat = readBigEndian32(pData + 12);
        leader.nWidth = readBigEndian32(pData + 16);
        leader.nHeight = readBigEndian32(pData + 20);
    }
    return leader;
}

// The payload type fills the low half of the first word (the upper half is reserved and 0), a
// reserved word follows; an image trailer may add the height actually sent.
std::optional<GvspTrailer> parseGvspTrailer(const uint8_t* pData, size_t nLength)
{
    if (pData == nullptr || nLength < 4)
        return std::nullopt;
    GvspTrailer trailer;
    trailer.nPayloadType = readBigEndian32(pData) & kPayloadTypeBits;
    if (nLength >= 12)
        trailer.nActualHeight = readBigEndian32(pData + 8);
    return trailer;
}
