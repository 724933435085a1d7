// GvspReceiver: a stream's receive thread, which reads GVSP packets with recvmmsg straight into frame buffers.
#include "gvspreceiver.h"

#include "besidesocket.h"
#include "bigendian.h"
#include "endpointtext.h"
#include "gvsppacket.h"
#include "logging.h"

#include <arpa/inet.h>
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

constexpr unsigned kBatch = 64;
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
constexpr uint32_t kMinBuffers = 2;
constexpr uint32_t kMaxBuffers = 64;
constexpr uint32_t kMaxStandardPacketId = 0xFFFFFF;
// A block id this far behind the last frame handed on is the camera starting again, not a
// late packet.
constexpr int64_t kRestartDistance = 1024;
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

// A frame in progress. Reserved: its buffer is where the packets expected next land, before
// any of them came.
struct FrameSlot {
    enum class State { Free, Reserved, Started };
    State state = State::Free;
    uint64_t nBlockId = 0;
    // Every payload packet's slot, the last one whole too. Left unset: a frame handed on whole
    // has every byte of its data written by its packets, and memory the packets never reach
    // (the scratch slots' tails above all) is not made resident.
    std::unique_ptr<uint8_t[]> buffer;
    std::vector<uint8_t> received;  // per packet id, leader 0 to the largest trailer id
    std::vector<uint8_t> requested; // per packet id: asked again once
    std::vector<uint32_t> lengths;  // per payload packet id: its data's bytes
    uint32_t nPayloadReceived = 0;
    uint32_t nHighestId = 0; // of the packets that came, when bAny
    bool bAny = false;
    uint32_t nTrailerId = 0; // 0 until the trailer came
    bool bLeader = false;
    bool bBroken = false;
    GvspLeader leader;
    GvspTrailer trailer;
    uint32_t nAsked = 0;
    bool bGap = false; // a packet is lacking since gapSince
    Clock::time_point gapSince;
    Clock::time_point lastPacket;
};

}

// The receive thread's state: only that thread touches it once started.
class GvspReceiver::Receive {
public:
    Receive(GvspReceiver& owner, const Config& config, int fdForeign, int fdResend);
    ~Receive();
    Receive(const Receive&) = delete;
    Receive& operator=(const Receive&) = delete;

    void allocate();
    void run();

private:
    struct Expect {
        bool bKnown = false;
        uint64_t nBlockId = 0;
        uint32_t nPacketId = 0;
    };

    int watchedSet() const;
    Clock::duration napBeforeRead() const;
    bool napUnlessStopped(Clock::duration nap) const;
    void notePace(Clock::time_point now, unsigned nRead);
    const FrameSlot* findConst(uint64_t nBlockId) const;
    void followPause();
    bool readBatch();
    void prepare(bool bScratchOnly, unsigned nCount);
    uint8_t* landingFor(unsigned nIndex, Expect& expect);
    void advance(Expect& expect);
    void process(unsigned nIndex, unsigned nCount, Clock::time_point now);
    bool fromCamera(const sockaddr_in& from);
    void takeLeader(FrameSlot& frame, const uint8_t* pData, size_t nData, Clock::time_point now);
    void takeTrailer(FrameSlot& frame, uint32_t nPacketId, const uint8_t* pData, size_t nData, Clock::time_point now);
    void takePayload(FrameSlot& frame, const GvspHeader& header, unsigned nIndex, unsigned nCount, size_t nData, bool bTruncated,
                     Clock::time_point now);
    void noteArrival(FrameSlot& frame, uint32_t nPacketId, Clock::time_point now);
    void spillLanding(const uint8_t* pPlace, unsigned nAfter, unsigned nCount);
    Expect after(const FrameSlot& frame, uint32_t nPacketId, uint8_t nContent) const;
    uint32_t lastPayloadId(const FrameSlot* pFrame) const;

    FrameSlot* find(uint64_t nBlockId);
    FrameSlot* frameFor(uint64_t nBlockId, bool bLeader);
    FrameSlot* acquire(uint64_t nBlockId, bool bMayEvict);
    FrameSlot* oldestStarted();
    bool isLate(uint64_t nBlockId) const;
    bool anyStarted() const;
    void reset(FrameSlot& frame, uint64_t nBlockId, FrameSlot::State state);
    void forgetFrames();

