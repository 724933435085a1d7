// SPDX-License-Identifier: LGPL-2.1-or-later
// What the devices of the grabber library's list tell of themselves, outside the module's set of calls; hosts resolve it by name.
#pragma once

#include "tisgrabber.h"

#include <cstdint>

extern "C" {

// A plain C struct of fixed-size char arrays, each zero-terminated, the same for every compiler
// of the host. The strings are the device's own bytes (cut to fit), not checked as UTF-8; a
// field the device's discovery answer did not carry is empty.
typedef struct TIS_DeviceInfo {
    char szUniqueName[512]; // as IC_GetUniqueNamefromList gives it for the same index
    char szVendor[64];
    char szModel[64];
    char szSerial[32];
    char szAddress[48];     // IPv4, dotted, the address the device answered from
    char szMac[24];         // lowercase hex with colons
} TIS_DeviceInfo;
static_assert(sizeof(TIS_DeviceInfo) == 744, "the fields' sizes are part of the binary interface");

// The device at this index of the list of the last IC_GetDeviceCount. 1 and the fields filled,
// 0 for an index out of range or a null pointer.
TISGRABBER_API int32_t TIS_GetDeviceInfo(int32_t nIndex, TIS_DeviceInfo* pInfo);

}
