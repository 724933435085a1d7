// SPDX-License-Identifier: LGPL-2.1-or-later
// RogueCamera: a camera's stream channel that spoils frames on purpose, in each way a camera or the path to it can, and the check of what a host got.
#pragma once

#include "gvspsender.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Stands in for the stream of a camera whose control channel is elsewhere (a fake camera
// that is triggered, so it sends nothing itself): sends Mono8 frames of one geometry with
// standard 16-bit block ids from the camera's address, each frame whole or spoilt one way.
// Every frame carries its serial (1 for the first sent) in its first 8 bytes, big-endian, and
// GvspSender::patternByte(serial, offset) in every later byte, so a host's frame tells which
// frame it is and whether every byte is that frame's.
class RogueCamera {
public:
    enum class Spoil {
        None,
        BigClaim,      // the leader claims twice the height the frame carries
        Smaller,       // a consistent frame of half the width and height: leader, data, trailer
        BigId,         // an extra payload packet with an id far beyond the frame's
        BlockZero,     // the frame under block id 0, which standard ids never use
        ExtendedFlag,  // one payload packet with the extended-id flag set in its info word
        ExtendedFrame, // every packet in the extended header, which the stream was not set to
        HeaderOnly,    // a payload packet without data
        LastLong,      // the last payload packet runs past the payload size
        MiddleShort,   // a payload packet before the last cut short
        Oversize,      // a payload packet longer than the packet size
        PacketIdZero,  // a payload packet with packet id 0
        PayloadType,   // leader and trailer of a non-image payload type (chunk data)
        FarBlockId,    // the frame whole, under a block id 20,000 ahead of the stream's
        EmptyDatagram, // an empty datagram among the frame's packets
        NoLeader,
        NoTrailer,
        ErrorStatus,   // a payload packet replaced by a "packet unavailable" error status
        AllIn,         // an extra packet of content type 4 (all-in)
        CutInHeader,   // a payload packet cut to 6 bytes, short of its header
        Missing,       // a payload packet never sent
        Twice,         // a payload packet sent twice
        Reordered,     // the payload packets in reverse order
        ForeignPacket, // a payload packet of another frame from another port of the camera's address, beside the camera's own
    };
    // What a receiver is to make of a frame spoilt this way.
    enum class Fate {
        Delivered, // whole, every byte its own; what is spoilt lies beside it
        Refused,   // counted incomplete, or lost where nothing of it reached a frame
        Stray,     // counted as a stray block; its own id is lost
        // Every packet of the frame came right, beside one that breaks the stream's rules (a
        // packet past the payload or the packet size, an all-in packet): taken whole by a
        // receiver that keeps each packet's bytes within the frame (Aravis's), refused by one
        // that breaks the frame on such a packet (the library's own).
        Either,
    };
    static Fate fateOf(Spoil spoil);
    static const char* nameOf(Spoil spoil);
    static std::vector<Spoil> allSpoils();

    // nPacketBytes as the camera was told (its stream channel's packet size register), IP and
    // UDP headers included; nFromPort 0 lets the system pick.
    RogueCamera(const std::string& strCameraAddress, const std::string& strHostAddress, uint16_t nHostPort, uint32_t nPacketBytes,
                uint32_t nWidth, uint32_t nHeight, uint16_t nFromPort = 0);

    bool isOpen() const { return m_pSender->isOpen() && m_pOtherPort->isOpen(); }
    // The source port the camera streams from.
    uint16_t port() const { return m_pSender->port(); }
    // From here on the camera streams from a new source port, as one that opens its stream
    // socket anew at each start.
    bool takeNewPort();

    // The next frame, spoilt as asked, under the next block id (65535 is followed by 1).
    bool sendFrame(Spoil spoil = Spoil::None);
    // Frames from the next one on use this block id; a camera that numbers each start anew.
    void setNextBlockId(uint16_t nBlockId) { m_nNextBlockId = nBlockId; }
    uint64_t framesSent() const { return m_nSent; }
    // Frames sent whole, or spoilt beside a whole frame, in the order sent: those a host must get.
    const std::vector<uint64_t>& deliverable() const { return m_deliverable; }
    // Frames of Fate::Either, in the order sent.
    const std::vector<uint64_t>& eitherWay() const { return m_either; }
    uint64_t strays() const { return m_nStrays; }
    // Datagrams the camera sent that belong to no frame of its and break none by their place:
    // empty, cut below a header, of the other header kind, of other content, error statuses,
    // repeats. A receiver counts each somewhere (ignored, or an error).
    uint64_t junkDatagrams() const { return m_nJunk; }
    // Of those, the datagrams that are no GVSP packet of an image stream of standard ids
    // (empty, cut below a header, of the other header kind or of other content).
    uint64_t headerJunk() const { return m_nHeaderJunk; }

    size_t frameBytes() const { return size_t {m_nWidth} * m_nHeight; }
    // True when the nBytes at pData are one whole frame of this camera's; its serial then.
    static bool holdsWholeFrame(const uint8_t* pData, size_t nBytes, uint64_t& nSerial);

private:
    using Datagram = GvspSender::Datagram;

    std::vector<Datagram> framePackets(uint64_t nSerial, uint16_t nBlockId, uint32_t nWidth, uint32_t nHeight, bool bExtended = false) const;
    std::vector<Datagram> spoilt(Spoil spoil, uint64_t nSerial, uint16_t nBlockId);
    bool sendAll(const std::vector<Datagram>& datagrams);
    uint16_t takeBlockId();

    std::string m_strCameraAddress;
    std::string m_strHostAddress;
    uint16_t m_nHostPort;
    uint32_t m_nPacketBytes;
    uint32_t m_nWidth;
    uint32_t m_nHeight;
    std::unique_ptr<GvspSender> m_pSender;
    std::unique_ptr<GvspSender> m_pOtherPort; // the camera's address, another port
    uint16_t m_nNextBlockId = 1;
    uint64_t m_nSent = 0;
    std::vector<uint64_t> m_deliverable;
    std::vector<uint64_t> m_either;
    uint64_t m_nStrays = 0;
    uint64_t m_nJunk = 0;
    uint64_t m_nHeaderJunk = 0;
};
