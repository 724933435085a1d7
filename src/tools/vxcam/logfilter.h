// CLogFilter: the message handler through which the module's log lines reach the terminal.
#pragma once

// Every line keeps its file, line and function through a default message pattern, which
// QT_MESSAGE_PATTERN overrides. The module's per-frame line would drown everything else at
// camera rates, so it is dropped unless the user asks for it.
class CLogFilter {
public:
    enum Level {
        Level_Quiet,   // no debug lines at all (Qt's logging rules)
        Level_Normal,  // debug lines without the per-frame line
        Level_Verbose, // everything
    };

    static void install(Level level);
};
