// FrameCounter: a host's observer that counts the frames the module hands it and keeps their numbers.
#pragma once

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
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_numbers.push_back(pCamera->m_nFrameNumber.load());
        }
        m_changed.notify_all();
    }

    // Waits are generous because the machines are shared: they bound a hang, they measure nothing.
    bool waitForFrames(size_t nCount, std::chrono::seconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_numbers.size() >= nCount; });
    }

    std::vector<uint32_t> numbers() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_numbers;
    }

private:
    // Guards m_numbers; the module's thread appends, the test thread waits and reads.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_numbers;
};
