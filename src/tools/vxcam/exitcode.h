// SPDX-License-Identifier: LGPL-2.1-or-later
// The exit codes of vxcam, and the one way a command fails with a reason.
#pragma once

#include "console.h"

#include <QtCore/QString>

enum ExitCode : int {
    Exit_Success = 0,
    Exit_Failure = 1,
    Exit_Usage = 2,
};

inline int ReportFailure(const QString& reason)
{
    CConsole::error(reason);
    return Exit_Failure;
}
