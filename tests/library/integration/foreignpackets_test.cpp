// SPDX-License-Identifier: LGPL-2.1-or-later
// A stream started on the packet socket while another stream's packets pass on the same interface.
#include "fakecamera.h"
#include "framerecorder.h"
#include "grabberfixture.h"
#include "gvspsender.h"
#include "loopbackaddress.h"
#include "markedframelog.h"
#include "receiverchoice.h"
#include "streamwait.h"
#include "tisgrabber.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr const char* kAddress = "127.0.0.35";
constexpr const char* kSerial = "VXLIB35";
constexpr const char* kOtherAddress = "127.0.0.36";
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 64;
// The camera's ids start at 65401.
constexpr uint16_t kCamerasFirstId = 65401;

struct ForeignCase {
    const char* szName;
    bool bWhole;           // the other stream's frames complete, or are cut short of their trailer
    uint16_t nOtherFirstId;
    bool bOtherIdsAdvance; // or the other stream repeats its first id
    uint32_t nFramePeriodUs;
    uint64_t nFramesSent;
    // Frames that may go missing on a busy machine, or while a fresh stream starts.
    uint64_t nMayMiss;
};

// 300 ahead, past the wrap, the other stream's ids lie where the camera's would not catch up
// within the run. Just ahead, they make Aravis drop the camera's frames as late until its ids
// pass them: 95 frames, almost two seconds at this pace.
const ForeignCase kForeignCases[] = {
    {"CutShort", false, 166, true, 2000, 300, 10},
    {"Whole", true, 166, true, 2000, 300, 10},
    {"WholeJustAhead", true, kCamerasFirstId + 95, false, 20000, 150, 50},
};

// The other stream's frames claim the camera's geometry but hold a quarter of it, so none
// reaches the host as a frame.
constexpr uint32_t kOtherDataBytes = kWidth * kHeight / 4;

// A UDP port that takes the other stream's packets and is never read, so they cross the loopback
// as a camera's would and the sender hears of no closed port.
class UnreadPort {
public:
    explicit UnreadPort(const char* szAddress)
        : m_nSocket(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, szAddress, &address.sin_addr);
        socklen_t nLength = sizeof(address);
        if (m_nSocket < 0 || bind(m_nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&address), &nLength) != 0)
            return;
        m_nPort = ntohs(address.sin_port);
    }
    ~UnreadPort()
    {
        if (m_nSocket >= 0)
            close(m_nSocket);
    }
    UnreadPort(const UnreadPort&) = delete;
    UnreadPort& operator=(const UnreadPort&) = delete;

    uint16_t port() const { return m_nPort; }

private:
    int m_nSocket;
    uint16_t m_nPort = 0;
};

}

class ForeignPacketsTest : public ::testing::TestWithParam<ForeignCase> {
protected:
    void SetUp() override
    {
        std::string strWhy;
        ASSERT_TRUE(ensureLoopbackAddress(kOtherAddress, strWhy)) << strWhy;
        ASSERT_NO_FATAL_FAILURE(startCameraAndGrabber(kAddress, kSerial, kWidth, kHeight, m_pCamera, m_hGrabber));
    }

    void TearDown() override
    {
        stopOtherStream();
        IC_CloseLibrary();
        m_pCamera.reset();
    }

