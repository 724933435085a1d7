// SPDX-License-Identifier: LGPL-2.1-or-later
// CDemoCommand: `vxcam demo`: the module at work on simulated GigE Vision cameras that the tool starts itself.
#pragma once

#include "subcommand.h"

#include <QtCore/QJsonArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

class CCameraModule;
class CSimulatedCamera;

// The road of a frame on every camera at once: list the devices, then on each camera's
// thread open with an exposure and a gain, stream free-running, snap in the software-
// triggered mode, stream with a frame limit until snaps are refused, stop, close, delete.
// It ends with a summary and a PNG of each camera's last frame.
class CDemoCommand : public CSubCommand {
public:
    static constexpr int MaxCameras = 16;

    QString name() const override { return QStringLiteral("demo"); }
    QString summary() const override;
    void declareOptions(QCommandLineParser& parser) const override;
    bool readOptions(const QCommandLineParser& parser, QString* pError) override;
    int run(const QString& modulePath) override;

private:
    using Cameras = std::vector<std::unique_ptr<CSimulatedCamera>>;

    QStringList addresses() const;
    QString imagePath(const QString& serial) const;
    void enterNetwork() const;
    bool startCameras(Cameras* pCameras, QString* pError) const;
    bool listDevices(CCameraModule& module, const Cameras& cameras, QStringList* pNames) const;
    bool driveAll(CCameraModule& module, const Cameras& cameras, QJsonArray* pSummaries) const;
    int fail(const QString& error) const;

    qint64 m_nCameras = 1;
    bool m_bJson = false;
    QString m_strOutputDir;
};
