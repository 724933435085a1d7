// SPDX-License-Identifier: LGPL-2.1-or-later
// CAcquisitionRun: one run of a camera from its start to its stop: snaps, stop conditions, device loss and Ctrl-C.
#pragma once

#include "framestats.h"
#include "hostcamera.h"

#include <QtCore/QString>

#include <cstdint>

// Runs on the calling host thread and polls: the observer wakes it for every frame, and it
// looks at least every few milliseconds for a due snap, the end of the run, Ctrl-C and the
// module's device-lost warning. A device that sends nothing for StallMs ends the run too,
// so no camera can hang the tool.
//
// In the software-triggered mode a snap waits for the frame of the one before it: cameras
// ignore a trigger that comes while they are still busy with the last, and a host that wants
// one frame per snap must not outrun them. A snap still unanswered after SnapAnswerMs counts
// as unanswered, and the next one goes.
class CAcquisitionRun {
public:
    static constexpr int StallMs = 15000;
    static constexpr int SnapAnswerMs = 3000;

    struct Plan {
        int32_t nMode = TriggerMode_FreeRun;
        uint32_t nFrameLimit = 0;     // mode 3
        qint64 nFrames = 0;           // end after this many frames; 0: no count
        qint64 nDurationMs = 0;       // end after this long; 0: no time limit
        qint64 nSnapIntervalMs = 100; // modes 1 and 3 snap at this interval
        bool bEndAtRefusal = false;   // mode 3: end at the first refused snap
    };

    enum End {
        End_Complete,
        End_Interrupted,
        End_DeviceLost,
        End_Stalled,
        End_StartFailed,
        End_SaveFailed, // the listener ended the run: a frame could not be written
        End_NotBack,    // --reconnect: the grab's time ran out while the lost device was away
    };

    struct Result {
        End nEnd = End_Complete;
        QString strError; // for End_StartFailed
        CFrameStats stats;
        qint64 nElapsedNs = 0;
        qint64 nSnapsPermitted = 0;
        qint64 nSnapsRefused = 0;
        qint64 nSnapsUnanswered = 0;      // software-triggered snaps that brought no frame
        qint64 nPermittedPastLimit = 0;   // snaps permitted although the frame number had reached the limit

        // The run of the same camera after a reconnect: its end is the end, the rest adds up.
        void append(const Result& later);
    };

    // Called on the running thread between two looks at the camera.
    class Listener {
    public:
        virtual ~Listener() = default;
        // False ends the run with End_SaveFailed.
        virtual bool onTick(const CFrameStats& stats, qint64 nElapsedNs) = 0;
        virtual void onFirstRefusal(uint32_t nFrameNumber) = 0;
    };

    CAcquisitionRun(CHostCamera& camera, const Plan& plan, Listener* pListener);
    // Starts the camera, runs it until the plan or an event ends it, and stops it.
    Result run();

private:
    static constexpr int TickMs = 10;

    bool isEnded(const CFrameStats& stats, qint64 nNowNs);
    void snapIfDue(const CFrameStats& stats, qint64 nNowNs);
    bool isPreviousSnapDone(const CFrameStats& stats, qint64 nNowNs);
    void snap(qint64 nNowNs);

    CHostCamera& m_camera;
    const Plan m_plan;
    Listener* m_pListener;
    Result m_result;
    qint64 m_nStartNs = 0;
    qint64 m_nLastSnapNs = 0;
    qint64 m_nSnapsGivenUp = 0;
};
