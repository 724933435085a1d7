// Streaming through the library from a camera that drops packets: what reaches the host and what is counted.
#include "droppedcapabilities.h"
#include "fakecamera.h"
#include "framerecorder.h"
#include "tisgrabber.h"
#include "tisgrabberstats.h"

#include <gtest/gtest.h>
#include <linux/capability.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr const char* kAddress = "127.0.0.31";
constexpr const char* kSerial = "VXLIB31";
// Enough frames that the camera's 16-bit ids, which start at 65401, cross the wrap, in
// less than a second.
constexpr uint64_t kFramesSent = 400;

struct LossCase {
    const char* szName;
    double dPerThousand;
};

const LossCase kLossCases[] = {
    {"OnePercent", 10.0},
    {"FivePercent", 50.0},
};

// What the host saw of one delivered frame, checked inside the callback while it is valid.
struct SeenFrame {
    uint32_t nNumber;
    uint64_t nSerial;
    bool bWhole;
};

}

class PacketLossTest : public ::testing::TestWithParam<LossCase> {
protected:
    void SetUp() override
    {
        m_pCamera = std::make_unique<FakeCamera>(kAddress, kSerial);
        ASSERT_TRUE(m_pCamera->isRunning()) << m_pCamera->why();
        m_nPayload = size_t {m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH)} * m_pCamera->readRegister(ARV_FAKE_CAMERA_REGISTER_HEIGHT);
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
        m_hGrabber = IC_CreateGrabber();
        ASSERT_NE(m_hGrabber, nullptr);
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    // Runs the camera free at 1000 frames/s with the case's loss for its set number of
    // frames, and takes the counters once the library has accounted for that many.
    void streamWithLoss()
    {
        m_pCamera->setFramePeriodMicroseconds(1000);
        m_pCamera->setPacketLossPerThousand(GetParam().dPerThousand);
        m_pCamera->markFrames(kFramesSent);
        // On the UDP socket, whose 16 MB buffer holds every packet on a busy machine, the
        // counters see the camera's loss alone: an overflowing packet ring would drop whole
        // frames at the end of the run, which no receiver can count.
        DroppedCapabilities dropped({CAP_NET_RAW});
        ASSERT_TRUE(dropped.isDropped()) << dropped.why();
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 0), IC_SUCCESS);
        m_recorder.setHook([this](const FrameRecorder::Frame& frame) { inspect(frame); });
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_TRUE(waitUntil([this] { return m_pCamera->framesSent() == kFramesSent; })) << "the camera stalled";
        ASSERT_TRUE(waitUntil([this] { return total(counters()) >= kFramesSent; }))
            << "counted " << total(counters()) << " of " << kFramesSent;
        m_counters = counters();
        ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    }

    // The library's thread, inside the frame callback.
    void inspect(const FrameRecorder::Frame& frame)
    {
        int32_t nWidth = 0, nHeight = 0, nBits = 0, nFormat = 0;
        const bool bDescribed = IC_GetImageDescription(frame.hGrabber, &nWidth, &nHeight, &nBits, &nFormat) == IC_SUCCESS;
        const size_t nSize = bDescribed ? size_t(nWidth) * size_t(nHeight) * size_t(nBits) / 8 : 0;
        SeenFrame seen {frame.nNumber, 0, false};
        seen.bWhole = nSize == m_nPayload && FakeCamera::isWholeMarkedFrame(frame.pData, nSize, seen.nSerial);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
    }

    TIS_StreamCounters counters() const
    {
        TIS_StreamCounters counters {};
        TIS_GetStreamCounters(m_pCamera->name().c_str(), &counters);
        return counters;
    }

    static uint64_t total(const TIS_StreamCounters& counters)
    {
        return counters.nCompleted + counters.nIncomplete + counters.nLost;
    }

    // The camera's last frames arrive, or time out in Aravis, soon after it stopped; a
    // library that counts some frames twice gets there early. The limit only bounds a hang.
    template <typename Condition>
    static bool waitUntil(Condition condition)
    {
        for (int i = 0; i < 2000; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::vector<SeenFrame> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    size_t m_nPayload = 0;
    TIS_StreamCounters m_counters {};
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    // Guards m_seen; the library's thread adds, the test's reads after the stop.
    mutable std::mutex m_mutex;
    std::vector<SeenFrame> m_seen;
};

// Catches frames counted twice (as lost when passed over, then as incomplete when their
// buffer arrives) or not at all, and lost counts that jump when a leaderless buffer's stale
// id looks like the id after 65535.
TEST_P(PacketLossTest, CountersAddUpToTheFramesTheCameraSent)
{
    ASSERT_NO_FATAL_FAILURE(streamWithLoss());
    const TIS_StreamCounters& c = m_counters;
    ASSERT_GT(c.nIncomplete, 0u) << "the camera's loss produced no incomplete frame to count";
    EXPECT_EQ(c.nCompleted + c.nIncomplete + c.nLost, kFramesSent)
        << "completed " << c.nCompleted << ", incomplete " << c.nIncomplete << ", lost " << c.nLost;
    EXPECT_EQ(c.nCompleted, m_recorder.frameCount());
}

// Catches a frame with missing packets handed to the host as complete, and frame numbers
// that drift from the camera's own order across the 16-bit id wrap.
TEST_P(PacketLossTest, EveryDeliveredFrameIsWholeAndNumberedInTheCamerasOrder)
{
    ASSERT_NO_FATAL_FAILURE(streamWithLoss());
    const std::vector<SeenFrame> frames = seen();
    ASSERT_GT(frames.size(), 0u);
    ASSERT_LT(frames.size(), kFramesSent) << "the camera's loss spoilt no frame";
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(frames[i].bWhole) << "frame " << frames[i].nNumber << " is not the camera's whole frame";
        ASSERT_EQ(frames[i].nNumber, frames[i].nSerial) << "delivered frame " << i;
    }
    EXPECT_EQ(frames.size(), m_counters.nCompleted);
}

INSTANTIATE_TEST_SUITE_P(Loss, PacketLossTest, ::testing::ValuesIn(kLossCases),
                         [](const ::testing::TestParamInfo<LossCase>& testInfo) { return testInfo.param.szName; });
