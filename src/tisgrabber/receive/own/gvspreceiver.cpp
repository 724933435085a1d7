// SPDX-License-Identifier: LGPL-2.1-or-later
// GvspReceiver: a stream's receive thread, which reads GVSP packets with recvmmsg straight into frame buffers.
#include "gvspreceiver.h"

#include "besidesocket.h"
#include "bigendian.h"
#include "endpointtext.h"
#include "gvspassembler.h"
#include "gvsppacket.h"
#include "gvspreadlayout.h"
#include "kerneldrops.h"
#include "logging.h"
#include "sourceport.h"

#include <arpa/inet.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kBatch = GvspReadLayout::kMessages;
// Each message of a batch is made ready before the read, whether a datagram comes for it or
// not: a batch follows what the last read found, twice that, from this many up to kBatch.
constexpr unsigned kMinBatch = 8;
// Each wake-up of the receive thread by a packet costs the sender a wake-up call and the machine
// a switch; a thread that reads faster than the packets come is woken every few packets (some
// thirty times a 640 x 480 frame on a veth link). So while a frame is still coming, the thread
// naps, deaf to the socket, for half the time its remaining packets take at the rate of the last
// ones, and reads what came meanwhile; its last packets it waits for on the socket, so a frame
// is not handed on later for the nap. Naps shorter than the least are not taken, longer ones cut.
constexpr std::chrono::microseconds kLeastNap {30};
constexpr std::chrono::microseconds kLongestNap {1000};
// Reads further apart than this say nothing of the rate within a frame.
constexpr std::chrono::microseconds kRateGap {2000};
constexpr int kTickMs = 5; // how often frames in progress are looked at while packets are few
constexpr uint16_t kGvcpPacketResend = 0x0040;
constexpr uint8_t kGvcpKey = 0x42;
constexpr uint8_t kGvcpExtendedIdsFlag = 0x10;

int grantSocketBuffer(int fd, int nBytes)
{
    if (nBytes <= 0)
        return 0;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &nBytes, sizeof nBytes) != 0
        && setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nBytes, sizeof nBytes) != 0) {
        qCWarning(lcGrabber, "sizing the stream socket failed: %s", std::strerror(errno));
        return 0;
    }
    int nReported = 0;
    socklen_t nLength = sizeof nReported;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nReported, &nLength);
    return nReported / 2;
}

// Trains pay where a frame's datagrams are many. On veth received as on a NIC (bench_streaming,
// 3 rounds) they took the whole work a frame from 1.0-1.09 of the plain packet-socket loop's
// to 0.76-0.94 at MTU 1500 (640 x 480, 2448 x 2048), but raised it from 0.87-1.10 to 1.14-1.50
// at MTU 9000: a jumbo frame's few datagrams save the kernel little, and a read's trains after
// its first are copied. So jumbo packets come one a datagram.
constexpr uint32_t kLargestTrainPacketBytes = 4096;

// Coalesced trains of datagrams, where the interface's GRO makes them; a refusal leaves datagrams.
void askForTrains(int fd)
{
    const int nOn = 1;
    if (setsockopt(fd, SOL_UDP, UDP_GRO, &nOn, sizeof nOn) != 0)
        qCDebug(lcGrabber, "the stream socket takes no GRO trains: %s", std::strerror(errno));
}

GvspAssembler::Config assemblyOf(const GvspReceiver::Config& config)
{
    GvspAssembler::Config assembly;
    assembly.nPayloadBytes = config.nPayloadBytes;
    assembly.nPacketBytes = config.nPacketBytes;
    assembly.bExtendedIds = config.bExtendedIds;
    assembly.nBuffers = config.nBuffers;
    assembly.bResend = config.bResend;
    assembly.nMissingAfterMs = config.nMissingAfterMs;
    assembly.nFrameTimeoutMs = config.nFrameTimeoutMs;
    return assembly;
}

}

// The receive thread's state, the socket reader: only that thread touches it once started.
// It reads batches of datagrams into the places the assembler plans, keeps other senders'
// datagrams out of it, and sends the resend requests the assembler asks for.
class GvspReceiver::Receive : private GvspAssembler::Output {
public:
    // May throw std::bad_alloc (the assembler's buffers); start() takes it.
    Receive(GvspReceiver& owner, const Config& config, int fdForeign, int fdResend);
    ~Receive() override;
    Receive(const Receive&) = delete;
    Receive& operator=(const Receive&) = delete;

