// SPDX-License-Identifier: LGPL-2.1-or-later
// The benchmark's cheap sender: a vxfakecam whose free-running stream FakeCameraStream sends, received by a plain Aravis stream.
#include "fakecameraprocess.h"
#include "fakecamerastream.h"

#include <arv.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr guint64 kFrameTimeoutUs = 5000000;

struct ShapeCase {
    const char* szName;
    int nWidth;
    int nHeight;
    ArvPixelFormat pixelFormat;
    int nPacketSize;
};

void PrintTo(const ShapeCase& shape, std::ostream* pStream) { *pStream << shape.szName; }

class FakeCameraStreamTest : public ::testing::TestWithParam<ShapeCase> {
protected:
    void SetUp() override
    {
        m_pProcess = std::make_unique<FakeCameraProcess>("127.0.0.41", "VXFS0", FakeCameraProcess::Pace::Normal, std::string(),
                                                         FakeCameraProcess::Stream::Own);
        ASSERT_TRUE(m_pProcess->isReady()) << m_pProcess->why();
        GError* error = nullptr;
        m_pCamera = arv_camera_new(m_pProcess->name().c_str(), &error);
        ASSERT_NE(m_pCamera, nullptr) << (error != nullptr ? error->message : "");
    }

    void TearDown() override
    {
        if (m_pCamera != nullptr)
            arv_camera_stop_acquisition(m_pCamera, nullptr);
        g_clear_object(&m_pStream);
        g_clear_object(&m_pCamera);
    }

    // The camera set to the case at 200 frames/s, its stream given a few buffers, acquisition on.
    void start(const ShapeCase& shape)
    {
        GError* error = nullptr;
        arv_camera_set_region(m_pCamera, 0, 0, shape.nWidth, shape.nHeight, &error);
        ASSERT_EQ(error, nullptr) << error->message;
        arv_camera_set_pixel_format(m_pCamera, shape.pixelFormat, &error);
        ASSERT_EQ(error, nullptr) << error->message;
        arv_camera_set_frame_rate(m_pCamera, 200.0, &error);
        ASSERT_EQ(error, nullptr) << error->message;
        arv_camera_gv_set_packet_size(m_pCamera, shape.nPacketSize, &error);
        ASSERT_EQ(error, nullptr) << error->message;
        m_pStream = arv_camera_create_stream(m_pCamera, nullptr, nullptr, &error);
        ASSERT_NE(m_pStream, nullptr) << (error != nullptr ? error->message : "");
        g_object_set(m_pStream, "packet-resend", ARV_GV_STREAM_PACKET_RESEND_NEVER, nullptr);
        m_nPayload = arv_camera_get_payload(m_pCamera, &error);
        for (int i = 0; i < 8; ++i)
            arv_stream_push_buffer(m_pStream, arv_buffer_new(m_nPayload, nullptr));
        arv_camera_start_acquisition(m_pCamera, &error);
        ASSERT_EQ(error, nullptr) << error->message;
    }

    std::unique_ptr<FakeCameraProcess> m_pProcess;
    ArvCamera* m_pCamera = nullptr;
    ArvStream* m_pStream = nullptr;
    guint m_nPayload = 0;
};

