// FrameNumbering: turns the camera's frame ids into run-relative numbers that do not wrap at 16 bits.
#pragma once

#include <cstdint>

// GigE Vision block ids are 16 bits and skip 0 when they wrap (65535 is followed by 1);
// extended ids are 64 bits. A run's first frame is number 1 and each later frame is
// numbered by how far its id moved on, so a missing id leaves a gap in the numbers.
class FrameNumbering {
public:
    struct Step {
        uint64_t nNumber;  // 1 for the run's first frame
        uint64_t nSkipped; // ids passed over since the previous frame: frames lost whole
    };

    Step next(uint64_t nFrameId);

private:
    bool m_bStarted = false;
    bool m_bWide = false;
    uint64_t m_nLastId = 0;
    uint64_t m_nNumber = 0;
};
