// SPDX-License-Identifier: LGPL-2.1-or-later
// FrameRecorder: the frame-ready and device-lost callbacks of a test, recording what arrives.
#include "framerecorder.h"

// The recorder passes itself as user data to two static callbacks, which cast it back, record
// under the mutex and then wake the waiters. The waits and the readers take the same mutex, so a
// test thread can follow what library threads deliver. The library gets a bare pointer, so the
// recorder must outlive the callbacks.
int32_t FrameRecorder::attach(HGRABBER hGrabber)
{
    return IC_SetCallbacks(hGrabber, &FrameRecorder::onFrame, this, &FrameRecorder::onLost, this);
}

void FrameRecorder::setHook(std::function<void(const Frame&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

void FrameRecorder::onFrame(HGRABBER hGrabber, uint8_t* pData, uint32_t nFrameNumber, void* pUserData)
{
    auto* pSelf = static_cast<FrameRecorder*>(pUserData);
    const Frame frame {hGrabber, pData, nFrameNumber, std::this_thread::get_id()};
    std::function<void(const Frame&)> hook;
    {
        std::lock_guard<std::mutex> lock(pSelf->m_mutex);
        pSelf->m_frames.push_back(frame);
        // Copied under the lock and called after its release, so a hook may call back into the
        // recorder without deadlock.
        hook = pSelf->m_hook;
    }
    pSelf->m_changed.notify_all();
    if (hook)
        hook(frame);
}

void FrameRecorder::onLost(HGRABBER /*hGrabber*/, void* pUserData)
{
    auto* pSelf = static_cast<FrameRecorder*>(pUserData);
    {
        std::lock_guard<std::mutex> lock(pSelf->m_mutex);
        ++pSelf->m_nLosses;
    }
    pSelf->m_changed.notify_all();
}

bool FrameRecorder::waitForFrames(size_t nCount, std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts all frames since construction, so a wait after a restart must add the earlier count.
    return m_changed.wait_for(lock, limit, [&] { return m_frames.size() >= nCount; });
}

bool FrameRecorder::waitForLoss(std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_nLosses > 0; });
}

std::vector<FrameRecorder::Frame> FrameRecorder::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

size_t FrameRecorder::frameCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.size();
}

int FrameRecorder::lossCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLosses;
}
