// The product path: vxCam_120d.so loaded as a host loads it, free-running, frames counted in an observer.
#include "modulerun.h"

#include "icameraobject.h"
#include "tisgrabberstats.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using CreateFn = ICameraObject* (*)(CameraParam*, ICameraObserver*);
using DeleteFn = void (*)(ICameraObject*);

// What a host's observer does at the least: notice the frame.
class CountingObserver : public ICameraObserver {
public:
    void OnCameraFrame(ICameraObject*) override { m_nFrames.fetch_add(1, std::memory_order_relaxed); }
    uint64_t frames() const { return m_nFrames.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_nFrames {0};
};

void sleepFor(double dSeconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
}

}

RunFigures runThroughModule(const std::string& strModulePath, const std::string& strName, double dWarmUpSeconds,
                            double dSeconds)
{
    RunFigures figures;
    figures.szName = "(b) vxCam_120d.so + tisgrabber_x64";
    void* pModule = dlopen(strModulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (pModule == nullptr) {
        std::fprintf(stderr, "loading %s: %s\n", strModulePath.c_str(), dlerror());
        return figures;
    }
    auto create = reinterpret_cast<CreateFn>(dlsym(pModule, "Camera_Create"));
    auto destroy = reinterpret_cast<DeleteFn>(dlsym(pModule, "Camera_Delete"));
    if (create == nullptr || destroy == nullptr) {
        std::fprintf(stderr, "%s lacks its entry points\n", strModulePath.c_str());
        return figures;
    }

    CameraParam param;
    param.strCameraName = QString::fromStdString(strName);
    param.nImageFormat = VxImageFormat_GRAY8;
    param.nExposure = 1000;
    param.nGain = 1;
    CountingObserver observer;
    ICameraObject* pCamera = create(&param, &observer);
    if (pCamera == nullptr || pCamera->IOpenCamera() != 1) {
        std::fprintf(stderr, "the module did not open %s\n", strName.c_str());
        if (pCamera != nullptr)
            destroy(pCamera);
        return figures;
    }
    pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    pCamera->IStartCamera();

    sleepFor(dWarmUpSeconds);
    const uint64_t nFramesStart = observer.frames();
    const double dCpuStart = processCpuSeconds();
    const double dWallStart = wallSeconds();
    sleepFor(dSeconds);
    figures.nFrames = observer.frames() - nFramesStart;
    figures.dCpuSeconds = processCpuSeconds() - dCpuStart;
    figures.dSeconds = wallSeconds() - dWallStart;

    pCamera->IStopCamera();
    TIS_StreamCounters counters {};
    if (TIS_GetStreamCounters(strName.c_str(), &counters) == 1) {
        figures.nIncomplete = counters.nIncomplete;
        figures.nLost = counters.nLost;
    }
    pCamera->ICloseCamera();
    destroy(pCamera);
    // The module stays loaded, as hosts keep their plug-ins until they exit.
    return figures;
}
