// SPDX-License-Identifier: LGPL-2.1-or-later
// CallbackThread: runs posted work in order on one thread.
#include "callbackthread.h"

CallbackThread::CallbackThread()
    : m_thread([this] { run(); })
{
}

CallbackThread::~CallbackThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

std::future<void> CallbackThread::post(std::function<void()> work)
{
    std::packaged_task<void()> task(std::move(work));
    std::future<void> done = task.get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
    return done;
}

// Work still queued at destruction runs before the thread ends, so no future is left broken.
void CallbackThread::run()
{
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        task();
    }
}
