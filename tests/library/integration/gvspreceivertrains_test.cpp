// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of GvspReceiver on a veth link received as on a NIC, where the kernel hands the socket GRO trains of the camera's datagrams.
#include "gvspreceiver.h"
#include "gvspsender.h"
#include "vethlink.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Datagram = GvspSender::Datagram;

constexpr auto kPatience = std::chrono::seconds(30); // generous: a loaded machine and a sanitizer slow every step
constexpr uint64_t kFrames = 30;

sockaddr_in socketAddress(const char* szAddress, uint16_t nPort)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(nPort);
    inet_pton(AF_INET, szAddress, &address.sin_addr);
    return address;
}

// A camera's stream sent from the far end of the link: the sender's socket is made on a thread
// that entered the camera's namespace, and keeps that namespace wherever it is used.
std::unique_ptr<GvspSender> senderIn(const VethLink& link, uint16_t nPort)
{
    std::unique_ptr<GvspSender> pSender;
    std::thread maker([&] {
        const int fd = open(link.cameraNamespace().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && setns(fd, CLONE_NEWNET) == 0)
            pSender = std::make_unique<GvspSender>(VethLink::kCameraAddress, VethLink::kHostAddress, nPort);
        if (fd >= 0)
            close(fd);
    });
    maker.join();
    return pSender;
}

class GvspReceiverTrainsTest : public ::testing::Test {
protected:
    void record(const GvspFrame& frame)
    {
        bool bRight = frame.nBytes == frame.nBufferBytes;
        for (size_t n = 0; bRight && n < frame.nBytes; ++n)
            bRight = frame.pData[n] == GvspSender::patternByte(frame.nBlockId, n);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.push_back(frame.nBlockId);
        if (!frame.bComplete || !bRight)
            m_broken.push_back(frame.nBlockId);
        m_changed.notify_all();
    }

    bool waitForFrames(size_t nFrames)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_blocks.size() >= nFrames; });
    }

    std::mutex m_mutex; // guards m_blocks and m_broken: the receive thread and the test's
    std::condition_variable m_changed;
    std::vector<uint64_t> m_blocks;
    std::vector<uint64_t> m_broken;
};

// Catches trains taken apart wrongly (their segment size, each segment's header and place),
// a train's segments put in another frame or at another packet's place, and a receiver that
// never asked the kernel for trains: frames sent in bursts over a link that coalesces arrive
// whole and right, and in trains.
TEST_F(GvspReceiverTrainsTest, FramesArriveWholeInTrains)
{
    VethLink link(1500);
    ASSERT_TRUE(link.isUp()) << link.why();
    ASSERT_TRUE(link.receiveLikeANic()) << link.why();
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const sockaddr_in local = socketAddress(VethLink::kHostAddress, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    sockaddr_in bound {};
    socklen_t nLength = sizeof bound;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &nLength), 0);

    GvspSender::Stream stream; // 640 x 480 in packets of 1500 bytes
    GvspReceiver::Config config;
    config.fdSocket = fd;
    config.camera = socketAddress(VethLink::kCameraAddress, 0);
    config.nPayloadBytes = stream.nPayloadBytes;
    config.nPacketBytes = stream.nPacketBytes;
    config.nBuffers = 8;
    config.nSocketBufferBytes = 64 << 20;
    std::unique_ptr<GvspReceiver> pReceiver = GvspReceiver::start(config, [this](const GvspFrame& frame) { record(frame); });
    ASSERT_NE(pReceiver, nullptr);
    const std::unique_ptr<GvspSender> pSender = senderIn(link, ntohs(bound.sin_port));
    ASSERT_TRUE(pSender != nullptr && pSender->isOpen());

    for (uint64_t nBlockId = 1; nBlockId <= kFrames; ++nBlockId) {
        for (const Datagram& datagram : GvspSender::framePackets(stream, nBlockId))
            ASSERT_TRUE(pSender->sendDatagram(datagram));
    }
    ASSERT_TRUE(waitForFrames(kFrames));
    pReceiver->stop();
    const std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_TRUE(m_broken.empty()) << m_broken.size() << " frames broken or wrong, the first block " << m_broken.front();
    EXPECT_EQ(m_blocks.size(), kFrames);
    EXPECT_TRUE(std::is_sorted(m_blocks.begin(), m_blocks.end()));
    EXPECT_EQ(pReceiver->kernelDropped(), 0u);
    EXPECT_GT(pReceiver->trains(), 0u) << "the kernel coalesced nothing: the link or the socket asks for no GRO";
    EXPECT_EQ(pReceiver->segments(), kFrames * GvspSender::framePackets(stream, 1).size());
}

}
