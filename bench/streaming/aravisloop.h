// The floor: a plain Aravis stream loop on the camera, popping and returning buffers.
#pragma once

#include "runfigures.h"

#include <string>

// The stream gets the library's own settings, so the two runs differ in the frame path only.
RunFigures runAravisLoop(const std::string& strName, double dWarmUpSeconds, double dSeconds);

// Sets the camera to the top of its frame rate range; answers that rate, 0 on failure.
double setTopFrameRate(const std::string& strName);