    void run();

private:
    int watchedSet() const;
    Clock::duration napBeforeRead() const;
    bool napUnlessStopped(Clock::duration nap) const;
    void notePace(Clock::time_point now, unsigned nDatagrams);
    void followPause();
    bool readBatch();
    void process(unsigned nIndex, Clock::time_point now);
    void countDrops(const msghdr& message);
    // Every datagram's check, the camera's known port inline; the rest out of line.
    bool fromCamera(unsigned nIndex, Clock::time_point now)
    {
        const sockaddr_in& from = m_layout.from(nIndex);
        if (from.sin_port == m_camera.sin_port && from.sin_port != 0 && from.sin_addr.s_addr == m_camera.sin_addr.s_addr
            && from.sin_family == AF_INET) {
            m_lastFromPort = now;
            return true;
        }
        return fromCameraElsewhere(nIndex, now);
    }
    bool fromCameraElsewhere(unsigned nIndex, Clock::time_point now);
    void learnPort(uint16_t nPort);
    void follow(uint16_t nPort);

    void handOn(const GvspFrame& frame) override;
    void askResend(uint64_t nBlockId, uint32_t nFirst, uint32_t nLast) override;

    void drainForeign();
    void countForeign(const sockaddr_in& from);
    void offerForeign(const sockaddr_in& from, const uint8_t* pHeader, size_t nLength);

    GvspReceiver& m_owner;
    const int m_fdStream;
    const int m_fdForeign; // -1 when it could not be bound
    const int m_fdResend;  // -1 without resend
    sockaddr_in m_camera;  // its port set once known
    const bool m_bExtended;
    const uint16_t m_nChannel;
    const uint16_t m_nControlPort;
    std::atomic<uint64_t>* const m_pForeignPackets;

    GvspAssembler m_assembler;
    GvspReadLayout m_layout;
    KernelDrops m_drops;
    bool m_bDropsWarned = false; // in this run

    unsigned m_nBatch = kMinBatch; // messages made ready for the next read
    bool m_bLastReadEmptied = false;
    Clock::time_point m_lastRead;
    Clock::duration m_perPacket {}; // zero while not known
    bool m_bConnected;        // to the camera's address and port
    bool m_bTrusted = false;  // connected, and nothing queued from before is left
    bool m_bPausedBatch = false;
    uint32_t m_nSeenResumes = 0;
    uint16_t m_nRequestId = 0;
    bool m_bReportedForeign = false;
    // The camera's port, as the run learnt or followed it.
    bool m_bPortFromCaller = false; // then no other port is followed
    bool m_bReportedMove = false;   // in this run
    Clock::time_point m_lastFromPort; // the last datagram from the camera's port
    SourcePort::Change m_change;
};

GvspReceiver::Receive::Receive(GvspReceiver& owner, const Config& config, int fdForeign, int fdResend)
    : m_owner(owner)
    , m_fdStream(config.fdSocket)
    , m_fdForeign(fdForeign)
    , m_fdResend(fdResend)
    , m_camera(config.camera)
    , m_bExtended(config.bExtendedIds)
    , m_nChannel(config.nChannel)
    , m_nControlPort(config.nControlPort)
    , m_pForeignPackets(config.pForeignPackets)
    , m_assembler(assemblyOf(config), *this, owner.m_assembled)
    , m_layout(m_assembler)
    , m_bConnected(config.camera.sin_port != 0)
{
}

GvspReceiver::Receive::~Receive()
{
    ::close(m_fdStream);
    if (m_fdForeign >= 0)
        ::close(m_fdForeign);
    if (m_fdResend >= 0)
        ::close(m_fdResend);
}

