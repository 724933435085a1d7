// SPDX-License-Identifier: LGPL-2.1-or-later
// CTestNetwork: the network namespace the end-to-end tests and the vxcam they start share.
#pragma once

#include <QtCore/QString>

// Entered once, before the first thread, so that every simulated camera gets its own
// loopback address and device discovery never leaves the namespace. Where the system allows
// no namespace, the tests that need cameras skip with the reason on a developer's machine;
// under CI the run fails (e2emain.cpp).
class CTestNetwork {
public:
    static constexpr const char* FirstAddress = "127.0.0.2";
    static constexpr const char* SecondAddress = "127.0.0.3";
    static constexpr const char* ProcessCameraAddress = "127.0.0.4"; // served by a child process

    static void enter();
    static bool isReady();
    static QString problem();
};
