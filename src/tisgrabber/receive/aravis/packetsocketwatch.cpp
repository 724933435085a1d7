// SPDX-License-Identifier: LGPL-2.1-or-later
// PacketSocketWatch: notices a packet socket that delivers no frame while the camera's packets reach the stream.
#include "packetsocketwatch.h"

#include "logging.h"
#include "streamcounters.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// The first frame normally follows its first packet within milliseconds; the watch ends then.
constexpr int kSliceMs = 20;

}

PacketSocketWatch::Frames PacketSocketWatch::framesOf(const StreamCounters* pCounters)
{
    const uint64_t nCompleted = pCounters->nCompleted.load(std::memory_order_relaxed);
    return {nCompleted, nCompleted + pCounters->nIncomplete.load(std::memory_order_relaxed)};
}

PacketSocketWatch::PacketSocketWatch()
    : m_fdStop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

PacketSocketWatch::~PacketSocketWatch()
{
    stop();
    if (m_fdStop >= 0)
        ::close(m_fdStop);
}

bool PacketSocketWatch::start(int fdUdp, std::shared_ptr<const StreamCounters> pCounters, Actions actions)
{
    if (m_thread.joinable())
        return false;
    if (fdUdp < 0)
        return true;
    if (m_fdStop < 0) {
        qCWarning(lcGrabber, "no watch on the packet socket: no event to stop it with");
        return true;
    }
    // The copy of the socket is the watch's own: closed by it, whenever the stream goes.
    const int fdWatched = fcntl(fdUdp, F_DUPFD_CLOEXEC, 0);
    if (fdWatched < 0) {
        qCWarning(lcGrabber, "no watch on the packet socket: %s", std::strerror(errno));
        return true;
    }
    uint64_t nPending = 0;
    [[maybe_unused]] const ssize_t nRead = read(m_fdStop, &nPending, sizeof nPending);
    m_bStop = false;
    const Frames atStart = framesOf(pCounters.get());
    m_thread = std::thread([this, fdWatched, pCounters = std::move(pCounters), atStart, actions = std::move(actions)] {
        watch(fdWatched, pCounters, atStart, actions);
    });
    return true;
}

void PacketSocketWatch::requestStop()
{
    m_bStop = true;
    if (m_fdStop >= 0) {
        const uint64_t nOne = 1;
        [[maybe_unused]] const ssize_t nWritten = write(m_fdStop, &nOne, sizeof nOne);
    }
}

void PacketSocketWatch::stop()
{
    if (!m_thread.joinable())
        return;
    requestStop();
    m_thread.join();
}

// Watch thread. With the UDP socket given, waits until it is readable; answers whether a
// stop came first, or within the timeout when it is -1.
bool PacketSocketWatch::waitForStop(int fdUdp, int nTimeoutMs) const
{
    pollfd aPoll[2] = {{m_fdStop, POLLIN, 0}, {fdUdp, POLLIN, 0}};
    const nfds_t nCount = fdUdp >= 0 ? 2 : 1;
    int nReady = 0;
    do {
        nReady = poll(aPoll, nCount, nTimeoutMs);
    } while (nReady < 0 && errno == EINTR);
    return nReady < 0 || (aPoll[0].revents & POLLIN) != 0 || m_bStop.load();
}

// Watch thread. Each fresh stream gets the whole timeout again; its frames count from before
// it starts, as the first may come before the watch looks.
void PacketSocketWatch::watch(int fdUdp, const std::shared_ptr<const StreamCounters>& pCounters, Frames atStart, const Actions& actions)
{
    for (int nFresh = 0;; ++nFresh) {
        const Verdict verdict = watchStream(fdUdp, pCounters.get(), atStart, actions, nFresh < kFreshStreams);
        ::close(fdUdp);
        fdUdp = -1;
        switch (verdict) {
        case Verdict::Done:
            return;
        case Verdict::Discarding:
            // The library mends this itself: a line for the record, not a warning.
            qCInfo(lcGrabber, "Aravis discarded the camera's packets before its first frame, as older than another"
                              " stream's taken before the packet socket's filter; starting a fresh stream");
            atStart = framesOf(pCounters.get());
            fdUdp = actions.restartFresh();
            if (fdUdp < 0)
                return;
            break;
        case Verdict::Silent:
            qCWarning(lcGrabber, "the packet socket delivered no frame within %d ms while packets reached the UDP port;"
                                 " receiving through the UDP socket", kFirstFrameTimeoutMs);
            actions.fallBack();
            return;
        }
    }
}

// Watch thread. The stream's UDP socket is never read while the packet socket receives, so
// it stays readable from the camera's first packet on. A broken frame shows that the socket
// receives; only a complete one, that Aravis keeps the camera's packets.
PacketSocketWatch::Verdict PacketSocketWatch::watchStream(int fdUdp, const StreamCounters* pCounters, Frames atStart,
                                                          const Actions& actions, bool bMayRestart) const
{
    if (waitForStop(fdUdp, -1))
        return Verdict::Done;
    uint64_t nDiscardedSettled = std::numeric_limits<uint64_t>::max();
    for (int nWaitedMs = 0; nWaitedMs < kFirstFrameTimeoutMs; nWaitedMs += kSliceMs) {
        const Frames now = framesOf(pCounters);
        if (now.nCompleted != atStart.nCompleted || (now.nSeen != atStart.nSeen && !bMayRestart))
            return Verdict::Done;
        if (waitForStop(-1, kSliceMs))
            return Verdict::Done;
        if (!bMayRestart || nWaitedMs < kSettleMs)
            continue;
        const uint64_t nDiscarded = actions.discardedPackets();
        if (nDiscardedSettled == std::numeric_limits<uint64_t>::max())
            nDiscardedSettled = nDiscarded;
        else if (nDiscarded > nDiscardedSettled && nWaitedMs >= kLateForLongMs)
            return Verdict::Discarding;
    }
    return framesOf(pCounters).nSeen != atStart.nSeen ? Verdict::Done : Verdict::Silent;
}
