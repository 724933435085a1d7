// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspAssembler: GVSP datagrams, wherever the reader landed them, put together into frames.
#pragma once

#include "gvspframe.h"
#include "gvsppacket.h"
#include "gvspresendasks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// The assembly of a stream's frames from its datagrams, apart from the socket: a reader asks
// where the payload of each packet it is about to read should land (the place of the packet
// expected next, in its frame's buffer), reads, and hands each datagram on as it landed. A
// datagram that was not the one expected is copied once to its own place, or parsed where it
// landed; a datagram still to be taken that landed in that place is moved out first. A few
// frames are kept in progress, so packets reordered across a frame's end and late trailers
// still count; frames are handed on in block order, each once it is whole, or incomplete when
// it times out or its buffer is needed. Lost packets are asked again where the camera resends:
// each period while their frame lives, each at most ten times, and no more of them than twice
// the packets that came (the frames in progress' worth held in reserve). Every copy is bounded
// by the frame buffer.
//
// Threads: one thread at a time, the stream's receive thread; only the counts are read from
// others.
class GvspAssembler {
public:
    using Clock = std::chrono::steady_clock;

    struct Config {
        uint32_t nPayloadBytes = 0; // the camera's payload size: each frame buffer's
        uint32_t nPacketBytes = 0;  // negotiated packet size, counting IP, UDP and GVSP headers
        bool bExtendedIds = false;
        uint32_t nBuffers = 4;      // frames in progress at once, clamped to 2..64
        bool bResend = false;       // ask for lost packets
        uint32_t nMissingAfterMs = 20;  // a packet is asked for this long after a later one came
        uint32_t nFrameTimeoutMs = 100; // an unfinished frame is handed on this long after its last packet
    };

    // Where the assembler's results go; called on the assembler's thread.
    class Output {
    public:
        virtual ~Output() = default;
        // The frame's memory is the assembler's again once it returns.
        // Threads: the assembler's.
        virtual void handOn(const GvspFrame& frame) = 0;
        // Packets nFirst to nLast of the block, lost: ask the camera for them again.
        // Threads: the assembler's.
        virtual void askResend(uint64_t nBlockId, uint32_t nFirst, uint32_t nLast) = 0;
    };

    // Counted by the assembler, readable from any thread, each count relaxed.
    struct Counts {
        std::atomic<uint64_t> nIgnored {0}; // late, duplicate, of the other header kind, unknown content, cut below a header
        std::atomic<uint64_t> nErrors {0};  // error status (bit 15), such as a camera's "packet unavailable"
        std::atomic<uint64_t> nResent {0};  // payload packets marked resent or asked for, whether they fit or not
        std::atomic<uint64_t> nReceived {0};  // datagrams taken, whatever became of them
        std::atomic<uint64_t> nMissing {0};   // packets of the frames handed on that never came, after any resend
        std::atomic<uint64_t> nRecovered {0}; // resent packets that filled a hole of their frame
    };

    // One datagram as the reader landed it: its header bytes and, nLanded bytes further on in
    // the datagram, the rest of it at pData.
    struct Datagram {
        const uint8_t* pHeader = nullptr; // min(nLength, header bytes) of them
        uint8_t* pData = nullptr;         // its data: at the landing place it was read into, or anywhere
        size_t nLength = 0;               // header and data, as it came
        bool bTruncated = false;          // longer than the room it was read into
    };

    // Usable: a packet size that leaves room for data, a payload size, and (standard ids) no
    // more packets than 24-bit ids count. Threads: any.
    static bool isUsable(const Config& config);
    // The data bytes of every payload packet but the last, 0 where the config is unusable.
    // Threads: any.
    static uint32_t slotBytes(const Config& config);

    // Allocates the frame buffers (left unset: a frame handed on whole has every byte of its
    // data written by its packets); may throw std::bad_alloc. config must be usable.
    // Threads: any, before the receive thread takes it over.
    GvspAssembler(const Config& config, Output& output, Counts& counts);
    ~GvspAssembler();
    GvspAssembler(const GvspAssembler&) = delete;
    GvspAssembler& operator=(const GvspAssembler&) = delete;

    // Threads: any.
    size_t headerBytes() const { return m_nHeaderBytes; }
    uint32_t dataBytes() const { return m_nSlotBytes; }

