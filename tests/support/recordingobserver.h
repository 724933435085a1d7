// SPDX-License-Identifier: LGPL-2.1-or-later
// RecordingObserver: a host's observer that keeps what it saw inside each delivery, can hold a
// frame inside the call, and runs the test's own action there.
#pragma once

#include "frameseen.h"
#include "icameraobject.h"
#include "icameraobserver.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class RecordingObserver : public ICameraObserver {
public:
    // Waits are generous because the machines are shared: they bound a hang, they measure nothing.
    static constexpr std::chrono::seconds kFrameWait {10};

    // The next frame numbered at least this is held inside OnCameraFrame until released, so
    // the host's thread can look at the camera while its frame number cannot move on.
    void holdAt(uint32_t nNumber)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nHoldAt = nNumber;
    }

    // The number of the held frame, or 0 when none came in time.
    uint32_t waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, kFrameWait, [&] { return m_nHeld != 0; });
        return m_nHeld;
    }

    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nReleased = std::exchange(m_nHeld, 0);
        }
        m_changed.notify_all();
    }

    // Runs at the end of each OnCameraFrame, on the delivering thread, outside the lock: what a
    // host does with the camera from inside the call.
    void setOnFrame(std::function<void(ICameraObject*)> onFrame)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onFrame = std::move(onFrame);
    }

    void OnCameraFrame(ICameraObject* pCamera) override
    {
        const FrameSeen frame = SeeFrame(pCamera);
        std::function<void(ICameraObject*)> onFrame;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_frames.push_back(frame);
            if (m_nHoldAt != 0 && frame.nFrameNumber >= m_nHoldAt) {
                m_nHoldAt = 0;
                m_nHeld = frame.nFrameNumber;
                m_changed.notify_all();
                m_changed.wait_for(lock, kFrameWait, [&] { return m_nReleased == frame.nFrameNumber; });
            }
            onFrame = m_onFrame;
        }
        m_changed.notify_all();
        if (onFrame)
            onFrame(pCamera);
    }

    bool waitForFrames(size_t nCount)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kFrameWait, [&] { return m_frames.size() >= nCount; });
    }

    std::vector<FrameSeen> frames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

private:
    // Guards every field below; the delivering thread appends and holds, the test thread
    // waits, reads and releases.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<FrameSeen> m_frames;
    uint32_t m_nHoldAt = 0;
    uint32_t m_nHeld = 0;
    uint32_t m_nReleased = 0;
    std::function<void(ICameraObject*)> m_onFrame;
};
