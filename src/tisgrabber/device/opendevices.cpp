// SPDX-License-Identifier: LGPL-2.1-or-later
// OpenDevices: the devices open in some grabber of this process, by unique name, with their counters.
#include "opendevices.h"

#include <map>

namespace OpenDevices {

Mutex g_mutex;

}

namespace {

struct OpenDevice {
    HGRABBER hHolder = nullptr;
    std::shared_ptr<const StreamCounters> pCounters;
    bool bReleasing = false;
};

std::map<std::string, OpenDevice> g_devices TS_GUARDED_BY(OpenDevices::g_mutex);
// Signalled as a name is given back, for the opens that wait for its release.
ConditionVariable g_released;

}

namespace OpenDevices {

bool claim(const std::string& strName, HGRABBER hHolder, std::shared_ptr<const StreamCounters> pCounters)
{
    MutexLock lock(g_mutex);
    return g_devices.emplace(strName, OpenDevice {hHolder, std::move(pCounters), false}).second;
}

void markReleasing(const std::string& strName)
{
    MutexLock lock(g_mutex);
    auto it = g_devices.find(strName);
    if (it != g_devices.end())
        it->second.bReleasing = true;
}

void release(const std::string& strName)
{
    {
        MutexLock lock(g_mutex);
        g_devices.erase(strName);
    }
    g_released.notifyAll();
}

void waitWhileReleasing(const std::string& strName)
{
    MutexLock lock(g_mutex);
    for (auto it = g_devices.find(strName); it != g_devices.end() && it->second.bReleasing; it = g_devices.find(strName))
        g_released.wait(lock);
}

std::shared_ptr<const StreamCounters> counters(const std::string& strName)
{
    MutexLock lock(g_mutex);
    auto it = g_devices.find(strName);
    // No grabber holds a name that is being released; its counters live on for the stream
    // that still counts into them until the release has joined its thread.
    return it == g_devices.end() || it->second.bReleasing ? nullptr : it->second.pCounters;
}

HGRABBER holder(const std::string& strName)
{
    MutexLock lock(g_mutex);
    auto it = g_devices.find(strName);
    return it == g_devices.end() || it->second.bReleasing ? nullptr : it->second.hHolder;
}

}
