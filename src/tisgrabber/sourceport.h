// SourcePort: which source port a camera's stream comes from: learnt from a leader, and followed when the camera moves to another.
#pragma once

#include <cstddef>
#include <cstdint>

// A stream takes datagrams from the camera's address and one source port: the port its first
// GVSP leader of a run came from, never an empty or malformed datagram's, which any process on
// the camera's address (or a spoofer) may send. A camera that opens its stream socket anew
// moves to another port, mid-run or at a start; its leaders then come from the new port while
// the old one has gone quiet. A second sender on the camera's address beside it, whose leaders
// come between the camera's own packets, is not followed.
namespace SourcePort {

// A whole GVSP header of the stream's kind, of a leader.
bool isLeader(const uint8_t* pDatagram, size_t nLength, bool bExtendedIds);

// Datagrams from the camera's address that another port than the stream's sends, one sender
// looked at a time.
// Threads: the thread that reads those datagrams, one at a time.
class Change {
public:
    // Leaders in a row from one other port, with no sign of the stream's own port between
    // them, that move the stream there: a camera that moved costs as many frames.
    static constexpr unsigned kLeadersToFollow = 3;

    // One datagram from nPort; nHeard counts the signs of the stream's own port so far (its
    // packets, or frames that came of them). True when the stream is to take nPort from here on.
    bool offer(uint16_t nPort, const uint8_t* pDatagram, size_t nLength, bool bExtendedIds, uint64_t nHeard);
    void forget() { *this = Change(); }

private:
    uint16_t m_nPort = 0;
    unsigned m_nLeaders = 0;
    uint64_t m_nHeard = 0;
};

}
