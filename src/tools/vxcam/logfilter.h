// CLogFilter: the message handler through which the module's log lines reach the terminal.
#pragma once

// Every line keeps its file, line and function through a default message pattern, which
// QT_MESSAGE_PATTERN overrides. The module's and the grabber library's debug lines (the
// per-frame line among them, which drowns everything else at camera rates) show only when
// the user asks for them; warnings always show.
class CLogFilter {
public:
    enum Level {
        Level_Warnings, // no debug lines (Qt's logging rules): the default, and --quiet
        Level_Verbose,  // every line: --verbose
    };

    static void install(Level level);
};
