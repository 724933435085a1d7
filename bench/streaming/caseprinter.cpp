// SPDX-License-Identifier: LGPL-2.1-or-later
// The tables the bench prints for each case.
#include "caseprinter.h"

#include "benchpeers.h"
#include "procstat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// A round that delivered no frame has no CPU per frame: its 0 would pass for a target met.
double perFrame(const RunFigures& r, double dValue) { return r.nFrames > 0 ? dValue : std::nan(""); }
double cpuOf(const RunFigures& r) { return perFrame(r, r.cpuMicrosecondsPerFrame()); }
double machineCpuOf(const RunFigures& r) { return perFrame(r, r.machineCpuMicrosecondsPerFrame()); }
double benchCpuOf(const RunFigures& r) { return perFrame(r, r.benchCpuMicrosecondsPerFrame()); }
double benchLessSendersOf(const RunFigures& r) { return perFrame(r, r.benchCpuMicrosecondsPerFrame() - r.senderCpuMicrosecondsPerFrame()); }
double fpsOf(const RunFigures& r) { return r.framesPerSecond(); }
double shareOf(const RunFigures& r) { return r.deliveredShare(); }
double openOf(const RunFigures& r) { return r.dOpenToFrameMs >= 0.0 ? r.dOpenToFrameMs : std::nan(""); }

// NaN where the plain loop measured nothing.
double percentOf(double dPart, double dWhole)
{
    // 5 of 200 gives 2.5. A NaN whole also fails the comparison and gives NaN.
    return dWhole > 0.0 ? 100.0 * dPart / dWhole : std::nan("");
}

// "-" for NaN.
std::string number(double dValue, int nDecimals)
{
    if (std::isnan(dValue))
        return "-";
    char aText[32];
    std::snprintf(aText, sizeof aText, "%.*f", nDecimals, dValue);
    return aText;
}

// The widths here must match the column headings in printCase, so change both together.
void printPeerRow(const char* szPeer, const PeerRounds& peer)
{
    // A negative count means the peer cannot tell its losses, and both loss columns then show "-".
    const long long nLost = peer.lost();
    // Without a known camera rate there is nothing to take a share of, so the camera's rate and
    // the share both print as "-".
    const double dSent = peer.sentPerSecond();
    const double dSlowest = peer.slowest();
    // Comparing six characters covers module, module-udp and module-packet; the fresh-stream
    // column is filled for these alone.
    const bool bModule = std::strncmp(szPeer, "module", 6) == 0;
    std::printf("  %-14s %-8s %9.1f %7s %6s %7s %8.1f %8.1f %8.1f %8.1f %6s %5s %7s %7s %8s %8.3f %5s\n", szPeer, peer.path().c_str(),
                peer.fps(), dSent > 0.0 ? std::to_string(static_cast<long long>(std::lround(dSent))).c_str() : "-",
                dSent > 0.0 ? fixed3(peer.share()).c_str() : "-", std::isnan(dSlowest) ? "-" : fixed3(dSlowest).c_str(), peer.cpu(),
                peer.benchCpu(), peer.senderCpu(), peer.machineCpu(),
                // A peer that cannot tell lost frames (aravissrc drops broken ones unseen) cannot tell broken ones either.
                nLost < 0 ? "-" : std::to_string(peer.incomplete()).c_str(), nLost < 0 ? "-" : std::to_string(nLost).c_str(),
                number(peer.rssPerStreamMb(), 1).c_str(), number(peer.bufferMb(), 1).c_str(), number(peer.openToFrameMs(), 1).c_str(),
                peer.stopMs(), bModule ? std::to_string(peer.freshStreams()).c_str() : "-");
}

