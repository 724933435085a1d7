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
        || local.sin_family != AF_INET || local.sin_port == 0 || stream.camera.sin_family != AF_INET) {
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
    Stream anyPort = stream;
    anyPort.camera.sin_port = 0;
    if (connect(stream.fdStream, reinterpret_cast<const sockaddr*>(&anyPort.camera), sizeof anyPort.camera) != 0) {
        qCWarning(lcGrabber, "the stream is not kept to the camera's packets: %s", std::strerror(errno));
        if (fdForeign >= 0)
            ::close(fdForeign);
        ::close(fdStop);
        return nullptr;
    }
    std::unique_ptr<StreamSource> pSource(new StreamSource(pStream, anyPort, fdForeign, fdStop, pCounters));
    if (!stream.bPacketSocket) {
        arv_stream_stop_thread(pStream, FALSE);
        pSource->m_bHoldsAravisThread = true;
    }
    pSource->m_thread = std::thread([pSelf = pSource.get()] { pSelf->run(); });
    return pSource;
}

StreamSource::StreamSource(ArvStream* pStream, const Stream& stream, int fdForeign, int fdStop, StreamCounters* pCounters)
    : m_pStream(pStream)
    , m_fdStream(stream.fdStream)
    , m_fdForeign(fdForeign)
    , m_fdStop(fdStop)
    , m_bPacketSocket(stream.bPacketSocket)
    , m_bExtendedIds(stream.bExtendedIds)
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
    bool bSettled = false;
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
// first datagram queued from it tells the camera's source port, and the socket takes that
// port alone from then on. False while none is queued (a peek also clears an error queued).
// What came before the connect from elsewhere is taken off the queue, which nobody else
// reads yet, and counted.
bool StreamSource::settle()
{
    sockaddr_in from {};
    socklen_t nLength = sizeof from;
    uint8_t nByte = 0;
    if (recvfrom(m_fdStream, &nByte, sizeof nByte, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &nLength) < 0)
        return false;
    if (from.sin_family != AF_INET || from.sin_addr.s_addr != m_camera.sin_addr.s_addr || from.sin_port == 0) {
        [[maybe_unused]] const ssize_t nTaken = recv(m_fdStream, &nByte, sizeof nByte, MSG_DONTWAIT | MSG_TRUNC);
        m_pCounters->nForeignPackets.fetch_add(1, std::memory_order_relaxed);
        reportForeign(from);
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
    sockaddr_in local {};
    socklen_t nLength = sizeof local;
    getsockname(m_fdStream, reinterpret_cast<sockaddr*>(&local), &nLength);
    for (int nWaitedMs = 0; nWaitedMs < kFilterWaitMs; nWaitedMs += kFilterSliceMs) {
        switch (PacketFilter::narrowToSource(nCamera, nCameraPort, ntohs(local.sin_port), m_bExtendedIds)) {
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

// Source thread: takes every datagram queued on our socket.
void StreamSource::countForeign()
{
    drainBeside(m_fdForeign, [this](const sockaddr_in& from) {
        m_pCounters->nForeignPackets.fetch_add(1, std::memory_order_relaxed);
        reportForeign(from);
    });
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
