// SPDX-License-Identifier: LGPL-2.1-or-later
// The exported calls of the feature extras (tisgrabberfeatures.h): the device's grabber found by name, the work done by FeatureMap under its operation lock.
#include "featuremap.h"
#include "firewall.h"
#include "library.h"
#include "opendevices.h"
#include "tisgrabberfeatures.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs the action on the camera of the grabber that holds the device, under its operation
// lock; false when none holds it or the device cannot be used (lost).
template <typename Action>
bool onHeldCamera(const char* szCall, const char* szUniqueName, Action action)
{
    if (szUniqueName == nullptr)
        return false;
    const HGRABBER hHolder = OpenDevices::holder(Library::deviceId(szUniqueName));
    if (hHolder == nullptr)
        return false;
    return withGrabber(szCall, hHolder, [&](Grabber& grabber) {
               return grabber.onOpenCamera(szCall, [&](ArvCamera* pCamera) { return action(FeatureMap(pCamera)); });
           })
        == IC_SUCCESS;
}

// The caller's struct gets no byte past the size it knows.
void deliver(const TIS_FeatureInfo& info, TIS_FeatureInfo* pInfo)
{
    const size_t nSize = std::min<size_t>(pInfo->nSize, sizeof(TIS_FeatureInfo));
    std::memcpy(pInfo, &info, nSize);
    pInfo->nSize = static_cast<uint32_t>(nSize);
}

bool acceptsSize(const TIS_FeatureInfo* pInfo)
{
    return pInfo != nullptr && pInfo->nSize >= TIS_FEATURE_INFO_SIZE_1;
}

} // namespace

int32_t TIS_GetFeatureCount(const char* szUniqueName)
{
    return guarded(__func__, static_cast<int32_t>(-1), [&]() -> int32_t {
        int32_t nCount = -1;
        onHeldCamera(__func__, szUniqueName, [&](const FeatureMap& map) {
            nCount = static_cast<int32_t>(map.list().size());
            return true;
        });
        return nCount;
    });
}

int32_t TIS_GetFeature(const char* szUniqueName, int32_t nIndex, TIS_FeatureInfo* pInfo)
{
    return guarded(__func__, static_cast<int32_t>(0), [&]() -> int32_t {
        if (!acceptsSize(pInfo) || nIndex < 0)
            return 0;
        TIS_FeatureInfo info {};
        const bool bFound = onHeldCamera(__func__, szUniqueName, [&](const FeatureMap& map) {
            const std::vector<FeatureMap::Listed> features = map.list();
            if (static_cast<size_t>(nIndex) >= features.size())
                return false;
            return map.describe(features[nIndex].strName, features[nIndex].strCategory, &info);
        });
        if (!bFound)
            return 0;
        deliver(info, pInfo);
        return 1;
    });
}

int32_t TIS_FindFeature(const char* szUniqueName, const char* szFeature, TIS_FeatureInfo* pInfo)
{
    return guarded(__func__, static_cast<int32_t>(0), [&]() -> int32_t {
        if (!acceptsSize(pInfo) || szFeature == nullptr)
            return 0;
        TIS_FeatureInfo info {};
        const std::string strFeature(szFeature, strnlen(szFeature, sizeof(info.szName)));
        const bool bFound = onHeldCamera(__func__, szUniqueName, [&](const FeatureMap& map) {
            return map.describe(strFeature, map.categoryOf(strFeature), &info);
        });
        if (!bFound)
            return 0;
        deliver(info, pInfo);
        return 1;
    });
}

int32_t TIS_SetFeature(const char* szUniqueName, const char* szFeature, const char* szValue)
{
    return guarded(__func__, static_cast<int32_t>(TIS_FEATURE_NO_DEVICE), [&]() -> int32_t {
        if (szFeature == nullptr)
            return TIS_FEATURE_UNKNOWN;
        int32_t nAnswer = TIS_FEATURE_NO_DEVICE;
        onHeldCamera(__func__, szUniqueName, [&](const FeatureMap& map) {
            nAnswer = map.set(szFeature, szValue);
            return true;
        });
        return nAnswer;
    });
}
