// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's log category and the one way it reports an Aravis error.
#pragma once

#include <QtCore/QLoggingCategory>

#include <glib.h>

Q_DECLARE_LOGGING_CATEGORY(lcGrabber)

// Logs the error's message with what was being attempted and frees it; answers whether
// there was one, so a caller can write `if (failed(error, "...")) return IC_ERROR;`.
// The warning carries the caller's file, line and function: the defaults are evaluated at
// the call (GCC and Clang builtins, which honour -fmacro-prefix-map like __FILE__). A macro
// named failed would break every later `failed()` member, the standard library's among them.
// Threads: any.
bool failed(GError*& error, const char* szAttempt, const char* szFile = __builtin_FILE(),
            int nLine = __builtin_LINE(), const char* szFunction = __builtin_FUNCTION());
