// SPDX-License-Identifier: LGPL-2.1-or-later
// CLibraryExtras: the grabber library's extra calls, outside the camera contract, resolved by name once.
#pragma once

#include "deviceinfo.h"
#include "propertyranges.h"
#include "streamcounters.h"
#include "tisgrabberdevices.h"
#include "tisgrabberfeatures.h"
#include "tisgrabberlink.h"
#include "tisgrabberpackets.h"
#include "tisgrabberranges.h"
#include "tisgrabberstats.h"

#include <QtCore/QLibrary>
#include <QtCore/QList>
#include <QtCore/QString>

// TIS_GetStreamCounters, TIS_GetPropertyRange, TIS_GetDeviceInfo, the packet, link and feature calls are extras of our Linux
// grabber library, not part of the module's interface. The library is the one next to the
// module (libtisgrabber_x64.so), loaded here once; a call it lacks only means that the tool
// shows less, so each answers "not offered" instead. The tool opens nothing in the library:
// the calls answer for devices the module holds or has just listed.
// Threads: the calls are resolved in the constructor; any thread may call them afterwards.
class CLibraryExtras {
public:
    explicit CLibraryExtras(const QString& modulePath);

    // False when the library has no counters or the device is not open in it.
    bool streamCounters(const QString& deviceName, CStreamCounters::Counters* pCounters) const;
    // While the module has the device open. False with the reason when the library lacks the
    // call; a range the camera does not report stays unknown.
    bool propertyRanges(const QString& deviceName, CPropertyRanges::Ranges* pRanges, QString* pError) const;
    bool offersDeviceInfo() const { return m_pDeviceInfo != nullptr; }
    // The devices of the library's last list, the one the module's list just made, in its
    // order; empty without the call.
    QList<CDeviceInfo::Device> devices() const;

    // False when the library has no packet counters or the device is not open in it.
    bool packetCounters(const QString& deviceName, TIS_PacketCounters* pCounters) const;
    // The device's packet size and its link's bandwidth budget (tisgrabberlink.h); false when
    // the library lacks the call or the device is not open in it.
    bool streamLink(const QString& deviceName, TIS_StreamLink* pLink) const;
    bool offersLinkSpeed() const { return m_pLinkSpeed != nullptr; }
    // The capacity the library's bandwidth budget takes for the interface; false where it is
    // unknown, or the library lacks the call.
    bool linkSpeed(const QString& interface, uint64_t* pnMegabits, uint32_t* pnSource) const;

    // The GenICam features of a device the library holds (tisgrabberfeatures.h).
    bool offersFeatures() const { return m_pFeatureCount != nullptr && m_pFeature != nullptr && m_pFindFeature != nullptr && m_pSetFeature != nullptr; }
    // -1 when the library holds no such device.
    int featureCount(const QString& deviceName) const;
    bool feature(const QString& deviceName, int nIndex, TIS_FeatureInfo* pInfo) const;
    bool findFeature(const QString& deviceName, const QString& feature, TIS_FeatureInfo* pInfo) const;
    // A TIS_FEATURE_SET or the reason it was not written.
    int setFeature(const QString& deviceName, const QString& feature, const QString& value) const;

private:
    QLibrary m_library;
    decltype(&TIS_GetStreamCounters) m_pStreamCounters = nullptr;
    decltype(&TIS_GetPropertyRange) m_pPropertyRange = nullptr;
    decltype(&TIS_GetDeviceInfo) m_pDeviceInfo = nullptr;
    decltype(&TIS_GetPacketCounters) m_pPacketCounters = nullptr;
    decltype(&TIS_GetStreamLink) m_pStreamLink = nullptr;
    decltype(&TIS_GetLinkSpeed) m_pLinkSpeed = nullptr;
    decltype(&TIS_GetFeatureCount) m_pFeatureCount = nullptr;
    decltype(&TIS_GetFeature) m_pFeature = nullptr;
    decltype(&TIS_FindFeature) m_pFindFeature = nullptr;
    decltype(&TIS_SetFeature) m_pSetFeature = nullptr;
};
