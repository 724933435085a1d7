// The library's log category and the one way it reports an Aravis error.
#pragma once

#include <QtCore/QLoggingCategory>

#include <glib.h>

Q_DECLARE_LOGGING_CATEGORY(lcGrabber)

// Logs the error's message with what was being attempted and frees it; answers whether
// there was one, so a caller can write `if (failed(error, "...")) return IC_ERROR;`.
// A macro, so that the warning carries the caller's file, line and function.
#define failed(error, szAttempt) \
    logFailure((error), (szAttempt), QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)

bool logFailure(GError*& error, const char* szAttempt, const char* szFile, int nLine, const char* szFunction);
