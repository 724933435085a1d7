// SPDX-License-Identifier: LGPL-2.1-or-later
// BandwidthBudget: the process's table of network interfaces and the cameras streaming through each, whose packet delays share the link.
#include "bandwidthbudget.h"

#include "linkshare.h"
#include "logging.h"
#include "mutex.h"
#include "threadsafety.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace BandwidthBudget {

namespace {

// The bootstrap registers of the camera's timestamp tick frequency (high and low words) and
// of stream channel 0's packet delay, in those ticks.
constexpr guint64 kTickHighRegister = 0x093C;
constexpr guint64 kTickLowRegister = 0x0940;
constexpr guint64 kPacketDelayRegister = 0x0D08;
// How long a start waits for the other cameras' new delays: cameras that answer take them
// within milliseconds, so the link is shared before the new camera's first frame; one that
// does not answer costs the start no more than this.
constexpr std::chrono::milliseconds kOthersWait {100};
// A camera that stops sends on until its AcquisitionStop (left behind by the stop) reaches it and
// its current frame is out; the cameras that stay take up its share only then. Frames longer
// than kLongestDrain are rare (a full frame at its share), and waiting that long would hold up
// the library's close.
constexpr std::chrono::milliseconds kStopOnTheWay {50};
constexpr std::chrono::milliseconds kLongestDrain {1000};

// Guards the members' budget fields, g_members and g_links. Held for the table's edits and the
// division of a link only: never over a register write, a join or a wait. Under a grabber's
// operation lock or a member's write mutex; takes nothing but LinkCapacity's under it.
Mutex g_mutex;

// One open device, from its first start on a budgeted link to its close.
struct Member {
    ~Member() { g_object_unref(pCamera); }

