// SPDX-License-Identifier: LGPL-2.1-or-later
// bench_sharedlink: cameras behind one gigabit switch port with a small buffer: frames lost and broken per camera with the library's bandwidth budget, without it, and in a plain Aravis loop.
//
//   bench_sharedlink [--rounds R] [--seconds S] [--cameras 4,8] [--sizes 640x480,1920x1080] [--load L] [--megabits M]
//
// Each case's cameras are vxfakecam processes in network namespaces of their own, their
// streams sent by our sender at the line rate of a port of M Mb/s (1000), behind a bridge
// whose port to the host sends M Mb/s from a 128 kB buffer (tc's tbf), at frame rates that
// need L (0.8) of the port together. Per round, each peer in turn, the order turning from
// round to round: "budget" (the library with the link's speed set, so it writes packet
// delays), "library" (the same library without the speed: no delay, as before the budget)
// and "aravis-udp" and "aravis-packet" (a plain Aravis stream callback per camera with the
// library's packet size, on Aravis's UDP socket or packet socket, which sets no delay). After a second of warm-up, a window of S seconds (3) counts the
// frames each camera's stream completed, broke and lost.
#include "fakecameraprocess.h"
#include "framenumber.h"
#include "linkshare.h"
#include "privatenetwork.h"
#include "switchedlink.h"
#include "tisgrabber.h"
#include "tisgrabberlink.h"
#include "tisgrabberstats.h"

#include <arv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kHostInterface = "vxsw0";
constexpr uint32_t kPacketBytes = 1500;
constexpr guint kBuffers = 16;
constexpr std::chrono::seconds kWarmUp {1};
const char* const kPeers[] = {"budget", "library", "aravis-udp", "aravis-packet"};

struct Options {
    int nRounds = 3;
    double dSeconds = 3.0;
    std::vector<int> cameras = {4, 8};
    std::vector<std::pair<uint32_t, uint32_t>> sizes = {{640, 480}, {1920, 1080}};
    double dLoad = 0.8;
    uint64_t nMegabits = 1000;
};

struct Tally {
    uint64_t nCompleted = 0;
    uint64_t nIncomplete = 0;
    uint64_t nLost = 0;
};

