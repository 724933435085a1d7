// SPDX-License-Identifier: LGPL-2.1-or-later
// DeviceSession: one open device: its camera, name claim, counters, loss report, settings, trigger as found and live stream.
#pragma once

#include "livestream.h"
#include "lossreport.h"
#include "streamcounters.h"
#include "streamsettings.h"
#include "triggersettings.h"

#include <arv.h>

#include <memory>
#include <string>

// Made whole by an open, owned by the grabber, and moved whole to the Releaser by a close.
// Empty (no camera) while no device is open. Guarded by the grabber's operation lock.
struct DeviceSession {
    DeviceSession() = default;
    // Threads: the thread that owns the session: under the grabber's operation lock, or the release that took it.
    DeviceSession(DeviceSession&& other) noexcept;
    DeviceSession& operator=(DeviceSession&& other) noexcept;
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Threads: any holding the grabber's operation lock, or the release that owns it.
    bool isOpen() const { return pCamera != nullptr; }

    // One reference, dropped by the release.
    ArvCamera* pCamera = nullptr;
    // Claimed in OpenDevices from the open until the release is over.
    std::string strName;
    std::shared_ptr<StreamCounters> pCounters;
    StreamSettings settings;
    std::shared_ptr<LossReport> pLoss;
    gulong nLostHandler = 0;
    // As the open found it; written back at close once IC_EnableTrigger has changed it.
    TriggerSettings foundTrigger;
    bool bTriggerChanged = false;
    // Kept across the host's stops and starts.
    std::unique_ptr<LiveStream> pLive;
};
