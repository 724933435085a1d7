// SPDX-License-Identifier: LGPL-2.1-or-later
// Grabber's part in the packet socket's watch: starting it, and the actions it takes on the watch thread.
#include "grabber.h"

#include "logging.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// How often the watch looks for a stop while it waits for the camera's writes.
constexpr std::chrono::milliseconds kStopPoll {20};

// The watch's own copy of a stream's UDP socket, or -1.
int copyOf(int fd)
{
    return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

}

// A start from a host thread, acquisition just started.
void Grabber::watchReceivePath()
{
    if (!m_session.settings.bPacketSocket)
        return;
    PacketSocketWatch::Actions actions {[this] { return discardedPackets(); }, [this] { return restartStream(false); },
                                        [this] {
                                            if (const int fd = restartStream(true); fd >= 0)
                                                ::close(fd);
                                        }};
    if (!m_watch.start(m_session.pLive->unreadSocket(), m_session.pCounters, std::move(actions)))
        qCDebug(lcGrabber, "start live: the packet socket of the previous run is still watched; this run is not");
}

// Watch thread.
uint64_t Grabber::discardedPackets() const
{
    MutexLock op(m_opMutex);
    return m_session.pLive != nullptr ? m_session.pLive->discardedPackets() : 0;
}

// Watch thread. The old stream is joined with no lock held, as its frame callback may call into
// this grabber; the camera's writes go behind, and the watch waits for them only while no stop
// is asked for, so that a stop on a camera that stopped answering never waits out their
// timeouts. Gives up wherever a stop or close came in between.
int Grabber::restartStream(bool bOnUdp)
{
    const char* szOperation = bOnUdp ? "receiving through the UDP socket" : "starting a fresh stream";
    std::unique_ptr<LiveStream> pOld;
    std::shared_ptr<const std::atomic<bool>> pAnswered;
    {
        MutexLock op(m_opMutex);
        if (m_watch.stopRequested() || !isLive() || m_session.pLive == nullptr || usableCamera(szOperation) == nullptr)
            return -1;
        pOld = std::move(m_session.pLive);
        pAnswered = leaveAcquisitionStopBehind();
    }
    pOld->stopReceiving();
    std::shared_ptr<Releaser::Ending> pReleased;
    {
        MutexLock op(m_opMutex);
        leaveStreamBehind(std::move(pOld));
        pReleased = m_pBehind;
    }
    if (!waitWhileWatched(pReleased))
        return -1;
    if (!pAnswered->load()) {
        qCWarning(lcGrabber, "%s: the camera does not answer; no stream is started", szOperation);
        return -1;
    }

    MutexLock op(m_opMutex);
    if (m_watch.stopRequested() || m_session.pLive != nullptr || !isLive() || usableCamera(szOperation) == nullptr)
        return -1;
    if (bOnUdp) {
        m_session.settings.fallBackToUdp(m_session.pCamera);
        m_session.pCounters->nPacketSocketFallbacks.fetch_add(1, std::memory_order_relaxed);
    } else {
        m_session.pCounters->nFreshStreams.fetch_add(1, std::memory_order_relaxed);
    }
    m_session.pLive = createStream();
    if (m_session.pLive == nullptr)
        return -1;
    GError* error = nullptr;
    arv_camera_start_acquisition(m_session.pCamera, &error);
    if (failed(error, "restarting acquisition"))
        return -1;
    return copyOf(m_session.pLive->unreadSocket());
}

bool Grabber::waitWhileWatched(const std::shared_ptr<Releaser::Ending>& pEnding) const
{
    while (!pEnding->waitUntil(std::chrono::steady_clock::now() + kStopPoll)) {
        if (m_watch.stopRequested())
            return false;
    }
    return !m_watch.stopRequested();
}