// The module on one of Aravis's receive paths against the plain loop on it and GStreamer.
void printAravisPathRatios(const char* szModule, const char* szPlain, std::map<std::string, PeerRounds>& peers)
{
    // operator[] adds an empty entry for a peer that has none, which is why the map is not const.
    // Later insertions leave these references valid, as std::map never moves its elements.
    const PeerRounds& module = peers[szModule];
    const PeerRounds& plain = peers[szPlain];
    // The plain loop's name decides which GStreamer peer is the counterpart, so UDP is compared
    // with UDP.
    const bool bUdp = std::strcmp(szPlain, "aravis-udp") == 0;
    // Lower is better here: 1.025 means 2.5 % more CPU per frame than the plain loop and still
    // meets the target of 1.05.
    const double dCpuPlain = ratio(module, plain, &cpuOf);
    const double dCpuGst = ratio(module, peers[bUdp ? "gstreamer-udp" : "gstreamer"], &cpuOf);
    // The share of the camera's frames each delivered, where both know it: frames per second
    // of rounds the camera paced differently are not comparable.
    const bool bShares = module.sentPerSecond() > 0.0 && plain.sentPerSecond() > 0.0;
    // Higher is better for this one, so the target is a lower bound; the label printed with it
    // follows the same bShares flag.
    const double dFps = ratio(module, plain, bShares ? &shareOf : &fpsOf);
    // A negative lost count, for losses the peer cannot tell, is not zero and so does not pass as
    // lossless.
    const bool bLossless = module.lost() == 0 && module.incomplete() == 0;
    std::printf("  %s / %s: CPU %s, %s %s; / %s CPU %s; loss %s\n", szModule, szPlain,
                judged(dCpuPlain, "<= 1.05", dCpuPlain <= 1.05).c_str(), bShares ? "share of the camera's frames" : "frames/s",
                judged(dFps, ">= 0.99", dFps >= 0.99).c_str(), bUdp ? "GStreamer on UDP" : "GStreamer",
                judged(dCpuGst, "<= 1", dCpuGst <= 1.0).c_str(), bLossless ? "none, met" : "not met");
}

// The library's default receiver against the plain packet-socket loop, with the targets its
// own receiver is built to meet.
void printDefaultReceiverRatios(std::map<std::string, PeerRounds>& peers, double dTarget, bool bJudgeLoss)
{
    const PeerRounds& module = peers["module"];
    const PeerRounds& plain = peers["aravis-packet"];
    const double dBench = ratio(module, plain, &benchCpuOf);
    const double dLessSenders = ratio(module, plain, &benchLessSendersOf);
    const double dMachine = ratio(module, plain, &machineCpuOf);
    const double dCpu = ratio(module, plain, &cpuOf);
    const double dOpen = ratio(module, plain, &openOf);
    const bool bShares = module.sentPerSecond() > 0.0 && plain.sentPerSecond() > 0.0;
    const double dShare = ratio(module, plain, bShares ? &shareOf : &fpsOf);
    const double dRss = module.rssPerStreamMb();
    const double dAllowed = module.bufferMb() + 4.0;
    const bool bLossless = module.lost() == 0 && module.incomplete() == 0;
    // The cameras' share weighs most and wanders most; on loopback and veth it holds part of
    // the receiving kernel's work as well, so both are judged.
    const std::string strTarget = "<= " + number(dTarget, 2);
    std::printf("  module (%s, %s datagrams a read) / aravis-packet: whole work a frame (bench, cameras and kernel) %s, without the"
                " cameras %s, whole machine %s; process CPU %s; open to first frame %s; %s %s; RSS per stream %s MB (<= buffers + 4 ="
                " %s MB %s); loss %s\n",
                module.path().c_str(), number(module.segmentsPerRead(), 1).c_str(), judged(dBench, strTarget.c_str(), dBench <= dTarget).c_str(),
                judged(dLessSenders, strTarget.c_str(), dLessSenders <= dTarget).c_str(),
                number(dMachine, 3).c_str(), number(dCpu, 3).c_str(), judged(dOpen, "<= 1", dOpen <= 1.0).c_str(), bShares ? "share" : "frames/s",
                judged(dShare, ">= 0.99", dShare >= 0.99).c_str(), number(dRss, 1).c_str(), number(dAllowed, 1).c_str(),
                std::isnan(dRss) || std::isnan(dAllowed) ? "n/a" : dRss <= dAllowed ? "met" : "not met",
                !bJudgeLoss ? "not judged (overloaded)" : bLossless ? "none, met" : "not met");
}

}

