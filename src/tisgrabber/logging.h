// The library's log category and the one way it reports an Aravis error.
#pragma once

#include <QtCore/QLoggingCategory>

#include <glib.h>

Q_DECLARE_LOGGING_CATEGORY(lcGrabber)

// Logs the error's message with what was being attempted and frees it; answers whether
// there was one, so a caller can write `if (failed(error, "...")) return IC_ERROR;`.
bool failed(GError*& error, const char* szAttempt);
