// The benchmark's cheap sender: a vxfakecam whose free-running stream FakeCameraStream sends, received by a plain Aravis stream.
#include "fakecameraprocess.h"
#include "fakecamerastream.h"

#include <arv.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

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

}
