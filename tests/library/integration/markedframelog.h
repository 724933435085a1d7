// SPDX-License-Identifier: LGPL-2.1-or-later
// MarkedFrameLog: what the host saw of each frame delivered from a camera that marks its frames.
#pragma once

#include "framerecorder.h"

#include <cstdint>
#include <mutex>
#include <vector>

class MarkedFrameLog {
public:
    struct Seen {
        uint32_t nNumber;
        uint64_t nSerial;
        bool bWhole; // the camera's whole marked frame, as large as the described image
    };

    // The library's thread, inside the frame callback, while the frame is valid.
    void record(const FrameRecorder::Frame& frame, size_t nPayload);
    // After the stop.
    std::vector<Seen> seen() const;

private:
    // Guards m_seen; the library's thread adds, the test's reads.
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};
