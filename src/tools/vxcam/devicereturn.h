// CDeviceReturn: waiting for a lost device to be listed again, with a bounded back-off, and opening it anew.
#pragma once

#include "cameramodule.h"
#include "hostcamera.h"
#include "reconnectbackoff.h"

#include <QtCore/QtGlobal>

// Runs on the host thread that ran the camera, after it has closed it. Each look lists the
// devices through the module (a discovery round of its own) and, once the device is among
// them, opens the same camera object with the same record. The pauses between looks follow
// CReconnectBackoff, anew for every loss. Ctrl-C, or the end of the run's time, ends it.
class CDeviceReturn {
public:
    enum Outcome {
        Outcome_Reopened,
        Outcome_Interrupted,
        Outcome_TimeUp,
    };

    CDeviceReturn(CCameraModule& module, CHostCamera& camera);
    // nDeadlineNs (SteadyNs) ends the wait; 0 for none.
    Outcome wait(qint64 nDeadlineNs);

private:
    bool isListed() const;
    // False when Ctrl-C or the deadline came first.
    bool pause(qint64 nPauseMs, qint64 nDeadlineNs) const;
    static bool isOver(qint64 nDeadlineNs);

    CCameraModule& m_module;
    CHostCamera& m_camera;
    CReconnectBackoff m_backoff;
};
