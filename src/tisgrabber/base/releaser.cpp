// SPDX-License-Identifier: LGPL-2.1-or-later
// Releaser: the one place that ends what a stop, a close or a loss leaves of a device, on threads of the library.
#include "releaser.h"

#include "logging.h"

#include <atomic>
#include <list>
#include <thread>

namespace {

struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> pDone;
};

// The jobs in progress. Made on the first job, after the statics that a job uses, so that at
// exit it is destroyed before them: its destructor waits for the jobs still running rather
// than leaving them to touch what exit tears down.
struct Workers {
    ~Workers() { joinAll(); }

    // Until none is left: a job may leave another behind (a device's last reference, dropped
    // once the job that released the camera is over).
    void joinAll()
    {
        for (;;) {
            std::list<Worker> running;
            {
                MutexLock lock(mutex);
                running.swap(list);
            }
            if (running.empty())
                return;
            for (Worker& worker : running) {
                if (worker.thread.joinable())
                    worker.thread.join();
            }
        }
    }

    // Guards list; taken by the threads that stop, close or close the library, and at exit, for
    // the list's edit only: a leaf.
    Mutex mutex;
    std::list<Worker> list TS_GUARDED_BY(mutex);
};

Workers& workers()
{
    static Workers s_workers;
    return s_workers;
}

// Joins the workers that have finished, so their number stays that of jobs in progress.
void joinFinished()
{
    std::list<Worker> finished;
    {
        Workers& all = workers();
        MutexLock lock(all.mutex);
        for (auto it = all.list.begin(); it != all.list.end();) {
            auto next = std::next(it);
            if (it->pDone->load(std::memory_order_acquire))
                finished.splice(finished.end(), all.list, it);
            it = next;
        }
    }
    for (Worker& worker : finished) {
        if (worker.thread.joinable())
            worker.thread.join();
    }
}

}

namespace Releaser {

void Ending::wait() const
{
    MutexLock lock(m_mutex);
    while (!m_bOver)
        m_over.wait(lock);
}

bool Ending::waitUntil(std::chrono::steady_clock::time_point deadline) const
{
    MutexLock lock(m_mutex);
    while (!m_bOver) {
        if (!m_over.waitUntil(lock, deadline))
            return m_bOver;
    }
    return true;
}

bool Ending::isOver() const
{
    MutexLock lock(m_mutex);
    return m_bOver;
}

void Ending::markOver()
{
    {
        MutexLock lock(m_mutex);
        m_bOver = true;
    }
    m_over.notifyAll();
}

std::shared_ptr<Ending> run(std::shared_ptr<Ending> pAfter, std::function<void()> job, WithoutThread without, std::string* pstrNoThread)
{
    joinFinished();
    auto pEnding = std::make_shared<Ending>();
    // One instance of the job, never copied: what it captures goes with it, on the thread that
    // runs it.
    auto pWork = std::make_shared<std::function<void()>>([pAfter = std::move(pAfter), pEnding, job = std::move(job)]() mutable {
        if (pAfter != nullptr)
            pAfter->wait();
        pAfter.reset();
        job();
        job = nullptr;
        pEnding->markOver();
    });
    try {
        auto pDone = std::make_shared<std::atomic<bool>>(false);
        Workers& all = workers();
        MutexLock lock(all.mutex);
        Worker& worker = all.list.emplace_back();
        worker.pDone = pDone;
        try {
            worker.thread = std::thread([pWork, pDone] {
                (*pWork)();
                pDone->store(true, std::memory_order_release);
            });
        } catch (...) {
            pDone->store(true, std::memory_order_release);
            throw;
        }
        return pEnding;
    } catch (const std::exception& exception) {
        if (without == WithoutThread::Leave) {
            // Destroyed here, what the job holds would join the very thread that runs this.
            static_cast<void>(new std::shared_ptr<std::function<void()>>(std::move(pWork)));
            if (pstrNoThread != nullptr)
                *pstrNoThread = exception.what();
            return nullptr;
        }
        qCDebug(lcGrabber, "releasing on this thread: %s", exception.what());
    }
    (*pWork)();
    return pEnding;
}

void waitForAll()
{
    workers().joinAll();
}

}
