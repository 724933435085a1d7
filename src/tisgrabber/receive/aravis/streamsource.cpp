// SPDX-License-Identifier: LGPL-2.1-or-later
// StreamSource: the stream's trusted sender, the camera's address and source port, and what else reaches the stream port.
#include "streamsource.h"

#include "besidesocket.h"
#include "endpointtext.h"
#include "gvspheaderfilter.h"
#include "logging.h"
#include "packetfilter.h"
#include "streamcounters.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Aravis attaches its packet socket's filter on its own thread as the stream starts; by the
// camera's first packet it has, but the search is given this long.
constexpr int kFilterWaitMs = 2000;
constexpr int kFilterSliceMs = 10;

}

std::unique_ptr<StreamSource> StreamSource::start(ArvStream* pStream, const Stream& stream, StreamCounters* pCounters)
{
    sockaddr_in local {};
    socklen_t nLength = sizeof local;
    if (stream.fdStream < 0 || getsockname(stream.fdStream, reinterpret_cast<sockaddr*>(&local), &nLength) != 0
        || local.sin_family != AF_INET || local.sin_port == 0 || stream.camera.sin_family != AF_INET || stream.pHeard == nullptr) {
        qCWarning(lcGrabber, "the stream is not kept to the camera's packets: its socket or the camera's address is unknown");
        return nullptr;
    }
    const int fdStop = eventfd(0, EFD_CLOEXEC);
    if (fdStop < 0) {
        qCWarning(lcGrabber, "the stream is not kept to the camera's packets: %s", std::strerror(errno));
        return nullptr;
    }
    // On the packet path nobody reads the UDP socket: what reaches it only shows that the
    // camera's datagrams arrive (PacketSocketWatch), and the ring's filter checks the header.
    if (!stream.bPacketSocket)
        GvspHeaderFilter::attachToUdpSocket(stream.fdStream, stream.bExtendedIds);
    const int fdForeign = bindBeside(stream.fdStream, local);
    std::unique_ptr<StreamSource> pSource(new StreamSource(pStream, stream, fdForeign, fdStop, pCounters));
    if (!pSource->connectTo(0))
        return nullptr;
    pSource->startThread();
    return pSource;
}

StreamSource::StreamSource(ArvStream* pStream, const Stream& stream, int fdForeign, int fdStop, StreamCounters* pCounters)
    : m_pStream(pStream)
    , m_fdStream(stream.fdStream)
    , m_fdForeign(fdForeign)
    , m_fdStop(fdStop)
    , m_bPacketSocket(stream.bPacketSocket)
    , m_bExtendedIds(stream.bExtendedIds)
    , m_pHeard(stream.pHeard)
    , m_pCounters(pCounters)
    , m_camera(stream.camera)
{
}

StreamSource::~StreamSource()
{
    stop();
    if (m_fdForeign >= 0)
        ::close(m_fdForeign);
    ::close(m_fdStop);
}

void StreamSource::stop()
{
    if (m_thread.joinable()) {
        m_bStop.store(true);
        const uint64_t nOne = 1;
        [[maybe_unused]] const ssize_t nWritten = write(m_fdStop, &nOne, sizeof nOne);
        m_thread.join();
    }
    releaseAravisThread();
}

void StreamSource::beginRun(uint16_t nKnownPort, bool bOnStreamThread)
{
    stop();
    uint64_t nCount = 0;
    [[maybe_unused]] const ssize_t nRead = read(m_fdStop, &nCount, sizeof nCount);
    m_bStop.store(false);
    m_bReported = false;
    m_bReportedMove = false;
    m_change.forget();
    m_bPortFromRegister = nKnownPort != 0;
    m_pHeard->note(SourcePort::Change::Clock::now());
    const bool bKeepsPort = nKnownPort == 0 && bOnStreamThread && !m_bPacketSocket;
    if (!bKeepsPort) {
        m_bSettled.store(false, std::memory_order_relaxed);
        connectTo(nKnownPort);
        dropQueued();
        // Before acquisition: the ring takes the port the register tells, or the camera's
        // address from any port until the run's first packet. The filter is the stream's own
        // by now, found at once.
        if (m_bPacketSocket)
            PacketFilter::narrowToSource(ntohl(m_camera.sin_addr.s_addr), nKnownPort, localPort(), m_bExtendedIds);
    }
    startThread();
}

