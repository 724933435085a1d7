// SPDX-License-Identifier: LGPL-2.1-or-later
// Latch: a one-way flag one thread raises and another waits for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class Latch {
public:
    void raise()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bRaised = true;
        }
        m_raised.notify_all();
    }

    bool isRaised() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bRaised;
    }

    // False when the limit passed first; the limit only bounds a hang.
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_raised.wait_for(lock, limit, [this] { return m_bRaised; });
    }

private:
    // Guards m_bRaised.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_raised;
    bool m_bRaised = false;
};
