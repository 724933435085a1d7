// SPDX-License-Identifier: LGPL-2.1-or-later
// The product peer: vxCam_120d.so loaded as a host loads it, free-running, with a minimal host.
#pragma once

#include "peerrequest.h"
#include "runfigures.h"

#include <string>

// The host's observer touches the first and the last byte of every frame. Invalid figures,
// with the reason on stderr, when the module cannot be loaded or a camera opened.
RunFigures runThroughModule(const std::string& strModulePath, const PeerRequest& request);
