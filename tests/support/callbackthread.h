// SPDX-License-Identifier: LGPL-2.1-or-later
// CallbackThread: one thread of the test double's own that runs posted work in order, as the
// grabber library's thread runs the callbacks.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

class CallbackThread {
public:
    CallbackThread();
    ~CallbackThread();
    CallbackThread(const CallbackThread&) = delete;
    CallbackThread& operator=(const CallbackThread&) = delete;

    // The future becomes ready once the work has run on this thread.
    std::future<void> post(std::function<void()> work);
    std::thread::id id() const { return m_thread.get_id(); }

private:
    void run();

    std::mutex m_mutex; // guards m_queue and m_bStopping
    std::condition_variable m_wake;
    std::deque<std::packaged_task<void()>> m_queue;
    bool m_bStopping = false;
    std::thread m_thread;
};
