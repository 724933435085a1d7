// SPDX-License-Identifier: LGPL-2.1-or-later
// A peer's process, on both sides: the bench spawning it and reading its figures, and the peer reading its request.
#include "peerprocess.h"

#include "aravisloop.h"
#include "benchoptions.h"
#include "droppedcapabilities.h"
#include "gstreamerrun.h"
#include "modulerun.h"
#include "procstat.h"

#include <QtCore/QLoggingCategory>

#include <linux/capability.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <type_traits>

// Carries a request to a child process as command-line pairs and brings its figures back as text
// on the child's stdout. spawnPeer writes the pairs and blocks until the child has exited;
// runPeer, in the child, parses them, gives up a capability where the peer's name calls for it,
// runs the matching receiver and prints one result. The option names and the text form of each
// value must therefore agree between the two. spawnInstrumented puts callgrind in front of the
// same command and also reads the dump it leaves.
extern char** environ;

namespace {

const std::initializer_list<int> kPacketSocketCapability = {CAP_NET_RAW};
// An empty list lets runPeer construct the same guard object for peers that give up nothing.
const std::initializer_list<int> kNoCapability = {};

template <typename Part>
std::string joined(const std::vector<Part>& parts)
{
    std::string strText;
    for (const Part& part : parts) {
        // Names are appended as they are, since std::to_string takes numbers only: process ids 12
        // and 34 become "12,34".
        if constexpr (std::is_same_v<Part, std::string>)
            strText += (strText.empty() ? "" : ",") + part;
        else
            strText += (strText.empty() ? "" : ",") + std::to_string(part);
    }
    // The dash keeps an empty list from becoming an empty argument.
    return strText.empty() ? "-" : strText;
}

// The receiver a module peer asks the library for, read at each device open; none for the
// library's default.
const char* receiverOf(const std::string& strPeer)
{
    if (strPeer == "module-packet")
        return "packet";
    if (strPeer == "module-udp")
        return "udp";
    return nullptr;
}

// All the peer's output until it closes its end, unless the deadline (wall seconds) passes first.
bool readUntil(int fd, std::string& strOutput, double dDeadline)
{
    char aBuffer[512];
    for (;;) {
        const double dLeft = dDeadline - wallSeconds();
        pollfd readable {fd, POLLIN, 0};
        if (dLeft <= 0.0 || poll(&readable, 1, static_cast<int>(dLeft * 1e3) + 1) <= 0)
            return false;
        const ssize_t nRead = read(fd, aBuffer, sizeof aBuffer);
        if (nRead <= 0)
            return nRead == 0;
        strOutput.append(aBuffer, static_cast<size_t>(nRead));
    }
}

// A deque keeps each text where it is as more are added.
char* arg(std::deque<std::string>& storage, const std::string& strText)
{
    storage.push_back(strText);
    return storage.back().data();
}

}

// Reads options in pairs, so a last key without a value is ignored, as is an unknown key. A
// repeated option replaces the earlier value, except that --senders adds to its list. A peer name
// that matches no branch leaves the figures invalid and ends as "failed" with exit code 1.
int runPeer(int argc, char** argv)
{
    PeerRequest request;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string strKey = argv[i];
        const std::string strValue = argv[i + 1];
        if (strKey == "--peer") request.strPeer = strValue;
        else if (strKey == "--cameras") request.cameras = split(strValue);
        else if (strKey == "--width") request.nWidth = std::atoi(strValue.c_str());
        else if (strKey == "--height") request.nHeight = std::atoi(strValue.c_str());
        else if (strKey == "--rgb") request.bRgb = strValue == "1";
        else if (strKey == "--rate") request.dRate = std::atof(strValue.c_str());
        else if (strKey == "--packet-size") request.nPacketSize = std::atoi(strValue.c_str());
        else if (strKey == "--warmup") request.dWarmUpSeconds = std::atof(strValue.c_str());
        else if (strKey == "--seconds") request.dSeconds = std::atof(strValue.c_str());
        else if (strKey == "--stop-cycles") request.nStopCycles = std::atoi(strValue.c_str());
        else if (strKey == "--triggers") request.nTriggers = std::atoi(strValue.c_str());
        else if (strKey == "--trigger-period") request.dTriggerPeriodSeconds = std::atof(strValue.c_str());
        else if (strKey == "--senders") {
            for (const std::string& strPid : split(strValue)) {
                // atoi turns the dash of an empty list into 0, which is dropped here along with
                // anything else that is not a positive process id.
                if (std::atoi(strPid.c_str()) > 0)
                    request.senders.push_back(static_cast<pid_t>(std::atoi(strPid.c_str())));
            }
        }
    }
    // The module writes a debug line per frame; a host that streams filters them, and so does this.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const bool bUdpOnly = request.strPeer == "module-udp" || request.strPeer == "gstreamer-udp";
    // Before any thread exists, so every thread of the process goes without it.
    const DroppedCapabilities dropped(bUdpOnly ? kPacketSocketCapability : kNoCapability);
    RunFigures figures;
    // With the capability still held, the receiver could take the packet socket and its figures
    // would stand under a UDP name, so the peer does not run at all.
    if (bUdpOnly && !dropped.isDropped())
        std::fprintf(stderr, "%s: %s\n", request.strPeer.c_str(), dropped.why().c_str());
    else if (request.strPeer == "module" || request.strPeer == "module-packet" || request.strPeer == "module-udp") {
        // Set before the module is loaded. The plain module peer clears the variable, because a
        // value inherited from the bench's environment would otherwise choose its receiver.
        if (const char* szReceiver = receiverOf(request.strPeer))
            setenv("TISGRABBER_RECEIVER", szReceiver, 1);
        else
            unsetenv("TISGRABBER_RECEIVER");
        figures = runThroughModule(VXCAM_MODULE_PATH, request);
    }
    else if (request.strPeer == "aravis-udp" || request.strPeer == "aravis-packet")
        figures = runAravisLoop(request, request.strPeer == "aravis-packet");
    else if (request.strPeer == "gstreamer" || request.strPeer == "gstreamer-udp")
        figures = runGstreamer(request);
    std::printf("%s\n", figures.bValid ? figures.line().c_str() : "failed");
    return figures.bValid ? 0 : 1;
}

