// The exit codes of vxcam.
#pragma once

enum ExitCode : int {
    Exit_Success = 0,
    Exit_Failure = 1,
    Exit_Usage = 2,
};
