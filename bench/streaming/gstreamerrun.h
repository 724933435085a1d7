// SPDX-License-Identifier: LGPL-2.1-or-later
// The GStreamer peer: `aravissrc ! fakesink` per camera, in one process, counted at the sink.
#pragma once

#include "peerrequest.h"
#include "runfigures.h"

// aravissrc takes Aravis's default receive path (the packet socket where the process may
// open one) and does not report lost or broken frames, so those figures are not known.
RunFigures runGstreamer(const PeerRequest& request);
