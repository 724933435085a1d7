// The tables the bench prints for each case.
#include "caseprinter.h"

#include "benchpeers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

double cpuOf(const RunFigures& r) { return r.cpuMicrosecondsPerFrame(); }
double fpsOf(const RunFigures& r) { return r.framesPerSecond(); }
double shareOf(const RunFigures& r) { return r.deliveredShare(); }

// NaN where the plain loop measured nothing.
double percentOf(double dPart, double dWhole)
{
    return dWhole > 0.0 ? 100.0 * dPart / dWhole : std::nan("");
}

}

std::string fixed3(double dValue)
{
    char aText[32];
    std::snprintf(aText, sizeof aText, "%.3f", dValue);
    return aText;
}

// "0.953 (<= 1.05 met)", or "n/a" where the peer compared with delivered no frame.
std::string judged(double dValue, const char* szTarget, bool bMet)
{
    if (std::isnan(dValue))
        return "n/a";
    return fixed3(dValue) + " (" + szTarget + (bMet ? " met)" : " MISSED)");
}

std::string loadText()
{
    double aLoad[3] = {0.0, 0.0, 0.0};
    if (getloadavg(aLoad, 3) != 3)
        return "?";
    char aText[64];
    std::snprintf(aText, sizeof aText, "%.1f %.1f %.1f", aLoad[0], aLoad[1], aLoad[2]);
    return aText;
}

void printCase(const std::string& strLink, const ImageCase& image, size_t nCameras, double dRate,
               std::map<std::string, PeerRounds>& peers, const std::string& strLoadBefore)
{
    std::printf("\n%s, %s, %zu camera%s at %.0f frames/s each; load before %s, after %s\n", strLink.c_str(), image.szName, nCameras,
                nCameras == 1 ? "" : "s", dRate, strLoadBefore.c_str(), loadText().c_str());
    std::printf("  %-14s %-15s %10s %10s %8s %8s %12s %10s %6s %8s %8s %6s\n", "peer", "receive path", "frames/s", "camera f/s", "share",
                "slowest", "CPU us/frame", "incomplete", "lost", "RSS MB", "stop ms", "fresh");
    for (const char* szPeer : kPeers) {
        const PeerRounds& peer = peers[szPeer];
        if (peer.rounds.empty()) {
            std::printf("  %-14s not run: Aravis's default UDP buffer delivers almost none of these frames, and each stop takes seconds\n", szPeer);
            continue;
        }
        const long long nLost = peer.lost();
        const double dSent = peer.sentPerSecond();
        const double dSlowest = peer.slowest();
        const bool bModule = std::strncmp(szPeer, "module", 6) == 0;
        std::printf("  %-14s %-15s %10.1f %10s %8s %8s %12.2f %10s %6s %8.1f %8.3f %6s\n", szPeer, peer.path().c_str(), peer.fps(),
                    dSent > 0.0 ? std::to_string(static_cast<long long>(std::lround(dSent))).c_str() : "-",
                    dSent > 0.0 ? fixed3(peer.share()).c_str() : "-", std::isnan(dSlowest) ? "-" : fixed3(dSlowest).c_str(), peer.cpu(),
                    // A peer that cannot tell lost frames (aravissrc drops broken ones unseen) cannot tell broken ones either.
                    nLost < 0 ? "-" : std::to_string(peer.incomplete()).c_str(), nLost < 0 ? "-" : std::to_string(nLost).c_str(),
                    peer.rssMb(), peer.stopMs(), bModule ? std::to_string(peer.freshStreams()).c_str() : "-");
    }
    for (const char* szModule : {"module-udp", "module"}) {
        const PeerRounds& module = peers[szModule];
        const bool bPacket = module.path() == "packet";
        const PeerRounds& plain = peers[bPacket ? "aravis-packet" : "aravis-udp"];
        const double dCpuPlain = ratio(module, plain, &cpuOf);
        const double dCpuGst = ratio(module, peers[bPacket ? "gstreamer" : "gstreamer-udp"], &cpuOf);
        // The share of the camera's frames each delivered, where both know it: frames per second
        // of rounds the camera paced differently are not comparable.
        const bool bShares = module.sentPerSecond() > 0.0 && plain.sentPerSecond() > 0.0;
        const double dFps = ratio(module, plain, bShares ? &shareOf : &fpsOf);
        const double dStopGap = module.stopMs() - plain.stopMs();
        const bool bLossless = module.lost() == 0 && module.incomplete() == 0;
        std::printf("  %s / plain loop on %s: CPU %s, %s %s; / %s CPU %s; loss %s; stop %+.3f ms\n", szModule,
                    module.path().c_str(), judged(dCpuPlain, "<= 1.05", dCpuPlain <= 1.05).c_str(),
                    bShares ? "share of the camera's frames" : "frames/s", judged(dFps, ">= 0.99", dFps >= 0.99).c_str(),
                    bPacket ? "GStreamer" : "GStreamer on UDP", judged(dCpuGst, "<= 1", dCpuGst <= 1.0).c_str(),
                    bLossless ? "none, met" : "MISSED", dStopGap);
    }
    std::fflush(stdout);
}