    // The landing places of the next nCount payload packets expected, in order, each where its
    // packet belongs in its frame while that place is still empty, else its own scratch slot;
    // bScratchOnly puts all of them in scratch slots. landing(n) is where the nth lands.
    // Threads: the receive thread.
    void planLandings(unsigned nCount, bool bScratchOnly);
    uint8_t* landing(unsigned nIndex) const { return m_landing[nIndex]; }
    static constexpr unsigned kMaxLandings = 64;

    // Takes one datagram. nLanding: the planned landing it was read into, or -1 when it landed
    // elsewhere; nUnread: the first planned landing whose datagram is not taken yet (those are
    // moved out of a place a copy goes to). Threads: the receive thread.
    void take(const Datagram& datagram, int nLanding, unsigned nUnread, Clock::time_point now);

    // Hands on the frames that are done or due, in block order, and asks for lost packets;
    // bDrained: the reader's socket is empty, so quiet is the camera's, not a late read's.
    // Threads: the receive thread.
    void service(Clock::time_point now, bool bDrained);
    // Whether any frame is in progress. Threads: the receive thread.
    bool anyStarted() const;
    // Payload packets of the frame expected to come that are still to come; 0 when no frame is
    // coming in the middle of its payload. Threads: the receive thread.
    uint32_t packetsToCome() const;
    // Forgets the frames in progress; bWaitLeader: a new frame starts at a leader only.
    // Threads: the receive thread.
    void forget(bool bWaitLeader);

private:
    struct FrameSlot;
    struct Expect {
        bool bKnown = false;
        uint64_t nBlockId = 0;
        uint32_t nPacketId = 0;
    };

    uint32_t lastPayloadId(const FrameSlot* pFrame) const;
    Expect after(const FrameSlot& frame, uint32_t nPacketId, uint8_t nContent) const;

    void takeLeader(FrameSlot& frame, const uint8_t* pData, size_t nData, Clock::time_point now);
    void takeTrailer(FrameSlot& frame, uint32_t nPacketId, const uint8_t* pData, size_t nData, Clock::time_point now);
    void takePayload(FrameSlot& frame, const GvspHeader& header, const Datagram& datagram, unsigned nUnread, Clock::time_point now);
    void spillLanding(const uint8_t* pPlace, unsigned nUnread);
    void noteArrival(FrameSlot& frame, uint32_t nPacketId, Clock::time_point now);
    void ignore();
    void countResent(const GvspHeader& header, bool bAskedFor, bool bFilled);
    void countMissing(const FrameSlot& frame, uint32_t nMissingPayload);

    const FrameSlot* findConst(uint64_t nBlockId) const;
    FrameSlot* find(uint64_t nBlockId);
    FrameSlot* frameFor(uint64_t nBlockId, bool bLeader);
    FrameSlot* acquire(uint64_t nBlockId, bool bMayEvict);
    FrameSlot* oldestStarted();
    bool isLate(uint64_t nBlockId) const;
    void reset(FrameSlot& frame, uint64_t nBlockId, bool bStarted);

    bool isDone(const FrameSlot& frame) const;
    bool isDue(const FrameSlot& frame, Clock::time_point now, bool bDrained) const;
    bool hasNewer(const FrameSlot& frame, bool bDoneOrFar) const;
    void handOn(FrameSlot& frame);
    bool askMissing(FrameSlot& frame, bool bNewer, Clock::time_point now);

    int64_t distance(uint64_t nFrom, uint64_t nTo) const;
    uint64_t nextBlock(uint64_t nBlockId) const;

    Output& m_output;
    Counts& m_counts;
    const uint32_t m_nPayloadBytes;
    const size_t m_nHeaderBytes;
    const uint32_t m_nSlotBytes;  // data of every payload packet but the last
    const uint32_t m_nMaxPackets; // payload packets that fill the payload size
    const bool m_bExtended;
    const bool m_bResend;
    const Clock::duration m_missingAfter;
    const Clock::duration m_frameTimeout;

    std::vector<FrameSlot> m_frames;
    GvspResendAsks m_asks;
    std::unique_ptr<uint8_t[]> m_scratch; // one slot per landing, left unset as the buffers
    uint8_t* m_landing[kMaxLandings] = {};
    unsigned m_nPlanned = 0;

    Expect m_next; // the packet expected after the last one taken
    FrameSlot* m_pLastFrame = nullptr; // the frame of the last datagram taken, while it is in progress
    bool m_bWaitLeader = false;
    bool m_bHaveHanded = false;
    uint64_t m_nLastHanded = 0;
};