// Receive thread. An epoll set rather than poll: poll leaves its wait on the socket until it
// returns, so every packet that comes while the thread wakes up wakes it again, in the sender's
// context; epoll's wait goes with the first wake-up.
void GvspReceiver::Receive::run()
{
    const int fdPoll = watchedSet();
    if (fdPoll < 0) {
        qCWarning(lcGrabber, "the stream's receive thread stops: no epoll set: %s", std::strerror(errno));
        return;
    }
    for (;;) {
        bool bStream = false;
        bool bForeign = false;
        const Clock::duration nap = napBeforeRead();
        if (nap > Clock::duration::zero()) {
            if (napUnlessStopped(nap))
                break;
            bStream = true;
        } else {
            epoll_event aEvents[3] = {};
            const int nReady = epoll_wait(fdPoll, aEvents, 3, m_assembler.anyStarted() ? kTickMs : -1);
            if (nReady < 0 && errno == EINTR)
                continue;
            if (nReady < 0) {
                qCWarning(lcGrabber, "the stream's receive thread stops: %s", std::strerror(errno));
                break;
            }
            if (m_owner.m_bStop.load())
                break;
            for (int n = 0; n < nReady; ++n) {
                bStream = bStream || aEvents[n].data.fd == m_fdStream;
                bForeign = bForeign || aEvents[n].data.fd == m_fdForeign;
            }
        }
        followPause();
        // The camera's own datagrams first: a port change is judged by when they came last.
        const bool bDrained = !bStream || readBatch();
        if (bForeign)
            drainForeign();
        m_assembler.service(Clock::now(), bDrained);
    }
    ::close(fdPoll);
}

// Receive thread: how long to nap before the next read (see kLeastNap), zero for none. Only
// after a read that emptied the socket, in the middle of the frame that is coming.
Clock::duration GvspReceiver::Receive::napBeforeRead() const
{
    if (!m_bLastReadEmptied || m_perPacket == Clock::duration::zero())
        return Clock::duration::zero();
    const Clock::duration nap = m_perPacket * m_assembler.packetsToCome() / 2;
    if (nap < kLeastNap)
        return Clock::duration::zero();
    return std::min<Clock::duration>(nap, kLongestNap);
}

// Receive thread: true when the stop came during the nap.
bool GvspReceiver::Receive::napUnlessStopped(Clock::duration nap) const
{
    pollfd stop {m_owner.m_fdStop, POLLIN, 0};
    const auto nNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(nap).count();
    const timespec timeout {static_cast<time_t>(nNanoseconds / 1000000000), static_cast<long>(nNanoseconds % 1000000000)};
    const int nReady = ppoll(&stop, 1, &timeout, nullptr);
    return (nReady > 0 && (stop.revents & POLLIN) != 0) || m_owner.m_bStop.load();
}

// Receive thread: the stop's eventfd, the stream's socket and the one beside it, level-triggered.
int GvspReceiver::Receive::watchedSet() const
{
    const int fdPoll = epoll_create1(EPOLL_CLOEXEC);
    for (const int fd : {m_owner.m_fdStop, m_fdStream, m_fdForeign}) {
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (fdPoll >= 0 && fd >= 0 && epoll_ctl(fdPoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fdPoll);
            return -1;
        }
    }
    return fdPoll;
}

// Receive thread: one recvmmsg, each payload at the place the assembler planned for it; true
// when the read emptied the socket.
bool GvspReceiver::Receive::readBatch()
{
    const unsigned nAsked = m_nBatch;
    // While paused, and until the socket takes the camera's datagrams alone, everything lands
    // in scratch room: no other sender's bytes touch a frame.
    m_layout.prepare(nAsked, m_bPausedBatch || !m_bTrusted);
    const bool bConnected = m_bConnected;
    const int nCount = recvmmsg(m_fdStream, m_layout.messages(), nAsked, MSG_DONTWAIT, nullptr);
    m_bLastReadEmptied = true;
    if (nCount <= 0)
        return true; // EAGAIN, or an error queued (ICMP on the connected socket) that this read cleared
    const auto nRead = static_cast<unsigned>(nCount);
    const Clock::time_point now = Clock::now();
    const uint64_t nSegmentsBefore = m_layout.segments();
    for (unsigned n = 0; n < nRead; ++n)
        process(n, now);
    // The pace is the datagrams', a GRO train counting each of its segments.
    notePace(now, static_cast<unsigned>(std::max<uint64_t>(m_layout.segments() - nSegmentsBefore, 1)));
    m_layout.finishRead(nRead);
    m_owner.m_nReads.store(m_layout.reads(), std::memory_order_relaxed);
    m_owner.m_nSegments.store(m_layout.segments(), std::memory_order_relaxed);
    m_owner.m_nTrains.store(m_layout.trains(), std::memory_order_relaxed);
    m_nBatch = std::clamp(2 * nRead, kMinBatch, kBatch);
    // A read short of the batch emptied the queue: whatever came before the connect is gone.
    if (bConnected && nRead < nAsked)
        m_bTrusted = true;
    m_bLastReadEmptied = nRead < nAsked;
    return nRead < nAsked;
}