// The stop alone: one camera at a low rate, started and stopped over and over in each peer.
void printStops(const std::string& strLink, std::map<std::string, PeerRounds>& peers, int nCycles)
{
    std::printf("\n%s, stop of an idle free-running camera (640x480 Mono8 at 20 frames/s), median of %d stops per peer;"
                " load %s\n", strLink.c_str(), nCycles, loadText().c_str());
    std::printf("  %-14s %-15s %8s\n", "peer", "receive path", "stop ms");
    for (const char* szPeer : {"aravis-udp", "aravis-packet", "module-udp", "module"})
        std::printf("  %-14s %-15s %8.3f\n", szPeer, peers[szPeer].path().c_str(), peers[szPeer].stopMs());
    for (const auto& [szModule, szPlain] : {std::pair {"module-udp", "aravis-udp"}, std::pair {"module", "aravis-packet"}}) {
        const double dGap = peers[szModule].stopMs() - peers[szPlain].stopMs();
        std::printf("  %s - %s: %+.3f ms (<= 0.5 %s)\n", szModule, szPlain, dGap, dGap <= 0.5 ? "met" : "MISSED");
    }
    std::fflush(stdout);
}

void printInstrumentedCase(const std::string& strLink, const ImageCase& image, size_t nCameras, double dRate,
                           InstrumentedPeers& peers, const std::string& strLoadBefore)
{
    std::printf("\n%s, %s, %zu camera%s at %.0f frames/s each, under callgrind; load before %s, after %s\n", strLink.c_str(),
                image.szName, nCameras, nCameras == 1 ? "" : "s", dRate, strLoadBefore.c_str(), loadText().c_str());
    std::printf("  %-14s %-15s %8s %14s %21s %15s %12s\n", "peer", "receive path", "frames", "instr./frame", "outside copies/frame",
                "callback/frame", "broken+lost");
    for (const char* szPeer : kInstrumentedPeers) {
        const std::vector<InstrumentedRound>& rounds = peers[szPeer];
        const std::string strPath = rounds.empty() || !rounds.front().figures.bValid ? "failed" : rounds.front().figures.strPath;
        std::printf("  %-14s %-15s %8llu %14.0f %21.0f %15.0f %12lld\n", szPeer, strPath.c_str(),
                    rounds.empty() ? 0ULL : static_cast<unsigned long long>(rounds.front().figures.nFrames),
                    medianOver(rounds, &InstrumentedRound::perFrame), medianOver(rounds, &InstrumentedRound::outsideCopiesPerFrame),
                    medianOver(rounds, &InstrumentedRound::callbackPerFrame), lossOf(rounds));
    }
    for (const auto& [szModule, szPlain] : {std::pair {"module-udp", "aravis-udp"}, std::pair {"module", "aravis-packet"}}) {
        const double dAll = instrumentedRatio(peers[szModule], peers[szPlain], &InstrumentedRound::perFrame);
        const double dOutside = instrumentedRatio(peers[szModule], peers[szPlain], &InstrumentedRound::outsideCopiesPerFrame);
        // The two differ in their callback alone; the rest is the same Aravis code. Its share
        // of all instructions weighs the copy by its bytes, its share outside copies weighs the
        // copy and the kernel's work as nothing: CPU time lies between.
        const double dAdded = medianOver(peers[szModule], &InstrumentedRound::callbackPerFrame)
            - medianOver(peers[szPlain], &InstrumentedRound::callbackPerFrame);
        const double dPlainAll = medianOver(peers[szPlain], &InstrumentedRound::perFrame);
        const double dPlainOutside = medianOver(peers[szPlain], &InstrumentedRound::outsideCopiesPerFrame);
        const bool bLossless = lossOf(peers[szModule]) == 0 && lossOf(peers[szPlain]) == 0;
        std::printf("  %s / %s: instructions per frame %s, outside copies %s; the callback adds %+.0f per frame, %.2f %% of %s's"
                    " instructions, %.2f %% of those outside copies; %s\n",
                    szModule, szPlain, judged(dAll, "<= 1.05", dAll <= 1.05).c_str(), fixed3(dOutside).c_str(), dAdded,
                    percentOf(dAdded, dPlainAll), szPlain, percentOf(dAdded, dPlainOutside),
                    bLossless ? "no loss" : "LOSS: the instrumented receivers did not keep the rate");
    }
    std::fflush(stdout);
}
