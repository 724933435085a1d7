// SPDX-License-Identifier: LGPL-2.1-or-later
// FrameRecorder: the frame-ready and device-lost callbacks of a test, recording what arrives.
#pragma once

#include "tisgrabber.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Waits are generous because the machines are shared: they bound a hang, they measure nothing.
constexpr std::chrono::seconds kFrameWait {10};

class FrameRecorder {
public:
    struct Frame {
        HGRABBER hGrabber;
        uint8_t* pData;
        uint32_t nNumber;
        std::thread::id thread;
    };

    // Registers both callbacks of this recorder on the grabber.
    int32_t attach(HGRABBER hGrabber);

    // Runs inside each frame callback, on the library's thread, after the frame is recorded.
    void setHook(std::function<void(const Frame&)> hook);

    bool waitForFrames(size_t nCount, std::chrono::seconds limit = kFrameWait);
    bool waitForLoss(std::chrono::seconds limit);

    std::vector<Frame> frames() const;
    size_t frameCount() const;
    int lossCount() const;

private:
    static void onFrame(HGRABBER hGrabber, uint8_t* pData, uint32_t nFrameNumber, void* pUserData);
    static void onLost(HGRABBER hGrabber, void* pUserData);

    // Guards every field below; the library's threads record, the test thread waits and reads.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Frame> m_frames;
    int m_nLosses = 0;
    std::function<void(const Frame&)> m_hook;
};
