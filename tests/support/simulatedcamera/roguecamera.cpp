// SPDX-License-Identifier: LGPL-2.1-or-later
// RogueCamera: a camera's stream channel that spoils frames on purpose, in each way a camera or the path to it can, and the check of what a host got.
#include "roguecamera.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8_t kLeader = 1;
constexpr uint8_t kTrailer = 2;
constexpr uint8_t kPayload = 3;
constexpr uint8_t kAllIn = 4;
constexpr uint16_t kChunkPayload = 4;
constexpr uint16_t kPacketUnavailable = 0x800C;
constexpr uint32_t kIpUdpBytes = 28;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kExtendedHeaderBytes = 20;
constexpr size_t kSerialBytes = 8;
constexpr uint16_t kFarAhead = 20000;
constexpr uint32_t kFarPacketId = 1000;

struct SpoilInfo {
    RogueCamera::Spoil spoil;
    const char* szName;
    RogueCamera::Fate fate;
};

constexpr SpoilInfo kSpoils[] = {
    {RogueCamera::Spoil::None, "None", RogueCamera::Fate::Delivered},
    {RogueCamera::Spoil::BigClaim, "BigClaim", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::Smaller, "Smaller", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::BigId, "BigId", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::BlockZero, "BlockZero", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::ExtendedFlag, "ExtendedFlag", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::ExtendedFrame, "ExtendedFrame", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::HeaderOnly, "HeaderOnly", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::LastLong, "LastLong", RogueCamera::Fate::Either},
    {RogueCamera::Spoil::MiddleShort, "MiddleShort", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::Oversize, "Oversize", RogueCamera::Fate::Either},
    {RogueCamera::Spoil::PacketIdZero, "PacketIdZero", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::PayloadType, "PayloadType", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::FarBlockId, "FarBlockId", RogueCamera::Fate::Stray},
    {RogueCamera::Spoil::EmptyDatagram, "EmptyDatagram", RogueCamera::Fate::Delivered},
    {RogueCamera::Spoil::NoLeader, "NoLeader", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::NoTrailer, "NoTrailer", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::ErrorStatus, "ErrorStatus", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::AllIn, "AllIn", RogueCamera::Fate::Either},
    {RogueCamera::Spoil::CutInHeader, "CutInHeader", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::Missing, "Missing", RogueCamera::Fate::Refused},
    {RogueCamera::Spoil::Twice, "Twice", RogueCamera::Fate::Delivered},
    {RogueCamera::Spoil::Reordered, "Reordered", RogueCamera::Fate::Delivered},
    {RogueCamera::Spoil::ForeignPacket, "ForeignPacket", RogueCamera::Fate::Delivered},
};

const SpoilInfo& infoOf(RogueCamera::Spoil spoil)
{
    return *std::find_if(std::begin(kSpoils), std::end(kSpoils), [spoil](const SpoilInfo& info) { return info.spoil == spoil; });
}

uint16_t nextOf(uint16_t nBlockId, uint16_t nAhead = 1)
{
    const uint32_t nNext = (uint32_t {nBlockId} - 1 + nAhead) % 0xFFFF + 1;
    return static_cast<uint16_t>(nNext);
}

// The same packet with another content type and packet id, its data kept.
GvspSender::Datagram reheaded(const GvspSender::Datagram& packet, uint64_t nBlockId, uint8_t nContent, uint32_t nPacketId)
{
    return GvspSender::packet(false, 0, nBlockId, nContent, nPacketId, std::vector<uint8_t>(packet.begin() + kHeaderBytes, packet.end()));
}

}

RogueCamera::Fate RogueCamera::fateOf(Spoil spoil)
{
    return infoOf(spoil).fate;
}

const char* RogueCamera::nameOf(Spoil spoil)
{
    return infoOf(spoil).szName;
}

std::vector<RogueCamera::Spoil> RogueCamera::allSpoils()
{
    std::vector<Spoil> spoils;
    for (const SpoilInfo& info : kSpoils) {
        if (info.spoil != Spoil::None)
            spoils.push_back(info.spoil);
    }
    return spoils;
}

