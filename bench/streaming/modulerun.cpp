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
using CountersFn = int32_t (*)(const char*, TIS_StreamCounters*);

// What a host's observer does at the least: notice the frame.
class CountingObserver : public ICameraObserver {
public:
    void OnCameraFrame(ICameraObject*) override { m_nFrames.fetch_add(1, std::memory_order_relaxed); }
    uint64_t frames() const { return m_nFrames.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_nFrames {0};
};

// The bench links the library's objects for its floor; were their calls among its dynamic
// symbols, the module would bind to that idle copy instead of libtisgrabber_x64.so.
bool ownCopyHidden()
{
    if (dlsym(RTLD_DEFAULT, "IC_InitLibrary") == nullptr)
        return true;
    std::fprintf(stderr, "the bench exports its own IC_InitLibrary; the module would not reach libtisgrabber_x64.so\n");
    return false;
}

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
    if (!ownCopyHidden())
        return figures;
    void* pModule = dlopen(strModulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (pModule == nullptr) {
        std::fprintf(stderr, "loading %s: %s\n", strModulePath.c_str(), dlerror());
        return figures;
    }
    auto create = reinterpret_cast<CreateFn>(dlsym(pModule, "Camera_Create"));
    auto destroy = reinterpret_cast<DeleteFn>(dlsym(pModule, "Camera_Delete"));
    // Found in the module's own dependency, the library that serves its calls.
    auto counters = reinterpret_cast<CountersFn>(dlsym(pModule, "TIS_GetStreamCounters"));
    if (create == nullptr || destroy == nullptr || counters == nullptr) {
        std::fprintf(stderr, "%s lacks its entry points or its grabber library's counters\n", strModulePath.c_str());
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
    TIS_StreamCounters streamCounters {};
    if (counters(strName.c_str(), &streamCounters) == 1) {
        figures.nIncomplete = streamCounters.nIncomplete;
        figures.nLost = streamCounters.nLost;
    }
    pCamera->ICloseCamera();
    destroy(pCamera);
    // The module stays loaded, as hosts keep their plug-ins until they exit.
    return figures;
}
