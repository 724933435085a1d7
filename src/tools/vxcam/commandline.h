// CCommandLine: vxcam's command line: the global options, the sub-command and its options, help and version.
#pragma once

#include "subcommand.h"

#include <QtCore/QStringList>

#include <memory>
#include <vector>

// Global options (--module, --quiet, --verbose, --help, --version) may stand before or after
// the sub-command. Usage errors go to stderr with exit code 2; help and version to stdout.
class CCommandLine {
public:
    CCommandLine();
    int run(const QStringList& arguments);

private:
    CSubCommand* find(const QString& name) const;
    void declareGlobalOptions(QCommandLineParser& parser) const;
    QString toolHelp(QCommandLineParser& parser) const;
    int runCommand(CSubCommand& command, const QStringList& arguments);

    std::vector<std::unique_ptr<CSubCommand>> m_commands;
};