RogueCamera::RogueCamera(const std::string& strCameraAddress, const std::string& strHostAddress, uint16_t nHostPort,
                         uint32_t nPacketBytes, uint32_t nWidth, uint32_t nHeight, uint16_t nFromPort)
    : m_strCameraAddress(strCameraAddress)
    , m_strHostAddress(strHostAddress)
    , m_nHostPort(nHostPort)
    , m_nPacketBytes(nPacketBytes)
    , m_nWidth(nWidth)
    , m_nHeight(nHeight)
    , m_pSender(std::make_unique<GvspSender>(strCameraAddress, strHostAddress, nHostPort, nFromPort))
    , m_pOtherPort(std::make_unique<GvspSender>(strCameraAddress, strHostAddress, nHostPort))
{
}

bool RogueCamera::takeNewPort()
{
    auto pSender = std::make_unique<GvspSender>(m_strCameraAddress, m_strHostAddress, m_nHostPort);
    if (!pSender->isOpen())
        return false;
    // The old socket closes after the new one is bound, so the new port is another.
    m_pSender = std::move(pSender);
    return true;
}

bool RogueCamera::sendFrame(Spoil spoil)
{
    const uint64_t nSerial = ++m_nSent;
    const uint16_t nBlockId = takeBlockId();
    switch (fateOf(spoil)) {
    case Fate::Delivered:
        m_deliverable.push_back(nSerial);
        break;
    case Fate::Stray:
        ++m_nStrays;
        break;
    case Fate::Either:
        m_either.push_back(nSerial);
        break;
    case Fate::Refused:
        break;
    }
    if (spoil == Spoil::ForeignPacket) {
        // Another frame's bytes under this block id and a packet id of the frame.
        const std::vector<Datagram> other = framePackets(nSerial + 1000, nBlockId, m_nWidth, m_nHeight);
        if (!m_pOtherPort->sendDatagram(other[1]))
            return false;
    }
    return sendAll(spoilt(spoil, nSerial, nBlockId));
}

uint16_t RogueCamera::takeBlockId()
{
    const uint16_t nBlockId = m_nNextBlockId;
    m_nNextBlockId = nextOf(nBlockId);
    return nBlockId;
}

bool RogueCamera::sendAll(const std::vector<Datagram>& datagrams)
{
    return std::all_of(datagrams.begin(), datagrams.end(), [this](const Datagram& datagram) { return m_pSender->sendDatagram(datagram); });
}

// Leader 0, payload 1..N, trailer N + 1, each filling the packet size; the data as the class
// comment tells.
std::vector<GvspSender::Datagram> RogueCamera::framePackets(uint64_t nSerial, uint16_t nBlockId, uint32_t nWidth, uint32_t nHeight,
                                                            bool bExtended) const
{
    GvspSender::Claims claims;
    claims.nWidth = nWidth;
    claims.nHeight = nHeight;
    std::vector<Datagram> packets {GvspSender::packet(bExtended, 0, nBlockId, kLeader, 0, GvspSender::leaderData(claims))};
    const size_t nBytes = size_t {nWidth} * nHeight;
    const size_t nPerPacket = m_nPacketBytes - kIpUdpBytes - (bExtended ? kExtendedHeaderBytes : kHeaderBytes);
    uint32_t nPacketId = 1;
    for (size_t nOffset = 0; nOffset < nBytes; nOffset += nPerPacket, ++nPacketId) {
        std::vector<uint8_t> data(std::min(nPerPacket, nBytes - nOffset));
        for (size_t n = 0; n < data.size(); ++n) {
            const size_t nAt = nOffset + n;
            data[n] = nAt < kSerialBytes ? static_cast<uint8_t>(nSerial >> (8 * (kSerialBytes - 1 - nAt)))
                                         : GvspSender::patternByte(nSerial, nAt);
        }
        packets.push_back(GvspSender::packet(bExtended, 0, nBlockId, kPayload, nPacketId, data));
    }
    packets.push_back(GvspSender::packet(bExtended, 0, nBlockId, kTrailer, nPacketId, GvspSender::trailerData(nHeight)));
    return packets;
}

