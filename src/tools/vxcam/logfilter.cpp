// CLogFilter: Qt's logging rules for --quiet, a handler that drops the per-frame line and watches for device loss.
#include "logfilter.h"

#include "console.h"
#include "devicelosswatch.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> s_bShowFrameLines{false};

const char* const DefaultPattern =
    "%{type}: %{message}  [%{file}:%{line} %{function}]";

bool isFrameLine(QtMsgType type, const QString& message)
{
    return type == QtDebugMsg && message.startsWith(QLatin1String("Gige image get: "));
}

// Any thread; the grabber library's thread calls it for every frame.
void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    CDeviceLossWatch::notice(type, message);
    if (isFrameLine(type, message) && !s_bShowFrameLines.load(std::memory_order_relaxed))
        return;
    CConsole::log(qFormatLogMessage(type, context, message));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void CLogFilter::install(Level level)
{
    // QT_MESSAGE_PATTERN, when set, takes precedence over this pattern inside Qt.
    qSetMessagePattern(QString::fromLatin1(DefaultPattern));
    if (level == Level_Quiet)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    s_bShowFrameLines.store(level == Level_Verbose, std::memory_order_relaxed);
    qInstallMessageHandler(handleMessage);
}
