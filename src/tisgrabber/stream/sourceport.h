// SPDX-License-Identifier: LGPL-2.1-or-later
// SourcePort: which source port a camera's stream comes from: learnt from a leader, and followed when the camera moves to another.
#pragma once

#include <arv.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

// A stream takes datagrams from the camera's address and one source port: the port its first
// GVSP leader of a run came from, never an empty or malformed datagram's, which any process on
// the camera's address (or a spoofer) may send. A camera that opens its stream socket anew
// moves to another port, mid-run or at a start; its leaders then come from the new port while
// the old one has gone quiet. A second sender on the camera's address beside it, whose leaders
// come between the camera's own packets, is not followed.
namespace SourcePort {

// The port the camera streams from, where its stream channel's source port register (optional
// in GigE Vision) tells it; 0 where not.
// Threads: host, or inside a frame callback; under the grabber's operation lock.
uint16_t fromRegister(ArvCamera* pCamera);

// A whole GVSP header of the stream's kind, of image content (leader, payload or trailer)
// and no error status: what a stream may take the camera's port from. An empty datagram, one
// cut short or of the other header kind is never the camera's word; a leader alone would leave
// out the packets a reordering link puts before it.
// Threads: any.
bool isStreamPacket(const uint8_t* pDatagram, size_t nLength, bool bExtendedIds);
// The same, of a leader.
// Threads: any.
bool isLeader(const uint8_t* pDatagram, size_t nLength, bool bExtendedIds);

// Datagrams from the camera's address that another port than the stream's sends, one sender
// looked at a time.
// Threads: the thread that reads those datagrams, one at a time.
class Change {
public:
    using Clock = std::chrono::steady_clock;

    // Leaders from one other port, while the stream's own port has been quiet this long, move
    // the stream there: a camera that moved costs as many frames, or that long. A second
    // sender beside the camera, whose leaders come while the camera streams, is never
    // followed, however its datagrams and the camera's are read in batches.
    static constexpr unsigned kLeadersToFollow = 3;
    static constexpr std::chrono::milliseconds kQuiet {250};

    // One datagram from nPort; lastHeard is when the stream's own port last sent something
    // (a packet, or a frame of its packets). True when the stream is to take nPort from here on.
    // Threads: the thread that reads those datagrams.
    bool offer(uint16_t nPort, const uint8_t* pDatagram, size_t nLength, bool bExtendedIds, Clock::time_point lastHeard,
               Clock::time_point now);
    // Threads: the thread that reads those datagrams, or a resume while it is stopped.
    void forget() { *this = Change(); }

    // When the stream's own port was last heard, as one thread notes it and another reads it.
    // Threads: any, relaxed: noted by the stream thread and by a resume, read by the thread
    // that looks at the other ports' datagrams.
    class Heard {
    public:
        // Threads: any (relaxed).
        void note(Clock::time_point at) { m_nAt.store(at.time_since_epoch().count(), std::memory_order_relaxed); }
        // Threads: any (relaxed).
        Clock::time_point last() const { return Clock::time_point(Clock::duration(m_nAt.load(std::memory_order_relaxed))); }

    private:
        std::atomic<Clock::rep> m_nAt {0};
    };

private:
    uint16_t m_nPort = 0;
    unsigned m_nLeaders = 0;
};

}
