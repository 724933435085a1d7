// SPDX-License-Identifier: LGPL-2.1-or-later
// FrameCounter: a host's observer that keeps what it saw of each frame the module handed it.
#pragma once

#include "frameseen.h"
#include "icameraobject.h"
#include "icameraobserver.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class FrameCounter : public ICameraObserver {
public:
    // The module's thread.
    void OnCameraFrame(ICameraObject* pCamera) override
    {
        const FrameSeen frame = SeeFrame(pCamera);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.push_back(frame);
        }
        m_changed.notify_all();
    }

    // Waits are generous because the machines are shared: they bound a hang, they measure nothing.
    bool waitForFrames(size_t nCount, std::chrono::seconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_frames.size() >= nCount; });
    }

    std::vector<FrameSeen> frames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

    std::vector<uint32_t> numbers() const
    {
        std::vector<uint32_t> numbers;
        for (const FrameSeen& frame : frames())
            numbers.push_back(frame.nFrameNumber);
        return numbers;
    }

private:
    // Guards m_frames; the module's thread appends, the test thread waits and reads.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<FrameSeen> m_frames;
};
