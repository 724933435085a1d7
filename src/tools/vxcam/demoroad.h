// SPDX-License-Identifier: LGPL-2.1-or-later
// CDemoRoad: the road of a frame on one simulated camera: open, free-run, snap, frame limit, stop, close, delete.
#pragma once

#include "acquisitionrun.h"
#include "cameramodule.h"
#include "framestats.h"
#include "hostcamera.h"
#include "libraryextras.h"
#include "streamcounters.h"

#include <QtCore/QString>

// Runs on a thread of its own, one per camera, and says what happens as it happens, each
// line tagged with the camera. The totals over its three runs feed the demo's summary.
class CDemoRoad : private CAcquisitionRun::Listener {
public:
    static constexpr int32_t Exposure = 5000;
    static constexpr int32_t Gain = 1;

    struct Outcome {
        bool bOk = false;
        qint64 nFrames = 0;
        qint64 nLost = 0;
        double dFreeRunFps = 0.0;
        CFrameStats snapStats; // of the software-triggered run, with its latencies
        CFrameStats allStats;  // of the three runs together
        bool bCounters = false;
        CStreamCounters::Counters counters{}; // the library's, read before the close
        QString strImagePath;  // empty when no frame was written
        QString strImageText;  // its size and depth
    };

    CDemoRoad(CCameraModule& module, const CLibraryExtras& extras, const QString& deviceName, const QString& imagePath);
    void travel(); // the whole road; the outcome afterwards
    const Outcome& outcome() const { return m_outcome; }

private:
    bool onTick(const CFrameStats& stats, qint64 nElapsedNs) override;
    void onFirstRefusal(uint32_t nFrameNumber) override;

    bool drive(CHostCamera& camera);
    bool runFreely(CHostCamera& camera);
    bool runSnaps(CHostCamera& camera);
    bool runToLimit(CHostCamera& camera);
    CAcquisitionRun::Result runAndCount(CHostCamera& camera, const CAcquisitionRun::Plan& plan, const QString& what);
    void saveLastFrame(CHostCamera& camera);
    void say(const QString& text) const;

    CCameraModule& m_module;
    const CLibraryExtras& m_extras;
    const QString m_strDeviceName;
    const QString m_strImagePath;
    uint32_t m_nFrameLimit = 0;
    Outcome m_outcome;
};
