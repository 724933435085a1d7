// Library: Aravis prepared for GigE Vision discovery, the device list, and their undoing.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace Library {

// Idempotent: the module initialises again after its last camera went, without a close between.
// Threads: host.
bool init();
// Closes every grabber's device, forgets every handle and shuts Aravis down.
// Threads: host; does nothing inside a callback.
void close();
// Threads: any.
bool isReady();

// Aravis keeps one device list per interface without a lock of its own: a refresh, an open
// by id (which may refresh it too) and the shutdown take this lock.
// Threads: any; under a grabber's operation lock at most, never around it.
std::unique_lock<std::mutex> lockAravis();

// What a device told of itself in its discovery answer, and where it answered from.
struct DeviceInfo {
    std::string strName; // as listed
    std::string strVendor;
    std::string strModel;
    std::string strSerial;
    std::string strAddress;
    std::string strMac;
};

// Refreshes the list; the count, or -1 before init.
// Threads: host; holds the Aravis lock for the discovery round.
int32_t refreshDevices();
// Valid until the next refresh; null for an index out of range. Ids that are not UTF-8 are
// listed in an ASCII form (DeviceIdText).
// Threads: any.
const char* deviceName(int32_t nIndex);
// Of the last list, in its order; false for an index out of range.
// Threads: any.
bool deviceInfo(int32_t nIndex, DeviceInfo& info);
// What a host's name opens: a listed name's device first (its id, or its address where the
// id alone opens nothing certain), then the one device of the last list whose id, or whose
// id's listed ASCII form, is the name, else the name as it is. Empty for an id that several
// devices carry: no device is picked by chance.
// Threads: any.
std::string deviceId(const std::string& strName);
// As deviceId, and warns of an empty answer with the addresses of the devices that share the name.
// Threads: host or inside a callback (open), before the grabber's operation lock.
std::string openTarget(const std::string& strName);

}
