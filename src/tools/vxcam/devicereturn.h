// SPDX-License-Identifier: LGPL-2.1-or-later
// CDeviceReturn: waiting for a lost device to be listed again, with a bounded back-off, and opening it anew.
#pragma once

#include "cameramodule.h"
#include "hostcamera.h"
#include "reconnectbackoff.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <atomic>

// Runs on the host thread that ran the camera, after it has closed it. Each look lists the
// devices through the module (a discovery round of its own) and, once the device is among
// them, opens the same camera object with the same record. The pauses between looks follow
// CReconnectBackoff, anew for every loss. Ctrl-C, the end of the run's time, or the caller's
// cancel flag (raised on another thread) ends it.
class CDeviceReturn {
public:
    enum Outcome {
        Outcome_Reopened,
        Outcome_Interrupted,
        Outcome_TimeUp,
    };

    CDeviceReturn(CCameraModule& module, CHostCamera& camera, const std::atomic<bool>* pCancel = nullptr);
    // The words of grab and view as the wait begins and once the device is open again.
    static QString waitingText(const QString& deviceName);
    static QString backText(const QString& deviceName, qint64 nAwayNs);
    // nDeadlineNs (SteadyNs) ends the wait; 0 for none. A cancel counts as an interrupt.
    Outcome wait(qint64 nDeadlineNs);

private:
    bool isListed() const;
    bool isCancelled() const;
    // False when Ctrl-C or the deadline came first.
    bool pause(qint64 nPauseMs, qint64 nDeadlineNs) const;
    static bool isOver(qint64 nDeadlineNs);

    CCameraModule& m_module;
    CHostCamera& m_camera;
    const std::atomic<bool>* m_pCancel;
    CReconnectBackoff m_backoff;
};
