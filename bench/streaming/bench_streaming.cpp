// SPDX-License-Identifier: LGPL-2.1-or-later
// bench_streaming: the receiving side of GigE Vision streams, our module against its peers, on
// simulated cameras in other processes, over loopback and over a veth link.
//
//   bench_streaming [--quick] [--instructions] [--fastest] [--rounds R] [--seconds S] [--links lo,veth1500,veth9000,veth1500gro,veth9000gro]
//                   [--cameras 1,4,8] [--sizes 640x480,1920x1080-RGB8,...] [--peers module,aravis-packet,...]
//                   [--sender own|aravis]
//
// Each link starts with one idle camera's stop and software trigger, timed in each peer. Each
// case (link, image size, number of cameras) runs every peer in a process of its own, the
// peers alternating round by round, so each process's CPU time and resident memory are its own
// and a drift of the machine's load meets every peer alike. Figures are medians over the
// rounds; ratios are medians of the per-round ratios. With --instructions the plain loop and the
// module run under callgrind instead, at rates the instrumented receiver keeps, and the bench
// compares the instructions they spend per frame.
#include "benchoptions.h"
#include "benchpeers.h"
#include "cameraset.h"
#include "caseprinter.h"
#include "fastestcase.h"
#include "instrumentedcase.h"
#include "peerprocess.h"
#include "privatenetwork.h"
#include "roundstats.h"
#include "vethlink.h"

#include <QtCore/QLoggingCategory>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

int runBench(const Options& options);
bool runLink(const char* szSelf, const Options& options, const std::string& strLink, const std::string& strDumpDir);
bool runIdle(const char* szSelf, const Options& options, const std::string& strLinkName, VethLink* pLink);
bool runFastest(const char* szSelf, const Options& options, const std::string& strLink, const std::string& strLinkName, VethLink* pLink);
bool runCase(const char* szSelf, const Options& options, const std::string& strLinkName, const ImageCase& image, CameraSet& cameras);
std::string selfPath();

}

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer(argc, argv);
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--quick] [--instructions] [--fastest] [--rounds R] [--seconds S] [--links lo,veth1500,veth9000,veth1500gro,veth9000gro] [--cameras 1,4,8]"
                     " [--sizes 640x480-Mono8,...] [--peers module,...] [--sender own|aravis]\n",
                     argv[0]);
        return 2;
    }
    return runBench(options);
}

