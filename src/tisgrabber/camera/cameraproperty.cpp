// SPDX-License-Identifier: LGPL-2.1-or-later
// CameraProperty: the library's numbered properties (exposure, gain) on the camera's GenICam features.
#include "cameraproperty.h"

#include "genicamnode.h"
#include "logging.h"
#include "tisgrabber.h"

#include <cmath>
#include <limits>

namespace {

const CameraProperty kProperties[] = {
    {PropertyKind::Camera, IC_CAMERA_PROPERTY_EXPOSURE, "exposure", {"ExposureTime", "ExposureTimeAbs"}, "ExposureAuto"},
    {PropertyKind::Video, IC_VIDEO_PROPERTY_GAIN, "gain", {"Gain", "GainRaw"}, "GainAuto"},
};

int32_t toInt32(double dValue)
{
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::fmin(std::fmax(dValue, kMin), kMax));
}

int32_t toInt32(gint64 nValue)
{
    return toInt32(static_cast<double>(nValue));
}

}

const CameraProperty* CameraProperty::find(PropertyKind kind, int32_t nId)
{
    for (const CameraProperty& property : kProperties) {
        if (property.kind == kind && property.nId == nId)
            return &property;
    }
    return nullptr;
}

ArvGcNode* CameraProperty::valueNode(ArvDevice* pDevice) const
{
    for (const char* szFeature : aszValueFeatures) {
        ArvGcNode* pNode = implementedFeature(pDevice, szFeature);
        if (pNode != nullptr && (ARV_IS_GC_INTEGER(pNode) || ARV_IS_GC_FLOAT(pNode)))
            return pNode;
    }
    qCDebug(lcGrabber, "the camera has no %s feature", szName);
    return nullptr;
}

bool CameraProperty::range(ArvDevice* pDevice, int32_t& nMin, int32_t& nMax) const
{
    ArvGcNode* pNode = valueNode(pDevice);
    if (pNode == nullptr)
        return false;
    GError* error = nullptr;
    if (ARV_IS_GC_INTEGER(pNode)) {
        const gint64 nLow = arv_gc_integer_get_min(ARV_GC_INTEGER(pNode), &error);
        const gint64 nHigh = error == nullptr ? arv_gc_integer_get_max(ARV_GC_INTEGER(pNode), &error) : 0;
        if (failed(error, "reading an integer feature's bounds"))
            return false;
        nMin = toInt32(nLow);
        nMax = toInt32(nHigh);
        return true;
    }
    const double dLow = arv_gc_float_get_min(ARV_GC_FLOAT(pNode), &error);
    const double dHigh = error == nullptr ? arv_gc_float_get_max(ARV_GC_FLOAT(pNode), &error) : 0.0;
    if (failed(error, "reading a float feature's bounds"))
        return false;
    nMin = toInt32(std::ceil(dLow));
    nMax = toInt32(std::floor(dHigh));
    return true;
}

bool CameraProperty::set(ArvDevice* pDevice, int32_t nValue) const
{
    int32_t nMin = 0;
    int32_t nMax = 0;
    if (!range(pDevice, nMin, nMax))
        return false;
    if (nValue < nMin || nValue > nMax) {
        qCDebug(lcGrabber, "%s %d is outside %d..%d", szName, nValue, nMin, nMax);
        return false;
    }
    ArvGcNode* pNode = valueNode(pDevice);
    GError* error = nullptr;
    if (ARV_IS_GC_INTEGER(pNode))
        arv_gc_integer_set_value(ARV_GC_INTEGER(pNode), nValue, &error);
    else
        arv_gc_float_set_value(ARV_GC_FLOAT(pNode), nValue, &error);
    return !failed(error, "writing a property");
}

bool CameraProperty::enableAuto(ArvDevice* pDevice, bool bOn) const
{
    ArvGcNode* pNode = implementedFeature(pDevice, szAutoFeature);
    if (pNode == nullptr || !ARV_IS_GC_ENUMERATION(pNode)) {
        qCDebug(lcGrabber, "the camera has no automatic %s", szName);
        return false;
    }
    GError* error = nullptr;
    arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(pNode), bOn ? "Continuous" : "Off", &error);
    return !failed(error, "switching automatic control");
}
