// bench_streaming: the receiving side of GigE Vision streams, our module against its peers, on
// simulated cameras in other processes, over loopback and over a veth link.
//
//   bench_streaming [--quick] [--instructions] [--rounds R] [--seconds S] [--links lo,veth] [--cameras 1,4,8]
//
// Each case (link, image size, number of cameras) runs every peer in a process of its own, the
// peers alternating round by round, so each process's CPU time and resident memory are its own
// and a drift of the machine's load meets every peer alike. Figures are medians over the
// rounds; ratios are medians of the per-round ratios. With --instructions the plain loop and the
// module run under callgrind instead, at rates the instrumented receiver keeps, and the bench
// compares the instructions they spend per frame.
#include "aravisloop.h"
#include "callgrinddump.h"
#include "droppedcapabilities.h"
#include "fakecameraprocess.h"
#include "gstreamerrun.h"
#include "modulerun.h"
#include "peerrequest.h"
#include "privatenetwork.h"
#include "runfigures.h"
#include "vethlink.h"

#include <QtCore/QLoggingCategory>

#include <arv.h>
#include <linux/capability.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// module-udp and gstreamer-udp run in a process without CAP_NET_RAW, which cannot open a
// packet socket, as a host without that capability does.
const char* const kPeers[] = {"aravis-udp", "aravis-packet", "gstreamer-udp", "gstreamer", "module-udp", "module"};

struct ImageCase {
    const char* szName;
    int nWidth;
    int nHeight;
    bool bRgb;
    double dRate; // 0: the top of the camera's range
};

// GStreamer on Aravis's default UDP buffer delivered one frame in ten of 640 x 480 and none
// larger, and its stop then took up to 40 s a round.
bool runsCase(const std::string& strPeer, const ImageCase& image)
{
    return strPeer != "gstreamer-udp" || static_cast<long long>(image.nWidth) * image.nHeight * (image.bRgb ? 3 : 1) <= 640LL * 480;
}

struct Options {
    bool bQuick = false;
    bool bInstructions = false;
    int nRounds = 3;
    double dSeconds = 1.0;
    double dWarmUpSeconds = 0.4;
    std::vector<std::string> links = {"lo", "veth"};
    std::vector<size_t> counts; // empty: 1, 4 and 8 (1 and 4 when quick)
};

// ---- peer side

std::vector<std::string> split(const std::string& strText)
{
    std::vector<std::string> parts;
    std::stringstream stream(strText);
    std::string strPart;
    while (std::getline(stream, strPart, ','))
        parts.push_back(strPart);
    return parts;
}

const std::initializer_list<int> kPacketSocketCapability = {CAP_NET_RAW};
const std::initializer_list<int> kNoCapability = {};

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
    }
    // The module writes a debug line per frame; a host that streams filters them, and so does this.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const bool bUdpOnly = request.strPeer == "module-udp" || request.strPeer == "gstreamer-udp";
    // Before any thread exists, so every thread of the process goes without it.
    const DroppedCapabilities dropped(bUdpOnly ? kPacketSocketCapability : kNoCapability);
    RunFigures figures;
    if (bUdpOnly && !dropped.isDropped())
        std::fprintf(stderr, "%s: %s\n", request.strPeer.c_str(), dropped.why().c_str());
    else if (request.strPeer == "module" || request.strPeer == "module-udp")
        figures = runThroughModule(VXCAM_MODULE_PATH, request);
    else if (request.strPeer == "aravis-udp" || request.strPeer == "aravis-packet")
        figures = runAravisLoop(request, request.strPeer == "aravis-packet");
    else if (request.strPeer == "gstreamer" || request.strPeer == "gstreamer-udp")
        figures = runGstreamer(request);
    std::printf("%s\n", figures.bValid ? figures.line().c_str() : "failed");
    return figures.bValid ? 0 : 1;
}

// ---- bench side

std::string joined(const std::vector<std::string>& parts)
{
    std::string strText;
    for (const std::string& strPart : parts)
        strText += (strText.empty() ? "" : ",") + strPart;
    return strText;
}

// A deque keeps each text where it is as more are added.
char* arg(std::deque<std::string>& storage, const std::string& strText)
{
    storage.push_back(strText);
    return storage.back().data();
}

