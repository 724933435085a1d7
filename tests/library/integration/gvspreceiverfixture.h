// SPDX-License-Identifier: LGPL-2.1-or-later
// The fixture of GvspReceiver's tests on loopback: a receiver on the host's address, our GVSP sender on the camera's, and a camera's resend answers.
#pragma once

#include "gvspreceiver.h"
#include "gvspsender.h"
#include "loopbackaddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>


using Datagram = GvspSender::Datagram;

constexpr const char* kCameraAddress = "127.0.0.60";
constexpr const char* kHostAddress = "127.0.0.61";
constexpr const char* kOtherAddress = "127.0.0.62";
constexpr uint16_t kControlPort = 3956;
constexpr auto kPatience = std::chrono::seconds(30); // generous: a loaded machine and a sanitizer slow every step
constexpr uint32_t kBuffers = 8;
constexpr int kSocketBufferBytes = 64 << 20;

inline sockaddr_in socketAddress(const char* szAddress, uint16_t nPort)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(nPort);
    inet_pton(AF_INET, szAddress, &address.sin_addr);
    return address;
}

inline uint16_t get16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t get32(const uint8_t* p)
{
    return (uint32_t {get16(p)} << 16) | get16(p + 2);
}

// What the handler saw of a frame; the data is checked against the sender's pattern there.
struct SeenFrame {
    GvspFrame frame;
    bool bDataRight = false; // the first nBytes hold the pattern of the frame's block
};

// Answers PACKETRESEND on the camera's control port with the frames the test sent, each
// packet marked resent, from the stream's own source.
class ResendResponder {
public:
    explicit ResendResponder(GvspSender& sender) : m_sender(sender)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in local = socketAddress(kCameraAddress, kControlPort);
        timeval wait {0, 20000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        m_bBound = m_fd >= 0 && bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
        if (m_bBound)
            m_thread = std::thread([this] { run(); });
    }
    ~ResendResponder()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    bool isBound() const { return m_bBound; }
    void keep(uint64_t nBlockId, const std::vector<Datagram>& packets)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_frames[nBlockId] = packets;
    }
    int requests() const { return m_nRequests; }
    // Every packet asked for, as (block id, packet id), in the order asked.
    std::vector<std::pair<uint64_t, uint32_t>> asked()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    void run()
    {
        while (!m_bStop) {
            uint8_t aRequest[64];
            const ssize_t nLength = recv(m_fd, aRequest, sizeof aRequest, 0);
            if (nLength < 8 || aRequest[0] != 0x42 || get16(aRequest + 2) != 0x0040)
                continue;
            ++m_nRequests;
            const bool bExtended = (aRequest[1] & 0x10) != 0;
            if (nLength < (bExtended ? 28 : 20))
                continue;
            const uint64_t nBlockId = bExtended ? (uint64_t {get32(aRequest + 20)} << 32) | get32(aRequest + 24) : get16(aRequest + 10);
            if (get16(aRequest + 8) == 0) // the stream channel asked for
                answer(nBlockId, get32(aRequest + 12), get32(aRequest + 16));
        }
    }
    void answer(uint64_t nBlockId, uint32_t nFirst, uint32_t nLast)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (uint32_t nId = nFirst; nId <= nLast && nId - nFirst < 0x10000; ++nId)
            m_asked.emplace_back(nBlockId, nId);
        const auto found = m_frames.find(nBlockId);
        if (found == m_frames.end())
            return;
        for (uint32_t nId = nFirst; nId <= nLast && nId < found->second.size(); ++nId) {
            Datagram resent = found->second[nId];
            resent[0] = 0x01;
            resent[1] = 0x00;
            m_sender.sendDatagram(resent);
        }
    }

    GvspSender& m_sender;
    int m_fd = -1;
    bool m_bBound = false;
    std::atomic<bool> m_bStop {false};
    std::atomic<int> m_nRequests {0};
    std::mutex m_mutex; // guards m_frames and m_asked: the test thread and the responder's
    std::map<uint64_t, std::vector<Datagram>> m_frames;
    std::vector<std::pair<uint64_t, uint32_t>> m_asked;
    std::thread m_thread;
};

