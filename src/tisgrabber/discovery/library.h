// SPDX-License-Identifier: LGPL-2.1-or-later
// Library: Aravis prepared for GigE Vision discovery, the device list, and their undoing.
#pragma once

#include "mutex.h"

#include <cstdint>
#include <string>

namespace Library {

// Guards the library's device list and readiness, and Aravis's own device lists, which Aravis
// keeps one per interface without a lock of its own: a refresh (for its discovery round), an open
// by id (which may refresh them too) and the shutdown take it. Taken under a grabber's operation
// lock at most, never around it.
extern Mutex g_mutex;

// Idempotent: the module initialises again after its last camera went, without a close between.
// Threads: host.
bool init() TS_EXCLUDES(g_mutex);
// The first half of the library's close: the library is no longer ready and forgets its list.
// False where it was not ready, and nothing is to be closed.
// Threads: host, outside every callback.
bool forgetDevices() TS_EXCLUDES(g_mutex);
// The close's last step: Aravis shut down, once every device is released.
// Threads: host, outside every callback.
void shutDownAravis() TS_EXCLUDES(g_mutex);
// Threads: any.
bool isReady() TS_EXCLUDES(g_mutex);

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
int32_t refreshDevices() TS_EXCLUDES(g_mutex);
// Valid until the next refresh; null for an index out of range. Ids that are not UTF-8 are
// listed in an ASCII form (DeviceIdText).
// Threads: any.
const char* deviceName(int32_t nIndex) TS_EXCLUDES(g_mutex);
// Of the last list, in its order; false for an index out of range.
// Threads: any.
bool deviceInfo(int32_t nIndex, DeviceInfo& info) TS_EXCLUDES(g_mutex);
// What a host's name opens: a listed name's device first (its id, or its address where the
// id alone opens nothing certain), then the one device of the last list whose id, or whose
// id's listed ASCII form, is the name, else the name as it is. Empty for an id that several
// devices carry: no device is picked by chance.
// Threads: any.
std::string deviceId(const std::string& strName) TS_EXCLUDES(g_mutex);
// As deviceId, and warns of an empty answer with the addresses of the devices that share the
// name; empty, with a warning, for an address no device can have (0.0.0.0).
// Threads: host or inside a callback (open), before the grabber's operation lock.
std::string openTarget(const std::string& strName) TS_EXCLUDES(g_mutex);

}
