// vxfakecam: one simulated GigE Vision camera on a loopback address, until it is killed.
//
//   vxfakecam ADDRESS SERIAL
//
// Prints "ready ADDRESS SERIAL" once the camera answers, so a test can open it and later kill
// this process to take the device away.
#include "loopbackaddress.h"

#include <arv.h>

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ADDRESS SERIAL\n", argv[0]);
        return 2;
    }
    const std::string strAddress = argv[1];
    std::string strWhy;
    if (!ensureLoopbackAddress(strAddress, strWhy)) {
        std::fprintf(stderr, "vxfakecam: %s\n", strWhy.c_str());
        return 1;
    }
    ArvGvFakeCamera* pCamera = arv_gv_fake_camera_new(strAddress.c_str(), argv[2]);
    if (pCamera == nullptr || !arv_gv_fake_camera_is_running(pCamera)) {
        std::fprintf(stderr, "vxfakecam: no camera on %s\n", strAddress.c_str());
        return 1;
    }
    std::printf("ready %s %s\n", strAddress.c_str(), argv[2]);
    std::fflush(stdout);

    // Only a signal ends the camera; the default actions of SIGTERM and SIGKILL do.
    for (;;)
        pause();
}
