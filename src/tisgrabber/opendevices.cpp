// OpenDevices: the devices open in some grabber of this process, by unique name, with their counters.
#include "opendevices.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

struct Entry {
    std::shared_ptr<const StreamCounters> pCounters;
    bool bOpen = false;
    unsigned nReleasing = 0;
};

// Guards g_devices; taken by open and close on host threads, by counter readers and by the
// library's release threads. g_released is signalled whenever an entry changes.
std::mutex g_mutex;
std::condition_variable g_released;
std::map<std::string, Entry> g_devices;

void eraseIfUnused(std::map<std::string, Entry>::iterator it)
{
    if (!it->second.bOpen && it->second.nReleasing == 0)
        g_devices.erase(it);
}

}

namespace OpenDevices {

bool claim(const std::string& strName, std::shared_ptr<const StreamCounters> pCounters)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    g_released.wait(lock, [&] {
        auto it = g_devices.find(strName);
        return it == g_devices.end() || it->second.bOpen || it->second.nReleasing == 0;
    });
    Entry& entry = g_devices[strName];
    if (entry.bOpen)
        return false;
    entry.bOpen = true;
    entry.pCounters = std::move(pCounters);
    return true;
}

void release(const std::string& strName)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_devices.find(strName);
        if (it == g_devices.end())
            return;
        it->second.bOpen = false;
        it->second.pCounters.reset();
        eraseIfUnused(it);
    }
    g_released.notify_all();
}

std::shared_ptr<const StreamCounters> counters(const std::string& strName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_devices.find(strName);
    return it == g_devices.end() ? nullptr : it->second.pCounters;
}

void beginRelease(const std::string& strName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_devices[strName].nReleasing;
}

void endRelease(const std::string& strName)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_devices.find(strName);
        if (it == g_devices.end() || it->second.nReleasing == 0)
            return;
        --it->second.nReleasing;
        eraseIfUnused(it);
    }
    g_released.notify_all();
}

}