std::vector<std::string> split(const std::string& strList)
{
    std::vector<std::string> items;
    std::stringstream stream(strList);
    for (std::string strItem; std::getline(stream, strItem, ',');)
        items.push_back(strItem);
    return items;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string strName = argv[i];
        const std::string strValue = argv[i + 1];
        if (strName == "--rounds")
            options.nRounds = std::max(1, std::atoi(strValue.c_str()));
        else if (strName == "--seconds")
            options.dSeconds = std::max(0.5, std::atof(strValue.c_str()));
        else if (strName == "--load")
            options.dLoad = std::atof(strValue.c_str());
        else if (strName == "--megabits")
            options.nMegabits = std::strtoull(strValue.c_str(), nullptr, 10);
        else if (strName == "--cameras") {
            options.cameras.clear();
            for (const std::string& strItem : split(strValue))
                options.cameras.push_back(std::atoi(strItem.c_str()));
        } else if (strName == "--sizes") {
            options.sizes.clear();
            for (const std::string& strItem : split(strValue)) {
                unsigned nWidth = 0;
                unsigned nHeight = 0;
                if (std::sscanf(strItem.c_str(), "%ux%u", &nWidth, &nHeight) != 2)
                    return false;
                options.sizes.emplace_back(nWidth, nHeight);
            }
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && options.dLoad > 0.0 && options.nMegabits > 0;
}

// A plain Aravis stream of one camera: counts what its callback sees while the window is open.
struct PlainStream {
    ArvCamera* pCamera = nullptr;
    ArvStream* pStream = nullptr;
    FrameNumbering numbering;
    std::atomic<bool> bCounting {false};
    // Raised before the stream goes: its thread may still call back while it is released.
    std::atomic<bool> bEnding {false};
    std::atomic<uint64_t> nCompleted {0};
    std::atomic<uint64_t> nIncomplete {0};
    std::atomic<uint64_t> nLost {0};

    // Aravis's stream thread.
    static void onEvent(void* pUserData, ArvStreamCallbackType type, ArvBuffer*)
    {
        if (type != ARV_STREAM_CALLBACK_TYPE_BUFFER_DONE)
            return;
        auto* pSelf = static_cast<PlainStream*>(pUserData);
        if (pSelf->bEnding.load())
            return;
        ArvBuffer* pBuffer = arv_stream_try_pop_buffer(pSelf->pStream);
        if (pBuffer == nullptr)
            return;
        const bool bWhole = arv_buffer_get_status(pBuffer) == ARV_BUFFER_STATUS_SUCCESS;
        const FrameNumbering::Step step = pSelf->numbering.next(arv_buffer_get_frame_id(pBuffer));
        if (pSelf->bCounting.load()) {
            pSelf->nLost += step.nLost > step.nFound ? step.nLost - step.nFound : 0;
            (bWhole ? pSelf->nCompleted : pSelf->nIncomplete) += 1;
        }
        arv_stream_push_buffer(pSelf->pStream, pBuffer);
    }
};

std::vector<Tally> runPlain(const std::vector<std::string>& addresses, double dSeconds, bool bPacketSocket)
{
    std::vector<std::unique_ptr<PlainStream>> streams;
    for (const std::string& strAddress : addresses) {
        auto pPlain = std::make_unique<PlainStream>();
        GError* error = nullptr;
        pPlain->pCamera = arv_camera_new(strAddress.c_str(), &error);
        if (pPlain->pCamera != nullptr) {
            arv_camera_gv_set_packet_size(pPlain->pCamera, kPacketBytes, nullptr);
            arv_camera_gv_set_stream_options(pPlain->pCamera, bPacketSocket ? ARV_GV_STREAM_OPTION_NONE
                                                                             : ARV_GV_STREAM_OPTION_PACKET_SOCKET_DISABLED);
            pPlain->pStream = arv_camera_create_stream(pPlain->pCamera, &PlainStream::onEvent, pPlain.get(), &error);
        }
        if (pPlain->pStream != nullptr) {
            g_object_set(pPlain->pStream, "packet-resend", ARV_GV_STREAM_PACKET_RESEND_NEVER, nullptr);
            const guint nPayload = arv_camera_get_payload(pPlain->pCamera, nullptr);
            for (guint i = 0; i < kBuffers; ++i)
                arv_stream_push_buffer(pPlain->pStream, arv_buffer_new(nPayload, nullptr));
            arv_camera_start_acquisition(pPlain->pCamera, nullptr);
        }
        if (error != nullptr)
            std::fprintf(stderr, "aravis-udp %s: %s\n", strAddress.c_str(), error->message);
        g_clear_error(&error);
        streams.push_back(std::move(pPlain));
    }
    std::this_thread::sleep_for(kWarmUp);
    for (auto& pPlain : streams)
        pPlain->bCounting = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    std::vector<Tally> tallies;
    for (auto& pPlain : streams) {
        pPlain->bCounting = false;
        tallies.push_back({pPlain->nCompleted.load(), pPlain->nIncomplete.load(), pPlain->nLost.load()});
        if (pPlain->pCamera != nullptr)
            arv_camera_stop_acquisition(pPlain->pCamera, nullptr);
        pPlain->bEnding = true;
        if (pPlain->pStream != nullptr)
            g_object_unref(pPlain->pStream);
        g_clear_object(&pPlain->pCamera);
    }
    return tallies;
}

Tally countersOf(const std::string& strName)
{
    TIS_StreamCounters counters {};
    TIS_GetStreamCounters(strName.c_str(), &counters);
    return {counters.nCompleted, counters.nIncomplete, counters.nLost};
}

std::vector<Tally> runLibrary(const std::vector<std::string>& names, double dSeconds, uint64_t nBudgetMegabits)
{
    TIS_SetLinkSpeed(kHostInterface, nBudgetMegabits);
    IC_InitLibrary(nullptr);
    IC_GetDeviceCount();
    std::vector<HGRABBER> grabbers;
    for (const std::string& strName : names) {
        HGRABBER hGrabber = IC_CreateGrabber();
        if (IC_OpenDevByUniqueName(hGrabber, strName.c_str()) != IC_SUCCESS || IC_SetFormat(hGrabber, IC_COLORFORMAT_Y800) != IC_SUCCESS
            || IC_StartLive(hGrabber, 0) != IC_SUCCESS)
            std::fprintf(stderr, "library: %s did not start\n", strName.c_str());
        grabbers.push_back(hGrabber);
    }
    std::this_thread::sleep_for(kWarmUp);
    std::vector<Tally> before;
    for (const std::string& strName : names)
        before.push_back(countersOf(strName));
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    std::vector<Tally> tallies;
    for (size_t i = 0; i < names.size(); ++i) {
        const Tally after = countersOf(names[i]);
        tallies.push_back({after.nCompleted - before[i].nCompleted, after.nIncomplete - before[i].nIncomplete, after.nLost - before[i].nLost});
    }
    for (HGRABBER hGrabber : grabbers) {
        IC_StopLive(hGrabber);
        IC_CloseVideoCaptureDevice(hGrabber);
    }
    IC_CloseLibrary();
    return tallies;
}

double rateFor(uint32_t nWidth, uint32_t nHeight, int nCameras, const Options& options)
{
    LinkShare::Camera camera;
    camera.nPayloadBytes = uint64_t {nWidth} * nHeight;
    camera.nPacketBytes = kPacketBytes;
    return options.dLoad * static_cast<double>(options.nMegabits) * 1e6 / nCameras / static_cast<double>(LinkShare::frameWireBits(camera));
}

bool setUp(const std::string& strAddress, uint32_t nWidth, uint32_t nHeight, double dRate)
{
    GError* error = nullptr;
    ArvCamera* pCamera = arv_camera_new(strAddress.c_str(), &error);
    if (pCamera != nullptr) {
        arv_camera_set_region(pCamera, 0, 0, static_cast<gint>(nWidth), static_cast<gint>(nHeight), &error);
        if (error == nullptr)
            arv_camera_set_pixel_format(pCamera, ARV_PIXEL_FORMAT_MONO_8, &error);
        if (error == nullptr)
            arv_camera_set_frame_rate(pCamera, dRate, &error);
    }
    const bool bSet = pCamera != nullptr && error == nullptr;
    if (error != nullptr)
        std::fprintf(stderr, "%s: %s\n", strAddress.c_str(), error->message);
    g_clear_error(&error);
    g_clear_object(&pCamera);
    return bSet;
}

void printPeer(const char* szPeer, const std::vector<Tally>& tallies)
{
    Tally total;
    std::string strCameras;
    for (const Tally& tally : tallies) {
        total.nCompleted += tally.nCompleted;
        total.nIncomplete += tally.nIncomplete;
        total.nLost += tally.nLost;
        strCameras += " " + std::to_string(tally.nCompleted) + "/" + std::to_string(tally.nIncomplete) + "/" + std::to_string(tally.nLost);
    }
    const auto fewest = std::min_element(tallies.begin(), tallies.end(),
                                         [](const Tally& a, const Tally& b) { return a.nCompleted < b.nCompleted; });
    const auto most = std::max_element(tallies.begin(), tallies.end(),
                                       [](const Tally& a, const Tally& b) { return a.nCompleted < b.nCompleted; });
    std::printf("  %-11s %8lu %10lu %6lu %7.2f  %s\n", szPeer, static_cast<unsigned long>(total.nCompleted),
                static_cast<unsigned long>(total.nIncomplete), static_cast<unsigned long>(total.nLost),
                most->nCompleted > 0 ? static_cast<double>(fewest->nCompleted) / static_cast<double>(most->nCompleted) : 0.0,
                strCameras.c_str());
}

void runCase(int nCameras, uint32_t nWidth, uint32_t nHeight, const Options& options)
{
    SwitchedLink::Shape shape;
    shape.nMegabitsPerSecond = options.nMegabits;
    shape.nBufferBytes = 128 * 1024;
    shape.nBurstBytes = 32 * 1024;
    SwitchedLink link(nCameras, shape);
    if (!link.isUp()) {
        std::printf("%d x %ux%u: no network: %s\n", nCameras, nWidth, nHeight, link.why().c_str());
        return;
    }
    const double dRate = rateFor(nWidth, nHeight, nCameras, options);
    std::vector<std::unique_ptr<FakeCameraProcess>> cameras;
    std::vector<std::string> names;
    std::vector<std::string> addresses;
    for (int i = 0; i < nCameras; ++i) {
        cameras.push_back(std::make_unique<FakeCameraProcess>(SwitchedLink::cameraAddress(i), "VXBENCH" + std::to_string(i),
                                                              FakeCameraProcess::Pace::Realtime, link.cameraNamespace(i),
                                                              FakeCameraProcess::Stream::Own,
                                                              std::vector<std::string> {"link-mbps=" + std::to_string(options.nMegabits)}));
        if (!cameras.back()->isReady() || !setUp(SwitchedLink::cameraAddress(i), nWidth, nHeight, dRate)) {
            std::printf("%d x %ux%u: camera %d: %s\n", nCameras, nWidth, nHeight, i, cameras.back()->why().c_str());
            return;
        }
        names.push_back(cameras.back()->name());
        addresses.push_back(SwitchedLink::cameraAddress(i));
    }
    std::printf("\n%d cameras %ux%u Mono8 at %.1f frames/s each, %.0f %% of a %lu Mb/s port; %d rounds of %.1f s\n", nCameras, nWidth,
                nHeight, dRate, options.dLoad * 100.0, static_cast<unsigned long>(options.nMegabits), options.nRounds, options.dSeconds);
    std::vector<std::vector<Tally>> sums(std::size(kPeers), std::vector<Tally>(static_cast<size_t>(nCameras)));
    for (int nRound = 0; nRound < options.nRounds; ++nRound) {
        for (size_t k = 0; k < std::size(kPeers); ++k) {
            const size_t nPeer = (k + static_cast<size_t>(nRound)) % std::size(kPeers);
            const std::string strPeer = kPeers[nPeer];
            const std::vector<Tally> tallies = strPeer.rfind("aravis-", 0) == 0
                ? runPlain(addresses, options.dSeconds, strPeer == "aravis-packet")
                : runLibrary(names, options.dSeconds, strPeer == "budget" ? options.nMegabits : 0);
            for (size_t i = 0; i < tallies.size(); ++i) {
                sums[nPeer][i].nCompleted += tallies[i].nCompleted;
                sums[nPeer][i].nIncomplete += tallies[i].nIncomplete;
                sums[nPeer][i].nLost += tallies[i].nLost;
            }
        }
    }
    std::printf("  %-11s %8s %10s %6s %7s  %s\n", "peer", "complete", "incomplete", "lost", "slowest", "per camera: complete/incomplete/lost");
    for (size_t nPeer = 0; nPeer < std::size(kPeers); ++nPeer)
        printPeer(kPeers[nPeer], sums[nPeer]);
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--rounds R] [--seconds S] [--cameras 4,8] [--sizes 640x480,1920x1080] [--load L] [--megabits M]\n", argv[0]);
        return 2;
    }
    // The library's progress lines would bury the tables; QT_LOGGING_RULES still decides.
    setenv("QT_LOGGING_RULES", "vxcam.tisgrabber.debug=false", 0);
    QString strProblem;
    if (!CPrivateNetwork::enter({}, &strProblem)) {
        std::fprintf(stderr, "bench_sharedlink: no private network: %s\n", strProblem.toLocal8Bit().constData());
        return 1;
    }
    for (const int nCameras : options.cameras) {
        for (const auto& [nWidth, nHeight] : options.sizes)
            runCase(nCameras, nWidth, nHeight, options);
    }
    return 0;
}
