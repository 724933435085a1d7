// SPDX-License-Identifier: LGPL-2.1-or-later
// extendedIds: whether a camera streams with 64-bit block ids, in the extended GVSP header.
#include "extendedids.h"

#include "logging.h"

#include <cstring>

bool extendedIds(ArvDevice* pDevice)
{
    if (!arv_device_is_feature_available(pDevice, "GevGVSPExtendedIDMode", nullptr))
        return false;
    GError* error = nullptr;
    const char* szMode = arv_device_get_string_feature_value(pDevice, "GevGVSPExtendedIDMode", &error);
    return !failed(error, "reading the extended id mode") && szMode != nullptr && std::strcmp(szMode, "On") == 0;
}