// Has no case for NaN, unlike number and judged, so printPeerRow tests the slowest figure before
// calling it.
std::string fixed3(double dValue)
{
    char aText[32];
    std::snprintf(aText, sizeof aText, "%.3f", dValue);
    return aText;
}

std::string judged(double dValue, const char* szTarget, bool bMet)
{
    if (std::isnan(dValue))
        return "n/a";
    return fixed3(dValue) + " (" + szTarget + (bMet ? " met)" : " not met)");
}

std::string loadText()
{
    double aLoad[3] = {0.0, 0.0, 0.0};
    // getloadavg returns how many averages it got, or -1; anything short of all three gives "?".
    if (getloadavg(aLoad, 3) != 3)
        return "?";
    char aText[64];
    std::snprintf(aText, sizeof aText, "%.1f %.1f %.1f", aLoad[0], aLoad[1], aLoad[2]);
    return aText;
}

bool printCoresCheck(std::map<std::string, PeerRounds>& peers, size_t nCameras)
{
    const double dCores = static_cast<double>(usableCpus().size());
    double dCameras = 0.0;
    double dMachine = 0.0;
    for (const auto& [strPeer, rounds] : peers) {
        if (rounds.rounds.empty())
            continue;
        dCameras = std::max(dCameras, rounds.camerasCores());
        dMachine = std::max(dMachine, rounds.machineCores());
    }
    const bool bRoom = dMachine <= dCores - 0.5 && dCameras <= dCores - static_cast<double>(nCameras);
    std::printf("  cores: %.0f usable; the cameras took %.2f, the whole machine %.2f (the busiest peer's median round): %s\n", dCores,
                dCameras, dMachine,
                bRoom ? "room left for the receivers"
                      : "OVERLOADED: the cameras or the machine's other work left the receivers too little; the losses of this case are"
                        " the machine's, and are not judged (fewer cameras, or a lower rate, measure the receivers)");
    return bRoom;
}

void printCase(const std::string& strLink, const ImageCase& image, size_t nCameras, double dRate,
               std::map<std::string, PeerRounds>& peers, const std::string& strLoadBefore, const std::vector<std::string>& chosen,
               double dMachineTarget)
{
    std::printf("\n%s, %s, %zu camera%s at %.0f frames/s each; load before %s, after %s\n", strLink.c_str(), image.szName, nCameras,
                nCameras == 1 ? "" : "s", dRate, strLoadBefore.c_str(), loadText().c_str());
    std::printf("  %-14s %-8s %9s %7s %6s %7s %-35s %6s %5s %7s %7s %8s %8s %5s\n", "", "receive", "", "camera", "", "",
                "CPU us/frame: process  bench+k cameras  machine", "incom-", "", "RSS MB", "buffers", "open to", "", "");
    std::printf("  %-14s %-8s %9s %7s %6s %7s %8s %8s %8s %8s %6s %5s %7s %7s %8s %8s %5s\n", "peer", "path", "frames/s", "f/s", "share",
                "slowest", "process", "bench+k", "cameras", "machine", "plete", "lost", "/stream", "MB", "frame ms", "stop ms", "fresh");
    for (const char* szPeer : kPeers) {
        if (!isChosen(chosen, szPeer))
            continue;
        const PeerRounds& peer = peers[szPeer];
        if (peer.rounds.empty())
            std::printf("  %-14s not run: Aravis's default UDP buffer delivers almost none of these frames, and each stop takes seconds\n", szPeer);
        else
            printPeerRow(szPeer, peer);
    }
    const bool bRoom = printCoresCheck(peers, nCameras);
    for (const ModulePeer& pair : kModulePeers) {
        if (!isChosen(chosen, pair.szModule))
            continue;
        if (std::strcmp(pair.szModule, "module") == 0)
            printDefaultReceiverRatios(peers, dMachineTarget, bRoom);
        else
            printAravisPathRatios(pair.szModule, pair.szPlain, peers);
    }
    std::fflush(stdout);
}