// The frame's packets as the spoil leaves them; packets[1] is the first payload packet,
// packets.back() the trailer.
std::vector<GvspSender::Datagram> RogueCamera::spoilt(Spoil spoil, uint64_t nSerial, uint16_t nBlockId)
{
    std::vector<Datagram> packets = framePackets(nSerial, nBlockId, m_nWidth, m_nHeight);
    const size_t nTrailer = packets.size() - 1;
    const size_t nMiddle = nTrailer / 2;
    switch (spoil) {
    case Spoil::None:
    case Spoil::ForeignPacket:
        break;
    case Spoil::BigClaim: {
        GvspSender::Claims claims;
        claims.nWidth = m_nWidth;
        claims.nHeight = m_nHeight * 2;
        packets[0] = GvspSender::packet(false, 0, nBlockId, kLeader, 0, GvspSender::leaderData(claims));
        break;
    }
    case Spoil::Smaller:
        packets = framePackets(nSerial, nBlockId, m_nWidth / 2, m_nHeight / 2);
        break;
    case Spoil::BigId:
        packets.insert(packets.begin() + 2, reheaded(packets[1], nBlockId, kPayload, kFarPacketId));
        break;
    case Spoil::BlockZero:
        for (Datagram& packet : packets) {
            packet[2] = 0;
            packet[3] = 0;
        }
        break;
    case Spoil::ExtendedFlag:
        packets[nMiddle][4] |= 0x80;
        ++m_nJunk;
        ++m_nHeaderJunk;
        break;
    case Spoil::ExtendedFrame:
        packets = framePackets(nSerial, nBlockId, m_nWidth, m_nHeight, true);
        m_nJunk += packets.size();
        m_nHeaderJunk += packets.size();
        break;
    case Spoil::HeaderOnly:
        packets[nMiddle].resize(kHeaderBytes);
        break;
    case Spoil::LastLong:
        packets[nTrailer - 1].resize(m_nPacketBytes - kIpUdpBytes, 0xEE);
        break;
    case Spoil::MiddleShort:
        packets[1].resize(packets[1].size() / 2);
        break;
    case Spoil::Oversize:
        packets[nMiddle].resize(m_nPacketBytes - kIpUdpBytes + 64, 0xEE);
        break;
    case Spoil::PacketIdZero:
        packets[nMiddle] = reheaded(packets[nMiddle], nBlockId, kPayload, 0);
        break;
    case Spoil::PayloadType: {
        GvspSender::Claims claims;
        claims.nWidth = m_nWidth;
        claims.nHeight = m_nHeight;
        packets[0] = GvspSender::packet(false, 0, nBlockId, kLeader, 0, GvspSender::leaderData(claims, kChunkPayload));
        packets[nTrailer] = GvspSender::packet(false, 0, nBlockId, kTrailer, static_cast<uint32_t>(nTrailer),
                                               GvspSender::trailerData(m_nHeight, kChunkPayload));
        break;
    }
    case Spoil::FarBlockId:
        packets = framePackets(nSerial, nextOf(nBlockId, kFarAhead), m_nWidth, m_nHeight);
        break;
    case Spoil::EmptyDatagram:
        packets.insert(packets.begin() + static_cast<std::ptrdiff_t>(nMiddle), Datagram());
        ++m_nJunk;
        ++m_nHeaderJunk;
        break;
    case Spoil::NoLeader:
        packets.erase(packets.begin());
        break;
    case Spoil::NoTrailer:
        packets.pop_back();
        break;
    case Spoil::ErrorStatus:
        packets[nMiddle] = GvspSender::packet(false, kPacketUnavailable, nBlockId, kPayload, static_cast<uint32_t>(nMiddle), {});
        ++m_nJunk;
        break;
    case Spoil::AllIn:
        packets.insert(packets.begin() + 2, reheaded(packets[1], nBlockId, kAllIn, 1));
        ++m_nJunk;
        ++m_nHeaderJunk;
        break;
    case Spoil::CutInHeader:
        packets[nMiddle].resize(6);
        ++m_nJunk;
        ++m_nHeaderJunk;
        break;
    case Spoil::Missing:
        packets.erase(packets.begin() + static_cast<std::ptrdiff_t>(nMiddle));
        break;
    case Spoil::Twice:
        packets.insert(packets.begin() + static_cast<std::ptrdiff_t>(nMiddle), packets[nMiddle]);
        ++m_nJunk;
        break;
    case Spoil::Reordered:
        std::reverse(packets.begin() + 1, packets.end() - 1);
        break;
    }
    return packets;
}

bool RogueCamera::holdsWholeFrame(const uint8_t* pData, size_t nBytes, uint64_t& nSerial)
{
    if (pData == nullptr || nBytes < kSerialBytes)
        return false;
    nSerial = 0;
    for (size_t n = 0; n < kSerialBytes; ++n)
        nSerial = (nSerial << 8) | pData[n];
    for (size_t n = kSerialBytes; n < nBytes; ++n) {
        if (pData[n] != GvspSender::patternByte(nSerial, n))
            return false;
    }
    return true;
}
