// SPDX-License-Identifier: LGPL-2.1-or-later
// CDoctorCommand: `vxcam doctor`, the host's settings checked against the cameras it reaches, read only.
#pragma once

#include "camerafacts.h"
#include "finding.h"
#include "hostfacts.h"
#include "subcommand.h"

#include <QtCore/QList>
#include <QtCore/QMap>

// Lists the cameras through the module (as `list` does), reads of each what it tells without
// an open (CameraFacts), reads the host's settings (HostFacts) and the firewall's rules, runs
// every check (DoctorChecks, FirewallRules) on each interface that reaches a camera, or on
// every IPv4 interface but the loopback where none is listed, and prints each finding on one
// line with the command that fixes it. Exit 0 when nothing is wrong, 1 otherwise.
class CDoctorCommand : public CSubCommand {
public:
    QString name() const override { return QStringLiteral("doctor"); }
    QString summary() const override;
    QString usage() const override { return QStringLiteral("doctor [options]"); }
    void declareOptions(QCommandLineParser& parser) const override;
    bool readOptions(const QCommandLineParser& parser, QString* pError) override;
    int run(const QString& modulePath) override;

private:
    bool listCameras(const QString& modulePath, QString* pError);
    void takeLinkSpeeds(const QString& modulePath);
    void placeCameras();
    void check();
    void checkFirewall(const HostInterface& interface);
    int report() const;
    void printDocument(bool bOk) const;

    QString m_strDevice;
    bool m_bJson = false;
    HostFacts m_host;
    QList<CameraFacts> m_cameras;
    QMap<QString, QList<CameraFacts>> m_byInterface; // the interfaces checked, with their cameras
    QMap<QString, QString> m_cameraInterface;        // camera name to the interface that reaches it
    QList<Finding> m_findings;
};
