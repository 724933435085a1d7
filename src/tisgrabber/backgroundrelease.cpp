// BackgroundRelease: the Aravis objects of a lost device, released on threads of the library.
#include "backgroundrelease.h"

#include "logging.h"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

namespace {

struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> pDone;
};

// The releases in progress. Made on the first release, after the statics that a release
// uses, so that at exit it is destroyed before them: its destructor waits for the releases
// still running rather than leaving them to touch what exit tears down.
struct Workers {
    ~Workers() { joinAll(); }

    void joinAll()
    {
        std::list<Worker> running;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running.swap(list);
        }
        for (Worker& worker : running) {
            if (worker.thread.joinable())
                worker.thread.join();
        }
    }

    // Guards list; taken by host threads that stop, close or close the library, and at exit.
    std::mutex mutex;
    std::list<Worker> list;
};

Workers& workers()
{
    static Workers s_workers;
    return s_workers;
}

// Joins the workers that have finished, so their number stays that of releases in progress.
void joinFinished()
{
    std::list<Worker> finished;
    {
        Workers& all = workers();
        std::lock_guard<std::mutex> lock(all.mutex);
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

namespace BackgroundRelease {

void start(ClosedDevice device)
{
    if (device.pLive != nullptr)
        device.pLive->stopReceiving();
    joinFinished();
    std::shared_ptr<ClosedDevice> pDevice;
    try {
        pDevice = std::make_shared<ClosedDevice>(std::move(device));
        auto pDone = std::make_shared<std::atomic<bool>>(false);
        Workers& all = workers();
        std::lock_guard<std::mutex> lock(all.mutex);
        Worker& worker = all.list.emplace_back();
        worker.pDone = pDone;
        try {
            worker.thread = std::thread([pDevice, pDone] {
                pDevice->release();
                pDone->store(true, std::memory_order_release);
            });
        } catch (...) {
            pDone->store(true, std::memory_order_release);
            throw;
        }
        return;
    } catch (const std::exception& exception) {
        qCDebug(lcGrabber, "releasing lost device %s on this thread: %s",
                (pDevice != nullptr ? pDevice->strName : device.strName).c_str(), exception.what());
    }
    (pDevice != nullptr ? *pDevice : device).release();
}

void waitForAll()
{
    workers().joinAll();
}

}