// Receive thread: the time a datagram takes to come, from reads close enough to be of one frame.
void GvspReceiver::Receive::notePace(Clock::time_point now, unsigned nDatagrams)
{
    const Clock::duration since = now - m_lastRead;
    m_lastRead = now;
    if (since > kRateGap) {
        m_perPacket = Clock::duration::zero();
        return;
    }
    const Clock::duration sample = since / nDatagrams;
    m_perPacket = m_perPacket == Clock::duration::zero() ? sample : (m_perPacket * 3 + sample) / 4;
}

// Receive thread: paused, nothing in progress is kept; resumed, frames start again at a leader.
void GvspReceiver::Receive::followPause()
{
    m_bPausedBatch = m_owner.m_bPaused.load();
    const uint32_t nResumes = m_owner.m_nResumes.load();
    if (nResumes != m_nSeenResumes) {
        m_nSeenResumes = nResumes;
        m_assembler.forget(true);
        m_bDropsWarned = false;
        m_bReportedMove = false;
        m_change.forget();
        // The resume connected the socket to what it knows: the port learnt anew.
        m_camera.sin_port = htons(m_owner.m_nResumePort.load());
        m_owner.m_nCameraPort.store(ntohs(m_camera.sin_port), std::memory_order_relaxed);
        m_bPortFromCaller = m_camera.sin_port != 0;
        m_bConnected = m_bPortFromCaller;
        m_bTrusted = false;
        m_lastFromPort = Clock::now();
    }
    if (m_bPausedBatch)
        m_assembler.forget(false);
}

// Receive thread: the camera's datagrams and trains go to the assembler, as they landed.
void GvspReceiver::Receive::process(unsigned nIndex, Clock::time_point now)
{
    countDrops(m_layout.message(nIndex));
    if (!fromCamera(nIndex, now) || m_bPausedBatch)
        return;
    m_layout.take(nIndex, now);
}

// Receive thread: what the kernel dropped at the full socket, apart from packets that never
// came; told once a run.
void GvspReceiver::Receive::countDrops(const msghdr& message)
{
    const uint32_t nNew = m_drops.newDrops(message);
    if (nNew == 0)
        return;
    const uint64_t nDropped = m_owner.m_nKernelDropped.fetch_add(nNew, std::memory_order_relaxed) + nNew;
    if (m_bDropsWarned)
        return;
    m_bDropsWarned = true;
    warnKernelDrops(nDropped, m_owner.m_nAskedSocketBuffer, m_owner.m_nGrantedSocketBuffer);
}

// Receive thread. The run's first GVSP packet from the camera's address tells its source port;
// the socket is connected to that from then on. What came before it, or from elsewhere, is
// counted.
bool GvspReceiver::Receive::fromCameraElsewhere(unsigned nIndex, Clock::time_point now)
{
    const sockaddr_in& from = m_layout.from(nIndex);
    if (from.sin_family != AF_INET || from.sin_addr.s_addr != m_camera.sin_addr.s_addr || from.sin_port == 0) {
        countForeign(from);
        return false;
    }
    size_t nLength = 0;
    const uint8_t* pHeader = m_layout.head(nIndex, nLength);
    if (m_camera.sin_port != 0) {
        offerForeign(from, pHeader, nLength);
        return false;
    }
    if (!SourcePort::isStreamPacket(pHeader, nLength, m_bExtended)) {
        countForeign(from);
        return false;
    }
    learnPort(from.sin_port);
    m_lastFromPort = now;
    return true;
}

// Receive thread: the socket takes the camera's address and this port (network order) alone.
void GvspReceiver::Receive::learnPort(uint16_t nPort)
{
    m_camera.sin_port = nPort;
    m_owner.m_nCameraPort.store(ntohs(nPort), std::memory_order_relaxed);
    m_bConnected = connect(m_fdStream, reinterpret_cast<const sockaddr*>(&m_camera), sizeof m_camera) == 0;
    if (!m_bConnected)
        qCWarning(lcGrabber, "the stream takes packets from any port of the camera's address: %s", std::strerror(errno));
    else
        qCDebug(lcGrabber, "stream packets taken from the camera at %s only", endpointText(m_camera, true).c_str());
}

