// SPDX-License-Identifier: LGPL-2.1-or-later
// FrameNumbering: turns the camera's frame ids into run-relative numbers that do not wrap at 16 bits.
#pragma once

#include <cstdint>

// GigE Vision block ids are 16 bits and skip 0 when they wrap (65535 is followed by 1);
// extended ids are 64 bits. A run's first frame is number 1 and each later frame is
// numbered by how far its id lies from the newest, so a missing id leaves a gap in the
// numbers, and a frame that completes after newer ones still gets its own number.
//
// Every frame the camera sent is accounted for once: by its buffer, or as lost when a newer
// id passes over it. A frame counted lost that turns up later is found again. A buffer whose
// id is unknown (its leader never arrived) stands for a frame next to the newest, and takes
// the place of the first id passed over after it. A frame older than the run's first known id
// is counted but has no number left, so it is not delivered.
//
// Ids that lie too far behind the newest to be placed, arriving in order, mean the newest was
// not the camera's (another stream's packets) or the camera counts anew: the numbering follows
// them from the second on, and counts the first lost, rather than wait for them to catch up.
//
// An id further ahead of the newest than the window (more frames at once than any receiver's
// buffers hold, so a stall of the host or a jump of the camera's counter, not a loss on the
// wire) is a stray until the next id continues from it: a block id a camera or the path to it
// spoilt, or one read of a packet that was no frame's, would otherwise count thousands of
// frames lost and leave the camera's next frames too far behind to be numbered. The next id
// decides: one within the window after the far one means the camera jumped, and the numbering
// follows from there, the far frame counted lost with those passed over; any other makes the
// far one a stray, counted as such, which moves neither the numbers nor the lost count.
class FrameNumbering {
public:
    // The id of a buffer whose leader never arrived; no camera id is this large.
    static constexpr uint64_t kUnknownId = UINT64_MAX;

    struct Step {
        uint64_t nNumber; // the frame's number, 1 for the run's first; 0 when it has none
        bool bCounted;    // a frame not accounted for before: count its buffer
        uint64_t nLost;   // ids passed over by this one: frames lost whole
        uint64_t nFound;  // frames counted lost before that this buffer turned out to be
        uint64_t nStrays = 0; // far ids before this one found to be strays
    };

    // Threads: the stream's receive thread, as every member of the numbering.
    Step next(uint64_t nFrameId);
    // Before the first next: the run's first frame has this id, whether or not a buffer of it
    // comes, so the ids before the first buffer's count as lost and its number tells how far
    // it lies from the run's start.
    // Threads: the stream's receive thread.
    void beginAt(uint64_t nFirstId);

    // How far id nTo lies ahead of nFrom, 0 when it is not ahead; 64-bit when either is wider
    // than 16 bits.
    // Threads: any (pure).
    static uint64_t idsAhead(uint64_t nFrom, uint64_t nTo);

private:
    // How far ids can lie behind the newest and still be told apart: one bit each.
    static constexpr uint64_t kWindow = 64;

    Step start(uint64_t nFrameId);
    Step placeAhead(uint64_t nFrameId, uint64_t nAhead);
    Step settleFar(uint64_t nFrameId);
    Step advance(uint64_t nFrameId, uint64_t nAhead);
    Step placeBehind(uint64_t nFrameId, uint64_t nBehind);
    Step placeFarBehind(uint64_t nFrameId);
    Step placeUnknown();
    uint64_t distance(uint64_t nFrom, uint64_t nTo) const;
    uint64_t distanceAhead(uint64_t nFrom, uint64_t nTo) const;

    bool m_bStarted = false;
    bool m_bWide = false;
    uint64_t m_nNewestId = 0;
    uint64_t m_nNewestNumber = 0;
    // Bit k stands for the id k behind the newest: its buffer arrived, or an unknown buffer
    // took its place. Ids in neither mask that lie within the run were counted lost.
    uint64_t m_nArrived = 0;
    uint64_t m_nTaken = 0;
    // Unknown buffers not yet given an id: frames after the newest.
    uint64_t m_nUnplaced = 0;
    // The last id too far behind to be placed, while no placeable id has come since.
    bool m_bStray = false;
    uint64_t m_nStrayId = 0;
    // The last id too far ahead, until the next id tells whether the camera jumped there.
    bool m_bFar = false;
    uint64_t m_nFarId = 0;
};
