// vxfakecam: one simulated GigE Vision camera on a loopback address, until it is killed.
//
//   vxfakecam ADDRESS SERIAL [realtime] [own-stream]
//
// ADDRESS is a 127.x.y.z address it adds to the loopback, or one that an interface of its
// network namespace carries already (the camera's end of a veth link).
// Prints "ready ADDRESS SERIAL" once the camera answers, so a test can open it and later kill
// this process to take the device away. With "realtime" its threads run under SCHED_FIFO,
// so that a benchmark's camera keeps its pace on a busy machine, and in trigger mode it looks
// for a software trigger every millisecond (Aravis's fake camera looks far less often), so
// a benchmark times the receiver's way from trigger to frame rather than the camera's wait.
// With "own-stream" the free-running stream is sent by FakeCameraStream instead of Aravis, at a
// fraction of the cost (no software triggers are answered then).
#include "fakecamerastream.h"
#include "loopbackaddress.h"

#include <arv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    bool bRealtime = false;
    bool bOwnStream = false;
    bool bKnown = argc >= 3;
    for (int i = 3; i < argc; ++i) {
        bRealtime = bRealtime || std::strcmp(argv[i], "realtime") == 0;
        bOwnStream = bOwnStream || std::strcmp(argv[i], "own-stream") == 0;
        bKnown = bKnown && (std::strcmp(argv[i], "realtime") == 0 || std::strcmp(argv[i], "own-stream") == 0);
    }
    if (!bKnown) {
        std::fprintf(stderr, "usage: %s ADDRESS SERIAL [realtime] [own-stream]\n", argv[0]);
        return 2;
    }
    // Ends with the process that started it (a test killed mid-run leaves no camera behind).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Set before the camera's threads exist, which inherit it.
    sched_param priority {};
    priority.sched_priority = 1;
    if (bRealtime && sched_setscheduler(0, SCHED_FIFO, &priority) != 0)
        std::fprintf(stderr, "vxfakecam: no real-time scheduling (%s), pace may wander\n", std::strerror(errno));
    const std::string strAddress = argv[1];
    std::string strWhy;
    if (strAddress.rfind("127.", 0) == 0 && !ensureLoopbackAddress(strAddress, strWhy)) {
        std::fprintf(stderr, "vxfakecam: %s\n", strWhy.c_str());
        return 1;
    }
    ArvGvFakeCamera* pCamera = arv_gv_fake_camera_new(strAddress.c_str(), argv[2]);
    if (pCamera == nullptr || !arv_gv_fake_camera_is_running(pCamera)) {
        std::fprintf(stderr, "vxfakecam: no camera on %s\n", strAddress.c_str());
        return 1;
    }
    if (bRealtime)
        arv_fake_camera_set_trigger_frequency(arv_gv_fake_camera_get_fake_camera(pCamera), 1000.0);
    std::unique_ptr<FakeCameraStream> pStream;
    if (bOwnStream) {
        pStream = std::make_unique<FakeCameraStream>(pCamera, strAddress);
        if (!pStream->isRunning()) {
            std::fprintf(stderr, "vxfakecam: %s\n", pStream->why().c_str());
            return 1;
        }
    }
    std::printf("ready %s %s\n", strAddress.c_str(), argv[2]);
    std::fflush(stdout);

    // Only a signal ends the camera; the default actions of SIGTERM and SIGKILL do.
    for (;;)
        pause();
}
