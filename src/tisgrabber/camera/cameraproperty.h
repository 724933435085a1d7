// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraProperty: the library's numbered properties (exposure, gain) on the camera's GenICam features.
#pragma once

#include <arv.h>

#include <cstdint>

// The library numbers camera properties and video properties separately.
enum class PropertyKind { Camera, Video };

class CameraProperty {
public:
    // Null for an identifier the library does not know in that kind.
    // Threads: any (the table is constant).
    static const CameraProperty* find(PropertyKind kind, int32_t nId);

    // The value feature's bounds, rounded inwards to integers.
    // Threads: any, under the grabber's operation lock (the camera's control traffic).
    bool range(ArvDevice* pDevice, int32_t& nMin, int32_t& nMax) const;
    // Refuses a value outside the bounds rather than let the camera clamp or reject it.
    // Threads: any, under the grabber's operation lock (the camera's control traffic).
    bool set(ArvDevice* pDevice, int32_t nValue) const;
    bool enableAuto(ArvDevice* pDevice, bool bOn) const;

    PropertyKind kind;
    int32_t nId;
    const char* szName;
    // Standard feature names first, then the older ones.
    const char* aszValueFeatures[2];
    const char* szAutoFeature;

private:
    ArvGcNode* valueNode(ArvDevice* pDevice) const;
};
