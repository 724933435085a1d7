// SPDX-License-Identifier: LGPL-2.1-or-later
// The product peer: vxCam_120d.so loaded as a host loads it, free-running, with a minimal host.
#include "modulerun.h"

#include "icameraobject.h"
#include "tisgrabberstats.h"
#include "triggertiming.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using CreateFn = ICameraObject* (*)(CameraParam*, ICameraObserver*);
using DeleteFn = void (*)(ICameraObject*);
using CountersFn = int32_t (*)(const char*, TIS_StreamCounters*);

// The buffers the library gives a stream of this payload: its own receiver keeps 4 frames in
// progress, Aravis's stream 4 to 16 frames, at most 64 MB where that allows more than 4.
uint64_t libraryBufferBytes(uint32_t nReceivePath, uint64_t nPayload)
{
    if (nReceivePath == TIS_RECEIVE_PATH_GVSP)
        return 4 * nPayload;
    const uint64_t nBuffers = std::clamp<uint64_t>((64u << 20) / std::max<uint64_t>(nPayload, 1), 4, 16);
    return nBuffers * nPayload;
}

// What a host does at the least: look at the frame's first and last byte, and count it.
class TouchingObserver : public ICameraObserver {
public:
    explicit TouchingObserver(size_t nBytesPerPixel)
        : m_nBytesPerPixel(nBytesPerPixel)
    {
    }

    void OnCameraFrame(ICameraObject* pCamera) override
    {
        const uint8_t* pData = pCamera->m_pFrameData.load(std::memory_order_relaxed);
        const size_t nSize = static_cast<size_t>(pCamera->m_nWidth.load(std::memory_order_relaxed))
            * static_cast<size_t>(pCamera->m_nHeight.load(std::memory_order_relaxed)) * m_nBytesPerPixel;
        if (pData != nullptr && nSize > 0)
            m_nTouched.store(static_cast<uint8_t>(pData[0] + pData[nSize - 1]), std::memory_order_relaxed);
        const double dNow = wallSeconds();
        if (m_dFirstFrameAt.load(std::memory_order_relaxed) == 0.0)
            m_dFirstFrameAt.store(dNow, std::memory_order_relaxed);
        m_dLastFrameAt.store(dNow, std::memory_order_relaxed);
        m_nFrames.fetch_add(1, std::memory_order_release);
    }
    uint64_t frames() const { return m_nFrames.load(std::memory_order_acquire); }
    double firstFrameAt() const { return m_dFirstFrameAt.load(std::memory_order_relaxed); }
    double lastFrameAt() const { return m_dLastFrameAt.load(std::memory_order_relaxed); }

private:
    const size_t m_nBytesPerPixel;
    std::atomic<uint64_t> m_nFrames {0};
    std::atomic<uint8_t> m_nTouched {0};
    std::atomic<double> m_dFirstFrameAt {0.0};
    std::atomic<double> m_dLastFrameAt {0.0}; // stored before m_nFrames counts the frame
};

struct HostCamera {
    CameraParam param;
    std::unique_ptr<TouchingObserver> pObserver;
    ICameraObject* pCamera = nullptr;
    double dOpenAt = 0.0;
};

std::vector<uint64_t> framesOfEach(const std::vector<std::unique_ptr<HostCamera>>& cameras)
{
    std::vector<uint64_t> frames;
    for (const auto& pHost : cameras)
        frames.push_back(pHost->pObserver->frames());
    return frames;
}

double openToFrameMs(const std::vector<std::unique_ptr<HostCamera>>& cameras)
{
    std::vector<double> delays;
    for (const auto& pHost : cameras) {
        if (pHost->pObserver->firstFrameAt() > 0.0)
            delays.push_back((pHost->pObserver->firstFrameAt() - pHost->dOpenAt) * 1e3);
    }
    return delays.empty() ? -1.0 : median(delays);
}

// Every frame id the library has accounted for: delivered, broken or never seen.
uint64_t sentOf(const std::vector<std::unique_ptr<HostCamera>>& cameras, CountersFn readCounters)
{
    uint64_t nSent = 0;
    for (const auto& pHost : cameras) {
        TIS_StreamCounters counters {};
        if (readCounters(pHost->param.strCameraName.toStdString().c_str(), &counters) == 1)
            nSent += counters.nCompleted + counters.nIncomplete + counters.nLost;
    }
    return nSent;
}

// The bench links the library's objects for its plain loop; were their calls among its dynamic
// symbols, the module would bind to that idle copy instead of libtisgrabber_x64.so.
bool ownCopyHidden()
{
    if (dlsym(RTLD_DEFAULT, "IC_InitLibrary") == nullptr)
        return true;
    std::fprintf(stderr, "the bench exports its own IC_InitLibrary; the module would not reach libtisgrabber_x64.so\n");
    return false;
}

// The library's own receiver tells at each close, in a debug line, the reads it made and the
// datagrams they held; the peer lets that category's debug lines through to this handler alone.
std::atomic<unsigned long long> g_nReads {0};
std::atomic<unsigned long long> g_nDatagrams {0};
std::atomic<unsigned> g_nStreamsTold {0};

void takeReceiverLine(QtMsgType eType, const QMessageLogContext&, const QString& strMessage)
{
    unsigned long long nReads = 0;
    unsigned long long nDatagrams = 0;
    const QByteArray text = strMessage.toUtf8();
    const char* szAt = std::strstr(text.constData(), "; ");
    if (eType == QtDebugMsg && szAt != nullptr && std::sscanf(szAt, "; %llu reads of %llu datagrams", &nReads, &nDatagrams) == 2) {
        g_nReads += nReads;
        g_nDatagrams += nDatagrams;
        ++g_nStreamsTold;
    } else if (eType != QtDebugMsg) {
        std::fprintf(stderr, "%s\n", text.constData());
    }
}

