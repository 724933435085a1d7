// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's log category and the one way it reports an Aravis error.
#include "logging.h"

Q_LOGGING_CATEGORY(lcGrabber, "vxcam.tisgrabber")

bool failed(GError*& error, const char* szAttempt, const char* szFile, int nLine, const char* szFunction)
{
    if (error == nullptr)
        return false;
    if (lcGrabber().isWarningEnabled())
        QMessageLogger(szFile, nLine, szFunction, lcGrabber().categoryName()).warning("%s: %s", szAttempt, error->message);
    g_clear_error(&error);
    return true;
}
