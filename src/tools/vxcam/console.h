// SPDX-License-Identifier: LGPL-2.1-or-later
// CConsole: the tool's output lines, the module's log lines and the live progress line, from any thread.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Results go to stdout, errors, warnings and log lines to stderr. With --json stdout carries
// the one JSON document alone, and the result lines go to stderr with the rest. On a
// terminal one progress line may stand at the bottom of the result stream; every other line
// first clears it and then redraws it, so the two never tear each other.
class CConsole {
public:
    // Before the first line: --json moves the result lines and the progress line to stderr.
    static void setDocumentMode(bool bDocument);
    static bool isDocumentMode();

    static void line(const QString& text);
    static void error(const QString& text);   // prefixed "vxcam: "
    static void warning(const QString& text); // prefixed "vxcam: warning: ", and kept for warnings()
    // Once per run: a text printed as a warning before is left out.
    static void warningOnce(const QString& text);
    // The text of every warning line printed so far, in order, for the JSON document.
    static QStringList warnings();
    static void log(const QString& text);
    static void document(const QByteArray& baDocument); // stdout, with --json
    static void progress(const QString& text); // terminal only; ignored otherwise
    static void endProgress();                 // leaves the last progress text as a line of its own
    static bool isTerminal();                  // the stream of the result lines is a terminal
};
