// SPDX-License-Identifier: LGPL-2.1-or-later
// FakeCameraStream: a fake camera's free-running stream sent by a thread of ours with sendmmsg, in place of Aravis's.
#include "fakecamerastream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// The stream channel's packet size register; its low 16 bits are the size, IP and UDP headers
// included, its top bits ask for a test packet and for the do-not-fragment flag.
constexpr guint32 kPacketSizeRegister = 0x0d04;
constexpr guint32 kFireTestPacket = 0x80000000u;
constexpr guint32 kDoNotFragment = 0x40000000u;
// The gap between packets, in the camera's ticks: nanoseconds on the fake camera.
constexpr guint32 kPacketDelayRegister = 0x0d08;
// Preamble, Ethernet header, frame check and inter-frame gap of each packet on a wire.
constexpr uint64_t kEthernetWireBytes = 38;
// Packets sent at once by a paced stream that fell behind its schedule; further behind, the
// schedule starts again from now, as a camera's port never sends faster than its line.
constexpr size_t kPacedCatchUp = 4;
constexpr size_t kIpUdpBytes = 28;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kLeaderDataBytes = 36;
constexpr size_t kTrailerDataBytes = 8;
constexpr uint8_t kLeader = 1;
constexpr uint8_t kTrailer = 2;
constexpr uint8_t kData = 3;
constexpr uint16_t kImagePayload = 1;
// Written into the frame period register in place of the host's, so Aravis's thread, which
// still believes it streams, wakes once a second instead of spinning through the last
// millisecond of every frame period; the host's period is kept here. About 1 frame/s, a rate
// no host asks for.
constexpr guint32 kAravisPeriodUs = 1000003;
// sendmmsg takes at most this many messages a call.
constexpr size_t kBatch = 1024;
constexpr long kIdlePollNs = 1000000;

void put16(uint8_t* p, uint16_t nValue)
{
    p[0] = static_cast<uint8_t>(nValue >> 8);
    p[1] = static_cast<uint8_t>(nValue);
}

void put32(uint8_t* p, uint32_t nValue)
{
    put16(p, static_cast<uint16_t>(nValue >> 16));
    put16(p + 2, static_cast<uint16_t>(nValue));
}

void putHeader(uint8_t* p, uint16_t nBlockId, uint8_t nFormat, uint32_t nPacketId)
{
    put16(p, 0);
    put16(p + 2, nBlockId);
    put32(p + 4, (uint32_t {nFormat} << 24) | (nPacketId & 0xFFFFFF));
}

guint32 registerOf(ArvFakeCamera* pCamera, guint32 nAddress)
{
    guint32 nValue = 0;
    arv_fake_camera_read_register(pCamera, nAddress, &nValue);
    return nValue;
}

uint64_t nowNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