namespace {

int runBench(const Options& options)
{
    QString strProblem;
    if (!CPrivateNetwork::enter({}, &strProblem)) {
        std::fprintf(stderr, "bench_streaming: no private network: %s\n", qPrintable(strProblem));
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (options.bInstructions) {
        std::printf("bench_streaming --instructions: %d round%s per peer and case; instructions of the receiving process,"
                    " all threads, counted by callgrind in the window; cameras are vxfakecam processes under SCHED_FIFO\n",
                    options.nRounds, options.nRounds == 1 ? "" : "s");
    } else {
        std::printf("bench_streaming: %d round%s of %.1f s after %.1f s warm-up per peer and case; CPU per frame of the receiving"
                    " process (all threads), of the whole machine (every process and the kernel, shared with whatever else runs) and"
                    " of the cameras' processes; cameras are vxfakecam processes under SCHED_FIFO, the cases' streams sent by %s\n",
                    options.nRounds, options.nRounds == 1 ? "" : "s", options.dSeconds, options.dWarmUpSeconds,
                    options.bOwnSender ? "FakeCameraStream (sendmmsg)" : "Aravis's fake camera");
    }
    const std::string strSelf = selfPath();
    char aDumpDir[] = "/tmp/bench_streaming.XXXXXX";
    if (options.bInstructions && mkdtemp(aDumpDir) == nullptr) {
        std::fprintf(stderr, "bench_streaming: no folder for callgrind's dumps: %s\n", std::strerror(errno));
        return 1;
    }
    bool bRan = true;
    for (size_t i = 0; i < options.links.size() && bRan; ++i)
        bRan = runLink(strSelf.c_str(), options, options.links[i], aDumpDir);
    if (options.bInstructions)
        rmdir(aDumpDir);
    return bRan ? 0 : 1;
}

bool runLink(const char* szSelf, const Options& options, const std::string& strLink, const std::string& strDumpDir)
{
    std::unique_ptr<VethLink> pLink;
    const int nMtu = mtuOfLink(strLink);
    if (nMtu > 0) {
        // Received as on a NIC: a queue, with its NAPI, for each of up to 8 cameras, as a NIC
        // spreads flows over its queues; one NAPI with its polls deferred carried no more than
        // about one camera's 1 Gb/s (4 and 8 cameras lost most of their frames on every peer).
        pLink = std::make_unique<VethLink>(nMtu, VethLink::Return::SameLink, receivesLikeANic(strLink) ? 8 : 1);
        if (!pLink->isUp() || (receivesLikeANic(strLink) && !pLink->receiveLikeANic())) {
            std::fprintf(stderr, "bench_streaming: %s\n", pLink->why().c_str());
            return false;
        }
    }
    std::string strLinkName = pLink != nullptr ? "veth MTU " + std::to_string(nMtu) : "loopback";
    if (receivesLikeANic(strLink))
        strLinkName += " received as on a NIC (GRO, gro_flush_timeout 200 us, napi_defer_hard_irqs 2, sender's TSO off)";
    if (!options.bInstructions && !options.bFastest && !runIdle(szSelf, options, strLinkName, pLink.get()))
        return false;
    if (options.bFastest)
        return runFastest(szSelf, options, strLink, strLinkName, pLink.get());
    size_t nCameras = 0;
    std::unique_ptr<CameraSet> pCameras;
    for (const auto& [image, nCount] : casesOf(options, pLink != nullptr)) {
        if (nCount != nCameras) {
            pCameras.reset();
            pCameras = std::make_unique<CameraSet>(pLink.get(), static_cast<int>(nCount),
                                                   options.bOwnSender ? FakeCameraProcess::Stream::Own : FakeCameraProcess::Stream::Aravis);
            nCameras = nCount;
            if (!pCameras->why().empty()) {
                std::fprintf(stderr, "bench_streaming: %s\n", pCameras->why().c_str());
                return false;
            }
        }
        const bool bRan = options.bInstructions ? runInstrumentedCase(szSelf, options, strLinkName, image, *pCameras, strDumpDir)
                                                : runCase(szSelf, options, strLinkName, image, *pCameras);
        if (!bRan)
            return false;
    }
    return true;
}

// Cameras paced by nothing but their CPU, for each fastest case.
bool runFastest(const char* szSelf, const Options& options, const std::string& strLink, const std::string& strLinkName, VethLink* pLink)
{
    for (const auto& [image, nCount] : fastestCasesOf(options)) {
        CameraSet cameras(pLink, static_cast<int>(nCount), FakeCameraProcess::Stream::Own, FakeCameraProcess::Pace::Realtime);
        if (!cameras.why().empty()) {
            std::fprintf(stderr, "bench_streaming: %s\n", cameras.why().c_str());
            return false;
        }
        if (!runFastestCase(szSelf, options, strLink, strLinkName, image, cameras))
            return false;
    }
    return true;
}

// One camera at a low rate: started and stopped over and over in each peer, then triggered.
bool runIdle(const char* szSelf, const Options& options, const std::string& strLinkName, VethLink* pLink)
{
    // Aravis's stream, which answers software triggers.
    CameraSet idleCamera(pLink, 1, FakeCameraProcess::Stream::Aravis);
    PeerRequest request;
    request.cameras = idleCamera.names();
    request.senders = idleCamera.senders();
    request.dRate = idleCamera.configure(ImageCase {"640x480 Mono8", 640, 480, false, 20.0}, request.nPacketSize);
    if (!idleCamera.why().empty() || request.dRate <= 0.0)
        return false;
    PeerRequest stopRequest = request;
    stopRequest.nStopCycles = options.bQuick ? 5 : 15;
    PeerRequest triggerRequest = request;
    triggerRequest.nTriggers = options.bQuick ? 20 : 50;
    std::map<std::string, PeerRounds> stops;
    std::map<std::string, PeerRounds> triggers;
    for (const char* szPeer : kIdlePeers) {
        if (isChosen(options.peers, szPeer)) {
            stops[szPeer].rounds.push_back(spawnPeer(szSelf, szPeer, stopRequest));
            triggers[szPeer].rounds.push_back(spawnPeer(szSelf, szPeer, triggerRequest));
        }
    }
    printIdle(strLinkName, stops, triggers, stopRequest.nStopCycles, triggerRequest.nTriggers, triggerRequest.dTriggerPeriodSeconds,
              options.peers);
    return true;
}

bool runCase(const char* szSelf, const Options& options, const std::string& strLinkName, const ImageCase& image, CameraSet& cameras)
{
    PeerRequest request = requestFor(image, cameras);
    if (request.dRate <= 0.0)
        return false;
    request.dWarmUpSeconds = options.dWarmUpSeconds;
    request.dSeconds = options.dSeconds;
    const std::string strLoad = loadText();
    std::map<std::string, PeerRounds> peers;
    for (int nRound = 0; nRound < options.nRounds; ++nRound) {
        for (size_t i = 0; i < std::size(kPeers); ++i) {
            // Each round starts with the next peer, so none always runs first.
            const char* szPeer = kPeers[(i + static_cast<size_t>(nRound)) % std::size(kPeers)];
            if (runsCase(szPeer, image) && isChosen(options.peers, szPeer))
                peers[szPeer].rounds.push_back(spawnPeer(szSelf, szPeer, request));
        }
    }
    // With GRO the own receiver is built to take at most 0.75 of the plain packet-socket loop's
    // whole work a frame at MTU 1500; 0.9 elsewhere.
    const bool bGro1500 = strLinkName.find("MTU 1500 received as on a NIC") != std::string::npos;
    printCase(strLinkName, image, cameras.names().size(), request.dRate, peers, strLoad, options.peers, bGro1500 ? 0.75 : 0.9);
    return true;
}

// Callgrind starts the peer from a path of its own; /proc/self/exe would name valgrind there.
std::string selfPath()
{
    char aPath[4096];
    const ssize_t nLength = readlink("/proc/self/exe", aPath, sizeof aPath - 1);
    return nLength > 0 ? std::string(aPath, static_cast<size_t>(nLength)) : std::string("/proc/self/exe");
}
}
