// SPDX-License-Identifier: LGPL-2.1-or-later
// CCommandLine: vxcam's command line: the global options, the sub-command and its options, help and version.
#pragma once

#include "subcommand.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

// Global options (--module, --quiet, --verbose, --help, --version) may stand before or after
// the sub-command. Usage errors go to stderr with exit code 2; help and version to stdout.
class CCommandLine {
public:
    CCommandLine();
    // The application object the command in argv needs, made before anything else of Qt.
    static std::unique_ptr<QCoreApplication> createApplication(int& argc, char** argv);
    int run(const QStringList& arguments);

private:
    CSubCommand* find(const QString& name) const;
    void declareGlobalOptions(QCommandLineParser& parser) const;
    QString toolHelp(QCommandLineParser& parser) const;
    int runCommand(CSubCommand& command, const QStringList& arguments);

    std::vector<std::unique_ptr<CSubCommand>> m_commands;
};
