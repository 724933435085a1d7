// SPDX-License-Identifier: LGPL-2.1-or-later
// A host built against the installed package: loads the installed module by path, drives a camera
// object that finds no camera, and calls the installed grabber library directly.
//
// Run it in a network namespace of its own (e.g. `unshare --net`): the camera list is then empty
// by construction, and discovery reaches no network.
#include <vxcamera/icameraobject.h>
#include <vxcamera/tisgrabberstats.h>

#include <dlfcn.h>

#include <cstdio>

namespace {

using CreateFn = ICameraObject* (*)(CameraParam*, ICameraObserver*);
using DeleteFn = void (*)(ICameraObject*);

class SilentObserver : public ICameraObserver {
public:
    void OnCameraFrame(ICameraObject*) override { ++m_nFrames; }
    int m_nFrames = 0;
};

int s_nPassed = 0;
int s_nFailed = 0;

void check(bool bHolds, const char* szWhat)
{
    std::printf("%s: %s\n", bHolds ? "ok" : "FAILED", szWhat);
    ++(bHolds ? s_nPassed : s_nFailed);
}

void driveAbsentCamera(CreateFn create, DeleteFn destroy)
{
    CameraParam param;
    param.strCameraName = QStringLiteral("Absent-Camera");
    param.nImageFormat = VxImageFormat_GRAY8;
    SilentObserver observer;
    ICameraObject* pCamera = create(&param, &observer);
    check(pCamera != nullptr, "Camera_Create gives a camera object");
    if (pCamera == nullptr)
        return;
    check(pCamera->IGetCameraList().isEmpty(), "no camera listed in an empty network");
    check(pCamera->IOpenCamera() != 1, "an absent camera does not open");
    destroy(pCamera);
    check(observer.m_nFrames == 0, "no frame delivered");
}

}

int main()
{
    void* pModule = dlopen(VXCAM_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    check(pModule != nullptr, "the installed module loads with its grabber library");
    if (pModule == nullptr) {
        std::printf("%s\n", dlerror());
        return 1;
    }
    auto create = reinterpret_cast<CreateFn>(dlsym(pModule, "Camera_Create"));
    auto destroy = reinterpret_cast<DeleteFn>(dlsym(pModule, "Camera_Delete"));
    check(create != nullptr && destroy != nullptr, "Camera_Create and Camera_Delete resolve");
    if (create != nullptr && destroy != nullptr)
        driveAbsentCamera(create, destroy);

    TIS_StreamCounters counters {};
    check(TIS_GetStreamCounters("Absent-Camera", &counters) == 0, "the linked grabber library has no stream of an absent camera");
    std::printf("%d passed, %d failed\n", s_nPassed, s_nFailed);
    return s_nFailed == 0 ? 0 : 1;
}
