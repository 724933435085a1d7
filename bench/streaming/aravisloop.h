// SPDX-License-Identifier: LGPL-2.1-or-later
// The plain peer: an Aravis stream callback per camera that takes each buffer, touches it and gives it back.
#pragma once

#include "peerrequest.h"
#include "runfigures.h"

// With the library's stream settings (packet size, socket buffer, resend), on the receive
// path asked for, so that it differs from the module in the frame path alone.
RunFigures runAravisLoop(const PeerRequest& request, bool bPacketSocket);