uint16_t StreamSource::localPort() const
{
    sockaddr_in local {};
    socklen_t nLength = sizeof local;
    getsockname(m_fdStream, reinterpret_cast<sockaddr*>(&local), &nLength);
    return ntohs(local.sin_port);
}

// With Aravis's thread held, or on the packet path, where nobody reads the socket: what the
// last run left queued, from the camera's old port too, is no datagram of the new run's.
void StreamSource::dropQueued() const
{
    uint8_t nByte = 0;
    while (recv(m_fdStream, &nByte, sizeof nByte, MSG_DONTWAIT | MSG_TRUNC) >= 0) {
    }
}

// Where the port is still to learn on the UDP path, Aravis's thread is held until it is known.
bool StreamSource::connectTo(uint16_t nPort)
{
    m_camera.sin_port = htons(nPort);
    if (connect(m_fdStream, reinterpret_cast<const sockaddr*>(&m_camera), sizeof m_camera) != 0) {
        qCWarning(lcGrabber, "the stream is not kept to the camera's packets: %s", std::strerror(errno));
        return false;
    }
    if (nPort != 0) {
        m_bSettled.store(true, std::memory_order_release);
        qCDebug(lcGrabber, "stream packets taken from the camera at %s only, the port its register tells", cameraText().c_str());
    } else if (!m_bPacketSocket && !m_bHoldsAravisThread) {
        arv_stream_stop_thread(m_pStream, FALSE);
        m_bHoldsAravisThread = true;
    }
    return true;
}

void StreamSource::startThread()
{
    m_thread = std::thread([this] { run(); });
}

void StreamSource::releaseAravisThread()
{
    if (!m_bHoldsAravisThread)
        return;
    m_bHoldsAravisThread = false;
    arv_stream_start_thread(m_pStream);
}

// Source thread. The stream socket is watched until the camera's first packet.
void StreamSource::run()
{
    bool bSettled = m_bSettled.load(std::memory_order_relaxed);
    for (;;) {
        pollfd aPoll[3] = {{m_fdStop, POLLIN, 0}, {m_fdForeign, POLLIN, 0}, {bSettled ? -1 : m_fdStream, POLLIN, 0}};
        const int nReady = poll(aPoll, 3, -1);
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady < 0 || m_bStop.load())
            return;
        if ((aPoll[1].revents & POLLIN) != 0)
            countForeign();
        if (!bSettled && aPoll[2].revents != 0)
            bSettled = settle();
    }
}

// Source thread. The socket, connected to the camera's address, takes nothing else: the
// first GVSP packet queued from it tells the camera's source port, and the socket takes that
// port alone from then on. False while none is queued (a peek also clears an error queued). What
// came before it is taken off the queue, which nobody else reads yet: from elsewhere, counted
// foreign; from the camera's address, no frame's on the UDP path, counted so too, while on the
// packet path Aravis's ring has it.
bool StreamSource::settle()
{
    sockaddr_in from {};
    socklen_t nLength = sizeof from;
    uint8_t aHead[kBesideHeadBytes] {};
    const ssize_t nRead = recvfrom(m_fdStream, aHead, sizeof aHead, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                                   &nLength);
    if (nRead < 0)
        return false;
    const bool bCameras = from.sin_family == AF_INET && from.sin_addr.s_addr == m_camera.sin_addr.s_addr && from.sin_port != 0;
    if (!bCameras || !SourcePort::isStreamPacket(aHead, std::min(static_cast<size_t>(nRead), sizeof aHead), m_bExtendedIds)) {
        [[maybe_unused]] const ssize_t nTaken = recv(m_fdStream, aHead, 1, MSG_DONTWAIT | MSG_TRUNC);
        if (!bCameras || !m_bPacketSocket) {
            m_pCounters->nForeignPackets.fetch_add(1, std::memory_order_relaxed);
            reportForeign(from);
        }
        return false;
    }
    m_camera.sin_port = from.sin_port;
    const bool bConnected = connect(m_fdStream, reinterpret_cast<const sockaddr*>(&m_camera), sizeof m_camera) == 0;
    releaseAravisThread();
    if (!bConnected) {
        qCWarning(lcGrabber, "the stream takes packets from any port of the camera's address: %s", std::strerror(errno));
        return true;
    }
    m_bSettled.store(true, std::memory_order_release);
    qCDebug(lcGrabber, "stream packets taken from the camera at %s only", cameraText().c_str());
    if (m_bPacketSocket)
        narrowPacketFilter();
    return true;
}