    void service(Clock::time_point now, bool bDrained);
    bool isDone(const FrameSlot& frame) const;
    bool isDue(const FrameSlot& frame, Clock::time_point now, bool bDrained) const;
    bool hasNewer(const FrameSlot& frame, bool bDoneOnly) const;
    void handOn(FrameSlot& frame);
    void askMissing(FrameSlot& frame, bool bNewer);
    void sendResend(uint64_t nBlockId, uint32_t nFirst, uint32_t nLast);

    void drainForeign();
    void countForeign(const sockaddr_in& from);

    int64_t distance(uint64_t nFrom, uint64_t nTo) const;
    uint64_t nextBlock(uint64_t nBlockId) const;

    GvspReceiver& m_owner;
    const int m_fdStream;
    const int m_fdForeign; // -1 when it could not be bound
    const int m_fdResend;  // -1 without resend
    sockaddr_in m_camera;  // its port set once known
    const uint32_t m_nPayloadBytes;
    const size_t m_nHeaderBytes;
    const uint32_t m_nSlotBytes;   // data of every payload packet but the last
    const uint32_t m_nMaxPackets;  // payload packets that fill the payload size
    const bool m_bExtended;
    const bool m_bResend;
    const uint16_t m_nChannel;
    const uint16_t m_nControlPort;
    const Clock::duration m_missingAfter;
    const Clock::duration m_frameTimeout;
    const uint32_t m_nBuffers;

    std::vector<FrameSlot> m_frames;
    std::unique_ptr<uint8_t[]> m_scratch; // one slot per message of a batch, left unset as the buffers
    std::array<std::array<uint8_t, kGvspExtendedHeaderBytes>, kBatch> m_headers {};
    std::array<std::array<iovec, 2>, kBatch> m_iov {};
    std::array<mmsghdr, kBatch> m_messages {};
    std::array<sockaddr_in, kBatch> m_from {};
    std::array<uint8_t*, kBatch> m_landing {};

    Expect m_next;            // the packet expected after the last one taken
    unsigned m_nBatch = kMinBatch; // messages made ready for the next read
    bool m_bLastReadEmptied = false;
    Clock::time_point m_lastRead;
    Clock::duration m_perPacket {}; // zero while not known
    bool m_bConnected;        // to the camera's address and port
    bool m_bTrusted = false;  // connected, and nothing queued from before is left
    bool m_bPausedBatch = false;
    uint32_t m_nSeenResumes = 0;
    bool m_bWaitLeader = false; // after a resume: frames start at a leader
    bool m_bHaveHanded = false;
    uint64_t m_nLastHanded = 0;
    uint16_t m_nRequestId = 0;
    bool m_bReportedForeign = false;
};

GvspReceiver::Receive::Receive(GvspReceiver& owner, const Config& config, int fdForeign, int fdResend)
    : m_owner(owner)
    , m_fdStream(config.fdSocket)
    , m_fdForeign(fdForeign)
    , m_fdResend(fdResend)
    , m_camera(config.camera)
    , m_nPayloadBytes(config.nPayloadBytes)
    , m_nHeaderBytes(config.bExtendedIds ? kGvspExtendedHeaderBytes : kGvspStandardHeaderBytes)
    , m_nSlotBytes(config.nPacketBytes - kGvspIpUdpBytes - static_cast<uint32_t>(m_nHeaderBytes))
    , m_nMaxPackets((config.nPayloadBytes + m_nSlotBytes - 1) / m_nSlotBytes)
    , m_bExtended(config.bExtendedIds)
    , m_bResend(config.bResend)
    , m_nChannel(config.nChannel)
    , m_nControlPort(config.nControlPort)
    , m_missingAfter(std::chrono::milliseconds(config.nMissingAfterMs))
    , m_frameTimeout(std::chrono::milliseconds(config.nFrameTimeoutMs))
    , m_nBuffers(std::clamp(config.nBuffers, kMinBuffers, kMaxBuffers))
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

