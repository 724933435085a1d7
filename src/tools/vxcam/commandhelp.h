// SPDX-License-Identifier: LGPL-2.1-or-later
// CommandHelp: the help texts of vxcam and of each command, shaped from what Qt's parser lays out.
#pragma once

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>

// Qt's help names the program as it was invoked and lists positional arguments the tool does
// not have; these texts name `vxcam`, give the usage line the caller writes, and put the
// command's options apart from the global ones, so the help reads the same wherever it is
// run and can be turned into a manual page.
namespace CommandHelp {

// The parser holds the global options only; commandList is the "Commands:" block.
QString tool(const QCommandLineParser& parser, const QString& commandList);
// The parser holds the command's options, declared before the global ones, whose first is
// firstGlobalOption.
QString command(const QCommandLineParser& parser, const QString& usage, const QString& firstGlobalOption);

} // namespace CommandHelp
