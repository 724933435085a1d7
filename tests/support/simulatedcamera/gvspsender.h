// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspSender: a stand-in for a camera's stream channel that sends whatever frame a test makes up.
#pragma once

#include <arv.h>

#include <cstdint>
#include <string>
#include <vector>

// Sends from the address given, the camera's own one included, and from the source port given
// (0: one the system picks). send() makes a frame of one data packet with standard 16-bit
// block ids; framePackets() a camera's whole frame of many packets, in either header kind,
// whose datagrams a test may reorder, repeat, drop or spoil before sendDatagram().
class GvspSender {
public:
    using Datagram = std::vector<uint8_t>;

    // How a stream channel packs its frames.
    struct Stream {
        bool bExtendedIds = false;
        uint32_t nPacketBytes = 1500; // as negotiated: counting IP, UDP and the GVSP header
        uint32_t nPayloadBytes = 640 * 480;
    };
    // What a frame's leader claims.
    struct Claims {
        uint32_t nWidth = 640;
        uint32_t nHeight = 480;
        ArvPixelFormat pixelFormat = ARV_PIXEL_FORMAT_MONO_8;
    };

    struct Frame {
        uint16_t nBlockId;
        uint32_t nWidth;  // as the leader claims them
        uint32_t nHeight;
        ArvPixelFormat pixelFormat;
        uint32_t nDataBytes; // what the one data packet really holds
        bool bTrailer = true; // without it the frame never completes
    };

    GvspSender(const std::string& strFromAddress, const std::string& strToAddress, uint16_t nToPort, uint16_t nFromPort = 0);
    ~GvspSender();
    GvspSender(const GvspSender&) = delete;
    GvspSender& operator=(const GvspSender&) = delete;

    bool isOpen() const { return m_nSocket >= 0; }
    // Leader, one data packet, trailer if asked; false when a packet could not be sent.
    bool send(const Frame& frame);
    bool sendDatagram(const Datagram& datagram);
    // The port it sends from.
    uint16_t port() const;

    // Bytes of data in each payload packet but the last.
    static uint32_t dataBytesPerPacket(const Stream& stream);
    // Leader (id 0), payload packets 1..N holding patternByte() of the block and each byte's
    // offset in the frame, trailer (N + 1).
    static std::vector<Datagram> framePackets(const Stream& stream, uint64_t nBlockId, const Claims& claims);
    static std::vector<Datagram> framePackets(const Stream& stream, uint64_t nBlockId) { return framePackets(stream, nBlockId, Claims()); }
    static Datagram packet(bool bExtendedIds, uint16_t nStatus, uint64_t nBlockId, uint8_t nContent, uint32_t nPacketId,
                           const std::vector<uint8_t>& data);
    // An image leader's data (flags, payload type, timestamp 0, the claimed geometry), and an
    // image trailer's (payload type, the height sent).
    static std::vector<uint8_t> leaderData(const Claims& claims, uint16_t nPayloadType = 1);
    static std::vector<uint8_t> trailerData(uint32_t nHeight, uint16_t nPayloadType = 1);
    // Names both the frame and the byte: a byte moved by any whole number of packets, or taken
    // from another frame, differs.
    static uint8_t patternByte(uint64_t nBlockId, size_t nOffset);

private:
    bool sendPacket(const uint8_t* pPacket, size_t nSize);

    int m_nSocket = -1;
    std::string m_strToAddress;
    uint16_t m_nToPort;
};
