// SPDX-License-Identifier: LGPL-2.1-or-later
// TriggerSettings: the camera's frame-start trigger as an open found it, written back at close.
#include "triggersettings.h"

#include "genicamnode.h"
#include "logging.h"

namespace {

constexpr const char* kFrameStart = "FrameStart";
constexpr const char* kOff = "Off";

std::string readEntry(ArvDevice* pDevice, const char* szFeature)
{
    if (implementedFeature(pDevice, szFeature) == nullptr)
        return {};
    GError* error = nullptr;
    const char* szValue = arv_device_get_string_feature_value(pDevice, szFeature, &error);
    if (failed(error, szFeature) || szValue == nullptr)
        return {};
    return szValue;
}

bool writeEntry(ArvDevice* pDevice, const char* szFeature, const std::string& strValue)
{
    if (strValue.empty())
        return true;
    GError* error = nullptr;
    arv_device_set_string_feature_value(pDevice, szFeature, strValue.c_str(), &error);
    return !failed(error, ("restoring " + std::string(szFeature)).c_str());
}

}

TriggerSettings TriggerSettings::read(ArvDevice* pDevice)
{
    TriggerSettings settings;
    if (offersEntry(pDevice, "TriggerSelector", kFrameStart)) {
        settings.strSelector = readEntry(pDevice, "TriggerSelector");
        if (settings.strSelector.empty() || (settings.strSelector != kFrameStart && !writeEntry(pDevice, "TriggerSelector", kFrameStart)))
            return {};
    }
    settings.strMode = readEntry(pDevice, "TriggerMode");
    settings.strSource = readEntry(pDevice, "TriggerSource");
    if (!settings.strSelector.empty() && settings.strSelector != kFrameStart)
        writeEntry(pDevice, "TriggerSelector", settings.strSelector);
    return settings;
}

bool TriggerSettings::restore(ArvDevice* pDevice) const
{
    if (!strSelector.empty() && !writeEntry(pDevice, "TriggerSelector", kFrameStart))
        return false;
    // Off while the source changes: many cameras lock the source of a trigger that is on, and a
    // trigger found on never fires from another source meanwhile.
    const bool bFoundOff = strMode.empty() || strMode == kOff;
    if ((!strMode.empty() && !writeEntry(pDevice, "TriggerMode", kOff)) || !writeEntry(pDevice, "TriggerSource", strSource)
        || (!bFoundOff && !writeEntry(pDevice, "TriggerMode", strMode)))
        return false;
    return strSelector.empty() || strSelector == kFrameStart || writeEntry(pDevice, "TriggerSelector", strSelector);
}
