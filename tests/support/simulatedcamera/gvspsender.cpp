// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspSender: a stand-in for a camera's stream channel that sends whatever frame a test makes up.
#include "gvspsender.h"

#include "udpsocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Builds GVSP packets byte by byte and sends them as UDP datagrams from a socket bound to the
// address a test picks. send() makes and sends a small frame with a single data packet, whose
// claimed geometry need not fit its data. framePackets() only returns a frame's packets, so a test
// can leave out, reorder or repeat them before passing them to sendDatagram(). Both sending
// methods go through sendPacket(), which returns false when the constructor got no socket.
constexpr uint8_t kLeader = 1;
constexpr uint8_t kTrailer = 2;
constexpr uint8_t kData = 3;
constexpr uint16_t kImagePayload = 1;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kExtendedHeaderBytes = 20;
constexpr uint32_t kIpUdpBytes = 28;

void put16(std::vector<uint8_t>& packet, uint16_t nValue)
{
    // High byte first, whatever the host's own order: 0x1234 goes out as 0x12, 0x34.
    packet.push_back(static_cast<uint8_t>(nValue >> 8));
    packet.push_back(static_cast<uint8_t>(nValue));
}

void put32(std::vector<uint8_t>& packet, uint32_t nValue)
{
    put16(packet, static_cast<uint16_t>(nValue >> 16));
    put16(packet, static_cast<uint16_t>(nValue));
}

// An image leader's data: flags, payload type, timestamp, then the geometry it claims.
void putImageLeader(std::vector<uint8_t>& packet, uint32_t nPixelFormat, uint32_t nWidth, uint32_t nHeight,
                    uint16_t nPayloadType = kImagePayload)
{
    put16(packet, 0);
    put16(packet, nPayloadType);
    put32(packet, 0); // timestamp, high and low
    put32(packet, 0);
    put32(packet, nPixelFormat);
    put32(packet, nWidth);
    put32(packet, nHeight);
    put32(packet, 0); // offsets x and y
    put32(packet, 0);
    put16(packet, 0); // padding x and y
    put16(packet, 0);
}

// Status, block id, then the packet's format and its 24-bit id in one word.
std::vector<uint8_t> header(uint16_t nBlockId, uint8_t nFormat, uint32_t nPacketId)
{
    std::vector<uint8_t> packet;
    put16(packet, 0);
    put16(packet, nBlockId);
    // Data packet 1 gives 0x03000001; a packet id above 24 bits loses its upper part.
    put32(packet, (uint32_t {nFormat} << 24) | (nPacketId & 0xFFFFFF));
    return packet;
}

}

GvspSender::GvspSender(const std::string& strFromAddress, const std::string& strToAddress, uint16_t nToPort, uint16_t nFromPort)
    : m_strToAddress(strToAddress)
    , m_nToPort(nToPort)
{
    m_nSocket = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in from = socketAddress(strFromAddress, nFromPort);
    // With nFromPort 0 the kernel picks a free port, which port() then reports. A failed bind
    // leaves -1, the mark for no socket.
    if (m_nSocket >= 0 && bind(m_nSocket, reinterpret_cast<const sockaddr*>(&from), sizeof(from)) != 0) {
        close(m_nSocket);
        m_nSocket = -1;
    }
}

GvspSender::~GvspSender()
{
    if (m_nSocket >= 0)
        close(m_nSocket);
}

bool GvspSender::send(const Frame& frame)
{
    std::vector<uint8_t> leader = header(frame.nBlockId, kLeader, 0);
    putImageLeader(leader, frame.pixelFormat, frame.nWidth, frame.nHeight);

    std::vector<uint8_t> data = header(frame.nBlockId, kData, 1);
    // Grows the packet behind its 8 header bytes, which stay as they are: 100 data bytes make a
    // 108-byte datagram.
    data.resize(kHeaderBytes + frame.nDataBytes, 0x5A);

    std::vector<uint8_t> trailer = header(frame.nBlockId, kTrailer, 2);
    put16(trailer, 0);
    put16(trailer, kImagePayload);
    put32(trailer, 0); // reserved
    put32(trailer, frame.nHeight);

    // Stops at the first packet that fails. Leaving out the trailer on request still counts as
    // success.
    return sendPacket(leader.data(), leader.size()) && sendPacket(data.data(), data.size())
        && (!frame.bTrailer || sendPacket(trailer.data(), trailer.size()));
}

