// PacketSocketWatch: notices a packet socket that delivers no frame while packets reach the stream's UDP port.
#include "packetsocketwatch.h"

#include "logging.h"
#include "streamcounters.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The first frame normally follows its first packet within milliseconds; the watch ends then.
constexpr int kSliceMs = 20;

uint64_t framesSeen(const StreamCounters* pCounters)
{
    return pCounters->nCompleted.load(std::memory_order_relaxed) + pCounters->nIncomplete.load(std::memory_order_relaxed);
}

}

PacketSocketWatch::~PacketSocketWatch()
{
    stop();
}

bool PacketSocketWatch::start(int fdUdp, const StreamCounters* pCounters, std::function<void()> fallBack)
{
    if (m_thread.joinable())
        return false;
    if (fdUdp < 0)
        return true;
    m_fdStop = eventfd(0, EFD_CLOEXEC);
    if (m_fdStop.load() < 0) {
        qCWarning(lcGrabber, "no watch on the packet socket: %s", std::strerror(errno));
        return true;
    }
    m_bStop = false;
    m_thread = std::thread([this, fdUdp, pCounters, fallBack = std::move(fallBack)] { watch(fdUdp, pCounters, fallBack); });
    return true;
}

void PacketSocketWatch::requestStop()
{
    m_bStop = true;
    if (const int fd = m_fdStop.load(); fd >= 0) {
        const uint64_t nOne = 1;
        [[maybe_unused]] const ssize_t nWritten = write(fd, &nOne, sizeof nOne);
    }
}

void PacketSocketWatch::stop()
{
    if (!m_thread.joinable())
        return;
    requestStop();
    m_thread.join();
    ::close(m_fdStop.exchange(-1));
}

// Watch thread. With the UDP socket given, waits until it is readable; answers whether a
// stop came first, or within the timeout when it is -1.
bool PacketSocketWatch::waitForStop(int fdUdp, int nTimeoutMs) const
{
    pollfd aPoll[2] = {{m_fdStop.load(), POLLIN, 0}, {fdUdp, POLLIN, 0}};
    const nfds_t nCount = fdUdp >= 0 ? 2 : 1;
    int nReady = 0;
    do {
        nReady = poll(aPoll, nCount, nTimeoutMs);
    } while (nReady < 0 && errno == EINTR);
    return nReady < 0 || (aPoll[0].revents & POLLIN) != 0 || m_bStop.load();
}

// Watch thread. The stream's UDP socket is never read while the packet socket receives, so
// it stays readable from its first packet on.
void PacketSocketWatch::watch(int fdUdp, const StreamCounters* pCounters, const std::function<void()>& fallBack)
{
    const uint64_t nFramesAtStart = framesSeen(pCounters);
    if (waitForStop(fdUdp, -1) || framesSeen(pCounters) != nFramesAtStart)
        return;
    for (int nWaitedMs = 0; nWaitedMs < kFirstFrameTimeoutMs; nWaitedMs += kSliceMs) {
        if (waitForStop(-1, kSliceMs) || framesSeen(pCounters) != nFramesAtStart)
            return;
    }
    qCWarning(lcGrabber, "the packet socket delivered no frame within %d ms while packets reached the UDP port;"
                         " receiving through the UDP socket", kFirstFrameTimeoutMs);
    fallBack();
}
