// SPDX-License-Identifier: LGPL-2.1-or-later
// vxcam_e2e_camera: one simulated camera in a process of its own, so a test can kill the device and start it again.
//
//   vxcam_e2e_camera ADDRESS SERIAL
//
// Prints "ready" once the camera serves on ADDRESS (which the test's network namespace, shared
// with this child, already carries), and serves until it is killed.
#include "simulatedcamera.h"

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ADDRESS SERIAL\n", argv[0]);
        return 2;
    }
    CSimulatedCamera camera(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (!camera.isRunning()) {
        std::fprintf(stderr, "no camera on %s\n", argv[1]);
        return 1;
    }
    camera.setTriggerFrequency(200.0);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
