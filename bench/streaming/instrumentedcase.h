// SPDX-License-Identifier: LGPL-2.1-or-later
// The instruction bench's case: the plain loop and the module under callgrind, at a rate the
// instrumented receiver keeps.
#pragma once

#include "benchoptions.h"
#include "cameraset.h"

#include <string>

bool runInstrumentedCase(const char* szSelf, const Options& options, const std::string& strLink, const ImageCase& image,
                         CameraSet& cameras, const std::string& strDumpDir);