void sleepUntilNs(uint64_t nAt)
{
    timespec at {};
    at.tv_sec = static_cast<time_t>(nAt / 1000000000ULL);
    at.tv_nsec = static_cast<long>(nAt % 1000000000ULL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// Aravis's fill pattern, replaced so its thread draws nothing.
void drawNothing(ArvBuffer*, void*, guint32, guint32, ArvPixelFormat) {}

// What the camera streams while acquisition runs, as its registers say.
struct StreamShape {
    sockaddr_in destination {};
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nPixelFormat = 0;
    size_t nPayload = 0;
    size_t nPacketData = 0; // payload bytes of each data packet
    uint64_t nPeriodNs = 0;

    bool operator==(const StreamShape& other) const
    {
        return destination.sin_addr.s_addr == other.destination.sin_addr.s_addr && destination.sin_port == other.destination.sin_port
            && nWidth == other.nWidth && nHeight == other.nHeight && nPixelFormat == other.nPixelFormat && nPayload == other.nPayload
            && nPacketData == other.nPacketData && nPeriodNs == other.nPeriodNs;
    }
};

// The host's frame period, taken from the register as soon as the host writes it there.
guint32 takeHostPeriod(ArvFakeCamera* pCamera, guint32 nHostPeriodUs)
{
    const guint32 nRegister = registerOf(pCamera, ARV_FAKE_CAMERA_REGISTER_ACQUISITION_FRAME_PERIOD_US);
    if (nRegister == kAravisPeriodUs)
        return nHostPeriodUs;
    arv_fake_camera_write_register(pCamera, ARV_FAKE_CAMERA_REGISTER_ACQUISITION_FRAME_PERIOD_US, kAravisPeriodUs);
    return nRegister;
}

// False while acquisition is off, no host holds control, or the camera waits for triggers.
bool readShape(ArvFakeCamera* pCamera, guint32 nPeriodUs, StreamShape& shape)
{
    if (arv_fake_camera_get_acquisition_status(pCamera) == 0 || arv_fake_camera_get_control_channel_privilege(pCamera) == 0
        || !arv_fake_camera_is_in_free_running_mode(pCamera))
        return false;
    GSocketAddress* pAddress = arv_fake_camera_get_stream_address(pCamera);
    if (pAddress == nullptr)
        return false;
    const bool bNative = g_socket_address_to_native(pAddress, &shape.destination, sizeof shape.destination, nullptr);
    g_object_unref(pAddress);
    const size_t nPacketSize = registerOf(pCamera, kPacketSizeRegister) & 0xFFFF;
    shape.nWidth = registerOf(pCamera, ARV_FAKE_CAMERA_REGISTER_WIDTH);
    shape.nHeight = registerOf(pCamera, ARV_FAKE_CAMERA_REGISTER_HEIGHT);
    shape.nPixelFormat = registerOf(pCamera, ARV_FAKE_CAMERA_REGISTER_PIXEL_FORMAT);
    shape.nPayload = arv_fake_camera_get_payload(pCamera);
    shape.nPacketData = nPacketSize > kIpUdpBytes + kHeaderBytes ? nPacketSize - kIpUdpBytes - kHeaderBytes : 0;
    shape.nPeriodNs = uint64_t {nPeriodUs} * 1000ULL;
    return bNative && shape.destination.sin_family == AF_INET && shape.destination.sin_port != 0 && shape.nPayload > 0
        && shape.nPacketData > 0 && shape.nPeriodNs > 0;
}

// One frame's packets, their headers and data in place: only block id and timestamp change
// from frame to frame. The messages point into the object: it stays where it was made.
class FramePackets {
public:
    FramePackets(const FramePackets&) = delete;
    FramePackets& operator=(const FramePackets&) = delete;

    explicit FramePackets(const StreamShape& shape)
        : m_frame(shape.nPayload)
    {
        for (size_t i = 0; i < m_frame.size(); ++i)
            m_frame[i] = FakeCameraStream::patternByte(i);
        const size_t nData = (shape.nPayload + shape.nPacketData - 1) / shape.nPacketData;
        const size_t nPackets = nData + 2;
        m_headers.resize(nPackets * kHeaderBytes);
        m_iovecs.resize(nPackets * 2);
        m_messages.resize(nPackets);
        put16(m_leaderData, 0);
        put16(m_leaderData + 2, kImagePayload);
        put32(m_leaderData + 12, shape.nPixelFormat);
        put32(m_leaderData + 16, shape.nWidth);
        put32(m_leaderData + 20, shape.nHeight);
        std::memset(m_leaderData + 24, 0, kLeaderDataBytes - 24);
        put32(m_trailerData, kImagePayload);
        put32(m_trailerData + 4, shape.nHeight);
        for (size_t k = 0; k < nPackets; ++k) {
            const bool bLeader = k == 0;
            const bool bTrailer = k == nPackets - 1;
            const size_t nOffset = bLeader || bTrailer ? 0 : (k - 1) * shape.nPacketData;
            m_iovecs[2 * k] = {&m_headers[k * kHeaderBytes], kHeaderBytes};
            if (bLeader)
                m_iovecs[2 * k + 1] = {m_leaderData, kLeaderDataBytes};
            else if (bTrailer)
                m_iovecs[2 * k + 1] = {m_trailerData, kTrailerDataBytes};
            else
                m_iovecs[2 * k + 1] = {&m_frame[nOffset], std::min(shape.nPacketData, shape.nPayload - nOffset)};
            m_messages[k] = {};
            m_messages[k].msg_hdr.msg_iov = &m_iovecs[2 * k];
            m_messages[k].msg_hdr.msg_iovlen = 2;
        }
    }

    void send(int nSocket, uint16_t nBlockId, uint64_t nTimestampNs)
    {
        prepare(nBlockId, nTimestampNs);
        const size_t nPackets = m_messages.size();
        // A packet the kernel refuses (a full queue) is lost, as on a wire.
        for (size_t nSent = 0; nSent < nPackets;) {
            const int n = sendmmsg(nSocket, &m_messages[nSent], static_cast<unsigned>(std::min(kBatch, nPackets - nSent)), 0);
            nSent += n > 0 ? static_cast<size_t>(n) : 1;
        }
    }

    // Each packet no sooner than the previous one's time on a wire of the line rate (none for 0)
    // plus the packet delay, read before each batch: a new delay takes effect within the frame.
    void sendPaced(int nSocket, uint16_t nBlockId, uint64_t nTimestampNs, uint64_t nLinkBitsPerSecond, ArvFakeCamera* pCamera)
    {
        prepare(nBlockId, nTimestampNs);
        const size_t nPackets = m_messages.size();
        uint64_t nDue = nowNs();
        for (size_t nSent = 0; nSent < nPackets;) {
            sleepUntilNs(nDue);
            const uint64_t nDelayNs = registerOf(pCamera, kPacketDelayRegister);
            const uint64_t nNow = nowNs();
            size_t nBatch = 0;
            while (nSent + nBatch < nPackets && nBatch < kPacedCatchUp && nDue <= nNow) {
                nDue += gapNs(m_messages[nSent + nBatch], nLinkBitsPerSecond, nDelayNs);
                ++nBatch;
            }
            if (nDue + kPacedCatchUp * gapNs(m_messages[nSent], nLinkBitsPerSecond, nDelayNs) < nNow)
                nDue = nNow;
            const int n = sendmmsg(nSocket, &m_messages[nSent], static_cast<unsigned>(nBatch), 0);
            nSent += n > 0 ? static_cast<size_t>(n) : 1;
        }
    }

private:
    void prepare(uint16_t nBlockId, uint64_t nTimestampNs)
    {
        const size_t nPackets = m_messages.size();
        for (size_t k = 0; k < nPackets; ++k)
            putHeader(&m_headers[k * kHeaderBytes], nBlockId, k == 0 ? kLeader : k == nPackets - 1 ? kTrailer : kData,
                      static_cast<uint32_t>(k));
        put32(m_leaderData + 4, static_cast<uint32_t>(nTimestampNs >> 32));
        put32(m_leaderData + 8, static_cast<uint32_t>(nTimestampNs));
    }

    static uint64_t gapNs(const mmsghdr& message, uint64_t nLinkBitsPerSecond, uint64_t nDelayNs)
    {
        if (nLinkBitsPerSecond == 0)
            return nDelayNs;
        const uint64_t nBytes = kIpUdpBytes + message.msg_hdr.msg_iov[0].iov_len + message.msg_hdr.msg_iov[1].iov_len + kEthernetWireBytes;
        return nBytes * 8 * 1000000000ULL / nLinkBitsPerSecond + nDelayNs;
    }

    std::vector<uint8_t> m_frame;
    std::vector<uint8_t> m_headers;
    std::vector<iovec> m_iovecs;
    std::vector<mmsghdr> m_messages;
    uint8_t m_leaderData[kLeaderDataBytes] = {};
    uint8_t m_trailerData[kTrailerDataBytes] = {};
};

}

FakeCameraStream::FakeCameraStream(ArvGvFakeCamera* pCamera, const std::string& strAddress, uint64_t nLinkBitsPerSecond)
    : m_pCamera(arv_gv_fake_camera_get_fake_camera(pCamera))
    , m_nLinkBitsPerSecond(nLinkBitsPerSecond)
{
    m_nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_nTestSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    if (m_nSocket < 0 || m_nTestSocket < 0 || inet_pton(AF_INET, strAddress.c_str(), &from.sin_addr) != 1
        || bind(m_nSocket, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0
        || bind(m_nTestSocket, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
        m_strWhy = "no stream socket on " + strAddress + ": " + std::strerror(errno);
        for (int* pSocket : {&m_nSocket, &m_nTestSocket}) {
            if (*pSocket >= 0)
                ::close(*pSocket);
            *pSocket = -1;
        }
        return;
    }
    g_object_set(pCamera, "gvsp-lost-ratio", 1.0, nullptr);
    arv_fake_camera_set_fill_pattern(m_pCamera, &drawNothing, nullptr);
    // A camera's send never waits for the host to read: the datagrams a host's socket holds stay
    // charged to the sending socket on veth, and with its default buffer a sender flat out waited
    // for the host's reads (a receiver that reads in naps got half the frames of one that does not).
    const int nSendBuffer = 16 << 20;
    setsockopt(m_nSocket, SOL_SOCKET, SO_SNDBUFFORCE, &nSendBuffer, sizeof nSendBuffer);
    m_thread = std::thread([this] { run(); });
    // Named, so a bench can put the sending thread alone on a CPU of its own.
    pthread_setname_np(m_thread.native_handle(), kThreadName);
}

FakeCameraStream::~FakeCameraStream()
{
    m_bStop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_nSocket >= 0)
        ::close(m_nSocket);
    if (m_nTestSocket >= 0)
        ::close(m_nTestSocket);
}

// Frames go out at the period's multiples of the monotonic clock, as Aravis's camera sends
// them; block ids run on over stops and starts, 0 left out.
void FakeCameraStream::run()
{
    uint16_t nBlockId = 0;
    guint32 nPeriodUs = 0;
    StreamShape current;
    std::unique_ptr<FramePackets> pPackets;
    // The frame time of the last frame sent, counted in periods; 0 after a pause.
    uint64_t nLastSlot = 0;
    while (!m_bStop.load(std::memory_order_relaxed)) {
        answerTestPacket();
        // A camera on a link of known speed streams at a few frames a second and leaves the
        // host's period in its register, where the host reads its frame rate.
        nPeriodUs = m_nLinkBitsPerSecond > 0 ? registerOf(m_pCamera, ARV_FAKE_CAMERA_REGISTER_ACQUISITION_FRAME_PERIOD_US)
                                             : takeHostPeriod(m_pCamera, nPeriodUs);
        StreamShape shape;
        if (!readShape(m_pCamera, nPeriodUs, shape)) {
            nLastSlot = 0;
            sleepUntilNs(nowNs() + kIdlePollNs);
            continue;
        }
        if (pPackets == nullptr || !(shape == current)) {
            pPackets = std::make_unique<FramePackets>(shape);
            current = shape;
            nLastSlot = 0;
            connect(m_nSocket, reinterpret_cast<const sockaddr*>(&shape.destination), sizeof shape.destination);
        }
        const uint64_t nSlot = nowNs() / shape.nPeriodNs + 1;
        sleepUntilNs(nSlot * shape.nPeriodNs);
        // Acquisition may have stopped during the wait.
        if (arv_fake_camera_get_acquisition_status(m_pCamera) == 0)
            continue;
        const uint64_t nDelayNs = registerOf(m_pCamera, kPacketDelayRegister);
        const bool bPaced = m_nLinkBitsPerSecond > 0 || nDelayNs > 0;
        // A paced camera takes a frame at every period and drops those it cannot send.
        const uint64_t nTaken = bPaced && nLastSlot != 0 && nSlot > nLastSlot ? nSlot - nLastSlot : 1;
        for (uint64_t i = 0; i < nTaken; ++i)
            nBlockId = static_cast<uint16_t>(nBlockId == 0xFFFF ? 1 : nBlockId + 1);
        nLastSlot = nSlot;
        if (bPaced)
            pPackets->sendPaced(m_nSocket, nBlockId, nowNs(), m_nLinkBitsPerSecond, m_pCamera);
        else
            pPackets->send(m_nSocket, nBlockId, nowNs());
    }
}

// A test packet is a datagram of the packet size (IP and UDP headers counted) to the stream
// channel's destination; the host tells from what arrives how large a packet passes.
void FakeCameraStream::answerTestPacket()
{
    const guint32 nRegister = registerOf(m_pCamera, kPacketSizeRegister);
    if ((nRegister & kFireTestPacket) == 0)
        return;
    arv_fake_camera_write_register(m_pCamera, kPacketSizeRegister, nRegister & ~kFireTestPacket);
    GSocketAddress* pAddress = arv_fake_camera_get_stream_address(m_pCamera);
    sockaddr_in destination {};
    const bool bNative = pAddress != nullptr && g_socket_address_to_native(pAddress, &destination, sizeof destination, nullptr);
    if (pAddress != nullptr)
        g_object_unref(pAddress);
    const size_t nSize = nRegister & 0xFFFF;
    if (!bNative || destination.sin_port == 0 || nSize <= kIpUdpBytes)
        return;
    const int nDiscovery = (nRegister & kDoNotFragment) != 0 ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    setsockopt(m_nTestSocket, IPPROTO_IP, IP_MTU_DISCOVER, &nDiscovery, sizeof nDiscovery);
    const std::vector<uint8_t> data(nSize - kIpUdpBytes, 0);
    // Refused (EMSGSIZE) where the camera's own link cannot carry it unfragmented.
    sendto(m_nTestSocket, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
}
