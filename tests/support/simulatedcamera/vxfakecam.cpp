// SPDX-License-Identifier: LGPL-2.1-or-later
// vxfakecam: one simulated GigE Vision camera on a loopback address, until it is killed.
//
//   vxfakecam ADDRESS SERIAL [realtime] [own-stream] [test-packets] [link-mbps=N]
//
// ADDRESS is a 127.x.y.z address it adds to the loopback, or one that an interface of its
// network namespace carries already (the camera's end of a veth link).
// Prints "ready ADDRESS SERIAL" once the camera answers, so a test can open it and later kill
// this process to take the device away. With "realtime" its threads run under SCHED_FIFO,
// so that a benchmark's camera keeps its pace on a busy machine, and in trigger mode it looks
// for a software trigger every millisecond (Aravis's fake camera looks far less often), so
// a benchmark times the receiver's way from trigger to frame rather than the camera's wait.
// With "own-stream" the free-running stream is sent by FakeCameraStream instead of Aravis, at a
// fraction of the cost (no software triggers are answered then). "test-packets" describes the
// stream channel's test packet and do-not-fragment bits, which FakeCameraStream answers;
// "link-mbps=N" has FakeCameraStream send no faster than a port of N Mb/s. Both imply
// "own-stream".
#include "fakecamerastream.h"
#include "loopbackaddress.h"
#include "testpacketgenicam.h"

#include <arv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
    bool bTestPackets = false;
    uint64_t nLinkMegabits = 0;
    bool bKnown = argc >= 3;
    for (int i = 3; i < argc; ++i) {
        const bool bLink = std::strncmp(argv[i], "link-mbps=", 10) == 0;
        if (bLink)
            nLinkMegabits = std::strtoull(argv[i] + 10, nullptr, 10);
        bRealtime = bRealtime || std::strcmp(argv[i], "realtime") == 0;
        bOwnStream = bOwnStream || std::strcmp(argv[i], "own-stream") == 0 || bLink;
        bTestPackets = bTestPackets || std::strcmp(argv[i], "test-packets") == 0;
        bKnown = bKnown && (std::strcmp(argv[i], "realtime") == 0 || std::strcmp(argv[i], "own-stream") == 0
                            || std::strcmp(argv[i], "test-packets") == 0 || (bLink && nLinkMegabits > 0));
    }
    bOwnStream = bOwnStream || bTestPackets;
    if (!bKnown) {
        std::fprintf(stderr, "usage: %s ADDRESS SERIAL [realtime] [own-stream] [test-packets] [link-mbps=N]\n", argv[0]);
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
    const std::string strGenicam = bTestPackets ? writeGenicamWithTestPackets(argv[2]) : std::string();
    if (bTestPackets && strGenicam.empty()) {
        std::fprintf(stderr, "vxfakecam: the fake camera's description has no place for the test packet features\n");
        return 1;
    }
    ArvGvFakeCamera* pCamera = arv_gv_fake_camera_new_full(strAddress.c_str(), argv[2], strGenicam.empty() ? nullptr : strGenicam.c_str());
    // Read when the camera is made; a camera killed later leaves no file behind.
    if (!strGenicam.empty())
        std::remove(strGenicam.c_str());
    if (pCamera == nullptr || !arv_gv_fake_camera_is_running(pCamera)) {
        std::fprintf(stderr, "vxfakecam: no camera on %s\n", strAddress.c_str());
        return 1;
    }
    if (bRealtime)
        arv_fake_camera_set_trigger_frequency(arv_gv_fake_camera_get_fake_camera(pCamera), 1000.0);
    std::unique_ptr<FakeCameraStream> pStream;
    if (bOwnStream) {
        pStream = std::make_unique<FakeCameraStream>(pCamera, strAddress, nLinkMegabits * 1000000ULL);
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
