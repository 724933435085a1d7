// SPDX-License-Identifier: LGPL-2.1-or-later
// A second sender's well-formed frames sent to the stream port while the camera streams.
#include "fakecamera.h"
#include "framerecorder.h"
#include "grabberfixture.h"
#include "gvspsender.h"
#include "logcapture.h"
#include "loopbackaddress.h"
#include "markedframelog.h"
#include "receiverchoice.h"
#include "streamwait.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kAddress = "127.0.0.38";
constexpr const char* kSerial = "VXLIB38";
constexpr const char* kOtherAddress = "127.0.0.39";
constexpr uint16_t kSenderPort = 40000;
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 64;
// 25 frames/s for 3 s.
constexpr uint32_t kFramePeriodUs = 40000;
constexpr uint64_t kFramesSent = 75;
// The camera's ids start at 65401 and do not reach the wrap within the run.
constexpr uint16_t kCamerasIdBeforeFirst = 65400;
// Frames that may go missing on a busy machine.
constexpr uint64_t kMayMiss = 3;

struct SenderCase {
    const char* szName;
    const char* szReceiver; // as TISGRABBER_RECEIVER names it
    uint32_t nReceivePath;
    bool bCamerasAddress;  // the sender shares the camera's address, from another port
};

const SenderCase kSenderCases[] = {
    {"OwnReceiverOtherAddress", "gvsp", TIS_RECEIVE_PATH_GVSP, false},
    {"OwnReceiverCamerasAddressOtherPort", "gvsp", TIS_RECEIVE_PATH_GVSP, true},
    {"UdpPathOtherAddress", "udp", TIS_RECEIVE_PATH_UDP, false},
    {"UdpPathCamerasAddressOtherPort", "udp", TIS_RECEIVE_PATH_UDP, true},
    {"PacketPathOtherAddress", "packet", TIS_RECEIVE_PATH_PACKET, false},
    {"PacketPathCamerasAddressOtherPort", "packet", TIS_RECEIVE_PATH_PACKET, true},
};

}

class StreamSourceTest : public ::testing::TestWithParam<SenderCase> {
protected:
    void SetUp() override
    {
        std::string strWhy;
        ASSERT_TRUE(ensureLoopbackAddress(kOtherAddress, strWhy)) << strWhy;
        ASSERT_NO_FATAL_FAILURE(startCameraAndGrabber(kAddress, kSerial, kWidth, kHeight, m_pCamera, m_hGrabber));
    }

    void TearDown() override
    {
        stopInjecting();
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    const char* senderAddress() const { return GetParam().bCamerasAddress ? kAddress : kOtherAddress; }
    std::string senderName() const { return std::string(senderAddress()) + ":" + std::to_string(kSenderPort); }

    // The camera streams its marked frames; once the host has its first, the other sender
    // sends whole frames of the camera's geometry, each with the id of the camera's next.
    void streamWhileInjecting()
    {
        m_pCamera->setFramePeriodMicroseconds(kFramePeriodUs);
        m_pCamera->markFrames(kFramesSent);
        const ReceiverChoice receiver(GetParam().szReceiver);
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 0), IC_SUCCESS);
        m_recorder.setHook([this](const FrameRecorder::Frame& frame) { m_log.record(frame, size_t {kWidth} * kHeight); });
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        ASSERT_TRUE(m_recorder.waitForFrames(1)) << "the camera's first frame never came";
        ASSERT_NO_FATAL_FAILURE(startInjecting());
        ASSERT_TRUE(waitUntil([this] { return m_pCamera->framesSent() == kFramesSent; })) << "the camera stalled";
        stopInjecting();
        // Its last frames arrive, or time out in Aravis, soon after it stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_counters = countersOf(m_pCamera->name());
        ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    }

    void startInjecting()
    {
        m_pSender = std::make_unique<GvspSender>(senderAddress(), m_pCamera->streamAddress(), m_pCamera->streamPort(), kSenderPort);
        ASSERT_TRUE(m_pSender->isOpen());
        m_injector = std::thread([this] {
            while (!m_bStop.load()) {
                const auto nNextId = static_cast<uint16_t>(kCamerasIdBeforeFirst + m_pCamera->framesSent() + 1);
                if (m_pSender->send({nNextId, kWidth, kHeight, ARV_PIXEL_FORMAT_MONO_8, kWidth * kHeight}))
                    m_nInjected.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(kFramePeriodUs));
            }
        });
    }

    void stopInjecting()
    {
        m_bStop.store(true);
        if (m_injector.joinable())
            m_injector.join();
    }

    size_t warningsNamingTheSender() const
    {
        const std::vector<LogCapture::Line> lines = m_logCapture.lines();
        const std::string strSender = senderName();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const LogCapture::Line& line) {
            return line.eType == QtWarningMsg && line.strText.find(strSender) != std::string::npos;
        }));
    }

    LogCapture m_logCapture;
    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    MarkedFrameLog m_log;
    TIS_StreamCounters m_counters {};
    std::unique_ptr<GvspSender> m_pSender;
    std::atomic<bool> m_bStop {false};
    std::atomic<uint64_t> m_nInjected {0};
    std::thread m_injector;
};

// Catches another sender's frames handed to the host as the camera's, and the camera's own
// frames thrown away as late behind the other sender's ids, on either receive path.
TEST_P(StreamSourceTest, OnlyTheCamerasFramesReachTheHostAndAllOfThemDo)
{
    ASSERT_NO_FATAL_FAILURE(streamWhileInjecting());
    ASSERT_GT(m_nInjected.load(), 0u);
    EXPECT_EQ(m_counters.nReceivePath, GetParam().nReceivePath);
    const std::vector<MarkedFrameLog::Seen> frames = m_log.seen();
    const auto nCamerasFrames = static_cast<uint64_t>(
        std::count_if(frames.begin(), frames.end(), [](const MarkedFrameLog::Seen& seen) { return seen.bWhole; }));
    EXPECT_EQ(nCamerasFrames, frames.size()) << frames.size() - nCamerasFrames << " delivered frames were not the camera's, of "
                                             << m_nInjected.load() << " injected";
    EXPECT_GE(nCamerasFrames, kFramesSent - kMayMiss)
        << "of " << kFramesSent << " sent; counted " << m_counters.nCompleted << " complete, " << m_counters.nIncomplete
        << " incomplete, " << m_counters.nLost << " lost";
}

// Catches foreign packets ignored without a trace, or reported once per packet.
TEST_P(StreamSourceTest, ForeignPacketsAreCountedAndTheSenderNamedOnce)
{
    ASSERT_NO_FATAL_FAILURE(streamWhileInjecting());
    EXPECT_GT(m_counters.nForeignPackets, 0u);
    EXPECT_LE(m_counters.nForeignPackets, 3 * m_nInjected.load()) << "three packets a frame";
    EXPECT_EQ(warningsNamingTheSender(), 1u) << "naming " << senderName();
}

INSTANTIATE_TEST_SUITE_P(SecondSender, StreamSourceTest, ::testing::ValuesIn(kSenderCases),
                         [](const ::testing::TestParamInfo<SenderCase>& testInfo) { return testInfo.param.szName; });