// Stops and triggers come in separate maps under the same peer names, and each row joins the two.
// The receive path shown is the one from the stop runs.
void printIdle(const std::string& strLink, std::map<std::string, PeerRounds>& stops, std::map<std::string, PeerRounds>& triggers,
               int nCycles, int nTriggers, double dTriggerPeriodSeconds, const std::vector<std::string>& chosen)
{
    std::printf("\n%s, one idle camera (640x480 Mono8): median of %d stops of the free-running camera, and %d software triggers"
                " %.0f ms apart, each to its frame's callback; load %s\n",
                strLink.c_str(), nCycles, nTriggers, dTriggerPeriodSeconds * 1e3, loadText().c_str());
    std::printf("  %-14s %-8s %8s %12s %12s %9s\n", "peer", "path", "stop ms", "trigger p50", "trigger p99", "answered");
    for (const char* szPeer : kIdlePeers) {
        if (!isChosen(chosen, szPeer))
            continue;
        const PeerRounds& trigger = triggers[szPeer];
        // The empty test comes first because front() on an empty vector is undefined. Only the
        // first round supplies the answered count.
        const bool bTriggered = !trigger.rounds.empty() && trigger.rounds.front().bValid;
        // The string built for the answered column is a temporary that lives until the end of this
        // statement, so its c_str() stays valid during the printf.
        std::printf("  %-14s %-8s %8.3f %12s %12s %9s\n", szPeer, stops[szPeer].path().c_str(), stops[szPeer].stopMs(),
                    number(trigger.triggerP50Ms(), 3).c_str(), number(trigger.triggerP99Ms(), 3).c_str(),
                    bTriggered ? (std::to_string(trigger.rounds.front().nAnswered) + "/" + std::to_string(trigger.rounds.front().nTriggers)).c_str()
                               : "-");
    }
    // The plain loops keep their stream at a stop, as the library does from now on.
    for (const ModulePeer& pair : kModulePeers) {
        if (!isChosen(chosen, pair.szModule))
            continue;
        // A difference in milliseconds, not a ratio: 2.3 ms against 2.0 gives +0.300 and meets the
        // target, and so does a negative gap, where the module stops sooner.
        const double dGap = stops[pair.szModule].stopMs() - stops[pair.szPlain].stopMs();
        std::printf("  stop %s - %s: %+.3f ms (<= 0.5 %s)", pair.szModule, pair.szPlain, dGap, dGap <= 0.5 ? "met" : "not met");
        // Against the UDP loop's trigger: the library's own receiver needs no packet socket.
        const double dTrigger = triggers[pair.szModule].triggerP50Ms() / triggers["aravis-udp"].triggerP50Ms();
        // A NaN on either side carries through the division, and judged prints it as "n/a".
        std::printf("; trigger p50 %s / aravis-udp %s\n", pair.szModule, judged(dTrigger, "<= 1", dTrigger <= 1.0).c_str());
    }
    std::fflush(stdout);
}

