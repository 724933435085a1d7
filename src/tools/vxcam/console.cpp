// CConsole: one lock around every write, so lines from several cameras' threads stay whole.
#include "console.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <cstdio>
#include <unistd.h>

namespace {

// Guards s_baProgress and the writes to stdout and stderr; taken by every thread that prints,
// the grabber library's thread among them (through the log handler).
QMutex s_mutex;
QByteArray s_baProgress; // the progress text now on screen; empty when none

const char* const ClearLine = "\r\033[K";

void write(FILE* pStream, const QByteArray& baText)
{
    std::fwrite(baText.constData(), 1, static_cast<size_t>(baText.size()), pStream);
    std::fflush(pStream);
}

// Clears the progress line, writes, and puts the progress line back under the new text.
void writeAroundProgress(FILE* pStream, const QString& text)
{
    QMutexLocker locker(&s_mutex);
    if (!s_baProgress.isEmpty())
        write(stdout, ClearLine);
    write(pStream, text.toLocal8Bit() + '\n');
    if (!s_baProgress.isEmpty())
        write(stdout, s_baProgress);
}

} // namespace

void CConsole::line(const QString& text)
{
    writeAroundProgress(stdout, text);
}

void CConsole::error(const QString& text)
{
    writeAroundProgress(stderr, QStringLiteral("vxcam: ") + text);
}

void CConsole::log(const QString& text)
{
    writeAroundProgress(stderr, text);
}

void CConsole::progress(const QString& text)
{
    if (!isTerminal())
        return;
    QMutexLocker locker(&s_mutex);
    s_baProgress = text.toLocal8Bit();
    write(stdout, ClearLine + s_baProgress);
}

void CConsole::endProgress()
{
    QMutexLocker locker(&s_mutex);
    if (s_baProgress.isEmpty())
        return;
    write(stdout, "\n");
    s_baProgress.clear();
}

bool CConsole::isTerminal()
{
    static const bool bTerminal = ::isatty(STDOUT_FILENO) == 1;
    return bTerminal;
}
