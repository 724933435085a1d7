// CConsole: the tool's output lines, the module's log lines and the live progress line, from any thread.
#pragma once

#include <QtCore/QString>

// Results go to stdout, errors and log lines to stderr. On a terminal one progress line may
// stand at the bottom of stdout; every other line first clears it and then redraws it, so the
// two never tear each other.
class CConsole {
public:
    static void line(const QString& text);
    static void error(const QString& text); // prefixed "vxcam: "
    static void log(const QString& text);
    static void progress(const QString& text); // terminal only; ignored otherwise
    static void endProgress();                 // leaves the last progress text as a line of its own
    static bool isTerminal();
};