    // The other stream runs from before the start until the camera has sent a few frames, so
    // its packets pass while the new stream's packet socket opens.
    void streamBesideOtherPackets()
    {
        const ForeignCase& foreign = GetParam();
        m_pCamera->setFramePeriodMicroseconds(foreign.nFramePeriodUs);
        m_pCamera->markFrames(foreign.nFramesSent);
        const ReceiverChoice receiver("packet");
        ASSERT_EQ(IC_OpenDevByUniqueName(m_hGrabber, m_pCamera->name().c_str()), IC_SUCCESS);
        ASSERT_EQ(m_recorder.attach(m_hGrabber), IC_SUCCESS);
        ASSERT_EQ(IC_SetFormat(m_hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        ASSERT_EQ(IC_EnableTrigger(m_hGrabber, 0), IC_SUCCESS);
        m_recorder.setHook([this](const FrameRecorder::Frame& frame) { m_log.record(frame, size_t {kWidth} * kHeight); });
        ASSERT_NO_FATAL_FAILURE(startOtherStream());
        ASSERT_EQ(IC_StartLive(m_hGrabber, 0), IC_SUCCESS);
        // A fresh stream opens as the other stream ends, as a camera's frames would arrive once
        // its ids caught up.
        ASSERT_TRUE(waitUntil([this] { return m_pCamera->framesSent() >= 20 || countersOf(m_pCamera->name()).nFreshStreams > 0; }))
            << "the camera stalled";
        stopOtherStream();
        ASSERT_TRUE(waitUntil([this, &foreign] { return m_pCamera->framesSent() == foreign.nFramesSent; })) << "the camera stalled";
        // Its last frame reaches the host once the stream thread, which a loaded machine may keep
        // off the processor for a while, has worked off the frames before it; the wait only
        // bounds a hang, after which the check tells what was missed.
        waitUntil([this, &foreign] {
            const std::vector<MarkedFrameLog::Seen> frames = m_log.seen();
            return !frames.empty() && frames.back().bWhole && frames.back().nSerial >= foreign.nFramesSent;
        });
        m_counters = countersOf(m_pCamera->name());
        ASSERT_EQ(IC_StopLive(m_hGrabber), IC_SUCCESS);
    }

    void startOtherStream()
    {
        m_pPort = std::make_unique<UnreadPort>(kOtherAddress);
        ASSERT_NE(m_pPort->port(), 0u);
        m_pSender = std::make_unique<GvspSender>(kOtherAddress, kOtherAddress, m_pPort->port());
        ASSERT_TRUE(m_pSender->isOpen());
        // Advancing ids go at the camera's pace, so they stay as far ahead of the camera's as
        // they began: sent as fast as the thread runs, they swept the whole id range within the
        // run and came just ahead of the camera's now and then, more often the longer a loaded
        // machine took to put the packet socket's filter on.
        m_other = std::thread([this, foreign = GetParam()] {
            for (uint16_t nId = foreign.nOtherFirstId; !m_bStopOther.load(); nId += foreign.bOtherIdsAdvance ? 1 : 0) {
                m_pSender->send({nId, kWidth, kHeight, ARV_PIXEL_FORMAT_MONO_8, kOtherDataBytes, foreign.bWhole});
                if (foreign.bOtherIdsAdvance)
                    std::this_thread::sleep_for(std::chrono::microseconds(foreign.nFramePeriodUs));
            }
        });
    }

    void stopOtherStream()
    {
        m_bStopOther.store(true);
        if (m_other.joinable())
            m_other.join();
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    HGRABBER m_hGrabber = nullptr;
    FrameRecorder m_recorder;
    TIS_StreamCounters m_counters {};
    std::unique_ptr<UnreadPort> m_pPort;
    std::unique_ptr<GvspSender> m_pSender;
    std::atomic<bool> m_bStopOther {false};
    std::thread m_other;
    MarkedFrameLog m_log;
};

// Catches a run whose numbering starts at another stream's frame id, or whose Aravis thread
// drops the camera's frames as older than it, either of which delivers nothing until the
// camera's ids catch up with it; and the other stream's broken frames counted as the camera's.
TEST_P(ForeignPacketsTest, CamerasFramesReachTheHostFromTheStart)
{
    const ForeignCase& foreign = GetParam();
    ASSERT_NO_FATAL_FAILURE(streamBesideOtherPackets());
    EXPECT_EQ(m_counters.nReceivePath, static_cast<uint32_t>(TIS_RECEIVE_PATH_PACKET));
    EXPECT_EQ(m_counters.nPacketSocketFallbacks, 0u);
    const std::vector<MarkedFrameLog::Seen> frames = m_log.seen();
    uint64_t nCamerasFrames = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        nCamerasFrames += frames[i].bWhole ? 1 : 0;
        if (i > 0) {
            EXPECT_GT(frames[i].nNumber, frames[i - 1].nNumber) << "delivered frame " << i;
        }
    }
    EXPECT_GE(nCamerasFrames, foreign.nFramesSent - foreign.nMayMiss)
        << "of " << frames.size() << " delivered; counted " << m_counters.nCompleted << " complete, " << m_counters.nIncomplete
        << " incomplete, " << m_counters.nLost << " lost; " << m_counters.nFreshStreams << " fresh streams";
    EXPECT_EQ(nCamerasFrames, frames.size()) << "frames not the camera's reached the host";
    // Whole, the other stream's frames count as the camera's broken ones: nothing tells them apart.
    if (!foreign.bWhole) {
        EXPECT_LE(framesCounted(m_counters), foreign.nFramesSent)
            << "completed " << m_counters.nCompleted << ", incomplete " << m_counters.nIncomplete << ", lost " << m_counters.nLost;
    }
}

INSTANTIATE_TEST_SUITE_P(OtherStream, ForeignPacketsTest, ::testing::ValuesIn(kForeignCases),
                         [](const ::testing::TestParamInfo<ForeignCase>& testInfo) { return testInfo.param.szName; });