// A receiver on the host's address, a sender on the camera's; frames recorded as they come.
class GvspReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strWhy;
        for (const char* szAddress : {kCameraAddress, kHostAddress, kOtherAddress})
            ASSERT_TRUE(ensureLoopbackAddress(szAddress, strWhy)) << strWhy;
    }

    void TearDown() override
    {
        if (m_pReceiver)
            m_pReceiver->stop();
    }

    // Starts the receiver on a fresh port, and the camera's sender; beforeStart runs once
    // the port is bound, the sender made.
    void startReceiver(const GvspSender::Stream& stream, bool bResend, const std::function<void()>& beforeStart = {},
                       int nSocketBufferBytes = kSocketBufferBytes)
    {
        m_stream = stream;
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const sockaddr_in local = socketAddress(kHostAddress, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        sockaddr_in bound {};
        socklen_t nLength = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &nLength);
        m_nPort = ntohs(bound.sin_port);
        m_fdStream = fd;
        m_pSender = std::make_unique<GvspSender>(kCameraAddress, kHostAddress, m_nPort);
        ASSERT_TRUE(m_pSender->isOpen());
        if (beforeStart)
            beforeStart();

        GvspReceiver::Config config;
        config.fdSocket = fd;
        config.camera = socketAddress(kCameraAddress, 0);
        config.nPayloadBytes = stream.nPayloadBytes;
        config.nPacketBytes = stream.nPacketBytes;
        config.bExtendedIds = stream.bExtendedIds;
        config.nBuffers = kBuffers;
        config.bResend = bResend;
        config.nSocketBufferBytes = nSocketBufferBytes;
        m_pReceiver = GvspReceiver::start(config, [this](const GvspFrame& frame) { record(frame); });
        ASSERT_NE(m_pReceiver, nullptr);
        // Less would let the kernel drop packets of a burst, which the cases do not count.
        ASSERT_GE(m_pReceiver->grantedSocketBuffer(), std::min(nSocketBufferBytes, 8 << 20));
    }

    void record(const GvspFrame& frame)
    {
        if (m_beforeRecord)
            m_beforeRecord(frame);
        SeenFrame seen;
        seen.frame = frame;
        seen.bDataRight = frame.nBytes <= frame.nBufferBytes;
        for (size_t n = 0; seen.bDataRight && n < frame.nBytes; ++n)
            seen.bDataRight = frame.pData[n] == GvspSender::patternByte(frame.nBlockId, n);
        seen.frame.pData = nullptr; // the receiver's again
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
        m_changed.notify_all();
    }

    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, done);
    }
    bool waitForFrames(size_t nFrames)
    {
        return waitFor([&] { return m_seen.size() >= nFrames; });
    }
    bool waitForBlock(uint64_t nBlockId)
    {
        return waitFor([&] { return std::any_of(m_seen.begin(), m_seen.end(), [&](const SeenFrame& seen) { return seen.frame.nBlockId == nBlockId; }); });
    }
    // Polled: counters and the socket's queue are not events the test can wait on.
    static bool waitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool waitQueueEmpty() const
    {
        return waitUntil([fd = m_fdStream] {
            int nBytes = 0;
            return ioctl(fd, SIOCINQ, &nBytes) == 0 && nBytes == 0;
        });
    }

    std::vector<SeenFrame> seen()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

    bool sendAll(const std::vector<Datagram>& datagrams)
    {
        return std::all_of(datagrams.begin(), datagrams.end(), [&](const Datagram& datagram) { return m_pSender->sendDatagram(datagram); });
    }

    // Sends each frame once at most four frames lie unhanded, so the socket never overflows.
    bool sendPaced(const std::vector<std::vector<Datagram>>& frames)
    {
        for (size_t n = 0; n < frames.size(); ++n) {
            if ((n >= 4 && !waitForFrames(n - 4)) || !sendAll(frames[n]))
                return false;
        }
        return true;
    }

    GvspSender::Stream m_stream;
    // Runs on the receive thread before each frame is recorded; set before the receiver starts.
    std::function<void(const GvspFrame&)> m_beforeRecord;
    std::unique_ptr<GvspReceiver> m_pReceiver;
    std::unique_ptr<GvspSender> m_pSender;
    uint16_t m_nPort = 0;
    int m_fdStream = -1; // the receiver's; only asked how much is queued
    std::mutex m_mutex;  // guards m_seen: the receive thread and the test's
    std::condition_variable m_changed;
    std::vector<SeenFrame> m_seen;
};

inline void expectWhole(const SeenFrame& seen, const GvspSender::Stream& stream)
{
    EXPECT_TRUE(seen.frame.bComplete) << "block " << seen.frame.nBlockId << ", " << seen.frame.nMissingPackets << " missing";
    EXPECT_TRUE(seen.bDataRight) << "block " << seen.frame.nBlockId;
    EXPECT_EQ(seen.frame.nBytes, stream.nPayloadBytes) << "block " << seen.frame.nBlockId;
    EXPECT_EQ(seen.frame.nMissingPackets, 0u);
    EXPECT_EQ(seen.frame.nWidth, 640u);
    EXPECT_EQ(seen.frame.nHeight, 480u);
    EXPECT_EQ(seen.frame.nPixelFormat, static_cast<uint32_t>(ARV_PIXEL_FORMAT_MONO_8));
}

inline std::vector<Datagram> flat(const std::vector<std::vector<Datagram>>& frames)
{
    std::vector<Datagram> all;
    for (const std::vector<Datagram>& packets : frames)
        all.insert(all.end(), packets.begin(), packets.end());
    return all;
}