// The map holds a list of rounds per peer. Figures per frame are medians over those rounds, while
// the receive path and the frame count come from the first round alone.
void printInstrumentedCase(const std::string& strLink, const ImageCase& image, size_t nCameras, double dRate,
                           InstrumentedPeers& peers, const std::string& strLoadBefore, const std::vector<std::string>& chosen)
{
    std::printf("\n%s, %s, %zu camera%s at %.0f frames/s each, under callgrind; load before %s, after %s\n", strLink.c_str(),
                image.szName, nCameras, nCameras == 1 ? "" : "s", dRate, strLoadBefore.c_str(), loadText().c_str());
    std::printf("  %-14s %-15s %8s %14s %21s %15s %12s\n", "peer", "receive path", "frames", "instr./frame", "outside copies/frame",
                "callback/frame", "broken+lost");
    for (const char* szPeer : kInstrumentedPeers) {
        if (!isChosen(chosen, szPeer))
            continue;
        const std::vector<InstrumentedRound>& rounds = peers[szPeer];
        // A peer with no rounds, or whose first round is not valid, shows "failed" in place of its
        // path.
        const std::string strPath = rounds.empty() || !rounds.front().figures.bValid ? "failed" : rounds.front().figures.strPath;
        std::printf("  %-14s %-15s %8llu %14.0f %21.0f %15.0f %12lld\n", szPeer, strPath.c_str(),
                    rounds.empty() ? 0ULL : static_cast<unsigned long long>(rounds.front().figures.nFrames),
                    medianOver(rounds, &InstrumentedRound::perFrame), medianOver(rounds, &InstrumentedRound::outsideCopiesPerFrame),
                    medianOver(rounds, &InstrumentedRound::callbackPerFrame), lossOf(rounds));
    }
    for (const ModulePeer& pair : kModulePeers) {
        if (!isChosen(chosen, pair.szModule))
            continue;
        const char* szModule = pair.szModule;
        const char* szPlain = pair.szPlain;
        // Aravis's paths run the same Aravis code as the plain loop: at most 5 % more. The
        // library's own receiver replaces that code: a fifth of it.
        const bool bOwnReceiver = std::strcmp(szModule, "module") == 0;
        // With 100000 instructions a frame in the plain loop, a module on an Aravis path may use
        // 105000 and the default receiver 20000. The target text in the printf below repeats these
        // limits and must change with them.
        const double dTarget = bOwnReceiver ? 0.2 : 1.05;
        const double dAll = instrumentedRatio(peers[szModule], peers[szPlain], &InstrumentedRound::perFrame);
        // Printed without a verdict; only the ratio over all instructions is held to the target.
        const double dOutside = instrumentedRatio(peers[szModule], peers[szPlain], &InstrumentedRound::outsideCopiesPerFrame);
        // The two differ in their callback alone; the rest is the same Aravis code. Its share
        // of all instructions weighs the copy by its bytes, its share outside copies weighs the
        // copy and the kernel's work as nothing: CPU time lies between.
        const double dAdded = medianOver(peers[szModule], &InstrumentedRound::callbackPerFrame)
            - medianOver(peers[szPlain], &InstrumentedRound::callbackPerFrame);
        // The added callback cost is set against both totals: 500 more on 20000 overall and 5000
        // outside copies reads as 2.50 % and 10.00 %.
        const double dPlainAll = medianOver(peers[szPlain], &InstrumentedRound::perFrame);
        const double dPlainOutside = medianOver(peers[szPlain], &InstrumentedRound::outsideCopiesPerFrame);
        // Loss on either side marks the comparison, because frames missing from one peer skew its
        // cost per frame.
        const bool bLossless = lossOf(peers[szModule]) == 0 && lossOf(peers[szPlain]) == 0;
        const std::vector<InstrumentedRound>& moduleRounds = peers[szModule];
        // Decided by the path the first round reports, not by the peer's name, so a default
        // receiver that ran on an Aravis path gets its callback figures too.
        const bool bAravisCallback = !moduleRounds.empty() && moduleRounds.front().figures.strPath != "gvsp";
        char aCallback[160] = "the library's own receiver runs no Aravis stream callback";
        if (bAravisCallback) {
            // snprintf is bounded by the array, so an overlong text is cut short instead of
            // running past the end.
            std::snprintf(aCallback, sizeof aCallback, "the callback adds %+.0f per frame, %.2f %% of %s's instructions, %.2f %% of those"
                          " outside copies", dAdded, percentOf(dAdded, dPlainAll), szPlain, percentOf(dAdded, dPlainOutside));
        }
        std::printf("  %s / %s: instructions per frame %s, outside copies %s; %s; %s\n", szModule, szPlain,
                    judged(dAll, bOwnReceiver ? "<= 0.2" : "<= 1.05", dAll <= dTarget).c_str(), fixed3(dOutside).c_str(), aCallback,
                    bLossless ? "no loss" : "LOSS: the instrumented receivers did not keep the rate");
    }
    std::fflush(stdout);
}
