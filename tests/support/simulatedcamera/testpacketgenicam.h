// SPDX-License-Identifier: LGPL-2.1-or-later
// The fake camera's GenICam description with the stream channel's test packet and do-not-fragment features, which Aravis's own lacks.
#pragma once

#include <string>

// Written to a file of its own under /tmp (removed by the caller); empty where the fake
// camera's description has no place for them. FakeCameraStream answers the test packets.
std::string writeGenicamWithTestPackets(const std::string& strSerial);
