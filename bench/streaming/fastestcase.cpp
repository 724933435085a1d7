// SPDX-License-Identifier: LGPL-2.1-or-later
// The fastest case: the cameras' sender pinned to one CPU and sending as fast as it can, each peer's frames per second that arrive whole.
#include "fastestcase.h"

#include "benchpeers.h"
#include "caseprinter.h"
#include "fakecamerastream.h"
#include "peerprocess.h"
#include "procstat.h"
#include "roundstats.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The own receiver against the plain packet-socket loop, and each on Aravis's UDP socket.
const char* const kFastestPeers[] = {"aravis-packet", "module", "aravis-udp", "module-udp"};
// At MTU 1500 the own receiver with GRO is built to take at least this many times the plain
// loop's whole frames from a sender whose CPU runs the receive softirq.
constexpr double kGroFpsTarget = 1.3;

void printFastest(const std::string& strLink, const ImageCase& image, size_t nCameras, int nSenderCpu,
                  std::map<std::string, PeerRounds>& peers, const std::vector<std::string>& chosen, bool bJudged)
{
    std::printf("\n%s, %s, %zu camera%s sending as fast as they can from CPU %d, the peers on the others; load %s\n", strLink.c_str(),
                image.szName, nCameras, nCameras == 1 ? "" : "s", nSenderCpu, loadText().c_str());
    std::printf("  %-14s %-8s %12s %10s %8s %11s %7s %11s %14s\n", "peer", "path", "whole f/s", "camera f/s", "share", "incomplete",
                "lost", "sender CPU", "datagrams/read");
    for (const char* szPeer : kFastestPeers) {
        if (!isChosen(chosen, szPeer) || peers[szPeer].rounds.empty())
            continue;
        const PeerRounds& peer = peers[szPeer];
        const double dSent = peer.sentPerSecond();
        std::printf("  %-14s %-8s %12.1f %10s %8s %11llu %7lld %11.2f %14s\n", szPeer, peer.path().c_str(), peer.fps(),
                    dSent > 0.0 ? std::to_string(static_cast<long long>(std::lround(dSent))).c_str() : "-",
                    dSent > 0.0 ? fixed3(peer.share()).c_str() : "-", static_cast<unsigned long long>(peer.incomplete()), peer.lost(),
                    peer.camerasCores(), std::isnan(peer.segmentsPerRead()) ? "-" : fixed3(peer.segmentsPerRead()).c_str());
    }
    if (isChosen(chosen, "module") && isChosen(chosen, "aravis-packet")) {
        const double dRatio = ratio(peers["module"], peers["aravis-packet"], [](const RunFigures& r) { return r.framesPerSecond(); });
        std::printf("  module / aravis-packet: whole frames per second %s\n",
                    bJudged ? judged(dRatio, ">= 1.3", dRatio >= kGroFpsTarget).c_str() : fixed3(dRatio).c_str());
    }
    std::fflush(stdout);
}

}

bool runFastestCase(const char* szSelf, const Options& options, const std::string& strLink, const std::string& strLinkName,
                    const ImageCase& image, CameraSet& cameras)
{
    const std::vector<int> cpus = usableCpus();
    if (cpus.size() < 3) {
        std::printf("\n%s, %s: the fastest case needs 3 CPUs, one for the sender and two for the peers; not run\n", strLinkName.c_str(),
                    image.szName);
        return true;
    }
    PeerRequest request = requestFor(image, cameras);
    if (request.dRate <= 0.0 || !cameras.sendAsFastAsTheyCan())
        return false;
    // The sending threads alone: a camera's control channel on the same CPU, under a sender at
    // real-time priority that never sleeps, went unanswered.
    const int nSenderCpu = cpus.back();
    request.cpus.assign(cpus.begin(), cpus.end() - 1);
    for (pid_t pid : cameras.senders())
        pinThreads(pid, FakeCameraStream::kThreadName, {nSenderCpu}, request.cpus);
    request.dWarmUpSeconds = options.dWarmUpSeconds;
    request.dSeconds = options.dSeconds;
    std::map<std::string, PeerRounds> peers;
    for (int nRound = 0; nRound < options.nRounds; ++nRound) {
        for (size_t i = 0; i < std::size(kFastestPeers); ++i) {
            const char* szPeer = kFastestPeers[(i + static_cast<size_t>(nRound)) % std::size(kFastestPeers)];
            if (isChosen(options.peers, szPeer))
                peers[szPeer].rounds.push_back(spawnPeer(szSelf, szPeer, request));
        }
    }
    const bool bGro1500 = receivesLikeANic(strLink) && mtuOfLink(strLink) == 1500;
    printFastest(strLinkName, image, cameras.names().size(), nSenderCpu, peers, options.peers, bGro1500);
    return true;
}