const char* pathName(uint32_t nPath)
{
    switch (nPath) {
    case TIS_RECEIVE_PATH_UDP: return "udp";
    case TIS_RECEIVE_PATH_PACKET: return "packet";
    case TIS_RECEIVE_PATH_GVSP: return "gvsp";
    default: return "none";
    }
}

}

RunFigures runThroughModule(const std::string& strModulePath, const PeerRequest& request)
{
    RunFigures figures;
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
    auto readCounters = reinterpret_cast<CountersFn>(dlsym(pModule, "TIS_GetStreamCounters"));
    if (create == nullptr || destroy == nullptr || readCounters == nullptr) {
        std::fprintf(stderr, "%s lacks its entry points or its grabber library's counters\n", strModulePath.c_str());
        return figures;
    }

    figures.nBaselineRssKb = residentKb();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvxcam.tisgrabber.debug=true"));
    qInstallMessageHandler(takeReceiverLine);
    // A window's cameras each start as soon as they are open, so each one's time to its first
    // frame is its own; the stop and trigger runs start theirs later.
    const bool bWindow = request.nStopCycles == 0 && request.nTriggers == 0;
    std::vector<std::unique_ptr<HostCamera>> cameras;
    bool bOpen = true;
    for (const std::string& strName : request.cameras) {
        auto pHost = std::make_unique<HostCamera>();
        pHost->param.strCameraName = QString::fromStdString(strName);
        pHost->param.nImageFormat = request.bRgb ? VxImageFormat_RGB24 : VxImageFormat_GRAY8;
        pHost->param.nExposure = 1000;
        pHost->param.nGain = 1;
        pHost->pObserver = std::make_unique<TouchingObserver>(request.bRgb ? 3 : 1);
        pHost->dOpenAt = wallSeconds();
        pHost->pCamera = create(&pHost->param, pHost->pObserver.get());
        if (pHost->pCamera == nullptr || pHost->pCamera->IOpenCamera() != 1) {
            std::fprintf(stderr, "the module did not open %s\n", strName.c_str());
            bOpen = false;
        } else if (bWindow) {
            pHost->pCamera->m_nTriggerMode = TriggerMode_FreeRun;
            pHost->pCamera->IStartCamera();
        }
        cameras.push_back(std::move(pHost));
    }
    if (bOpen && request.nStopCycles > 0) {
        // The stop of an idle free-running camera: the host does nothing while it is live.
        std::vector<double> stops;
        ICameraObject* pCamera = cameras.front()->pCamera;
        pCamera->m_nTriggerMode = TriggerMode_FreeRun;
        for (int i = 0; i < request.nStopCycles; ++i) {
            pCamera->IStartCamera();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const double dStart = wallSeconds();
            pCamera->IStopCamera();
            stops.push_back((wallSeconds() - dStart) * 1e3);
        }
        figures.nFrames = cameras.front()->pObserver->frames();
        figures.dStopMs = medianOf(stops);
        figures.bValid = true;
    } else if (bOpen && request.nTriggers > 0) {
        ICameraObject* pCamera = cameras.front()->pCamera;
        const TouchingObserver& observer = *cameras.front()->pObserver;
        pCamera->m_nTriggerMode = TriggerMode_Software;
        pCamera->IStartCamera();
        timeTriggers(
            request.nTriggers, request.dTriggerPeriodSeconds, [pCamera] { return pCamera->ISnapDefault() == 1; },
            [&observer] { return observer.frames(); }, [&observer] { return observer.lastFrameAt(); }, figures);
        figures.nFrames = observer.frames();
        figures.bValid = true;
        pCamera->IStopCamera();
    } else if (bOpen) {
        measureWindow(request.dWarmUpSeconds, request.dSeconds, [&cameras] { return framesOfEach(cameras); },
                      [&cameras, readCounters] { return sentOf(cameras, readCounters); }, request.senders, figures);
        figures.dOpenToFrameMs = openToFrameMs(cameras);
        for (auto& pHost : cameras) {
            const double dStart = wallSeconds();
            pHost->pCamera->IStopCamera();
            figures.dStopMs = std::max(figures.dStopMs, (wallSeconds() - dStart) * 1e3);
        }
    }
    for (auto& pHost : cameras) {
        if (pHost->pCamera == nullptr)
            continue;
        TIS_StreamCounters counters {};
        if (readCounters(pHost->param.strCameraName.toStdString().c_str(), &counters) == 1) {
            if (figures.strPath.empty()) {
                figures.strPath = pathName(counters.nReceivePath);
                // The fake camera's payload is the image alone.
                const uint64_t nPayload = static_cast<uint64_t>(request.nWidth) * static_cast<uint64_t>(request.nHeight) * (request.bRgb ? 3 : 1);
                if (figures.nStreams > 0)
                    figures.nBufferBytes = libraryBufferBytes(counters.nReceivePath, nPayload);
            }
            figures.nIncomplete += counters.nIncomplete;
            figures.nLost += static_cast<int64_t>(counters.nLost);
            figures.nFreshStreams += counters.nFreshStreams;
        }
        pHost->pCamera->ICloseCamera();
        destroy(pHost->pCamera);
    }
    // A close leaves the stream's release to a thread of the library, which tells the reads.
    const bool bOwn = figures.strPath == "gvsp";
    for (int i = 0; bOwn && i < 200 && g_nStreamsTold < cameras.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (g_nReads > 0)
        figures.dSegmentsPerRead = static_cast<double>(g_nDatagrams) / static_cast<double>(g_nReads);
    return figures;
}
