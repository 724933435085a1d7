// Parsing of one GVSP datagram: its header (standard or extended), a leader's and a trailer's data.
#include "gvsppacket.h"

namespace {

constexpr uint32_t kExtendedFlag = 0x80000000u;
constexpr uint32_t kPayloadTypeBits = 0x7FFF; // the type and the chunk bit
constexpr size_t kLeaderGeometryEnd = 24;     // flags, type, timestamp, format, width, height

uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t read32(const uint8_t* p)
{
    return (uint32_t {read16(p)} << 16) | read16(p + 2);
}

uint64_t read64(const uint8_t* p)
{
    return (uint64_t {read32(p)} << 32) | read32(p + 4);
}

}

std::optional<GvspHeader> parseGvspHeader(const uint8_t* pDatagram, size_t nLength)
{
    if (pDatagram == nullptr || nLength < kGvspStandardHeaderBytes)
        return std::nullopt;
    GvspHeader header;
    header.nStatus = read16(pDatagram);
    const uint32_t nInfo = read32(pDatagram + 4);
    header.bExtended = (nInfo & kExtendedFlag) != 0;
    header.nContentType = static_cast<uint8_t>((nInfo >> 24) & 0x7F);
    if (!header.bExtended) {
        header.nBlockId = read16(pDatagram + 2);
        header.nPacketId = nInfo & 0xFFFFFF;
        header.nHeaderBytes = kGvspStandardHeaderBytes;
        return header;
    }
    if (nLength < kGvspExtendedHeaderBytes)
        return std::nullopt;
    header.nBlockId = read64(pDatagram + 8);
    header.nPacketId = read32(pDatagram + 16);
    header.nHeaderBytes = kGvspExtendedHeaderBytes;
    return header;
}

std::optional<GvspLeader> parseGvspLeader(const uint8_t* pData, size_t nLength)
{
    if (pData == nullptr || nLength < 4)
        return std::nullopt;
    GvspLeader leader;
    leader.nPayloadType = read16(pData + 2) & kPayloadTypeBits;
    if (nLength >= kLeaderGeometryEnd) {
        leader.bGeometry = true;
        leader.nPixelFormat = read32(pData + 12);
        leader.nWidth = read32(pData + 16);
        leader.nHeight = read32(pData + 20);
    }
    return leader;
}

// The payload type fills the low half of the first word (the upper half is reserved and 0);
// an image trailer's height follows it, as our sender and Aravis's simulated camera write it.
std::optional<GvspTrailer> parseGvspTrailer(const uint8_t* pData, size_t nLength)
{
    if (pData == nullptr || nLength < 4)
        return std::nullopt;
    GvspTrailer trailer;
    trailer.nPayloadType = read32(pData) & kPayloadTypeBits;
    if (nLength >= 8)
        trailer.nActualHeight = read32(pData + 4);
    return trailer;
}