// The peer's process runs szSelf, or the wrapper's command with szSelf and the peer's arguments
// after it.
RunFigures spawnPeer(const char* szSelf, const std::string& strPeer, const PeerRequest& request,
                     const std::vector<std::string>& wrapper = {})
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
                               arg(texts, std::to_string(request.nStopCycles)), nullptr};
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
    std::string strOutput;
    char aBuffer[512];
    for (ssize_t nRead = 0; nError == 0 && (nRead = read(aPipe[0], aBuffer, sizeof aBuffer)) > 0;)
        strOutput.append(aBuffer, static_cast<size_t>(nRead));
    ::close(aPipe[0]);
    if (nError == 0)
        waitpid(pid, nullptr, 0);
    const size_t nAt = strOutput.rfind("figures ");
    return nAt == std::string::npos ? RunFigures {} : RunFigures::parse(strOutput.substr(nAt));
}

// The cameras of one case: processes behind the link, set to the case's image and rate.
class CameraSet {
public:
    CameraSet(const std::string& strLink, VethLink* pLink, int nCount)
    {
        for (int i = 0; i < nCount; ++i) {
            std::string strAddress;
            if (pLink != nullptr)
                strAddress = pLink->addCameraAddress(i);
            else
                strAddress = "127.0.0." + std::to_string(31 + i);
            const std::string strSerial = std::string(pLink != nullptr ? "VXBV" : "VXBL") + std::to_string(i);
            m_cameras.push_back(std::make_unique<FakeCameraProcess>(strAddress, strSerial, FakeCameraProcess::Pace::Realtime,
                                                                    pLink != nullptr ? pLink->cameraNamespace() : std::string()));
            if (!m_cameras.back()->isReady())
                m_strWhy = m_cameras.back()->why();
            m_names.push_back(m_cameras.back()->name());
        }
        m_nPacketSize = pLink != nullptr ? pLink->mtu() : 0;
        (void)strLink;
    }

    const std::string& why() const { return m_strWhy; }
    const std::vector<std::string>& names() const { return m_names; }

    // Answers the rate set (the top of the range for 0), 0 on failure; the packet size the
    // library will choose goes to nPacketSize.
    double configure(const ImageCase& image, int& nPacketSize)
    {
        double dRate = 0.0;
        for (const std::string& strName : m_names) {
            GError* error = nullptr;
            ArvCamera* pCamera = arv_camera_new(strName.c_str(), &error);
            if (pCamera == nullptr) {
                g_clear_error(&error);
                return 0.0;
            }
            arv_camera_set_region(pCamera, 0, 0, image.nWidth, image.nHeight, &error);
            if (error == nullptr)
                arv_camera_set_pixel_format(pCamera, image.bRgb ? ARV_PIXEL_FORMAT_RGB_8_PACKED : ARV_PIXEL_FORMAT_MONO_8, &error);
            double dMin = 0.0;
            double dMax = 0.0;
            if (error == nullptr)
                arv_camera_get_frame_rate_bounds(pCamera, &dMin, &dMax, &error);
            dRate = image.dRate > 0.0 ? image.dRate : std::floor(dMax);
            if (error == nullptr)
                arv_camera_set_frame_rate(pCamera, dRate, &error);
            gint64 nMin = 0;
            gint64 nMax = 0;
            if (error == nullptr)
                arv_device_get_integer_feature_bounds(arv_camera_get_device(pCamera), "GevSCPSPacketSize", &nMin, &nMax, &error);
            nPacketSize = m_nPacketSize > 0 ? static_cast<int>(std::min<gint64>(nMax, m_nPacketSize)) : static_cast<int>(nMax);
            const bool bOk = error == nullptr;
            if (!bOk)
                std::fprintf(stderr, "configuring %s: %s\n", strName.c_str(), error->message);
            g_clear_error(&error);
            g_object_unref(pCamera);
            if (!bOk)
                return 0.0;
        }
        return dRate;
    }

private:
    std::vector<std::unique_ptr<FakeCameraProcess>> m_cameras;
    std::vector<std::string> m_names;
    std::string m_strWhy;
    int m_nPacketSize = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct PeerRounds {
    std::vector<RunFigures> rounds;

    std::vector<double> each(double (*pick)(const RunFigures&)) const
    {
        std::vector<double> values;
        for (const RunFigures& round : rounds)
            values.push_back(round.bValid ? pick(round) : 0.0);
        return values;
    }
    double fps() const { return median(each([](const RunFigures& r) { return r.framesPerSecond(); })); }
    double sentPerSecond() const
    {
        return median(each([](const RunFigures& r) { return r.dSeconds > 0.0 ? static_cast<double>(r.nSent) / r.dSeconds : 0.0; }));
    }
    double share() const { return median(each([](const RunFigures& r) { return r.deliveredShare(); })); }
    // The worst round: one stalled stream is the fault to see.
    double slowest() const
    {
        // fmin passes over a NaN: rounds that cannot tell leave the worst as it is.
        double dWorst = std::nan("");
        for (const RunFigures& round : rounds) {
            if (round.bValid)
                dWorst = std::fmin(dWorst, round.slowestShare());
        }
        return dWorst;
    }
    double cpu() const { return median(each([](const RunFigures& r) { return r.cpuMicrosecondsPerFrame(); })); }
    double rssMb() const { return median(each([](const RunFigures& r) { return static_cast<double>(r.nRssKb) / 1024.0; })); }
    double stopMs() const { return median(each([](const RunFigures& r) { return r.dStopMs; })); }
    long long freshStreams() const
    {
        long long n = 0;
        for (const RunFigures& round : rounds)
            n += round.nFreshStreams;
        return n;
    }
    long long incomplete() const
    {
        long long n = 0;
        for (const RunFigures& round : rounds)
            n += static_cast<long long>(round.nIncomplete);
        return n;
    }
    long long lost() const
    {
        long long n = 0;
        for (const RunFigures& round : rounds) {
            if (round.nLost < 0)
                return -1;
            n += round.nLost;
        }
        return n;
    }
    std::string path() const
    {
        for (const RunFigures& round : rounds) {
            if (round.bValid)
                return round.strPath;
        }
        return "failed";
    }
};

// Median over rounds of a / b of the same round; pick gives NaN for a round that failed.
template <typename Round, typename Pick>
double medianRatio(const std::vector<Round>& a, const std::vector<Round>& b, Pick pick)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double dA = pick(a[i]);
        const double dB = pick(b[i]);
        if (!std::isnan(dA) && !std::isnan(dB) && dB > 0.0)
            ratios.push_back(dA / dB);
    }
    return ratios.empty() ? std::nan("") : median(ratios);
}

