// SPDX-License-Identifier: LGPL-2.1-or-later
// CLogFilter: Qt's logging rules for the debug lines, and a handler that watches for device loss.
#include "logfilter.h"

#include "console.h"
#include "devicelosswatch.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <atomic>
#include <cstdlib>

namespace {

const char* const DefaultPattern =
    "%{type}: %{message}  [%{file}:%{line} %{function}]";

// Set once by install, before any thread logs.
std::atomic<bool> s_bForUser{false};

// The module's and the library's lines carry their source file; Qt's own (a distribution's
// build of Qt logs without context) do not.
bool isOurs(const QMessageLogContext& context)
{
    return context.file != nullptr && context.file[0] != '\0';
}

// The default output: a warning of ours becomes one tool warning per run, without the
// source place, which means nothing to a user; the module's loss line is left to the tool,
// which says the same in words; Qt's own warnings (its runtime folder, say) are noise there.
void showToUser(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return;
    case QtWarningMsg:
        if (isOurs(context) && !CDeviceLossWatch::isLossLine(message))
            CConsole::warningOnce(message);
        return;
    case QtCriticalMsg:
    case QtFatalMsg:
        CConsole::error(message);
        return;
    }
}

// Any thread; the grabber library's thread calls it for every frame.
void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    CDeviceLossWatch::notice(type, message);
    if (s_bForUser.load(std::memory_order_relaxed))
        showToUser(type, context, message);
    else
        CConsole::log(qFormatLogMessage(type, context, message));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void CLogFilter::install(Level level)
{
    // QT_MESSAGE_PATTERN, when set, takes precedence over this pattern inside Qt; whoever
    // sets it wants the lines as Qt formats them.
    qSetMessagePattern(QString::fromLatin1(DefaultPattern));
    s_bForUser.store(level != Level_Verbose && qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"), std::memory_order_relaxed);
    // Filtered before formatting, so the per-frame line costs nothing unless asked for.
    // QT_LOGGING_RULES, when set, still overrides this rule.
    if (level != Level_Verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    qInstallMessageHandler(handleMessage);
}
