// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspReadLayout: the messages of one recvmmsg, laid out so that datagrams and GRO trains land in their frames, and cut into datagrams again for the assembler.
#pragma once

#include "gvspassembler.h"
#include "kerneldrops.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// With UDP_GRO on, the kernel may hand a read one train of up to 64 datagrams of one size (the
// last may be shorter) in one message, its bytes one after another across the message's iovecs.
// So a read's messages are laid out as the last reads needed: while trains come, the first
// message has as many header/payload iovec pairs as the largest train of late, each header into
// a small array and each payload straight into its frame at the place of the packet expected
// there (the assembler's landings); while none come, every message has one such pair, as
// without GRO. Every message ends in room of its own for a whole train, so nothing is cut
// short: what lands there (a train longer than its pairs, a train in a later message) is copied
// to its place, each segment once. A train whose segments are not of the size a pair holds is
// read back in order from its iovecs and placed by its segments' own headers; so is a train
// that starts elsewhere than expected (a gap, reordering, a leader or trailer inside it, a frame
// boundary): the assembler checks each segment as it checks a datagram, and moves what landed
// in another packet's place.
//
// Threads: the stream's receive thread only.
class GvspReadLayout {
public:
    static constexpr unsigned kMessages = 64;
    // The most a train carries: UDP's length field bounds the coalesced datagram.
    static constexpr size_t kTrainBytes = 65536;
    static constexpr size_t kControlBytes = KernelDrops::kControlBytes + CMSG_SPACE(sizeof(int));

    // May throw std::bad_alloc (the trains' room, left unset until a train lands there).
    // Threads: any, before the receive thread takes it over.
    explicit GvspReadLayout(GvspAssembler& assembler);

    // Lays out nCount messages (at most kMessages); bScratchOnly: nothing lands in a frame.
    // Threads: the receive thread.
    void prepare(unsigned nCount, bool bScratchOnly);
    mmsghdr* messages() { return m_messages.data(); }
    const sockaddr_in& from(unsigned nIndex) const { return m_from[nIndex]; }
    const msghdr& message(unsigned nIndex) const { return m_messages[nIndex].msg_hdr; }
    // The first datagram's header of message nIndex, as far as it came (nLength bytes of it):
    // where the message's first iovec took it. Threads: the receive thread.
    const uint8_t* head(unsigned nIndex, size_t& nLength) const;

    // Hands message nIndex of the read to the assembler, segment by segment.
    // Threads: the receive thread.
    void take(unsigned nIndex, GvspAssembler::Clock::time_point now);
    // After the segments of a read's nRead messages were taken: lays out the next read.
    // Threads: the receive thread.
    void finishRead(unsigned nRead);

    // Reads that found a datagram, and the datagrams they held (a train counts its segments).
    // Threads: the receive thread.
    uint64_t reads() const { return m_nReads; }
    uint64_t segments() const { return m_nSegments; }
    // Messages that held a train of more than one datagram. Threads: the receive thread.
    uint64_t trains() const { return m_nTrains; }

private:
    struct Placement {
        unsigned nFirstLanding = 0;
        unsigned nPairs = 0;
        uint8_t* pTrain = nullptr; // the message's room for a whole train
    };

    void laySingly();
    void layTrains(unsigned nCount);
    void takeTrain(unsigned nIndex, size_t nLength, size_t nSegment, bool bTruncated, GvspAssembler::Clock::time_point now);
    static size_t segmentSize(const msghdr& message, size_t nLength);
    void takeSegment(const uint8_t* pHeader, uint8_t* pData, size_t nLength, bool bTruncated, int nLanding, unsigned nUnread,
                     GvspAssembler::Clock::time_point now);
    uint8_t* linear(unsigned nIndex, size_t nLength);

    GvspAssembler& m_assembler;
    const size_t m_nHeaderBytes;
    const size_t m_nDataBytes;
    std::unique_ptr<uint8_t[]> m_trains;  // kMessages rooms of kTrainBytes
    std::unique_ptr<uint8_t[]> m_linear;  // a train read back in order
    std::array<std::array<uint8_t, kGvspExtendedHeaderBytes>, GvspAssembler::kMaxLandings> m_headers {};
    std::array<iovec, 2 * GvspAssembler::kMaxLandings + kMessages> m_iov {};
    std::array<mmsghdr, kMessages> m_messages {};
    std::array<sockaddr_in, kMessages> m_from {};
    struct alignas(cmsghdr) Control {
        uint8_t aBytes[kControlBytes];
    };
    std::array<Control, kMessages> m_control {};
    std::array<Placement, kMessages> m_placement {};

    unsigned m_nPairs = 1;     // the first message's pairs in the next read; 1 in every message while no train comes
    unsigned m_nLargest = 0;   // segments of the largest train of this read
    bool m_bSingly = false;    // the iovecs are laid out one pair a message
    uint64_t m_nReads = 0;
    uint64_t m_nSegments = 0;
    uint64_t m_nTrains = 0;
};
