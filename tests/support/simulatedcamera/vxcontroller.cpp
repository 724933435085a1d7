// SPDX-License-Identifier: LGPL-2.1-or-later
// vxcontroller: another application that controls a camera and streams from it, until it is killed.
//
//   vxcontroller DEVICE-ID
//
// Prints "frames N" about ten times a second once it holds the camera's control channel and
// streams, N the frames it has received so far, so that a test can tell it goes on receiving.
#include <arv.h>

#include <chrono>
#include <cstdio>

#include <signal.h>
#include <sys/prctl.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DEVICE-ID\n", argv[0]);
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    GError* error = nullptr;
    ArvCamera* pCamera = arv_camera_new(argv[1], &error);
    if (pCamera == nullptr || !arv_camera_is_gv_device(pCamera)
        || !arv_gv_device_is_controller(ARV_GV_DEVICE(arv_camera_get_device(pCamera)))) {
        std::fprintf(stderr, "vxcontroller: no control of %s\n", argv[1]);
        return 1;
    }
    const guint nPayload = arv_camera_get_payload(pCamera, &error);
    ArvStream* pStream = error == nullptr ? arv_camera_create_stream(pCamera, nullptr, nullptr, &error) : nullptr;
    if (pStream == nullptr) {
        std::fprintf(stderr, "vxcontroller: no stream from %s\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < 4; ++i)
        arv_stream_push_buffer(pStream, arv_buffer_new(nPayload, nullptr));
    arv_camera_set_acquisition_mode(pCamera, ARV_ACQUISITION_MODE_CONTINUOUS, &error);
    arv_camera_start_acquisition(pCamera, &error);
    if (error != nullptr) {
        std::fprintf(stderr, "vxcontroller: %s\n", error->message);
        return 1;
    }
    unsigned long nFrames = 0;
    auto nextReport = std::chrono::steady_clock::now();
    for (;;) {
        if (ArvBuffer* pBuffer = arv_stream_timeout_pop_buffer(pStream, 100000)) {
            nFrames += arv_buffer_get_status(pBuffer) == ARV_BUFFER_STATUS_SUCCESS;
            arv_stream_push_buffer(pStream, pBuffer);
        }
        if (nFrames > 0 && std::chrono::steady_clock::now() >= nextReport) {
            std::printf("frames %lu\n", nFrames);
            std::fflush(stdout);
            nextReport += std::chrono::milliseconds(100);
        }
    }
}
