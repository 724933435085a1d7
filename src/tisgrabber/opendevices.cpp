// OpenDevices: the devices open in some grabber of this process, by unique name, with their counters.
#include "opendevices.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

struct OpenDevice {
    HGRABBER hHolder = nullptr;
    std::shared_ptr<const StreamCounters> pCounters;
    bool bReleasing = false;
};

// Guards g_devices; taken by open and close on host threads, by counter readers and by the
// threads that release devices closed from inside a callback.
std::mutex g_mutex;
std::condition_variable g_released;
std::map<std::string, OpenDevice> g_devices;

}

namespace OpenDevices {

bool claim(const std::string& strName, HGRABBER hHolder, std::shared_ptr<const StreamCounters> pCounters)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_devices.emplace(strName, OpenDevice {hHolder, std::move(pCounters), false}).second;
}

void markReleasing(const std::string& strName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_devices.find(strName);
    if (it != g_devices.end())
        it->second.bReleasing = true;
}

void release(const std::string& strName)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_devices.erase(strName);
    }
    g_released.notify_all();
}

void waitWhileReleasing(const std::string& strName)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    g_released.wait(lock, [&] {
        auto it = g_devices.find(strName);
        return it == g_devices.end() || !it->second.bReleasing;
    });
}

std::shared_ptr<const StreamCounters> counters(const std::string& strName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_devices.find(strName);
    // No grabber holds a name that is being released; its counters live on for the stream
    // that still counts into them until the release has joined its thread.
    return it == g_devices.end() || it->second.bReleasing ? nullptr : it->second.pCounters;
}

HGRABBER holder(const std::string& strName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_devices.find(strName);
    return it == g_devices.end() || it->second.bReleasing ? nullptr : it->second.hHolder;
}

}