// Receive thread: the camera streams from another port now; once a run it is told. What the
// old port still sends is foreign from here on, so no frame mixes the two.
void GvspReceiver::Receive::follow(uint16_t nPort)
{
    const uint16_t nOld = ntohs(m_camera.sin_port);
    learnPort(nPort);
    m_bTrusted = false;
    if (!m_bReportedMove)
        qCWarning(lcGrabber, "the camera's stream comes from port %u now, not %u: followed", static_cast<unsigned>(ntohs(nPort)),
                  static_cast<unsigned>(nOld));
    m_bReportedMove = true;
}

// Receive thread.
void GvspReceiver::Receive::handOn(const GvspFrame& frame)
{
    m_owner.handOn(frame);
}

// Receive thread: a GVCP PACKETRESEND to the camera's control port, standard or extended form.
void GvspReceiver::Receive::askResend(uint64_t nBlockId, uint32_t nFirst, uint32_t nLast)
{
    if (m_fdResend < 0)
        return;
    uint8_t aCommand[28] = {};
    const uint16_t nDataBytes = m_bExtended ? 20 : 12;
    if (++m_nRequestId == 0)
        m_nRequestId = 1;
    aCommand[0] = kGvcpKey;
    aCommand[1] = m_bExtended ? kGvcpExtendedIdsFlag : 0;
    writeBigEndian16(aCommand + 2, kGvcpPacketResend);
    writeBigEndian16(aCommand + 4, nDataBytes);
    writeBigEndian16(aCommand + 6, m_nRequestId);
    writeBigEndian16(aCommand + 8, m_nChannel);
    if (m_bExtended) {
        writeBigEndian32(aCommand + 12, nFirst);
        writeBigEndian32(aCommand + 16, nLast);
        writeBigEndian64(aCommand + 20, nBlockId);
    } else {
        writeBigEndian16(aCommand + 10, static_cast<uint16_t>(nBlockId));
        writeBigEndian32(aCommand + 12, nFirst);
        writeBigEndian32(aCommand + 16, nLast);
    }
    sockaddr_in control = m_camera;
    control.sin_port = htons(m_nControlPort);
    if (sendto(m_fdResend, aCommand, 8u + nDataBytes, 0, reinterpret_cast<const sockaddr*>(&control), sizeof control) < 0) {
        qCDebug(lcGrabber, "a resend request was not sent: %s", std::strerror(errno));
        return;
    }
    m_owner.m_nResendRequests.fetch_add(1, std::memory_order_relaxed);
}

// Receive thread: takes every datagram queued on the socket beside the stream's.
void GvspReceiver::Receive::drainForeign()
{
    drainBeside(m_fdForeign, [this](const sockaddr_in& from, const uint8_t* pHead, size_t nHead) {
        if (from.sin_family == AF_INET && from.sin_addr.s_addr == m_camera.sin_addr.s_addr && m_camera.sin_port != 0)
            offerForeign(from, pHead, nHead);
        else
            countForeign(from);
    });
}

// Receive thread: a datagram from another port of the camera's address, counted; that port's
// leaders, while the camera's own port is quiet, move the stream there.
void GvspReceiver::Receive::offerForeign(const sockaddr_in& from, const uint8_t* pHeader, size_t nLength)
{
    countForeign(from);
    if (!m_bPortFromCaller && m_change.offer(ntohs(from.sin_port), pHeader, nLength, m_bExtended, m_lastFromPort, Clock::now()))
        follow(from.sin_port);
}

// Receive thread: one warning per receiver, naming the first foreign sender.
void GvspReceiver::Receive::countForeign(const sockaddr_in& from)
{
    m_owner.m_nForeignPackets.fetch_add(1, std::memory_order_relaxed);
    if (m_pForeignPackets != nullptr)
        m_pForeignPackets->fetch_add(1, std::memory_order_relaxed);
    if (m_bReportedForeign)
        return;
    m_bReportedForeign = true;
    qCWarning(lcGrabber, "ignored stream packets from %s, not from the camera at %s", endpointText(from, true).c_str(),
              endpointText(m_camera, m_camera.sin_port != 0).c_str());
}