double ratio(const PeerRounds& a, const PeerRounds& b, double (*pick)(const RunFigures&))
{
    return medianRatio(a.rounds, b.rounds, [pick](const RunFigures& round) { return round.bValid ? pick(round) : std::nan(""); });
}

double cpuOf(const RunFigures& r) { return r.cpuMicrosecondsPerFrame(); }
double fpsOf(const RunFigures& r) { return r.framesPerSecond(); }
double shareOf(const RunFigures& r) { return r.deliveredShare(); }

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

// A case's request, its cameras set to the image at its rate; dRate 0 when they refused.
PeerRequest requestFor(const ImageCase& image, CameraSet& cameras)
{
    PeerRequest request;
    request.cameras = cameras.names();
    request.nWidth = image.nWidth;
    request.nHeight = image.nHeight;
    request.bRgb = image.bRgb;
    request.dRate = cameras.configure(image, request.nPacketSize);
    return request;
}

// ---- instructions under callgrind

// Callgrind runs a process's threads one at a time, some fifty times slower, and counts every
// byte a frame copy moves: the rate for the instrumented receiver keeps its stream threads below
// one core, so no packet is lost and no frame resent.
constexpr double kInstrumentedBytesPerSecond = 17e6;
// A frame in flight at either end of the window is counted or not, for each camera: 40 frames a
// camera keep that within a few percent.
constexpr double kInstrumentedFramesPerCamera = 40.0;
constexpr double kInstrumentedLongestWindowSeconds = 30.0;
constexpr double kInstrumentedWarmUpSeconds = 4.0;
const char* const kInstrumentedPeers[] = {"aravis-udp", "module-udp", "aravis-packet", "module"};

double instrumentedRate(const ImageCase& image, size_t nCameras)
{
    const double dFrameBytes = static_cast<double>(image.nWidth) * image.nHeight * (image.bRgb ? 3 : 1);
    return std::min(image.dRate, std::floor(kInstrumentedBytesPerSecond / (dFrameBytes * static_cast<double>(nCameras))));
}

struct InstrumentedRound {
    RunFigures figures;
    InstructionCounts counts;

    bool isValid() const { return figures.bValid && counts.bValid && figures.nFrames > 0; }
    double perFrame() const { return static_cast<double>(counts.nAll) / static_cast<double>(figures.nFrames); }
    double outsideCopiesPerFrame() const { return static_cast<double>(counts.nAll - counts.nCopies) / static_cast<double>(figures.nFrames); }
    double callbackPerFrame() const { return static_cast<double>(counts.nCallback) / static_cast<double>(figures.nFrames); }
};

using InstrumentedPeers = std::map<std::string, std::vector<InstrumentedRound>>;

