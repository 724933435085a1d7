// Library: Aravis prepared for GigE Vision discovery, the device list, and their undoing.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace Library {

// Idempotent: the module initialises again after its last camera went, without a close between.
bool init();
// Closes every grabber's device, forgets every handle and shuts Aravis down.
void close();
bool isReady();

// Aravis keeps one device list per interface without a lock of its own: a refresh, an open
// by id (which may refresh it too) and the shutdown take this lock.
std::unique_lock<std::mutex> lockAravis();

// Refreshes the list; the count, or -1 before init.
int32_t refreshDevices();
// Valid until the next refresh; null for an index out of range. Ids that are not UTF-8 are
// listed in an ASCII form (DeviceIdText).
const char* deviceName(int32_t nIndex);
// The device id a host's name stands for: an id of the last list that is the name itself
// first, then the id a listed ASCII form stands for, else the name as it is.
std::string deviceId(const std::string& strName);

}