std::unique_ptr<GvspReceiver> GvspReceiver::start(const Config& config, FrameHandler handler)
{
    sockaddr_in local {};
    socklen_t nLength = sizeof local;
    const bool bBound = config.fdSocket >= 0 && getsockname(config.fdSocket, reinterpret_cast<sockaddr*>(&local), &nLength) == 0
        && local.sin_family == AF_INET && local.sin_port != 0;
    if (!bBound || config.camera.sin_family != AF_INET || !handler || !GvspAssembler::isUsable(assemblyOf(config))) {
        qCWarning(lcGrabber, "the stream's receiver cannot start: its socket, the camera's address or the packet or payload size is unusable");
        if (config.fdSocket >= 0)
            ::close(config.fdSocket);
        return nullptr;
    }
    std::unique_ptr<GvspReceiver> pReceiver(new (std::nothrow) GvspReceiver());
    const int fdStop = eventfd(0, EFD_CLOEXEC);
    sockaddr_in target = config.camera;
    const int nConnected = connect(config.fdSocket, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    if (pReceiver == nullptr || fdStop < 0 || nConnected != 0) {
        qCWarning(lcGrabber, "the stream's receiver cannot start: %s", std::strerror(errno));
        if (fdStop >= 0)
            ::close(fdStop);
        ::close(config.fdSocket);
        return nullptr;
    }
    pReceiver->m_fdStop = fdStop;
    pReceiver->m_fdStream = config.fdSocket;
    pReceiver->m_cameraAddress = config.camera;
    pReceiver->m_cameraAddress.sin_port = 0;
    pReceiver->m_nAskedSocketBuffer = config.nSocketBufferBytes;
    pReceiver->m_nGrantedSocketBuffer = grantSocketBuffer(config.fdSocket, config.nSocketBufferBytes);
    KernelDrops::ask(config.fdSocket);
    if (config.nPacketBytes <= kLargestTrainPacketBytes)
        askForTrains(config.fdSocket);
    pReceiver->m_nCameraPort.store(ntohs(config.camera.sin_port));
    pReceiver->m_handler = std::move(handler);
    const int fdForeign = bindBeside(config.fdSocket, local);
    // As large as the stream's, so a burst of foreign packets is counted, not dropped unseen.
    if (fdForeign >= 0)
        grantSocketBuffer(fdForeign, config.nSocketBufferBytes);
    const int fdResend = config.bResend ? socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    if (config.bResend && fdResend < 0)
        qCWarning(lcGrabber, "no socket for resend requests: %s", std::strerror(errno));
    try {
        pReceiver->m_pReceive = std::make_unique<Receive>(*pReceiver, config, fdForeign, fdResend);
    } catch (const std::exception& error) {
        qCWarning(lcGrabber, "the stream's receiver cannot start: %s", error.what());
        ::close(config.fdSocket);
        if (fdForeign >= 0)
            ::close(fdForeign);
        if (fdResend >= 0)
            ::close(fdResend);
        return nullptr;
    }
    try {
        pReceiver->m_thread = std::thread([pSelf = pReceiver.get()] { pSelf->m_pReceive->run(); });
    } catch (const std::exception& error) {
        qCWarning(lcGrabber, "the stream's receiver cannot start: %s", error.what());
        return nullptr;
    }
    return pReceiver;
}

GvspReceiver::~GvspReceiver()
{
    stop();
    m_pReceive.reset();
    if (m_fdStop >= 0)
        ::close(m_fdStop);
}

void GvspReceiver::stop()
{
    if (!m_thread.joinable())
        return;
    m_bStop.store(true);
    const uint64_t nOne = 1;
    [[maybe_unused]] const ssize_t nWritten = write(m_fdStop, &nOne, sizeof nOne);
    m_thread.join();
}

void GvspReceiver::pause()
{
    m_bPaused.store(true);
}

// The count moves before the flag, so a thread that sees the flag cleared sees the count too.
// The socket is connected here, before the camera's first packet of the run can come: to the
// camera's address alone while its port is to learn, so that a camera that moved to another
// port reaches the socket rather than the one beside it.
void GvspReceiver::resume(uint16_t nCameraPort)
{
    sockaddr_in target = m_cameraAddress;
    target.sin_port = htons(nCameraPort);
    if (connect(m_fdStream, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
        qCWarning(lcGrabber, "the stream socket could not take the camera's packets anew: %s", std::strerror(errno));
    m_nResumePort.store(nCameraPort);
    m_nResumes.fetch_add(1);
    m_bPaused.store(false);
}

// Receive thread.
void GvspReceiver::handOn(const GvspFrame& frame)
{
    if (m_bPaused.load())
        return;
    m_nFramesHandedOn.fetch_add(1, std::memory_order_relaxed);
    try {
        m_handler(frame);
    } catch (...) {
        qCWarning(lcGrabber, "the stream's frame handler threw; the frame is dropped");
    }
}