InstrumentedRound spawnInstrumented(const char* szSelf, const std::string& strPeer, const PeerRequest& request,
                                    const std::string& strDumpPath)
{
    InstrumentedRound round;
    round.figures = spawnPeer(szSelf, strPeer, request,
                              {"valgrind", "--tool=callgrind", "--quiet", "--callgrind-out-file=" + strDumpPath});
    // The window's dump is the first the process writes; its exit writes the rest of its life.
    round.counts = readCallgrindDump(strDumpPath + ".1");
    std::remove((strDumpPath + ".1").c_str());
    std::remove(strDumpPath.c_str());
    return round;
}

double medianOver(const std::vector<InstrumentedRound>& rounds, double (InstrumentedRound::*pick)() const)
{
    std::vector<double> values;
    for (const InstrumentedRound& round : rounds) {
        if (round.isValid())
            values.push_back((round.*pick)());
    }
    return median(values);
}

double instrumentedRatio(const std::vector<InstrumentedRound>& a, const std::vector<InstrumentedRound>& b,
                         double (InstrumentedRound::*pick)() const)
{
    return medianRatio(a, b, [pick](const InstrumentedRound& round) { return round.isValid() ? (round.*pick)() : std::nan(""); });
}

long long lossOf(const std::vector<InstrumentedRound>& rounds)
{
    long long n = 0;
    for (const InstrumentedRound& round : rounds)
        n += static_cast<long long>(round.figures.nIncomplete) + std::max<long long>(round.figures.nLost, 0);
    return n;
}

// NaN where the plain loop measured nothing.
double percentOf(double dPart, double dWhole)
{
    return dWhole > 0.0 ? 100.0 * dPart / dWhole : std::nan("");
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

bool runInstrumentedCase(const char* szSelf, const Options& options, const std::string& strLink, const ImageCase& image,
                         CameraSet& cameras, const std::string& strDumpDir)
{
    const size_t nCount = cameras.names().size();
    ImageCase instrumented = image;
    instrumented.dRate = instrumentedRate(image, nCount);
    if (instrumented.dRate < 1.0) {
        std::printf("\n%s, %s, %zu cameras: not run under callgrind (under 1 frame/s each keeps the instrumented receiver)\n",
                    strLink.c_str(), image.szName, nCount);
        return true;
    }
    PeerRequest request = requestFor(instrumented, cameras);
    if (request.dRate <= 0.0)
        return false;
    // Past the library's first-frame watch, whose fresh stream or fall-back would land in the
    // window: the instrumented streams take longer to their first frame.
    request.dWarmUpSeconds = std::max({options.dWarmUpSeconds, kInstrumentedWarmUpSeconds, 3.0 / request.dRate});
    request.dSeconds = std::max(options.dSeconds, std::min(kInstrumentedFramesPerCamera / request.dRate, kInstrumentedLongestWindowSeconds));
    const std::string strLoad = loadText();
    InstrumentedPeers peers;
    for (int nRound = 0; nRound < options.nRounds; ++nRound) {
        for (size_t i = 0; i < std::size(kInstrumentedPeers); ++i) {
            const char* szPeer = kInstrumentedPeers[(i + static_cast<size_t>(nRound)) % std::size(kInstrumentedPeers)];
            peers[szPeer].push_back(spawnInstrumented(szSelf, szPeer, request, strDumpDir + "/" + szPeer));
        }
    }
    printInstrumentedCase(strLink, instrumented, nCount, request.dRate, peers, strLoad);
    return true;
}

// ---- the run

bool readOptions(int argc, char** argv, Options& options)
{
    bool bRoundsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string strKey = argv[i];
        if (strKey == "--quick") {
            options.bQuick = true;
            options.nRounds = 1;
            options.dSeconds = 1.0;
            options.dWarmUpSeconds = 0.5;
        } else if (strKey == "--instructions") {
            options.bInstructions = true;
        } else if (strKey == "--rounds" && i + 1 < argc) {
            options.nRounds = std::atoi(argv[++i]);
            bRoundsGiven = true;
        } else if (strKey == "--seconds" && i + 1 < argc) {
            options.dSeconds = std::atof(argv[++i]);
        } else if (strKey == "--links" && i + 1 < argc) {
            options.links = split(argv[++i]);
        } else if (strKey == "--cameras" && i + 1 < argc) {
            for (const std::string& strCount : split(argv[++i]))
                options.counts.push_back(static_cast<size_t>(std::max(std::atoi(strCount.c_str()), 0)));
        } else {
            return false;
        }
    }
    // Instruction counts of one round are what the next round counts again, give or take a
    // frame in flight at the window's ends.
    if (options.bInstructions && !bRoundsGiven)
        options.nRounds = 1;
    const bool bCountsValid = std::all_of(options.counts.begin(), options.counts.end(), [](size_t n) { return n > 0; });
    return options.nRounds > 0 && options.dSeconds > 0.0 && bCountsValid;
}

