// SPDX-License-Identifier: LGPL-2.1-or-later
// CGrabCommand: `vxcam grab`: one device opened, run in a trigger mode, summed up, and its last frame saved.
#pragma once

#include "acquisitionrun.h"
#include "exitcode.h"
#include "featuresettings.h"
#include "framesaver.h"
#include "grabruns.h"
#include "graboptions.h"
#include "libraryextras.h"
#include "progressline.h"
#include "runreport.h"
#include "streamcounters.h"
#include "streamlink.h"
#include "subcommand.h"

#include <QtCore/QStringList>

#include <memory>

class CGrabCommand : public CSubCommand, private CGrabRuns::Streamer, private CAcquisitionRun::Listener {
public:
    QString name() const override { return QStringLiteral("grab"); }
    QString summary() const override;
    QString usage() const override { return QStringLiteral("grab --device NAME [options]"); }
    void declareOptions(QCommandLineParser& parser) const override;
    bool readOptions(const QCommandLineParser& parser, QString* pError) override;
    int run(const QString& modulePath) override;

private:
    bool onTick(const CFrameStats& stats, qint64 nElapsedNs) override;
    void onFirstRefusal(uint32_t nFrameNumber) override;

    int fail(const QString& error, int nExitCode = Exit_Failure);
    int grab(CCameraModule& module);
    QStringList checkProperties(const CLibraryExtras& extras) const;
    CAcquisitionRun::Result stream(const CAcquisitionRun::Plan& plan, const QString& heading,
                                   const CFrameStats& statsBefore, qint64 nStartNs) override;
    bool onReopened(QString* pError) override;
    void restoreFeatures(const CAcquisitionRun::Result& result);
    void report(const CAcquisitionRun::Result& result);
    QStringList packetLines(const CAcquisitionRun::Result& result) const;
    QStringList linkLines() const;
    void checkDepth(const CFrameStats& stats);
    void warn(const QString& text);
    void save(CAcquisitionRun::Result* pResult);
    void printDocument(const CAcquisitionRun::Result& result);

    CGrabOptions m_options;
    CHostCamera* m_pCamera = nullptr; // during grab()
    const CLibraryExtras* m_pExtras = nullptr; // during grab()
    std::unique_ptr<CFeatureSettings> m_pFeatures; // --set, from the open on
    CProgressLine* m_pProgress = nullptr; // during a run
    std::unique_ptr<CFrameSaver> m_pSaver; // from run()
    CFrameStats m_statsBefore;            // of the runs before the current one, for the progress line
    qint64 m_nStartNs = 0;                // the grab's start
    bool m_bDepthChecked = false;
    bool m_bCounters = false;
    CStreamCounters::Counters m_counters{}; // summed over the runs
    bool m_bPackets = false;
    CPacketCounters::Counters m_packets{}; // summed over the runs
    CRunReport::Outages m_outages;        // with --reconnect
    CStreamLink::Watch m_link;            // looked at while the camera streams
};