    std::string strName;
    ArvCamera* pCamera = nullptr; // a reference of the member's own
    std::shared_ptr<StreamCounters> pCounters;
    std::shared_ptr<const LossReport> pLoss;
    std::string strInterface;
    // Read at the member's making, fixed after.
    uint64_t nTickHz = 0;
    uint32_t nFoundDelay = 0;
    LinkShare::Camera shape TS_GUARDED_BY(g_mutex);
    bool bStreaming TS_GUARDED_BY(g_mutex) = false;
    bool bForgotten TS_GUARDED_BY(g_mutex) = false;
    uint32_t nWanted TS_GUARDED_BY(g_mutex) = 0;
    uint32_t nWritten TS_GUARDED_BY(g_mutex) = 0;
    LinkShare::Share share TS_GUARDED_BY(g_mutex);
    // Held over each write of this camera's packet delay, so that writes from several threads
    // reach it in the order their values were read: the last one written is the latest. Taken
    // before g_mutex, never under it.
    Mutex writeMutex TS_ACQUIRED_BEFORE(g_mutex);
};

struct Link {
    LinkCapacity::Capacity capacity;
    uint32_t nCameras = 0;
    uint64_t nNeedBitsPerSecond = 0;
    bool bFits = true;
    // One warning for each time the cameras stop fitting.
    bool bWarned = false;
};

std::map<std::string, std::shared_ptr<Member>> g_members TS_GUARDED_BY(g_mutex);
std::map<std::string, Link> g_links TS_GUARDED_BY(g_mutex);

// What a division leaves to do outside the lock.
struct Outcome {
    std::vector<std::shared_ptr<Member>> changed; // whose wanted delay differs from the written one
    std::string strWarning;
    std::string strSummary;
};

std::string megabits(uint64_t nBitsPerSecond)
{
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.1f Mb/s", static_cast<double>(nBitsPerSecond) / 1e6);
    return szText;
}

std::string oversubscription(const std::string& strInterface, const Link& link)
{
    const double dNeed = static_cast<double>(link.nNeedBitsPerSecond);
    const double dCapacity = static_cast<double>(link.capacity.nBitsPerSecond);
    const double dUsable = dCapacity * LinkShare::kUsableShare;
    char szText[512];
    std::snprintf(szText, sizeof szText,
                  "the %u cameras streaming through %s need %s, %.0f %% of its %s (%s): frames will be lost in the"
                  " cameras; lower their frame rates to %.0f %% of today's, use larger packets where the link carries"
                  " them, or move cameras to a second network card",
                  link.nCameras, strInterface.c_str(), megabits(link.nNeedBitsPerSecond).c_str(), 100.0 * dNeed / dCapacity,
                  megabits(link.capacity.nBitsPerSecond).c_str(), LinkCapacity::sourceName(link.capacity.source),
                  100.0 * dUsable / dNeed);
    return szText;
}

// Shares the interface's link among its streaming members.
Outcome divideLocked(const std::string& strInterface, const LinkCapacity::Capacity& capacity) TS_REQUIRES(g_mutex)
{
    std::vector<std::shared_ptr<Member>> streaming;
    std::vector<LinkShare::Camera> cameras;
    for (const auto& [strName, pMember] : g_members) {
        if (pMember->bStreaming && pMember->strInterface == strInterface) {
            streaming.push_back(pMember);
            cameras.push_back(pMember->shape);
        }
    }
    const LinkShare::Division division = LinkShare::divide(capacity.nBitsPerSecond, cameras);
    Link& link = g_links[strInterface];
    link.capacity = capacity;
    link.nCameras = static_cast<uint32_t>(streaming.size());
    link.nNeedBitsPerSecond = division.nNeedBitsPerSecond;
    link.bFits = division.bFits;
    Outcome outcome;
    if (!division.bFits && !link.bWarned)
        outcome.strWarning = oversubscription(strInterface, link);
    link.bWarned = !division.bFits;
    for (size_t i = 0; i < streaming.size(); ++i) {
        Member& member = *streaming[i];
        member.share = division.shares[i];
        member.nWanted = division.shares[i].nDelayTicks;
        if (member.nWanted != member.nWritten)
            outcome.changed.push_back(streaming[i]);
    }
    char szSummary[256];
    std::snprintf(szSummary, sizeof szSummary, "bandwidth budget of %s (%s from %s): cameras streaming %zu, needing %s", strInterface.c_str(),
                  megabits(capacity.nBitsPerSecond).c_str(), LinkCapacity::sourceName(capacity.source), streaming.size(),
                  megabits(division.nNeedBitsPerSecond).c_str());
    outcome.strSummary = szSummary;
    if (streaming.empty())
        g_links.erase(strInterface);
    return outcome;
}

// Writes the member's wanted delay, or with bRestore the one its first start found, unless it
// is written already, forgotten (not for bRestore) or lost.
// Threads: any, outside g_mutex.
void write(Member& member, bool bRestore) TS_EXCLUDES(g_mutex)
{
    MutexLock writing(member.writeMutex);
    uint32_t nValue = 0;
    {
        MutexLock lock(g_mutex);
        nValue = bRestore ? member.nFoundDelay : member.nWanted;
        if ((member.bForgotten && !bRestore) || nValue == member.nWritten || member.pLoss->bLost.load())
            return;
    }
    GError* error = nullptr;
    arv_device_write_register(arv_camera_get_device(member.pCamera), kPacketDelayRegister, nValue, &error);
    if (failed(error, "writing the packet delay"))
        return;
    {
        MutexLock lock(g_mutex);
        member.nWritten = nValue;
    }
    member.pCounters->nPacketDelayTicks.store(nValue, std::memory_order_relaxed);
    qCDebug(lcGrabber, "packet delay of %s: %u ticks%s", member.strName.c_str(), nValue, bRestore ? ", as found" : "");
}

// The others' writes, each on a thread of the library of its own: one camera that does not
// answer holds up no other. Each waits out the drain first.
std::vector<std::shared_ptr<Releaser::Ending>> writeBehind(const std::vector<std::shared_ptr<Member>>& members, const Member* pSkipped,
                                                           std::chrono::milliseconds drain = std::chrono::milliseconds(0))
{
    std::vector<std::shared_ptr<Releaser::Ending>> writes;
    for (const std::shared_ptr<Member>& pMember : members) {
        if (pMember.get() == pSkipped)
            continue;
        writes.push_back(Releaser::run(nullptr, [pMember, drain] {
            std::this_thread::sleep_for(drain);
            write(*pMember, false);
        }));
    }
    return writes;
}

// How long the leaving camera may still send at its share, its AcquisitionStop on the way and
// its current frame going out; the others speed up only after.
std::chrono::milliseconds drainOf(const Member& member) TS_REQUIRES(g_mutex)
{
    if (member.share.nShareBitsPerSecond == 0)
        return std::chrono::milliseconds(0);
    const double dFrameSeconds = static_cast<double>(LinkShare::frameWireBits(member.shape)) / static_cast<double>(member.share.nShareBitsPerSecond);
    const auto frame = std::chrono::milliseconds(static_cast<long long>(dFrameSeconds * 1000.0) + 1);
    return std::min(frame + kStopOnTheWay, kLongestDrain);
}

void report(const Outcome& outcome)
{
    if (!outcome.strWarning.empty())
        qCWarning(lcGrabber, "%s", outcome.strWarning.c_str());
    qCDebug(lcGrabber, "%s", outcome.strSummary.c_str());
}

uint64_t tickFrequency(ArvDevice* pDevice)
{
    guint32 nHigh = 0;
    guint32 nLow = 0;
    GError* error = nullptr;
    arv_device_read_register(pDevice, kTickHighRegister, &nHigh, &error);
    if (!failed(error, "reading the timestamp tick frequency"))
        arv_device_read_register(pDevice, kTickLowRegister, &nLow, &error);
    if (failed(error, "reading the timestamp tick frequency"))
        return 0;
    return (uint64_t {nHigh} << 32) | nLow;
}

// The camera as it streams now: read from it, outside g_mutex.
LinkShare::Camera shapeOf(ArvCamera* pCamera, uint32_t nPacketBytes, uint64_t nTickHz)
{
    LinkShare::Camera shape;
    GError* error = nullptr;
    shape.nPayloadBytes = arv_camera_get_payload(pCamera, &error);
    failed(error, "reading the payload size");
    shape.dFramesPerSecond = arv_camera_get_frame_rate(pCamera, &error);
    if (failed(error, "reading the frame rate"))
        shape.dFramesPerSecond = 0.0;
    shape.nPacketBytes = nPacketBytes;
    shape.nTickHz = nTickHz;
    return shape;
}

}

