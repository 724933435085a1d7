// SPDX-License-Identifier: LGPL-2.1-or-later
// LogCapture: a Qt message handler that keeps the lines for a test to read.
#include "logcapture.h"

#include <QtCore/QString>

#include <atomic>

namespace {
std::atomic<LogCapture*> g_pActive{nullptr};
// Held while a line is taken and while a capture starts or ends: the library's threads may
// still log as a test ends, and must not reach a capture that is gone.
std::mutex g_handlerMutex;
}

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_pActive.store(this);
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    qInstallMessageHandler(m_previous);
    g_pActive.store(nullptr);
}

void LogCapture::handler(QtMsgType eType, const QMessageLogContext& context, const QString& strMessage)
{
    std::lock_guard<std::mutex> active(g_handlerMutex);
    LogCapture* pCapture = g_pActive.load();
    if (pCapture == nullptr)
        return;
    Line line{eType, strMessage.toStdString(), context.file ? context.file : "", context.line,
              context.function ? context.function : "", context.category ? context.category : ""};
    std::lock_guard<std::mutex> lock(pCapture->m_mutex);
    pCapture->m_lstLines.push_back(std::move(line));
}

std::vector<LogCapture::Line> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lstLines;
}

std::vector<std::string> LogCapture::texts() const
{
    std::vector<std::string> lstTexts;
    for (const Line& line : lines())
        lstTexts.push_back(line.strText);
    return lstTexts;
}

std::vector<std::string> LogCapture::textsStartingWith(const std::string& strPrefix) const
{
    std::vector<std::string> lstTexts;
    for (const Line& line : lines()) {
        if (line.strText.compare(0, strPrefix.size(), strPrefix) == 0)
            lstTexts.push_back(line.strText);
    }
    return lstTexts;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lstLines.clear();
}