// The peer's process runs szSelf, or the wrapper's command with szSelf and the peer's arguments
// after it.
RunFigures spawnPeer(const char* szSelf, const std::string& strPeer, const PeerRequest& request,
                     const std::vector<std::string>& wrapper)
{
    std::deque<std::string> texts;
    std::vector<char*> args;
    for (const std::string& strWord : wrapper)
        args.push_back(arg(texts, strWord));
    const std::vector<char*> peerArgs = {arg(texts, szSelf), arg(texts, "--peer"), arg(texts, strPeer), arg(texts, "--cameras"),
                               arg(texts, joined(request.cameras)), arg(texts, "--width"), arg(texts, std::to_string(request.nWidth)),
                               arg(texts, "--height"), arg(texts, std::to_string(request.nHeight)), arg(texts, "--rgb"),
                               arg(texts, request.bRgb ? "1" : "0"), arg(texts, "--rate"), arg(texts, std::to_string(request.dRate)),
                               arg(texts, "--packet-size"), arg(texts, std::to_string(request.nPacketSize)), arg(texts, "--warmup"),
                               arg(texts, std::to_string(request.dWarmUpSeconds)), arg(texts, "--seconds"),
                               arg(texts, std::to_string(request.dSeconds)), arg(texts, "--stop-cycles"),
                               arg(texts, std::to_string(request.nStopCycles)), arg(texts, "--triggers"),
                               arg(texts, std::to_string(request.nTriggers)), arg(texts, "--trigger-period"),
                               arg(texts, std::to_string(request.dTriggerPeriodSeconds)), arg(texts, "--senders"),
                               arg(texts, joined(request.senders)), nullptr};
    args.insert(args.end(), peerArgs.begin(), peerArgs.end());
    int aPipe[2];
    if (pipe(aPipe) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, aPipe[0]);
    pid_t pid = -1;
    const int nError = posix_spawnp(&pid, args.front(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(aPipe[1]);
    if (nError == 0 && !request.cpus.empty())
        pinTo(pid, request.cpus);
    std::string strOutput;
    const bool bFinished = nError == 0 && readUntil(aPipe[0], strOutput, wallSeconds() + peerTimeLimitSeconds(request));
    ::close(aPipe[0]);
    if (nError == 0 && !bFinished) {
        // A peer that hangs (GStreamer on UDP once took 8 minutes) costs its round, not the run.
        std::fprintf(stderr, "bench_streaming: %s gave no figures within %.0f s: stopped\n", strPeer.c_str(), peerTimeLimitSeconds(request));
        ::kill(pid, SIGKILL);
    }
    if (nError == 0)
        waitpid(pid, nullptr, 0);
    if (!bFinished)
        return {};
    const size_t nAt = strOutput.rfind("figures ");
    return nAt == std::string::npos ? RunFigures {} : RunFigures::parse(strOutput.substr(nAt));
}

InstrumentedRound spawnInstrumented(const char* szSelf, const std::string& strPeer, const PeerRequest& request,
                                    const std::string& strDumpPath)
{
    InstrumentedRound round;
    round.figures = spawnPeer(szSelf, strPeer, request,
                              {"valgrind", "--tool=callgrind", "--quiet", "--callgrind-out-file=" + strDumpPath});
    // The window's dump is the first the process writes; its exit writes the rest of its life.
    round.counts = readCallgrindDump(strDumpPath + ".1");
    // Both files go once the counts are read: later rounds of this peer use the same path, and a
    // dump left behind could be taken for theirs.
    std::remove((strDumpPath + ".1").c_str());
    std::remove(strDumpPath.c_str());
    return round;
}
