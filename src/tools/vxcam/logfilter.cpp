// CLogFilter: Qt's logging rules for the debug lines, and a handler that watches for device loss.
#include "logfilter.h"

#include "console.h"
#include "devicelosswatch.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <cstdlib>

namespace {

const char* const DefaultPattern =
    "%{type}: %{message}  [%{file}:%{line} %{function}]";

// Any thread; the grabber library's thread calls it for every frame.
void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    CDeviceLossWatch::notice(type, message);
    CConsole::log(qFormatLogMessage(type, context, message));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void CLogFilter::install(Level level)
{
    // QT_MESSAGE_PATTERN, when set, takes precedence over this pattern inside Qt.
    qSetMessagePattern(QString::fromLatin1(DefaultPattern));
    // Filtered before formatting, so the per-frame line costs nothing unless asked for.
    // QT_LOGGING_RULES, when set, still overrides this rule.
    if (level != Level_Verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    qInstallMessageHandler(handleMessage);
}