// May throw std::bad_alloc; start() takes it.
void GvspReceiver::Receive::allocate()
{
    m_frames.resize(m_nBuffers);
    for (FrameSlot& frame : m_frames) {
        frame.buffer.reset(new uint8_t[size_t {m_nMaxPackets} * m_nSlotBytes]);
        frame.received.resize(m_nMaxPackets + 2);
        frame.requested.resize(m_nMaxPackets + 2);
        frame.lengths.resize(m_nMaxPackets + 1);
    }
    m_scratch.reset(new uint8_t[size_t {kBatch} * m_nSlotBytes]);
    for (unsigned n = 0; n < kBatch; ++n) {
        m_iov[n][0] = {m_headers[n].data(), m_nHeaderBytes};
        m_messages[n].msg_hdr.msg_iov = m_iov[n].data();
        m_messages[n].msg_hdr.msg_iovlen = 2;
    }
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
            const int nReady = epoll_wait(fdPoll, aEvents, 3, anyStarted() ? kTickMs : -1);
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
        if (bForeign)
            drainForeign();
        const bool bDrained = !bStream || readBatch();
        service(Clock::now(), bDrained);
    }
    ::close(fdPoll);
}

// Receive thread: how long to nap before the next read (see kLeastNap), zero for none. Only
// after a read that emptied the socket, in the middle of the frame that is coming.
Clock::duration GvspReceiver::Receive::napBeforeRead() const
{
    if (!m_bLastReadEmptied || m_perPacket == Clock::duration::zero() || !m_next.bKnown || m_next.nPacketId == 0)
        return Clock::duration::zero();
    const FrameSlot* pComing = findConst(m_next.nBlockId);
    if (pComing == nullptr || pComing->state != FrameSlot::State::Started || pComing->nPayloadReceived >= m_nMaxPackets)
        return Clock::duration::zero();
    const Clock::duration nap = m_perPacket * (m_nMaxPackets - pComing->nPayloadReceived) / 2;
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

// Receive thread: one recvmmsg, each payload at the place of the packet expected next; true
// when the read emptied the socket.
bool GvspReceiver::Receive::readBatch()
{
    const unsigned nAsked = m_nBatch;
    prepare(m_bPausedBatch || !m_bTrusted, nAsked);
    const bool bConnected = m_bConnected;
    const int nCount = recvmmsg(m_fdStream, m_messages.data(), nAsked, MSG_DONTWAIT, nullptr);
    m_bLastReadEmptied = true;
    if (nCount <= 0)
        return true; // EAGAIN, or an error queued (ICMP on the connected socket) that this read cleared
    const auto nRead = static_cast<unsigned>(nCount);
    const Clock::time_point now = Clock::now();
    notePace(now, nRead);
    for (unsigned n = 0; n < nRead; ++n)
        process(n, nRead, now);
    m_nBatch = std::clamp(2 * nRead, kMinBatch, kBatch);
    // A read short of the batch emptied the queue: whatever came before the connect is gone.
    if (bConnected && nRead < nAsked)
        m_bTrusted = true;
    m_bLastReadEmptied = nRead < nAsked;
    return nRead < nAsked;
}

// Receive thread: the time a packet takes to come, from reads close enough to be of one frame.
void GvspReceiver::Receive::notePace(Clock::time_point now, unsigned nRead)
{
    const Clock::duration since = now - m_lastRead;
    m_lastRead = now;
    if (since > kRateGap) {
        m_perPacket = Clock::duration::zero();
        return;
    }
    const Clock::duration sample = since / nRead;
    m_perPacket = m_perPacket == Clock::duration::zero() ? sample : (m_perPacket * 3 + sample) / 4;
}

// Receive thread: paused, nothing in progress is kept; resumed, frames start again at a leader.
void GvspReceiver::Receive::followPause()
{
    m_bPausedBatch = m_owner.m_bPaused.load();
    const uint32_t nResumes = m_owner.m_nResumes.load();
    if (nResumes != m_nSeenResumes) {
        m_nSeenResumes = nResumes;
        forgetFrames();
        m_bWaitLeader = true;
    }
    if (m_bPausedBatch)
        forgetFrames();
}

// Receive thread. While paused, and until the socket takes the camera's datagrams alone,
// everything lands in the scratch area: no other sender's bytes touch a frame.
void GvspReceiver::Receive::prepare(bool bScratchOnly, unsigned nCount)
{
    Expect expect = m_next;
    for (unsigned n = 0; n < nCount; ++n) {
        m_landing[n] = bScratchOnly ? m_scratch.get() + size_t {n} * m_nSlotBytes : landingFor(n, expect);
        m_iov[n][1] = {m_landing[n], m_nSlotBytes};
        mmsghdr& message = m_messages[n];
        message.msg_hdr.msg_name = &m_from[n];
        message.msg_hdr.msg_namelen = sizeof m_from[n];
        message.msg_hdr.msg_control = nullptr;
        message.msg_hdr.msg_controllen = 0;
        message.msg_hdr.msg_flags = 0;
        message.msg_len = 0;
    }
}

// Receive thread: a payload packet expected goes to its place in its frame, where that place
// is still empty; the rest to the message's own scratch slot.
uint8_t* GvspReceiver::Receive::landingFor(unsigned nIndex, Expect& expect)
{
    uint8_t* pLanding = m_scratch.get() + size_t {nIndex} * m_nSlotBytes;
    if (expect.bKnown && expect.nPacketId >= 1 && expect.nPacketId <= m_nMaxPackets) {
        FrameSlot* pFrame = find(expect.nBlockId);
        if (pFrame == nullptr && !isLate(expect.nBlockId) && !m_bWaitLeader)
            pFrame = acquire(expect.nBlockId, false);
        if (pFrame != nullptr && pFrame->received[expect.nPacketId] == 0)
            pLanding = pFrame->buffer.get() + size_t {expect.nPacketId - 1} * m_nSlotBytes;
    }
    advance(expect);
    return pLanding;
}

void GvspReceiver::Receive::advance(Expect& expect)
{
    if (!expect.bKnown)
        return;
    const uint32_t nLast = lastPayloadId(find(expect.nBlockId));
    if (expect.nPacketId <= nLast) {
        ++expect.nPacketId;
        return;
    }
    expect.nBlockId = nextBlock(expect.nBlockId);
    expect.nPacketId = 0;
}

uint32_t GvspReceiver::Receive::lastPayloadId(const FrameSlot* pFrame) const
{
    if (pFrame != nullptr && pFrame->nTrailerId != 0 && pFrame->nTrailerId - 1 <= m_nMaxPackets)
        return pFrame->nTrailerId - 1;
    return m_nMaxPackets;
}

GvspReceiver::Receive::Expect GvspReceiver::Receive::after(const FrameSlot& frame, uint32_t nPacketId, uint8_t nContent) const
{
    Expect expect;
    expect.bKnown = true;
    expect.nBlockId = frame.nBlockId;
    switch (nContent) {
    case kGvspLeader:
        expect.nPacketId = 1;
        break;
    case kGvspPayload:
        expect.nPacketId = nPacketId + 1;
        break;
    case kGvspTrailer:
        expect.nBlockId = nextBlock(frame.nBlockId);
        expect.nPacketId = 0;
        break;
    default:
        expect.bKnown = false;
        break;
    }
    return expect;
}

// Receive thread.
void GvspReceiver::Receive::process(unsigned nIndex, unsigned nCount, Clock::time_point now)
{
    const mmsghdr& message = m_messages[nIndex];
    if (!fromCamera(m_from[nIndex]) || m_bPausedBatch)
        return;
    const size_t nLength = message.msg_len;
    std::optional<GvspHeader> header = nLength >= m_nHeaderBytes ? parseGvspHeader(m_headers[nIndex].data(), m_nHeaderBytes) : std::nullopt;
    if (!header || header->bExtended != m_bExtended || (!m_bExtended && header->nBlockId == 0)) {
        m_owner.m_nIgnoredPackets.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (header->isError()) {
        m_owner.m_nErrorPackets.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    FrameSlot* pFrame = frameFor(header->nBlockId, header->nContentType == kGvspLeader);
    if (pFrame == nullptr) {
        m_owner.m_nIgnoredPackets.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    pFrame->state = FrameSlot::State::Started;
    pFrame->lastPacket = now;
    const size_t nData = nLength - m_nHeaderBytes;
    const bool bTruncated = (message.msg_hdr.msg_flags & MSG_TRUNC) != 0;
    switch (header->nContentType) {
    case kGvspLeader:
        takeLeader(*pFrame, m_landing[nIndex], nData, now);
        break;
    case kGvspTrailer:
        takeTrailer(*pFrame, header->nPacketId, m_landing[nIndex], nData, now);
        break;
    case kGvspPayload:
        takePayload(*pFrame, *header, nIndex, nCount, nData, bTruncated, now);
        break;
    default:
        m_owner.m_nIgnoredPackets.fetch_add(1, std::memory_order_relaxed);
        pFrame->bBroken = true;
        break;
    }
    m_next = after(*pFrame, header->nPacketId, header->nContentType);
}

// Receive thread. The first datagram from the camera's address tells its source port; the
// socket is connected to that from then on. What was queued before from elsewhere is counted.
bool GvspReceiver::Receive::fromCamera(const sockaddr_in& from)
{
    if (from.sin_family != AF_INET || from.sin_addr.s_addr != m_camera.sin_addr.s_addr || from.sin_port == 0) {
        countForeign(from);
        return false;
    }
    if (m_camera.sin_port != 0) {
        if (from.sin_port == m_camera.sin_port)
            return true;
        countForeign(from);
        return false;
    }
    m_camera.sin_port = from.sin_port;
    m_owner.m_nCameraPort.store(ntohs(from.sin_port), std::memory_order_relaxed);
    m_bConnected = connect(m_fdStream, reinterpret_cast<const sockaddr*>(&m_camera), sizeof m_camera) == 0;
    if (!m_bConnected)
        qCWarning(lcGrabber, "the stream takes packets from any port of the camera's address: %s", std::strerror(errno));
    else
        qCDebug(lcGrabber, "stream packets taken from the camera at %s only", endpointText(m_camera, true).c_str());
    return true;
}

// Receive thread.
void GvspReceiver::Receive::takeLeader(FrameSlot& frame, const uint8_t* pData, size_t nData, Clock::time_point now)
{
    if (frame.received[0] != 0) {
        m_owner.m_nIgnoredPackets.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    frame.received[0] = 1;
    const std::optional<GvspLeader> leader = parseGvspLeader(pData, std::min<size_t>(nData, m_nSlotBytes));
    if (leader) {
        frame.leader = *leader;
        frame.bLeader = true;
    } else {
        frame.bBroken = true;
    }
    noteArrival(frame, 0, now);
}

// Receive thread. A trailer's id tells how many payload packets the frame has: more than its
// buffer holds, or fewer than already came, breaks it.
void GvspReceiver::Receive::takeTrailer(FrameSlot& frame, uint32_t nPacketId, const uint8_t* pData, size_t nData,
                                        Clock::time_point now)
{
    if (frame.nTrailerId != 0) {
        m_owner.m_nIgnoredPackets.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (nPacketId == 0) {
        frame.bBroken = true;
        return;
    }
    frame.nTrailerId = nPacketId;
    const std::optional<GvspTrailer> trailer = parseGvspTrailer(pData, std::min<size_t>(nData, m_nSlotBytes));
    if (trailer)
        frame.trailer = *trailer;
    if (!trailer || nPacketId > m_nMaxPackets + 1 || (frame.bAny && frame.nHighestId >= nPacketId)) {
        frame.bBroken = true;
        return;
    }
    frame.received[nPacketId] = 1;
    noteArrival(frame, nPacketId, now);
}

// Receive thread. Data is kept only where it lies within the payload size; a packet longer
// than its slot (cut by the kernel) breaks the frame.
void GvspReceiver::Receive::takePayload(FrameSlot& frame, const GvspHeader& header, unsigned nIndex, unsigned nCount, size_t nData,
                                        bool bTruncated, Clock::time_point now)
{
    const uint32_t nId = header.nPacketId;
    if (nId == 0 || nId > m_nMaxPackets || (frame.nTrailerId != 0 && nId >= frame.nTrailerId)) {
        frame.bBroken = true;
        return;
    }
    if (frame.received[nId] != 0) {
        m_owner.m_nIgnoredPackets.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const size_t nOffset = size_t {nId - 1} * m_nSlotBytes;
    if (bTruncated || nOffset + nData > m_nPayloadBytes) {
        frame.bBroken = true;
        return;
    }
    uint8_t* pPlace = frame.buffer.get() + nOffset;
    if (m_landing[nIndex] != pPlace) {
        spillLanding(pPlace, nIndex + 1, nCount);
        std::memcpy(pPlace, m_landing[nIndex], nData);
    }
    frame.received[nId] = 1;
    frame.lengths[nId] = static_cast<uint32_t>(nData);
    ++frame.nPayloadReceived;
    if (header.nStatus == kGvspStatusResent || frame.requested[nId] != 0)
        m_owner.m_nResentPackets.fetch_add(1, std::memory_order_relaxed);
    noteArrival(frame, nId, now);
}

// Receive thread: a later message of the batch that landed where a packet now goes is moved
// to its own scratch slot first.
void GvspReceiver::Receive::spillLanding(const uint8_t* pPlace, unsigned nAfter, unsigned nCount)
{
    for (unsigned n = nAfter; n < nCount; ++n) {
        if (m_landing[n] != pPlace)
            continue;
        uint8_t* pScratch = m_scratch.get() + size_t {n} * m_nSlotBytes;
        const size_t nLanded = std::min<size_t>(m_messages[n].msg_len > m_nHeaderBytes ? m_messages[n].msg_len - m_nHeaderBytes : 0,
                                                m_nSlotBytes);
        std::memcpy(pScratch, pPlace, nLanded);
        m_landing[n] = pScratch;
        return;
    }
}

// Receive thread: a packet beyond the next one expected shows a gap.
void GvspReceiver::Receive::noteArrival(FrameSlot& frame, uint32_t nPacketId, Clock::time_point now)
{
    if (frame.bAny && nPacketId <= frame.nHighestId)
        return;
    const uint32_t nExpected = frame.bAny ? frame.nHighestId + 1 : 0;
    if (nPacketId > nExpected && !frame.bGap) {
        frame.bGap = true;
        frame.gapSince = now;
    }
    frame.nHighestId = nPacketId;
    frame.bAny = true;
}

const FrameSlot* GvspReceiver::Receive::findConst(uint64_t nBlockId) const
{
    for (const FrameSlot& frame : m_frames)
        if (frame.state != FrameSlot::State::Free && frame.nBlockId == nBlockId)
            return &frame;
    return nullptr;
}

FrameSlot* GvspReceiver::Receive::find(uint64_t nBlockId)
{
    return const_cast<FrameSlot*>(findConst(nBlockId));
}

// Receive thread: the frame a packet of this block belongs to, made where it is new; null
// for a late block, or one that does not start a frame after a resume.
FrameSlot* GvspReceiver::Receive::frameFor(uint64_t nBlockId, bool bLeader)
{
    FrameSlot* pFrame = find(nBlockId);
    if (pFrame != nullptr && pFrame->state == FrameSlot::State::Started)
        return pFrame;
    if (isLate(nBlockId)) {
        if (pFrame != nullptr)
            pFrame->state = FrameSlot::State::Free;
        return nullptr;
    }
    if (pFrame != nullptr)
        return pFrame;
    if (m_bWaitLeader && !bLeader)
        return nullptr;
    pFrame = acquire(nBlockId, true);
    if (pFrame != nullptr)
        m_bWaitLeader = false;
    return pFrame;
}

// Receive thread: a free slot, one reserved for another block, or (bMayEvict) the oldest
// frame's, handed on as it is; never a newer frame's for an older block.
FrameSlot* GvspReceiver::Receive::acquire(uint64_t nBlockId, bool bMayEvict)
{
    FrameSlot* pChosen = nullptr;
    for (FrameSlot& frame : m_frames) {
        if (frame.state == FrameSlot::State::Free) {
            pChosen = &frame;
            break;
        }
        if (frame.state == FrameSlot::State::Reserved && bMayEvict)
            pChosen = &frame;
    }
    if (pChosen == nullptr && bMayEvict) {
        FrameSlot* pOldest = oldestStarted();
        if (pOldest == nullptr || distance(pOldest->nBlockId, nBlockId) < 0)
            return nullptr;
        handOn(*pOldest);
        pChosen = pOldest;
    }
    if (pChosen != nullptr)
        reset(*pChosen, nBlockId, bMayEvict ? FrameSlot::State::Started : FrameSlot::State::Reserved);
    return pChosen;
}

FrameSlot* GvspReceiver::Receive::oldestStarted()
{
    FrameSlot* pOldest = nullptr;
    for (FrameSlot& frame : m_frames)
        if (frame.state == FrameSlot::State::Started && (pOldest == nullptr || distance(pOldest->nBlockId, frame.nBlockId) < 0))
            pOldest = &frame;
    return pOldest;
}

bool GvspReceiver::Receive::isLate(uint64_t nBlockId) const
{
    if (!m_bHaveHanded)
        return false;
    const int64_t nDistance = distance(m_nLastHanded, nBlockId);
    return nDistance <= 0 && nDistance > -kRestartDistance;
}

bool GvspReceiver::Receive::anyStarted() const
{
    return std::any_of(m_frames.begin(), m_frames.end(), [](const FrameSlot& frame) { return frame.state == FrameSlot::State::Started; });
}

void GvspReceiver::Receive::reset(FrameSlot& frame, uint64_t nBlockId, FrameSlot::State state)
{
    frame.state = state;
    frame.nBlockId = nBlockId;
    std::fill(frame.received.begin(), frame.received.end(), 0);
    std::fill(frame.requested.begin(), frame.requested.end(), 0);
    frame.nPayloadReceived = 0;
    frame.nHighestId = 0;
    frame.bAny = false;
    frame.nTrailerId = 0;
    frame.bLeader = false;
    frame.bBroken = false;
    frame.leader = {};
    frame.trailer = {};
    frame.nAsked = 0;
    frame.bGap = false;
}

void GvspReceiver::Receive::forgetFrames()
{
    for (FrameSlot& frame : m_frames)
        frame.state = FrameSlot::State::Free;
    m_next = {};
    m_bHaveHanded = false;
}

// Receive thread: frames go on in block order, each when done or due; lost packets are asked
// for; timeouts count only once the socket is drained, as a late read is not a quiet camera.
void GvspReceiver::Receive::service(Clock::time_point now, bool bDrained)
{
    for (;;) {
        FrameSlot* pOldest = oldestStarted();
        if (pOldest == nullptr || !(isDone(*pOldest) || isDue(*pOldest, now, bDrained)))
            break;
        handOn(*pOldest);
        pOldest->state = FrameSlot::State::Free;
    }
    if (!m_bResend)
        return;
    for (FrameSlot& frame : m_frames) {
        if (frame.state != FrameSlot::State::Started)
            continue;
        const bool bNewer = hasNewer(frame, false);
        if (!frame.bGap && bNewer) {
            frame.bGap = true;
            frame.gapSince = now;
        }
        if (frame.bGap && now - frame.gapSince >= m_missingAfter) {
            frame.bGap = false;
            askMissing(frame, bNewer);
        }
    }
}

bool GvspReceiver::Receive::isDone(const FrameSlot& frame) const
{
    if (frame.nTrailerId == 0)
        return false;
    return frame.bBroken || (frame.bLeader && frame.nPayloadReceived >= frame.nTrailerId - 1);
}

// Without resend a frame is given up once a newer one is done or two newer ones started, so
// packets reordered across its end still count; with resend it waits for the timeout.
bool GvspReceiver::Receive::isDue(const FrameSlot& frame, Clock::time_point now, bool bDrained) const
{
    if (bDrained && now - frame.lastPacket >= m_frameTimeout)
        return true;
    return !m_bResend && hasNewer(frame, true);
}

bool GvspReceiver::Receive::hasNewer(const FrameSlot& frame, bool bDoneOrFar) const
{
    for (const FrameSlot& other : m_frames) {
        if (other.state != FrameSlot::State::Started)
            continue;
        const int64_t nDistance = distance(frame.nBlockId, other.nBlockId);
        if (nDistance > 0 && (!bDoneOrFar || nDistance >= 2 || isDone(other)))
            return true;
    }
    return false;
}

// Receive thread.
void GvspReceiver::Receive::handOn(FrameSlot& frame)
{
    const uint32_t nPayloadPackets = lastPayloadId(&frame);
    GvspFrame handed;
    handed.nBlockId = frame.nBlockId;
    handed.bLeader = frame.bLeader;
    handed.nPayloadType = frame.leader.nPayloadType;
    handed.nTimestamp = frame.leader.nTimestamp;
    handed.nPixelFormat = frame.leader.nPixelFormat;
    handed.nWidth = frame.leader.nWidth;
    handed.nHeight = frame.leader.nHeight;
    handed.pData = frame.buffer.get();
    handed.nBufferBytes = m_nPayloadBytes;
    handed.bTrailer = frame.nTrailerId != 0 && !frame.bBroken;
    handed.nActualHeight = frame.trailer.nActualHeight.value_or(0);
    bool bContiguous = true;
    bool bWhole = nPayloadPackets >= 1;
    for (uint32_t nId = 1; nId <= nPayloadPackets; ++nId) {
        if (frame.received[nId] == 0) {
            ++handed.nMissingPackets;
            bContiguous = false;
            bWhole = false;
            continue;
        }
        const uint32_t nLength = frame.lengths[nId];
        const bool bFull = nLength == m_nSlotBytes;
        if ((nId < nPayloadPackets && !bFull) || nLength == 0)
            bWhole = false;
        if (bContiguous)
            handed.nBytes += nLength;
        bContiguous = bContiguous && bFull;
    }
    handed.bComplete = bWhole && frame.bLeader && frame.nTrailerId != 0 && !frame.bBroken;
    if (!m_bHaveHanded || distance(m_nLastHanded, frame.nBlockId) > 0) {
        m_nLastHanded = frame.nBlockId;
        m_bHaveHanded = true;
    }
    m_owner.handOn(handed);
}

// Receive thread: asks once for each packet lacking below the highest that came (or, when a
// newer frame started, up to the trailer), a quarter of the frame's packets at most.
void GvspReceiver::Receive::askMissing(FrameSlot& frame, bool bNewer)
{
    const uint32_t nBudget = std::max<uint32_t>(1, (m_nMaxPackets + 2) / 4);
    uint32_t nLast = frame.bAny ? frame.nHighestId : 0;
    if (bNewer)
        nLast = frame.nTrailerId != 0 ? frame.nTrailerId : m_nMaxPackets + 1;
    nLast = std::min(nLast, m_nMaxPackets + 1);
    uint32_t nId = 0;
    while (nId <= nLast && frame.nAsked < nBudget) {
        if (frame.received[nId] != 0 || frame.requested[nId] != 0) {
            ++nId;
            continue;
        }
        const uint32_t nFirst = nId;
        while (nId <= nLast && frame.received[nId] == 0 && frame.requested[nId] == 0 && frame.nAsked < nBudget) {
            frame.requested[nId] = 1;
            ++frame.nAsked;
            ++nId;
        }
        sendResend(frame.nBlockId, nFirst, nId - 1);
    }
}

void GvspReceiver::Receive::sendResend(uint64_t nBlockId, uint32_t nFirst, uint32_t nLast)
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
    drainBeside(m_fdForeign, [this](const sockaddr_in& from) { countForeign(from); });
}

// Receive thread: one warning per receiver, naming the first foreign sender.
void GvspReceiver::Receive::countForeign(const sockaddr_in& from)
{
    m_owner.m_nForeignPackets.fetch_add(1, std::memory_order_relaxed);
    if (m_bReportedForeign)
        return;
    m_bReportedForeign = true;
    qCWarning(lcGrabber, "ignored stream packets from %s, not from the camera at %s", endpointText(from, true).c_str(),
              endpointText(m_camera, m_camera.sin_port != 0).c_str());
}

// How far nTo lies after nFrom; negative before. Standard ids run 1 to 65535 and round.
int64_t GvspReceiver::Receive::distance(uint64_t nFrom, uint64_t nTo) const
{
    if (m_bExtended)
        return static_cast<int64_t>(nTo - nFrom);
    constexpr int64_t kCycle = 65535;
    int64_t nDistance = (static_cast<int64_t>(nTo) - static_cast<int64_t>(nFrom)) % kCycle;
    if (nDistance > kCycle / 2)
        nDistance -= kCycle;
    else if (nDistance < -kCycle / 2)
        nDistance += kCycle;
    return nDistance;
}

uint64_t GvspReceiver::Receive::nextBlock(uint64_t nBlockId) const
{
    if (m_bExtended)
        return nBlockId + 1;
    return nBlockId >= 65535 ? 1 : nBlockId + 1;
}

std::unique_ptr<GvspReceiver> GvspReceiver::start(const Config& config, FrameHandler handler)
{
    const size_t nHeaderBytes = config.bExtendedIds ? kGvspExtendedHeaderBytes : kGvspStandardHeaderBytes;
    sockaddr_in local {};
    socklen_t nLength = sizeof local;
    const bool bBound = config.fdSocket >= 0 && getsockname(config.fdSocket, reinterpret_cast<sockaddr*>(&local), &nLength) == 0
        && local.sin_family == AF_INET && local.sin_port != 0;
    const uint32_t nSlotBytes = config.nPacketBytes > kGvspIpUdpBytes + nHeaderBytes
        ? config.nPacketBytes - kGvspIpUdpBytes - static_cast<uint32_t>(nHeaderBytes)
        : 0;
    const uint64_t nMaxPackets = nSlotBytes == 0 ? 0 : (uint64_t {config.nPayloadBytes} + nSlotBytes - 1) / nSlotBytes;
    if (!bBound || config.camera.sin_family != AF_INET || !handler || nSlotBytes == 0 || config.nPayloadBytes == 0
        || (!config.bExtendedIds && nMaxPackets + 1 > kMaxStandardPacketId)) {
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
    pReceiver->m_nGrantedSocketBuffer = grantSocketBuffer(config.fdSocket, config.nSocketBufferBytes);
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
        pReceiver->m_pReceive->allocate();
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
void GvspReceiver::resume()
{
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