// Catches a leader with another geometry or format than the registers', data packets laid at
// the wrong offset or cut to another size than the packet size the host set, a frame missing
// its last short packet, block ids that skip, and frames paced by the frame period register, which reads about 1 frame/s
// while the sender runs: 40 frames then take far longer than the wait.
TEST_P(FakeCameraStreamTest, SendsWholeFramesOfTheRegistersShapeAtTheHostsRate)
{
    const ShapeCase& shape = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(shape));
    guint64 nPreviousId = 0;
    for (int i = 0; i < 40; ++i) {
        ArvBuffer* pBuffer = arv_stream_timeout_pop_buffer(m_pStream, kFrameTimeoutUs);
        ASSERT_NE(pBuffer, nullptr) << "no frame " << i;
        EXPECT_EQ(arv_buffer_get_status(pBuffer), ARV_BUFFER_STATUS_SUCCESS) << "frame " << i;
        EXPECT_EQ(arv_buffer_get_image_width(pBuffer), shape.nWidth);
        EXPECT_EQ(arv_buffer_get_image_height(pBuffer), shape.nHeight);
        EXPECT_EQ(arv_buffer_get_image_pixel_format(pBuffer), shape.pixelFormat);
        size_t nSize = 0;
        const auto* pData = static_cast<const uint8_t*>(arv_buffer_get_data(pBuffer, &nSize));
        ASSERT_EQ(nSize, m_nPayload);
        size_t nWrong = 0;
        for (size_t n = 0; n < nSize; ++n)
            nWrong += pData[n] != FakeCameraStream::patternByte(n) ? 1 : 0;
        EXPECT_EQ(nWrong, 0u) << "frame " << i;
        const guint64 nId = arv_buffer_get_frame_id(pBuffer);
        if (i > 0) {
            EXPECT_EQ(nId, nPreviousId + 1) << "frame " << i;
        }
        nPreviousId = nId;
        arv_stream_push_buffer(m_pStream, pBuffer);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FakeCameraStreamTest,
                         ::testing::Values(ShapeCase {"Mono8Mtu1500", 640, 480, ARV_PIXEL_FORMAT_MONO_8, 1500},
                                           ShapeCase {"Rgb8Jumbo", 320, 240, ARV_PIXEL_FORMAT_RGB_8_PACKED, 9000},
                                           // 777 x 3 bytes a row: the last data packet is short.
                                           ShapeCase {"OddSizeLargePackets", 777, 101, ARV_PIXEL_FORMAT_RGB_8_PACKED, 16404}),
                         [](const ::testing::TestParamInfo<ShapeCase>& shape) { return std::string(shape.param.szName); });

// Catches a sender that keeps its first run's state, so after a stop it sends nothing or only
// to the old stream's port.
TEST_F(FakeCameraStreamTest, SendsAgainToANewStreamAfterAStop)
{
    ASSERT_NO_FATAL_FAILURE(start({"Mono8", 320, 240, ARV_PIXEL_FORMAT_MONO_8, 1500}));
    ArvBuffer* pFirst = arv_stream_timeout_pop_buffer(m_pStream, kFrameTimeoutUs);
    ASSERT_NE(pFirst, nullptr);
    g_object_unref(pFirst);
    arv_camera_stop_acquisition(m_pCamera, nullptr);
    g_clear_object(&m_pStream);
    ASSERT_NO_FATAL_FAILURE(start({"Mono8", 320, 240, ARV_PIXEL_FORMAT_MONO_8, 1500}));
    ArvBuffer* pAgain = arv_stream_timeout_pop_buffer(m_pStream, kFrameTimeoutUs);
    ASSERT_NE(pAgain, nullptr) << "no frame after the restart";
    EXPECT_EQ(arv_buffer_get_status(pAgain), ARV_BUFFER_STATUS_SUCCESS);
    g_object_unref(pAgain);
}

// The sender as a camera on the host's stream channel registers: a socket of the test's on the
// camera's stream destination, the registers written through Aravis.
class FakeCameraChannelTest : public ::testing::Test {
protected:
    static constexpr guint64 kPortRegister = 0x0D00;
    static constexpr guint64 kPacketSizeRegister = 0x0D04;
    static constexpr guint64 kPacketDelayRegister = 0x0D08;
    static constexpr guint64 kDestinationRegister = 0x0D18;
    static constexpr guint32 kFireTestPacket = 0x80000000u;
    static constexpr guint32 kDoNotFragment = 0x40000000u;

    void SetUp() override
    {
        m_pProcess = std::make_unique<FakeCameraProcess>("127.0.0.43", "VXFS1", FakeCameraProcess::Pace::Normal, std::string(),
                                                         FakeCameraProcess::Stream::Own, std::vector<std::string> {"test-packets"});
        ASSERT_TRUE(m_pProcess->isReady()) << m_pProcess->why();
        GError* error = nullptr;
        m_pCamera = arv_camera_new(m_pProcess->name().c_str(), &error);
        ASSERT_NE(m_pCamera, nullptr) << (error != nullptr ? error->message : "");
        m_nSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLength = sizeof local;
        ASSERT_EQ(bind(m_nSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        ASSERT_EQ(getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&local), &nLength), 0);
        const int nOn = 1;
        ASSERT_EQ(setsockopt(m_nSocket, SOL_SOCKET, SO_TIMESTAMPNS, &nOn, sizeof nOn), 0);
        write(kDestinationRegister, INADDR_LOOPBACK);
        write(kPortRegister, ntohs(local.sin_port));
    }