bool GvspSender::sendDatagram(const Datagram& datagram)
{
    return sendPacket(datagram.data(), datagram.size());
}

uint16_t GvspSender::port() const
{
    sockaddr_in local {};
    socklen_t nLength = sizeof local;
    if (m_nSocket < 0 || getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&local), &nLength) != 0)
        return 0;
    return ntohs(local.sin_port);
}

uint32_t GvspSender::dataBytesPerPacket(const Stream& stream)
{
    // A 1500-byte packet carries 1464 data bytes with standard ids and 1452 with extended ones.
    // nPacketBytes must exceed the headers: the subtraction is unsigned, and framePackets() steps
    // by the result.
    return stream.nPacketBytes - kIpUdpBytes - static_cast<uint32_t>(stream.bExtendedIds ? kExtendedHeaderBytes : kHeaderBytes);
}

uint8_t GvspSender::patternByte(uint64_t nBlockId, size_t nOffset)
{
    // Mixes in the offset's higher bytes so that 256-byte stretches differ. Block 1, offset 300:
    // 0x2C ^ 0x01 ^ 0x9D is 0xB0.
    return static_cast<uint8_t>(nOffset ^ (nOffset >> 8) ^ (nOffset >> 16) ^ (nBlockId * 0x9D) ^ (nBlockId >> 8));
}

GvspSender::Datagram GvspSender::packet(bool bExtendedIds, uint16_t nStatus, uint64_t nBlockId, uint8_t nContent, uint32_t nPacketId,
                                        const std::vector<uint8_t>& data)
{
    Datagram datagram;
    put16(datagram, nStatus);
    if (bExtendedIds) {
        put16(datagram, 0);
        // The top bit marks the 20-byte header with a 64-bit block id and a 32-bit packet id; a
        // data packet's word is 0x83000000.
        put32(datagram, 0x80000000u | (uint32_t {nContent} << 24));
        put32(datagram, static_cast<uint32_t>(nBlockId >> 32));
        put32(datagram, static_cast<uint32_t>(nBlockId));
        put32(datagram, nPacketId);
    } else {
        // The standard header has room for 16 bits, so block 0x10001 goes out as 1.
        put16(datagram, static_cast<uint16_t>(nBlockId));
        put32(datagram, (uint32_t {nContent} << 24) | (nPacketId & 0xFFFFFF));
    }
    datagram.insert(datagram.end(), data.begin(), data.end());
    return datagram;
}

std::vector<uint8_t> GvspSender::leaderData(const Claims& claims, uint16_t nPayloadType)
{
    std::vector<uint8_t> data;
    putImageLeader(data, claims.pixelFormat, claims.nWidth, claims.nHeight, nPayloadType);
    return data;
}

std::vector<uint8_t> GvspSender::trailerData(uint32_t nHeight, uint16_t nPayloadType)
{
    std::vector<uint8_t> data;
    put16(data, 0);
    put16(data, nPayloadType);
    put32(data, 0); // reserved
    put32(data, nHeight);
    return data;
}

std::vector<GvspSender::Datagram> GvspSender::framePackets(const Stream& stream, uint64_t nBlockId, const Claims& claims)
{
    std::vector<Datagram> packets {packet(stream.bExtendedIds, 0, nBlockId, kLeader, 0, leaderData(claims))};

    const size_t nPerPacket = dataBytesPerPacket(stream);
    uint32_t nPacketId = 1;
    for (size_t nOffset = 0; nOffset < stream.nPayloadBytes; nOffset += nPerPacket, ++nPacketId) {
        std::vector<uint8_t> data(std::min<size_t>(nPerPacket, stream.nPayloadBytes - nOffset));
        for (size_t n = 0; n < data.size(); ++n)
            data[n] = patternByte(nBlockId, nOffset + n);
        packets.push_back(packet(stream.bExtendedIds, 0, nBlockId, kData, nPacketId, data));
    }

    packets.push_back(packet(stream.bExtendedIds, 0, nBlockId, kTrailer, nPacketId, trailerData(claims.nHeight)));
    return packets;
}

bool GvspSender::sendPacket(const uint8_t* pPacket, size_t nSize)
{
    const sockaddr_in to = socketAddress(m_strToAddress, m_nToPort);
    // True means the kernel took the whole datagram, not that anyone received it.
    return sendto(m_nSocket, pPacket, nSize, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == static_cast<ssize_t>(nSize);
}