bool runStops(const char* szSelf, const Options& options, const std::string& strLink, const std::string& strLinkName, VethLink* pLink)
{
    CameraSet stopCamera(strLink, pLink, 1);
    PeerRequest request;
    request.cameras = stopCamera.names();
    request.dRate = stopCamera.configure(ImageCase {"640x480 Mono8", 640, 480, false, 20.0}, request.nPacketSize);
    request.nStopCycles = options.bQuick ? 5 : 15;
    if (!stopCamera.why().empty() || request.dRate <= 0.0)
        return false;
    std::map<std::string, PeerRounds> peers;
    for (const char* szPeer : {"aravis-udp", "aravis-packet", "module-udp", "module"})
        peers[szPeer].rounds.push_back(spawnPeer(szSelf, szPeer, request));
    printStops(strLinkName, peers, request.nStopCycles);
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
            if (runsCase(szPeer, image))
                peers[szPeer].rounds.push_back(spawnPeer(szSelf, szPeer, request));
        }
    }
    printCase(strLinkName, image, cameras.names().size(), request.dRate, peers, strLoad);
    return true;
}

std::vector<std::pair<ImageCase, size_t>> casesOf(const Options& options, bool bVeth)
{
    const std::vector<ImageCase> images = options.bQuick
        ? std::vector<ImageCase> {{"640x480 Mono8", 640, 480, false, 500.0}}
        : std::vector<ImageCase> {{"640x480 Mono8", 640, 480, false, 500.0},
                                  {"1920x1080 Mono8", 1920, 1080, false, 50.0},
                                  {"1920x1080 RGB8", 1920, 1080, true, 15.0}};
    const std::vector<size_t> counts = !options.counts.empty() ? options.counts
        : options.bQuick                                       ? std::vector<size_t> {1, 4}
                                                               : std::vector<size_t> {1, 4, 8};
    std::vector<std::pair<ImageCase, size_t>> cases;
    for (const ImageCase& image : images) {
        for (size_t nCount : counts)
            cases.emplace_back(image, nCount);
    }
    // Under callgrind the top rate is a rate the instrumented receiver keeps: the case above.
    if (bVeth && !options.bInstructions)
        cases.emplace_back(ImageCase {"1920x1080 Mono8 top rate", 1920, 1080, false, 0.0}, 1);
    return cases;
}

bool runLink(const char* szSelf, const Options& options, const std::string& strLink, const std::string& strDumpDir)
{
    std::unique_ptr<VethLink> pLink;
    if (strLink == "veth") {
        pLink = std::make_unique<VethLink>(1500);
        if (!pLink->isUp()) {
            std::fprintf(stderr, "bench_streaming: %s\n", pLink->why().c_str());
            return false;
        }
    }
    const std::string strLinkName = pLink != nullptr ? "veth MTU 1500" : "loopback";
    if (!options.bInstructions && !runStops(szSelf, options, strLink, strLinkName, pLink.get()))
        return false;
    size_t nCameras = 0;
    std::unique_ptr<CameraSet> pCameras;
    for (const auto& [image, nCount] : casesOf(options, pLink != nullptr)) {
        if (nCount != nCameras) {
            pCameras.reset();
            pCameras = std::make_unique<CameraSet>(strLink, pLink.get(), static_cast<int>(nCount));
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

// Callgrind starts the peer from a path of its own; /proc/self/exe would name valgrind there.
std::string selfPath()
{
    char aPath[4096];
    const ssize_t nLength = readlink("/proc/self/exe", aPath, sizeof aPath - 1);
    return nLength > 0 ? std::string(aPath, static_cast<size_t>(nLength)) : std::string("/proc/self/exe");
}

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
        std::printf("bench_streaming: %d round%s of %.1f s after %.1f s warm-up per peer and case; CPU of the receiving process,"
                    " all threads; cameras are vxfakecam processes under SCHED_FIFO\n",
                    options.nRounds, options.nRounds == 1 ? "" : "s", options.dSeconds, options.dWarmUpSeconds);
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
}

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer(argc, argv);
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--quick] [--instructions] [--rounds R] [--seconds S] [--links lo,veth] [--cameras 1,4,8]\n",
                     argv[0]);
        return 2;
    }
    return runBench(options);
}
