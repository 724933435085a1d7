// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of one frame delivery through FrameReadyCallback, beside a direct call of the observer.
#include "cameragige.h"
#include "nullobserver.h"
#include "recordinggrabber.h"

#include <benchmark/benchmark.h>

#include <QtCore/QLoggingCategory>

#include <atomic>
#include <cstddef>

namespace {

// Times the same observer call made directly and made through the frame callback, the latter once
// with debug lines filtered out and once with them built and then dropped, so the differences show
// what the path and its logging cost. The allocator functions further down bump this process-wide
// counter, and each benchmark compares its value before and after the loop.
std::atomic<uint64_t> g_nAllocations{0};

void DiscardMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// A camera as the frame path finds it once streaming: own grabber, geometry known.
struct StreamingCamera {
    StreamingCamera()
        : camera(&param, &observer)
    {
        camera.m_hGrabber.store(RecordingGrabber::instance().createGrabber());
        camera.m_nWidth.store(512);
        camera.m_nHeight.store(512);
        camera.m_nBitsPerPixel.store(8);
    }
    // Declared before camera: members are built in this order and destroyed in reverse, so both
    // objects outlive the camera that gets their addresses.
    CameraParam param;
    NullObserver observer;
    CCameraGige camera;
    uint8_t pixels[64] = {};
};

// Call it after the timing loop, when the iteration count is final: 2000 allocations over 1000
// iterations give 2.0.
void CountAllocations(benchmark::State& state, uint64_t nBefore)
{
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(g_nAllocations.load() - nBefore) / static_cast<double>(state.iterations()));
}

void DirectObserverCall(benchmark::State& state)
{
    StreamingCamera s;
    ICameraObserver* pObserver = &s.observer;
    // Hides the pointer's target from the optimizer, which could otherwise inline the virtual call
    // and leave nothing to time.
    benchmark::DoNotOptimize(pObserver);
    const uint64_t nBefore = g_nAllocations.load();
    for (auto _ : state)
        pObserver->OnCameraFrame(&s.camera);
    CountAllocations(state, nBefore);
}

void Deliver(benchmark::State& state)
{
    StreamingCamera s;
    HGRABBER hGrabber = s.camera.m_hGrabber.load();
    uint32_t nFrame = 0;
    // Read after the camera is set up, so that its allocations stay out of the count.
    const uint64_t nBefore = g_nAllocations.load();
    for (auto _ : state)
        CCameraGige::FrameReadyCallback(hGrabber, s.pixels, ++nFrame, &s.camera);
    CountAllocations(state, nBefore);
}

void DeliveryDebugFiltered(benchmark::State& state)
{
    // Filter rules hold for the whole process, so both delivery benchmarks set their own first.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Deliver(state);
}

void DeliveryDebugDiscarded(benchmark::State& state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    QtMessageHandler previous = qInstallMessageHandler(&DiscardMessage);
    Deliver(state);
    qInstallMessageHandler(previous);
}

} // namespace

// Qt allocates with malloc, not operator new, so the count interposes glibc's allocator
// itself: every heap allocation of the process passes here.
extern "C" {
void* __libc_malloc(std::size_t nSize);
void* __libc_calloc(std::size_t nCount, std::size_t nSize);
void* __libc_realloc(void* p, std::size_t nSize);

void* malloc(std::size_t nSize)
{
    // Relaxed order is enough, as the counter publishes no other data.
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(nSize);
}

void* calloc(std::size_t nCount, std::size_t nSize)
{
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(nCount, nSize);
}

void* realloc(void* p, std::size_t nSize)
{
    // Counts one even when the block is resized in place.
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, nSize);
}
}

BENCHMARK(DirectObserverCall);
BENCHMARK(DeliveryDebugFiltered);
BENCHMARK(DeliveryDebugDiscarded);
BENCHMARK_MAIN();
