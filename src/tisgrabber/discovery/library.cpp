// SPDX-License-Identifier: LGPL-2.1-or-later
// Library: Aravis prepared for GigE Vision discovery, the device list, and their undoing.
#include "library.h"

#include "deviceaddress.h"
#include "deviceidtext.h"
#include "discoveryround.h"
#include "logging.h"

#include <arv.h>
#include <arpa/inet.h>

#include <algorithm>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct ListedDevice {
    std::string strId;     // as Aravis makes it of vendor, model and serial (or MAC)
    std::string strName;   // as listed
    std::string strTarget; // what the open hands Aravis: the id, or the address where the id opens nothing certain
    Library::DeviceInfo info;
    bool bOdd = false;         // the answer was short, or lacks vendor, model or serial
    bool bAravisOpens = false; // Aravis lists the id at this device's address
};

bool g_bReady TS_GUARDED_BY(Library::g_mutex) = false;
std::vector<ListedDevice> g_devices TS_GUARDED_BY(Library::g_mutex);

constexpr const char* kGigEVision = "GigEVision";

std::string text(const char* szText)
{
    return szText != nullptr ? szText : std::string();
}

// Aravis's GigE Vision devices, its strings as it read them.
std::vector<ListedDevice> aravisDevices()
{
    std::vector<ListedDevice> devices;
    const unsigned nDevices = arv_get_n_devices();
    for (unsigned i = 0; i < nDevices; ++i) {
        const char* szProtocol = arv_get_device_protocol(i);
        const char* szId = arv_get_device_id(i);
        if (szId == nullptr || szProtocol == nullptr || std::strcmp(szProtocol, kGigEVision) != 0)
            continue;
        ListedDevice device;
        device.strId = szId;
        device.info = {{}, text(arv_get_device_vendor(i)), text(arv_get_device_model(i)), text(arv_get_device_serial_nbr(i)),
                       text(arv_get_device_address(i)), text(arv_get_device_physical_id(i))};
        devices.push_back(std::move(device));
    }
    return devices;
}

bool sameStrings(const Library::DeviceInfo& first, const DiscoveryRound::Answer& second)
{
    return first.strVendor == second.strVendor && first.strModel == second.strModel && first.strSerial == second.strSerial;
}

// A device that answered the library's round: Aravis's id where Aravis read the same whole
// answer, else one made as Aravis makes it, the MAC standing in for a missing serial.
ListedDevice answeredDevice(const DiscoveryRound::Answer& answer, const std::vector<ListedDevice>& aravis)
{
    ListedDevice device;
    device.info = {{}, answer.strVendor, answer.strModel, answer.strSerial, answer.strAddress, answer.strMac};
    device.bOdd = !answer.bWhole || answer.strVendor.empty() || answer.strModel.empty() || answer.strSerial.empty();
    device.strId = answer.aravisId();
    if (device.bOdd)
        return device;
    for (const ListedDevice& known : aravis) {
        if (sameStrings(known.info, answer)) {
            device.strId = known.strId;
            // Aravis may list the id at another address: a short answer it filled with this one's strings.
            device.bAravisOpens = known.info.strAddress == answer.strAddress;
            break;
        }
    }
    return device;
}

// A name stands alone where one whole answer carries it; a name that several devices
// answer with, or that comes of a short or empty answer, is listed as NAME@ADDRESS. Only a
// name that stands alone and that Aravis lists at the device's address is opened by the id,
// every other one by the address.
std::vector<ListedDevice> listedDevices(const std::vector<ListedDevice>& aravis, const std::vector<DiscoveryRound::Answer>& answers)
{
    std::vector<ListedDevice> devices;
    for (const DiscoveryRound::Answer& answer : answers)
        devices.push_back(answeredDevice(answer, aravis));
    // A device that Aravis found but the round missed, as Aravis read it; not where Aravis took
    // an address no device can have (the 0.0.0.0 of an answer that tells none, which the round
    // lists by where it came from), since an open there streams nothing.
    for (const ListedDevice& known : aravis) {
        const bool bAnswered = std::any_of(devices.begin(), devices.end(),
                                           [&](const ListedDevice& device) { return device.info.strAddress == known.info.strAddress; });
        if (!bAnswered && isDeviceAddress(known.info.strAddress)) {
            devices.push_back(known);
            devices.back().bAravisOpens = true;
        }
    }
    std::map<std::string, int> uses;
    for (const ListedDevice& device : devices)
        ++uses[device.strId];
    for (ListedDevice& device : devices) {
        const bool bAlone = !device.bOdd && uses[device.strId] == 1;
        device.strName = listedName(device.strId) + (bAlone ? "" : "@" + device.info.strAddress);
        device.strTarget = bAlone && device.bAravisOpens ? device.strId : device.info.strAddress;
        device.info.strName = device.strName;
    }
    return devices;
}

