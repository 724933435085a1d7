// SPDX-License-Identifier: LGPL-2.1-or-later
// CGrabRuns: the runs of one grab: one, or with --reconnect one per return of a lost device, added up as one result.
#pragma once

#include "acquisitionrun.h"
#include "cameramodule.h"
#include "hostcamera.h"
#include "libraryextras.h"
#include "packetcounters.h"
#include "runreport.h"
#include "streamcounters.h"

#include <QtCore/QString>

// Host thread. After a loss it closes the device, waits for it (CDeviceReturn), opens it and
// runs again with what is left of the frame count and the time: --frames counts the frames
// of every run, --seconds is the time of the whole grab, waits included. The library's
// counters are read before each close and add up; the outages are counted from the last
// frame before each loss to the first frame after the return.
class CGrabRuns {
public:
    // One run of the camera, with the grab's heading, progress line and saving.
    class Streamer {
    public:
        virtual ~Streamer() = default;
        // statsBefore holds the frames of the runs before this one, and nStartNs (SteadyNs)
        // is the grab's start, so that its progress goes on across a reconnect.
        virtual CAcquisitionRun::Result stream(const CAcquisitionRun::Plan& plan, const QString& heading,
                                               const CFrameStats& statsBefore, qint64 nStartNs) = 0;
        // The lost device is open again, before its restart; false (with the reason) ends the
        // grab as a start that failed.
        virtual bool onReopened(QString* pError) = 0;
    };

    CGrabRuns(CCameraModule& module, const CLibraryExtras& extras, CHostCamera& camera, const CAcquisitionRun::Plan& whole,
              bool bReconnect, Streamer* pStreamer);
    CAcquisitionRun::Result run();

    // False when the library offers no counters.
    bool counters(CStreamCounters::Counters* pCounters) const;
    // False when the library offers no packet counters.
    bool packetCounters(CPacketCounters::Counters* pCounters) const;
    const CRunReport::Outages& outages() const { return m_outages; }

private:
    bool remainingPlan(const CAcquisitionRun::Result& total, CAcquisitionRun::Plan* pPlan) const;
    bool isCountDone(const CAcquisitionRun::Result& total) const;
    void addCounters();
    void noteOutage(const CAcquisitionRun::Result& result, qint64 nRunStartNs);
    bool awaitReturn(CAcquisitionRun::Result* pTotal);

    CCameraModule& m_module;
    const CLibraryExtras& m_extras;
    CHostCamera& m_camera;
    const CAcquisitionRun::Plan m_whole;
    const bool m_bReconnect;
    Streamer* m_pStreamer;
    qint64 m_nStartNs = 0;
    bool m_bCounters = false;
    CStreamCounters::Counters m_counters{}; // summed over the opens
    bool m_bPacketCounters = false;
    CPacketCounters::Counters m_packets{}; // summed over the opens
    CRunReport::Outages m_outages;
    qint64 m_nOutageStartNs = 0; // the last frame before a loss not yet over; 0 when none
};
