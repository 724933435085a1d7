// SPDX-License-Identifier: LGPL-2.1-or-later
// CViewCommand: `vxcam view`: one device's live frames in a window, in any trigger mode.
#pragma once

#include "subcommand.h"
#include "viewoptions.h"

#include <QtCore/QCoreApplication>

#include <memory>

class CCameraModule;
class CSimulatedCamera;

// Opens the device (or, with --demo, a simulated camera of its own on a private network, as
// `vxcam demo` does; with neither, the one picked of the listed cameras), starts it, shows the window until it is closed or Ctrl-C comes, then
// stops, closes and deletes the camera.
class CViewCommand : public CSubCommand {
public:
    static QString commandName() { return QStringLiteral("view"); }
    // A QApplication where a display is named; without one a QCoreApplication, and the
    // command then says that it needs a display instead of Qt ending the process. With
    // --demo the process first moves into its private network: without root that takes a
    // user namespace, which the kernel grants a single-threaded process only, and Qt's
    // window system starts threads.
    static std::unique_ptr<QCoreApplication> createApplication(int& argc, char** argv);

    QString name() const override { return commandName(); }
    QString summary() const override;
    QString usage() const override { return QStringLiteral("view [--device NAME | --demo] [options]"); }
    void declareOptions(QCommandLineParser& parser) const override;
    bool readOptions(const QCommandLineParser& parser, QString* pError) override;
    int run(const QString& modulePath) override;

private:
    bool startDemoCamera(std::unique_ptr<CSimulatedCamera>* ppCamera);
    // Without --device or --demo: the listed cameras offered in the picker, or the one listed
    // taken. False with the exit code when none is to be shown.
    bool pickDevice(CCameraModule& module, int* pExitCode);
    int show(CCameraModule& module);

    CViewOptions m_options;
};
