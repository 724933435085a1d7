// SPDX-License-Identifier: LGPL-2.1-or-later
// LogCapture: collects the lines written through Qt's message logger while it lives.
#pragma once

#include <QtCore/QtGlobal>

#include <mutex>
#include <string>
#include <vector>

class LogCapture {
public:
    struct Line {
        QtMsgType eType;
        std::string strText;
        std::string strFile;
        int nLine;
        std::string strFunction;
        std::string strCategory;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    std::vector<std::string> texts() const;
    // Texts of the lines that start with the prefix.
    std::vector<std::string> textsStartingWith(const std::string& strPrefix) const;
    void clear();

private:
    static void handler(QtMsgType eType, const QMessageLogContext& context, const QString& strMessage);

    mutable std::mutex m_mutex; // guards m_lstLines; lines come from any thread
    std::vector<Line> m_lstLines;
    QtMessageHandler m_previous;
};
