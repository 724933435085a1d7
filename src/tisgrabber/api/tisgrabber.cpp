// SPDX-License-Identifier: LGPL-2.1-or-later
// The exported calls of the grabber library.
#include "tisgrabber.h"

#include "firewall.h"
#include "library.h"
#include "libraryclose.h"
#include "opendevices.h"
#include "tisgrabberdevices.h"
#include "tisgrabberranges.h"
#include "tisgrabberstats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Camera and video properties differ in their numbering only.
int32_t enableAutoProperty(const char* szCall, HGRABBER hGrabber, PropertyKind kind, int32_t nProperty, int32_t nOnOff)
{
    return withGrabber(szCall, hGrabber, [&](Grabber& grabber) { return grabber.enableAutoProperty(kind, nProperty, nOnOff != 0); });
}

int32_t propertyRange(const char* szCall, HGRABBER hGrabber, PropertyKind kind, int32_t nProperty, int32_t* pMin, int32_t* pMax)
{
    return withGrabber(szCall, hGrabber, [&](Grabber& grabber) {
        return pMin != nullptr && pMax != nullptr && grabber.propertyRange(kind, nProperty, *pMin, *pMax);
    });
}

int32_t setProperty(const char* szCall, HGRABBER hGrabber, PropertyKind kind, int32_t nProperty, int32_t nValue)
{
    return withGrabber(szCall, hGrabber, [&](Grabber& grabber) { return grabber.setProperty(kind, nProperty, nValue); });
}

}

int32_t IC_InitLibrary(const char* /*szLicenseKey*/)
{
    return guarded(__func__, static_cast<int32_t>(IC_ERROR), [] { return Library::init() ? IC_SUCCESS : IC_ERROR; });
}

void IC_CloseLibrary(void)
{
    guarded(__func__, 0, [] {
        closeLibrary();
        return 0;
    });
}

HGRABBER IC_CreateGrabber(void)
{
    return guarded(__func__, static_cast<HGRABBER>(nullptr), []() -> HGRABBER {
        if (!Library::isReady()) {
            qCDebug(lcGrabber, "create grabber: library not initialised");
            return nullptr;
        }
        return Registry::create();
    });
}

int32_t IC_OpenDevByUniqueName(HGRABBER hGrabber, const char* szUniqueName)
{
    return withGrabber(__func__, hGrabber, [&](Grabber& grabber) { return grabber.open(szUniqueName); });
}

int32_t IC_CloseVideoCaptureDevice(HGRABBER hGrabber)
{
    return withGrabber(__func__, hGrabber, [](Grabber& grabber) { return grabber.close(); });
}

int32_t IC_SetCallbacks(HGRABBER hGrabber, FRAME_READY_CALLBACK cbFrameReady, void* pFrameReadyData,
                        DEVICE_LOST_CALLBACK cbDeviceLost, void* pDeviceLostData)
{
    return withGrabber(__func__, hGrabber, [&](Grabber& grabber) {
        return grabber.setCallbacks(cbFrameReady, pFrameReadyData, cbDeviceLost, pDeviceLostData);
    });
}

int32_t IC_GetDeviceCount(void)
{
    return guarded(__func__, static_cast<int32_t>(-1), [] { return Library::refreshDevices(); });
}

const char* IC_GetUniqueNamefromList(int32_t nIndex)
{
    return guarded(__func__, static_cast<const char*>(nullptr), [&] { return Library::deviceName(nIndex); });
}

int32_t IC_SetFormat(HGRABBER hGrabber, int32_t nColorFormat)
{
    return withGrabber(__func__, hGrabber, [&](Grabber& grabber) { return grabber.setFormat(nColorFormat); });
}

int32_t IC_GetImageDescription(HGRABBER hGrabber, int32_t* pWidth, int32_t* pHeight, int32_t* pBitsPerPixel,
                               int32_t* pColorFormat)
{
    return withGrabber(__func__, hGrabber, [&](Grabber& grabber) {
        if (pWidth == nullptr || pHeight == nullptr || pBitsPerPixel == nullptr || pColorFormat == nullptr)
            return false;
        ImageDescription description;
        if (!grabber.imageDescription(description))
            return false;
        *pWidth = description.nWidth;
        *pHeight = description.nHeight;
        *pBitsPerPixel = description.nBitsPerPixel;
        *pColorFormat = description.nColourFormat;
        return true;
    });
}

int32_t IC_EnableTrigger(HGRABBER hGrabber, int32_t nEnable)
{
    return withGrabber(__func__, hGrabber, [&](Grabber& grabber) { return grabber.enableTrigger(nEnable != 0); });
}

int32_t IC_SetContinuousMode(HGRABBER hGrabber, int32_t nMode)
{
    // Every frame goes to the callback; there is no other delivery to switch to.
    return withGrabber(__func__, hGrabber, [&](Grabber&) { return nMode == 0; });
}

int32_t IC_StartLive(HGRABBER hGrabber, int32_t /*nShow*/)
{
    // There is no display window: the argument that asks for one changes nothing.
    return withGrabber(__func__, hGrabber, [](Grabber& grabber) { return grabber.startLive(); });
}

