// SPDX-License-Identifier: LGPL-2.1-or-later
// CLogFilter: the message handler through which the module's log lines reach the terminal.
#pragma once

// By default the lines are for the user: the module's and the grabber library's warnings
// show as the tool's own (`vxcam: warning: ...`), each text once per run, without a source
// place, and go into the JSON document's warnings; debug and info lines (the per-frame line
// among them, which drowns everything else at camera rates) and Qt's own warnings stay out.
// With --verbose, or with QT_MESSAGE_PATTERN set, every line shows as Qt formats it, by
// default with its file, line and function.
class CLogFilter {
public:
    enum Level {
        Level_Warnings, // the user's lines: the default, and --quiet
        Level_Verbose,  // every line: --verbose
    };

    static void install(Level level);
};