// Source thread.
void StreamSource::narrowPacketFilter() const
{
    const uint32_t nCamera = ntohl(m_camera.sin_addr.s_addr);
    const uint16_t nCameraPort = ntohs(m_camera.sin_port);
    const uint16_t nStreamPort = localPort();
    for (int nWaitedMs = 0; nWaitedMs < kFilterWaitMs; nWaitedMs += kFilterSliceMs) {
        switch (PacketFilter::narrowToSource(nCamera, nCameraPort, nStreamPort, m_bExtendedIds)) {
        case PacketFilter::Result::Narrowed:
            qCDebug(lcGrabber, "packet socket filter narrowed to the camera's source port %u", static_cast<unsigned>(nCameraPort));
            return;
        case PacketFilter::Result::Refused:
            return;
        case PacketFilter::Result::NotFound:
            break;
        }
        pollfd stopPoll {m_fdStop, POLLIN, 0};
        if (poll(&stopPoll, 1, kFilterSliceMs) > 0 || m_bStop.load())
            return;
    }
    qCWarning(lcGrabber, "the packet socket's filter was not found: packets from another port of the camera's address may reach its frames");
}

// Source thread: takes every datagram queued on our socket. Leaders from another port of the
// camera's address, while no buffer came of the camera's own port for a while, move the
// stream there.
void StreamSource::countForeign()
{
    drainBeside(m_fdForeign, [this](const sockaddr_in& from, const uint8_t* pHead, size_t nHead) {
        m_pCounters->nForeignPackets.fetch_add(1, std::memory_order_relaxed);
        reportForeign(from);
        using Clock = SourcePort::Change::Clock;
        const bool bCamerasAddress = from.sin_family == AF_INET && from.sin_addr.s_addr == m_camera.sin_addr.s_addr;
        const Clock::time_point lastBuffer = m_pHeard->last();
        if (bCamerasAddress && m_bSettled.load(std::memory_order_relaxed) && !m_bPortFromRegister
            && m_change.offer(ntohs(from.sin_port), pHead, nHead, m_bExtendedIds, lastBuffer, Clock::now()))
            follow(ntohs(from.sin_port));
    });
}

// Source thread: the camera streams from another port now; once a run it is told.
void StreamSource::follow(uint16_t nPort)
{
    const uint16_t nOld = ntohs(m_camera.sin_port);
    m_camera.sin_port = htons(nPort);
    if (connect(m_fdStream, reinterpret_cast<const sockaddr*>(&m_camera), sizeof m_camera) != 0) {
        qCWarning(lcGrabber, "the stream cannot follow the camera to port %u: %s", static_cast<unsigned>(nPort), std::strerror(errno));
        return;
    }
    if (!m_bReportedMove)
        qCWarning(lcGrabber, "the camera's stream comes from port %u now, not %u: followed", static_cast<unsigned>(nPort),
                  static_cast<unsigned>(nOld));
    m_bReportedMove = true;
    if (m_bPacketSocket)
        narrowPacketFilter();
}

// Source thread: one warning per run, naming the first foreign sender.
void StreamSource::reportForeign(const sockaddr_in& sender)
{
    if (m_bReported)
        return;
    m_bReported = true;
    qCWarning(lcGrabber, "ignored stream packets from %s, not from the camera at %s", endpointText(sender, true).c_str(),
              cameraText().c_str());
}

std::string StreamSource::cameraText() const
{
    return endpointText(m_camera, m_camera.sin_port != 0);
}