int32_t IC_StopLive(HGRABBER hGrabber)
{
    return withGrabber(__func__, hGrabber, [](Grabber& grabber) { return grabber.stopLive(); });
}

int32_t IC_SoftwareTrigger(HGRABBER hGrabber)
{
    return withGrabber(__func__, hGrabber, [](Grabber& grabber) { return grabber.softwareTrigger(); });
}

int32_t IC_EnableAutoCameraProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nOnOff)
{
    return enableAutoProperty(__func__, hGrabber, PropertyKind::Camera, nProperty, nOnOff);
}

int32_t IC_CameraPropertyGetRange(HGRABBER hGrabber, int32_t nProperty, int32_t* pMin, int32_t* pMax)
{
    return propertyRange(__func__, hGrabber, PropertyKind::Camera, nProperty, pMin, pMax);
}

int32_t IC_SetCameraProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nValue)
{
    return setProperty(__func__, hGrabber, PropertyKind::Camera, nProperty, nValue);
}

int32_t IC_EnableAutoVideoProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nOnOff)
{
    return enableAutoProperty(__func__, hGrabber, PropertyKind::Video, nProperty, nOnOff);
}

int32_t IC_VideoPropertyGetRange(HGRABBER hGrabber, int32_t nProperty, int32_t* pMin, int32_t* pMax)
{
    return propertyRange(__func__, hGrabber, PropertyKind::Video, nProperty, pMin, pMax);
}

int32_t IC_SetVideoProperty(HGRABBER hGrabber, int32_t nProperty, int32_t nValue)
{
    return setProperty(__func__, hGrabber, PropertyKind::Video, nProperty, nValue);
}

// Hosts built against an older header fill a struct of this size: fields are only ever
// given a meaning in place, never added.
static_assert(sizeof(TIS_StreamCounters) == 56, "TIS_StreamCounters keeps its size");
static_assert(offsetof(TIS_StreamCounters, nFreshStreams) == 48 && offsetof(TIS_StreamCounters, nForeignPackets) == 52,
              "TIS_StreamCounters keeps its offsets");

int32_t TIS_GetStreamCounters(const char* szUniqueName, TIS_StreamCounters* pCounters)
{
    return guarded(__func__, static_cast<int32_t>(0), [&]() -> int32_t {
        if (szUniqueName == nullptr || pCounters == nullptr)
            return 0;
        const auto pOpen = OpenDevices::counters(Library::deviceId(szUniqueName));
        if (pOpen == nullptr)
            return 0;
        pCounters->nCompleted = pOpen->nCompleted.load(std::memory_order_relaxed);
        pCounters->nIncomplete = pOpen->nIncomplete.load(std::memory_order_relaxed);
        pCounters->nLost = pOpen->nLost.load(std::memory_order_relaxed);
        pCounters->nReceivePath = pOpen->nReceivePath.load(std::memory_order_relaxed);
        pCounters->nPacketSocketFallbacks = pOpen->nPacketSocketFallbacks.load(std::memory_order_relaxed);
        pCounters->nSocketBufferAsked = pOpen->nSocketBufferAsked.load(std::memory_order_relaxed);
        pCounters->nSocketBufferGranted = pOpen->nSocketBufferGranted.load(std::memory_order_relaxed);
        pCounters->nFreshStreams = pOpen->nFreshStreams.load(std::memory_order_relaxed);
        pCounters->nForeignPackets = static_cast<uint32_t>(
            std::min<uint64_t>(pOpen->nForeignPackets.load(std::memory_order_relaxed), UINT32_MAX));
        return 1;
    });
}

int32_t TIS_GetPropertyRange(const char* szUniqueName, int32_t nKind, int32_t nProperty, int32_t* pMin, int32_t* pMax)
{
    return guarded(__func__, static_cast<int32_t>(0), [&]() -> int32_t {
        if (szUniqueName == nullptr || (nKind != 0 && nKind != 1))
            return 0;
        const HGRABBER hHolder = OpenDevices::holder(Library::deviceId(szUniqueName));
        if (hHolder == nullptr)
            return 0;
        const PropertyKind kind = nKind == 0 ? PropertyKind::Camera : PropertyKind::Video;
        return propertyRange(__func__, hHolder, kind, nProperty, pMin, pMax) == IC_SUCCESS ? 1 : 0;
    });
}

// Cut to fit, zero-terminated; the array was zeroed before.
template <size_t N>
static void copyField(char (&szField)[N], const std::string& strText)
{
    strText.copy(szField, N - 1);
}

int32_t TIS_GetDeviceInfo(int32_t nIndex, TIS_DeviceInfo* pInfo)
{
    return guarded(__func__, static_cast<int32_t>(0), [&]() -> int32_t {
        Library::DeviceInfo info;
        if (pInfo == nullptr || !Library::deviceInfo(nIndex, info))
            return 0;
        *pInfo = TIS_DeviceInfo {};
        copyField(pInfo->szUniqueName, info.strName);
        copyField(pInfo->szVendor, info.strVendor);
        copyField(pInfo->szModel, info.strModel);
        copyField(pInfo->szSerial, info.strSerial);
        copyField(pInfo->szAddress, info.strAddress);
        copyField(pInfo->szMac, info.strMac);
        return 1;
    });
}