// A listed name, then an id of the list, then a listed ASCII form, then the
// name as it is; an id that several devices carry resolves to nothing, their addresses told.
std::string resolve(const std::string& strName, std::string* pAmbiguous) TS_REQUIRES(Library::g_mutex)
{
    for (const ListedDevice& device : g_devices) {
        if (device.strName == strName)
            return device.strTarget;
    }
    std::vector<const ListedDevice*> carriers;
    const std::string strId = escapedId(strName).value_or(strName);
    for (const ListedDevice& device : g_devices) {
        if (device.strId == strName || device.strId == strId)
            carriers.push_back(&device);
    }
    if (carriers.size() == 1)
        return carriers.front()->strTarget;
    if (carriers.empty())
        return strId;
    if (pAmbiguous != nullptr) {
        for (const ListedDevice* pDevice : carriers)
            *pAmbiguous += (pAmbiguous->empty() ? "" : " and ") + pDevice->info.strAddress;
    }
    return {};
}

}

namespace Library {

Mutex g_mutex;

bool init()
{
    MutexLock lock(g_mutex);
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

bool forgetDevices()
{
    MutexLock lock(g_mutex);
    if (!g_bReady)
        return false;
    g_bReady = false;
    g_devices.clear();
    return true;
}

void shutDownAravis()
{
    MutexLock lock(g_mutex);
    arv_shutdown();
    qCDebug(lcGrabber, "library closed");
}

bool isReady()
{
    MutexLock lock(g_mutex);
    return g_bReady;
}

int32_t refreshDevices()
{
    MutexLock lock(g_mutex);
    if (!g_bReady) {
        qCDebug(lcGrabber, "device count: library not initialised");
        return -1;
    }
    // The round's answers wait in its sockets while Aravis's own round runs.
    DiscoveryRound round;
    arv_update_device_list();
    g_devices = listedDevices(aravisDevices(), round.collect());
    return static_cast<int32_t>(g_devices.size());
}

const char* deviceName(int32_t nIndex)
{
    MutexLock lock(g_mutex);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= g_devices.size())
        return nullptr;
    return g_devices[static_cast<size_t>(nIndex)].strName.c_str();
}

bool deviceInfo(int32_t nIndex, DeviceInfo& info)
{
    MutexLock lock(g_mutex);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= g_devices.size())
        return false;
    info = g_devices[static_cast<size_t>(nIndex)].info;
    return true;
}

std::string deviceId(const std::string& strName)
{
    MutexLock lock(g_mutex);
    return resolve(strName, nullptr);
}

std::string openTarget(const std::string& strName)
{
    std::string strAddresses;
    std::string strTarget;
    {
        MutexLock lock(g_mutex);
        strTarget = resolve(strName, &strAddresses);
    }
    if (!strAddresses.empty())
        qCWarning(lcGrabber, "open %s: more than one device answers to this name, at %s; open one of them as NAME@ADDRESS",
                  strName.c_str(), strAddresses.c_str());
    // Aravis would take such an address as it stands and reach the host's own control port.
    in_addr address {};
    if (inet_pton(AF_INET, strTarget.c_str(), &address) == 1 && !isDeviceAddress(ntohl(address.s_addr))) {
        qCWarning(lcGrabber, "open %s: the camera cannot stream, its address %s is no device's", strTarget.c_str(), strTarget.c_str());
        return {};
    }
    return strTarget;
}

}