    void TearDown() override
    {
        if (m_pCamera != nullptr)
            arv_camera_stop_acquisition(m_pCamera, nullptr);
        g_clear_object(&m_pCamera);
        if (m_nSocket >= 0)
            ::close(m_nSocket);
    }

    void write(guint64 nAddress, guint32 nValue)
    {
        GError* error = nullptr;
        arv_device_write_register(arv_camera_get_device(m_pCamera), nAddress, nValue, &error);
        EXPECT_EQ(error, nullptr) << error->message;
        g_clear_error(&error);
    }

    guint32 read(guint64 nAddress)
    {
        guint32 nValue = 0;
        arv_device_read_register(arv_camera_get_device(m_pCamera), nAddress, &nValue, nullptr);
        return nValue;
    }

    // The next datagram's size and the kernel's time of its arrival; -1 when none came.
    ssize_t receive(std::vector<uint8_t>& datagram, int64_t& nArrivedNs)
    {
        pollfd watched {m_nSocket, POLLIN, 0};
        if (poll(&watched, 1, 5000) <= 0)
            return -1;
        datagram.resize(65536);
        iovec data {datagram.data(), datagram.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t nSize = recvmsg(m_nSocket, &message, 0);
        for (cmsghdr* pHeader = CMSG_FIRSTHDR(&message); pHeader != nullptr; pHeader = CMSG_NXTHDR(&message, pHeader)) {
            if (pHeader->cmsg_level == SOL_SOCKET && pHeader->cmsg_type == SCM_TIMESTAMPNS) {
                timespec arrived {};
                std::memcpy(&arrived, CMSG_DATA(pHeader), sizeof arrived);
                nArrivedNs = int64_t {arrived.tv_sec} * 1000000000 + arrived.tv_nsec;
            }
        }
        return nSize;
    }

    std::unique_ptr<FakeCameraProcess> m_pProcess;
    ArvCamera* m_pCamera = nullptr;
    int m_nSocket = -1;
};

// Catches a test packet not sent, sent at another size than the register's (IP and UDP headers
// counted), or a fire bit left set, which a host would take for a test packet never answered.
TEST_F(FakeCameraChannelTest, AnswersEachTestPacketAtThePacketSizeAndClearsTheBit)
{
    EXPECT_TRUE(arv_device_is_feature_available(arv_camera_get_device(m_pCamera), "GevSCPSFireTestPacket", nullptr));
    for (const guint32 nSize : {576u, 1500u, 9000u}) {
        write(kPacketSizeRegister, kFireTestPacket | kDoNotFragment | nSize);
        std::vector<uint8_t> datagram;
        int64_t nArrived = 0;
        EXPECT_EQ(receive(datagram, nArrived), static_cast<ssize_t>(nSize - 28)) << nSize;
        EXPECT_EQ(read(kPacketSizeRegister), kDoNotFragment | nSize);
    }
}

// Catches a packet delay that the sender leaves out: with 2 ms after each packet a frame of 55
// packets takes 108 ms from its leader to its trailer, less what the leader's own send took
// (load only makes it longer); without the delay it takes well under a millisecond.
TEST_F(FakeCameraChannelTest, LeavesThePacketDelayBetweenPackets)
{
    GError* error = nullptr;
    arv_camera_set_region(m_pCamera, 0, 0, 320, 240, &error);
    arv_camera_set_pixel_format(m_pCamera, ARV_PIXEL_FORMAT_MONO_8, &error);
    arv_camera_set_frame_rate(m_pCamera, 2.0, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    write(kPacketSizeRegister, 1500);
    write(kPacketDelayRegister, 2000000);
    arv_camera_start_acquisition(m_pCamera, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    int64_t nLeaderAt = -1;
    for (int i = 0; i < 500; ++i) {
        std::vector<uint8_t> datagram;
        int64_t nArrived = 0;
        ASSERT_GE(receive(datagram, nArrived), 8) << "packet " << i;
        const uint8_t nContent = datagram[4];
        if (nContent == 1)
            nLeaderAt = nArrived;
        if (nContent == 2 && nLeaderAt >= 0) {
            EXPECT_GE(nArrived - nLeaderAt, 50 * 2000000);
            return;
        }
    }
    FAIL() << "no whole frame in 500 packets";
}

}