void join(const std::string& strName, ArvCamera* pCamera, const StreamSettings& settings, std::shared_ptr<StreamCounters> pCounters,
          std::shared_ptr<const LossReport> pLoss)
{
    if (settings.bLoopback || settings.strInterface.empty())
        return;
    const LinkCapacity::Capacity capacity = LinkCapacity::of(settings.strInterface);
    if (capacity.nBitsPerSecond == 0) {
        qCDebug(lcGrabber, "bandwidth budget: the speed of %s is unknown (TISGRABBER_LINK_SPEED sets it); no packet delay is set",
                settings.strInterface.c_str());
        return;
    }
    std::shared_ptr<Member> pMember;
    {
        MutexLock lock(g_mutex);
        const auto it = g_members.find(strName);
        if (it != g_members.end())
            pMember = it->second;
    }
    const bool bNew = pMember == nullptr;
    if (bNew) {
        // Read once an open; the device's own register keeps what the first start found.
        pMember = std::make_shared<Member>();
        pMember->strName = strName;
        pMember->pCamera = static_cast<ArvCamera*>(g_object_ref(pCamera));
        pMember->pCounters = std::move(pCounters);
        pMember->pLoss = std::move(pLoss);
        pMember->strInterface = settings.strInterface;
        pMember->nTickHz = tickFrequency(arv_camera_get_device(pCamera));
        guint32 nFound = 0;
        GError* error = nullptr;
        arv_device_read_register(arv_camera_get_device(pCamera), kPacketDelayRegister, &nFound, &error);
        failed(error, "reading the packet delay");
        pMember->nFoundDelay = nFound;
    }
    const LinkShare::Camera shape = shapeOf(pCamera, settings.nPacketBytes, pMember->nTickHz);
    Outcome outcome;
    LinkShare::Share share;
    {
        MutexLock lock(g_mutex);
        if (bNew)
            pMember->nWritten = pMember->nFoundDelay;
        g_members[strName] = pMember;
        pMember->shape = shape;
        pMember->bStreaming = true;
        outcome = divideLocked(pMember->strInterface, capacity);
        share = pMember->share;
    }
    report(outcome);
    qCDebug(lcGrabber, "%s needs %s of the link, gets %s: packet delay %u ticks", strName.c_str(),
            megabits(share.nNeedBitsPerSecond).c_str(), megabits(share.nShareBitsPerSecond).c_str(), share.nDelayTicks);
    const auto deadline = std::chrono::steady_clock::now() + kOthersWait;
    const auto writes = writeBehind(outcome.changed, pMember.get());
    write(*pMember, false);
    for (const auto& pWrite : writes) {
        if (pWrite != nullptr)
            pWrite->waitUntil(deadline);
    }
}

void leave(const std::string& strName)
{
    Outcome outcome;
    std::chrono::milliseconds drain {0};
    {
        MutexLock lock(g_mutex);
        const auto it = g_members.find(strName);
        if (it == g_members.end() || !it->second->bStreaming)
            return;
        it->second->bStreaming = false;
        drain = drainOf(*it->second);
        const std::string strInterface = it->second->strInterface;
        outcome = divideLocked(strInterface, LinkCapacity::of(strInterface));
    }
    report(outcome);
    writeBehind(outcome.changed, nullptr, drain);
}

std::shared_ptr<Releaser::Ending> forget(const std::string& strName, std::shared_ptr<Releaser::Ending> pAfter)
{
    leave(strName);
    std::shared_ptr<Member> pMember;
    {
        MutexLock lock(g_mutex);
        const auto it = g_members.find(strName);
        if (it == g_members.end())
            return pAfter;
        pMember = std::move(it->second);
        g_members.erase(it);
        pMember->bForgotten = true;
    }
    // The member, and its camera reference, go on the library's thread too.
    return Releaser::run(std::move(pAfter), [pMember]() mutable {
        write(*pMember, true);
        pMember.reset();
    });
}

bool view(const std::string& strName, LinkView& link)
{
    MutexLock lock(g_mutex);
    const auto it = g_members.find(strName);
    if (it == g_members.end())
        return false;
    const Member& member = *it->second;
    link.strInterface = member.strInterface;
    link.capacity = LinkCapacity::of(member.strInterface);
    const auto found = g_links.find(member.strInterface);
    if (found != g_links.end()) {
        link.nCameras = found->second.nCameras;
        link.nLinkNeedBitsPerSecond = found->second.nNeedBitsPerSecond;
        link.bFits = found->second.bFits;
    }
    if (member.bStreaming) {
        link.nNeedBitsPerSecond = member.share.nNeedBitsPerSecond;
        link.nShareBitsPerSecond = member.share.nShareBitsPerSecond;
    }
    return true;
}

}
