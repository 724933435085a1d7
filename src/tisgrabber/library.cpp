// Library: Aravis prepared for GigE Vision discovery, the device list, and their undoing.
#include "library.h"

#include "backgroundrelease.h"
#include "callbackscope.h"
#include "deviceidtext.h"
#include "logging.h"
#include "registry.h"

#include <arv.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct ListedDevice {
    std::string strId;
    std::string strName;
};

// Guards the fields below and Aravis's device lists; IC_GetDeviceCount holds it for the
// one-second discovery round.
std::mutex g_mutex;
bool g_bReady = false;
std::vector<ListedDevice> g_devices;

constexpr const char* kGigEVision = "GigEVision";

}

namespace Library {

bool init()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_bReady)
        return true;
    // Only GigE Vision devices are ours; the other interfaces would only slow discovery.
    arv_disable_interface("Fake");
    arv_disable_interface("USB3Vision");
    arv_enable_interface(kGigEVision);
    // Cameras on another subnet than their interface can only answer discovery by broadcast.
    arv_set_interface_flags(kGigEVision, ARV_GV_INTERFACE_FLAGS_ALLOW_BROADCAST_DISCOVERY_ACK);
    g_bReady = true;
    qCDebug(lcGrabber, "library ready, Aravis %u.%u.%u", arv_get_major_version(), arv_get_minor_version(), arv_get_micro_version());
    return true;
}

void close()
{
    if (CallbackScope::insideAny()) {
        qCDebug(lcGrabber, "close library: refused inside a callback, whose thread it would join");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_bReady)
            return;
        g_bReady = false;
        g_devices.clear();
    }
    for (const auto& pGrabber : Registry::takeAll())
        pGrabber->close();
    // Aravis must not shut down under the release of a lost device.
    BackgroundRelease::waitForAll();
    std::lock_guard<std::mutex> lock(g_mutex);
    arv_shutdown();
    qCDebug(lcGrabber, "library closed");
}

std::unique_lock<std::mutex> lockAravis()
{
    return std::unique_lock<std::mutex>(g_mutex);
}

bool isReady()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_bReady;
}

int32_t refreshDevices()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_bReady) {
        qCDebug(lcGrabber, "device count: library not initialised");
        return -1;
    }
    arv_update_device_list();
    g_devices.clear();
    const unsigned nDevices = arv_get_n_devices();
    for (unsigned i = 0; i < nDevices; ++i) {
        const char* szProtocol = arv_get_device_protocol(i);
        const char* szId = arv_get_device_id(i);
        if (szId != nullptr && szProtocol != nullptr && std::strcmp(szProtocol, kGigEVision) == 0)
            g_devices.push_back({szId, listedName(szId)});
    }
    return static_cast<int32_t>(g_devices.size());
}

const char* deviceName(int32_t nIndex)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= g_devices.size())
        return nullptr;
    return g_devices[static_cast<size_t>(nIndex)].strName.c_str();
}

std::string deviceId(const std::string& strName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const ListedDevice& device : g_devices) {
        if (device.strId == strName)
            return strName;
    }
    for (const ListedDevice& device : g_devices) {
        if (device.strName == strName)
            return device.strId;
    }
    return escapedId(strName).value_or(strName);
}

}
