// SPDX-License-Identifier: LGPL-2.1-or-later
// The fastest case: the cameras' sender pinned to one CPU and sending as fast as it can, each peer's frames per second that arrive whole.
#pragma once

#include "benchoptions.h"
#include "cameraset.h"
#include "imagecase.h"

#include <string>

// On veth the sender's CPU also runs the receive softirq, so the frames that arrive whole while
// it sends flat out show each receiver's kernel work a datagram without any CPU accounting (this
// kernel does not account softirq time run from an interrupt on an idle CPU). The peers run on
// the other CPUs. False when the cameras cannot be set up.
// strLink: the link as --links names it; strLinkName as the tables do.
bool runFastestCase(const char* szSelf, const Options& options, const std::string& strLink, const std::string& strLinkName,
                    const ImageCase& image, CameraSet& cameras);
