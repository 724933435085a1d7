// OpenDevices: the devices open in some grabber of this process, by unique name, with their counters.
#include "opendevices.h"

#include <map>
#include <mutex>

namespace {

// Guards g_devices; taken by open and close on host threads and by counter readers.
std::mutex g_mutex;
std::map<std::string, std::shared_ptr<const StreamCounters>> g_devices;

}

namespace OpenDevices {

bool claim(const std::string& strName, std::shared_ptr<const StreamCounters> pCounters)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_devices.emplace(strName, std::move(pCounters)).second;
}

void release(const std::string& strName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_devices.erase(strName);
}

std::shared_ptr<const StreamCounters> counters(const std::string& strName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_devices.find(strName);
    return it == g_devices.end() ? nullptr : it->second;
}

}
