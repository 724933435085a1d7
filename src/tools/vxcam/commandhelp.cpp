// SPDX-License-Identifier: LGPL-2.1-or-later
// CommandHelp: Qt's option table kept, its usage line and argument list replaced.
#include "commandhelp.h"

#include <QtCore/QStringList>

namespace {

// Builds both help texts from Qt's own: optionTable() cuts out the option list, and tool() or
// command() puts a usage line before it and headings into it. The cuts and insertions search for
// Qt's English layout, so a text that is not found leaves the table as it was.
const QString UsagePrefix = QStringLiteral("Usage: vxcam [global options] ");

// Qt's text without its first line (the usage) and without an "Arguments:" block.
QString optionTable(const QCommandLineParser& parser)
{
    QString text = parser.helpText();
    // Without a line break indexOf() gives -1, and mid(0) keeps the whole text.
    text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
    const int nArguments = text.indexOf(QStringLiteral("\nArguments:\n"));
    if (nArguments >= 0)
        text.truncate(nArguments);
    return text.trimmed();
}

} // namespace

namespace CommandHelp {

QString tool(const QCommandLineParser& parser, const QString& commandList)
{
    QString table = optionTable(parser);
    // Matches only when a description stands before the heading, since trimmed() removes a leading
    // line break.
    table.replace(QStringLiteral("\nOptions:\n"), QStringLiteral("\nGlobal options:\n"));
    return UsagePrefix + QStringLiteral("COMMAND [options]\n       vxcam --help | --version | COMMAND --help\n") + table
        + QStringLiteral("\n\nCommands:\n") + commandList
        + QStringLiteral("\nGlobal options may also stand after the command.\n"
                         "Run 'vxcam COMMAND --help' for the options of a command.");
}

QString command(const QCommandLineParser& parser, const QString& usage, const QString& firstGlobalOption)
{
    QString table = optionTable(parser);
    // Finds an option with a long name only; one with a short name too would start its line with
    // "-h, ".
    const QString globalLine = QStringLiteral("\n  --%1").arg(firstGlobalOption);
    const int nGlobal = table.indexOf(globalLine);
    if (nGlobal >= 0)
        table.insert(nGlobal, QStringLiteral("\n\nGlobal options:"));
    return UsagePrefix + usage + QLatin1Char('\n') + table;
}

} // namespace CommandHelp
