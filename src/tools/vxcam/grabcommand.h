// CGrabCommand: `vxcam grab`: one device opened, run in a trigger mode, summed up, and its last frame saved.
#pragma once

#include "acquisitionrun.h"
#include "graboptions.h"
#include "progressline.h"
#include "streamcounters.h"
#include "subcommand.h"

class CGrabCommand : public CSubCommand, private CAcquisitionRun::Listener {
public:
    QString name() const override { return QStringLiteral("grab"); }
    QString summary() const override;
    void declareOptions(QCommandLineParser& parser) const override;
    bool readOptions(const QCommandLineParser& parser, QString* pError) override;
    int run(const QString& modulePath) override;

private:
    void onTick(const CFrameStats& stats, qint64 nElapsedNs) override;
    void onFirstRefusal(uint32_t nFrameNumber) override;

    int grab(CCameraModule& module);
    CAcquisitionRun::Result stream();
    void report(const CAcquisitionRun::Result& result, const CStreamCounters& streamCounters);
    void saveSeries();
    bool saveLast();

    CGrabOptions m_options;
    CHostCamera* m_pCamera = nullptr; // during grab()
    CProgressLine* m_pProgress = nullptr; // during the run
    bool m_bSaveFailed = false;
};
