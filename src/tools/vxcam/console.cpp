// SPDX-License-Identifier: LGPL-2.1-or-later
// CConsole: one lock around every write, so lines from several cameras' threads stay whole.
#include "console.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

// Guards s_baProgress and the writes to stdout and stderr; taken by every thread that prints,
// the grabber library's thread among them (through the log handler).
QMutex s_mutex;
QByteArray s_baProgress; // the progress text now on screen; empty when none
QStringList s_lstWarnings; // every warning printed, without its prefix

// Set once, before any thread prints.
std::atomic<bool> s_bDocument{false};

const char* const ClearLine = "\r\033[K";

FILE* resultStream()
{
    return s_bDocument.load(std::memory_order_relaxed) ? stderr : stdout;
}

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
        write(resultStream(), ClearLine);
    write(pStream, text.toLocal8Bit() + '\n');
    if (!s_baProgress.isEmpty())
        write(resultStream(), s_baProgress);
}

} // namespace

void CConsole::setDocumentMode(bool bDocument)
{
    s_bDocument.store(bDocument, std::memory_order_relaxed);
}

bool CConsole::isDocumentMode()
{
    return s_bDocument.load(std::memory_order_relaxed);
}

void CConsole::line(const QString& text)
{
    writeAroundProgress(resultStream(), text);
}

void CConsole::error(const QString& text)
{
    writeAroundProgress(stderr, QStringLiteral("vxcam: ") + text);
}

void CConsole::warning(const QString& text)
{
    {
        QMutexLocker locker(&s_mutex);
        s_lstWarnings << text;
    }
    writeAroundProgress(stderr, QStringLiteral("vxcam: warning: ") + text);
}

void CConsole::warningOnce(const QString& text)
{
    {
        QMutexLocker locker(&s_mutex);
        if (s_lstWarnings.contains(text))
            return;
        s_lstWarnings << text;
    }
    writeAroundProgress(stderr, QStringLiteral("vxcam: warning: ") + text);
}

QStringList CConsole::warnings()
{
    QMutexLocker locker(&s_mutex);
    return s_lstWarnings;
}

void CConsole::log(const QString& text)
{
    writeAroundProgress(stderr, text);
}

void CConsole::document(const QByteArray& baDocument)
{
    QMutexLocker locker(&s_mutex);
    write(stdout, baDocument.endsWith('\n') ? baDocument : baDocument + '\n');
}

void CConsole::progress(const QString& text)
{
    if (!isTerminal())
        return;
    QMutexLocker locker(&s_mutex);
    s_baProgress = text.toLocal8Bit();
    write(resultStream(), ClearLine + s_baProgress);
}

void CConsole::endProgress()
{
    QMutexLocker locker(&s_mutex);
    if (s_baProgress.isEmpty())
        return;
    write(resultStream(), "\n");
    s_baProgress.clear();
}

bool CConsole::isTerminal()
{
    static const bool bStdout = ::isatty(STDOUT_FILENO) == 1;
    static const bool bStderr = ::isatty(STDERR_FILENO) == 1;
    return isDocumentMode() ? bStderr : bStdout;
}
