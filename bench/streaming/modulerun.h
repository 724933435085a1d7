// The product path: vxCam_120d.so loaded as a host loads it, free-running, frames counted in an observer.
#pragma once

#include "runfigures.h"

#include <string>

// Empty figures, with the reason on stderr, when the module cannot be loaded or opened.
RunFigures runThroughModule(const std::string& strModulePath, const std::string& strName, double dWarmUpSeconds,
                            double dSeconds);
