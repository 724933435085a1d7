// SPDX-License-Identifier: LGPL-2.1-or-later
// DeviceSession: one open device: its camera, name claim, counters, loss report, settings, trigger as found and live stream.
#include "devicesession.h"

#include <utility>

// The moved-from session is empty: it holds no camera and no handler of its own any more.
DeviceSession::DeviceSession(DeviceSession&& other) noexcept
    : pCamera(std::exchange(other.pCamera, nullptr))
    , strName(std::exchange(other.strName, {}))
    , pCounters(std::move(other.pCounters))
    , settings(other.settings)
    , pLoss(std::move(other.pLoss))
    , nLostHandler(std::exchange(other.nLostHandler, 0))
    , foundTrigger(other.foundTrigger)
    , bTriggerChanged(std::exchange(other.bTriggerChanged, false))
    , pLive(std::move(other.pLive))
{
}

DeviceSession& DeviceSession::operator=(DeviceSession&& other) noexcept
{
    if (this != &other) {
        pCamera = std::exchange(other.pCamera, nullptr);
        strName = std::exchange(other.strName, {});
        pCounters = std::move(other.pCounters);
        settings = other.settings;
        pLoss = std::move(other.pLoss);
        nLostHandler = std::exchange(other.nLostHandler, 0);
        foundTrigger = other.foundTrigger;
        bTriggerChanged = std::exchange(other.bTriggerChanged, false);
        pLive = std::move(other.pLive);
    }
    return *this;
}
