// Library: Aravis prepared for GigE Vision discovery, the device list, and their undoing.
#pragma once

#include <cstdint>

namespace Library {

// Idempotent: the module initialises again after its last camera went, without a close between.
bool init();
// Closes every grabber's device, forgets every handle and shuts Aravis down.
void close();
bool isReady();

// Refreshes the list; the count, or -1 before init.
int32_t refreshDevices();
// Valid until the next refresh; null for an index out of range.
const char* deviceName(int32_t nIndex);

}
