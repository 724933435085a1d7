// SPDX-License-Identifier: LGPL-2.1-or-later
// Cameras behind one switch port shaped like a gigabit port with a small buffer, scaled down tenfold: the bandwidth budget's packet delays, and packet sizes found with test packets.
#include "fakecameraprocess.h"
#include "linkshare.h"
#include "logcapture.h"
#include "switchedlink.h"
#include "tisgrabber.h"
#include "tisgrabberlink.h"
#include "tisgrabberstats.h"

#include <arv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The switch's port to the host: a tenth of a gigabit port, so that four cameras' streams
// and their pacing stay within a loaded two-core machine; 96 kB of buffer there hold 7.9 ms,
// as 96 kB do for 0.8 ms at a gigabit.
constexpr uint64_t kPortMegabits = 100;
constexpr const char* kHostInterface = "vxsw0";
constexpr uint32_t kWidth = 512;
constexpr uint32_t kHeight = 512;
constexpr uint32_t kPacketBytes = 1500;
constexpr uint64_t kFramesPerCamera = 24;
// Bounds a hang; a run takes a few seconds.
constexpr std::chrono::seconds kRunWatchdog {60};
constexpr std::chrono::milliseconds kPoll {20};

// The frame rate at which each of nCameras needs dShare of the port together.
double framesPerSecond(int nCameras, double dShare)
{
    LinkShare::Camera camera;
    camera.nPayloadBytes = uint64_t {kWidth} * kHeight;
    camera.nPacketBytes = kPacketBytes;
    return dShare * kPortMegabits * 1e6 / nCameras / static_cast<double>(LinkShare::frameWireBits(camera));
}

TIS_StreamCounters countersOf(const std::string& strName)
{
    TIS_StreamCounters counters {};
    EXPECT_EQ(TIS_GetStreamCounters(strName.c_str(), &counters), 1) << strName;
    return counters;
}

TIS_StreamLink linkOf(const std::string& strName)
{
    TIS_StreamLink link {};
    link.nStructSize = sizeof link;
    EXPECT_EQ(TIS_GetStreamLink(strName.c_str(), &link), 1) << strName;
    return link;
}

uint64_t framesAccountedFor(const TIS_StreamCounters& counters)
{
    return counters.nCompleted + counters.nIncomplete + counters.nLost;
}

// Waits, polling, until the condition holds; false once the watchdog runs out.
template <typename Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kRunWatchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// Through Aravis before the library opens the camera: the fake camera keeps its registers
// between controllers.
bool setFrameRate(const std::string& strAddress, double dRate, std::string& strWhy)
{
    GError* error = nullptr;
    ArvCamera* pCamera = arv_camera_new(strAddress.c_str(), &error);
    if (pCamera != nullptr) {
        arv_camera_set_region(pCamera, 0, 0, kWidth, kHeight, &error);
        if (error == nullptr)
            arv_camera_set_frame_rate(pCamera, dRate, &error);
    }
    if (error != nullptr)
        strWhy = error->message;
    g_clear_error(&error);
    g_clear_object(&pCamera);
    return strWhy.empty();
}

uint32_t packetDelayRegister(const std::string& strAddress)
{
    GError* error = nullptr;
    ArvCamera* pCamera = arv_camera_new(strAddress.c_str(), &error);
    guint32 nDelay = UINT32_MAX;
    if (pCamera != nullptr)
        arv_device_read_register(arv_camera_get_device(pCamera), 0x0D08, &nDelay, &error);
    g_clear_error(&error);
    g_clear_object(&pCamera);
    return nDelay;
}

size_t warningsContaining(const LogCapture& log, const std::string& strPart)
{
    size_t nFound = 0;
    for (const LogCapture::Line& line : log.lines())
        nFound += line.eType == QtWarningMsg && line.strText.find(strPart) != std::string::npos ? 1 : 0;
    return nFound;
}

}

// One switch, its cameras and a grabber on each; each test in a process and a private network
// namespace of its own.
class SharedLinkTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (HGRABBER hGrabber : m_grabbers) {
            IC_StopLive(hGrabber);
            IC_CloseVideoCaptureDevice(hGrabber);
        }
        IC_CloseLibrary();
        m_cameras.clear();
        m_pLink.reset();
    }

    void startNetwork(int nCameras, const SwitchedLink::Shape& shape, double dFramesPerSecond,
                      const std::vector<std::string>& options)
    {
        m_pLink = std::make_unique<SwitchedLink>(nCameras, shape);
        ASSERT_TRUE(m_pLink->isUp()) << m_pLink->why();
        for (int i = 0; i < nCameras; ++i) {
            auto pCamera = std::make_unique<FakeCameraProcess>(SwitchedLink::cameraAddress(i), "VXSHARE" + std::to_string(i),
                                                               FakeCameraProcess::Pace::Realtime, m_pLink->cameraNamespace(i),
                                                               FakeCameraProcess::Stream::Own, options);
            ASSERT_TRUE(pCamera->isReady()) << pCamera->why();
            std::string strWhy;
            ASSERT_TRUE(setFrameRate(SwitchedLink::cameraAddress(i), dFramesPerSecond, strWhy)) << strWhy;
            m_cameras.push_back(std::move(pCamera));
        }
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
        ASSERT_GE(IC_GetDeviceCount(), nCameras);
        for (const auto& pCamera : m_cameras) {
            HGRABBER hGrabber = IC_CreateGrabber();
            ASSERT_NE(hGrabber, nullptr);
            m_grabbers.push_back(hGrabber);
            ASSERT_EQ(IC_OpenDevByUniqueName(hGrabber, pCamera->name().c_str()), IC_SUCCESS) << pCamera->name();
            ASSERT_EQ(IC_SetFormat(hGrabber, IC_COLORFORMAT_Y800), IC_SUCCESS);
        }
    }

    // The cameras on the port at a 100 Mb/s wire, each needing its part of dShare.
    void startCameras(int nCameras, double dShare)
    {
        SwitchedLink::Shape shape;
        shape.nMegabitsPerSecond = kPortMegabits;
        startNetwork(nCameras, shape, framesPerSecond(nCameras, dShare), {"link-mbps=" + std::to_string(kPortMegabits)});
    }

    // Starts every camera, lets each account for kFramesPerCamera frames, stops them all.
    std::vector<TIS_StreamCounters> streamAll()
    {
        for (HGRABBER hGrabber : m_grabbers)
            EXPECT_EQ(IC_StartLive(hGrabber, 0), IC_SUCCESS);
        const bool bCounted = eventually([&] {
            return std::all_of(m_cameras.begin(), m_cameras.end(),
                               [](const auto& pCamera) { return framesAccountedFor(countersOf(pCamera->name())) >= kFramesPerCamera; });
        });
        EXPECT_TRUE(bCounted) << "a camera accounted for fewer than " << kFramesPerCamera << " frames";
        for (HGRABBER hGrabber : m_grabbers)
            EXPECT_EQ(IC_StopLive(hGrabber), IC_SUCCESS);
        std::vector<TIS_StreamCounters> counters;
        for (const auto& pCamera : m_cameras)
            counters.push_back(countersOf(pCamera->name()));
        return counters;
    }

    std::unique_ptr<SwitchedLink> m_pLink;
    std::vector<std::unique_ptr<FakeCameraProcess>> m_cameras;
    std::vector<HGRABBER> m_grabbers;
};

// Shows the fault the budget mends: frames of cameras that fit the link together, sent as
// bursts at line rate, meet at the port and overflow its buffer (the library sets no packet
// delay where it does not know the link's speed).
TEST_F(SharedLinkTest, WithoutTheBudgetFourCamerasThatFitTheLinkLoseFramesAtThePort)
{
    ASSERT_NO_FATAL_FAILURE(startCameras(4, 0.8));
    const std::vector<TIS_StreamCounters> counters = streamAll();
    uint64_t nBroken = 0;
    for (const TIS_StreamCounters& camera : counters)
        nBroken += camera.nIncomplete + camera.nLost;
    EXPECT_GT(nBroken, 0u);
    EXPECT_GT(m_pLink->droppedAtHostPort(), 0u);
    EXPECT_EQ(linkOf(m_cameras[0]->name()).nPacketDelayTicks, 0u);
}

struct SpeedCase {
    const char* szName;
    bool bEnvironment; // TISGRABBER_LINK_SPEED, else TIS_SetLinkSpeed
};

class SharedLinkSpeedTest : public SharedLinkTest, public ::testing::WithParamInterface<SpeedCase> {
protected:
    void SetUp() override
    {
        const std::string strSpeed = std::to_string(kPortMegabits);
        if (GetParam().bEnvironment)
            setenv("TISGRABBER_LINK_SPEED", (std::string(kHostInterface) + "=" + strSpeed).c_str(), 1);
        else
            ASSERT_EQ(TIS_SetLinkSpeed(kHostInterface, kPortMegabits), 1);
    }
};

// Catches packet delays not written, written too small for the sum to fit the port, or
// written only after the frames of a camera that joins have met the others'.
TEST_P(SharedLinkSpeedTest, FourCamerasThatNeedEightyPercentOfTheLinkLoseNoFrame)
{
    ASSERT_NO_FATAL_FAILURE(startCameras(4, 0.8));
    const std::vector<TIS_StreamCounters> counters = streamAll();
    for (size_t i = 0; i < counters.size(); ++i) {
        EXPECT_EQ(counters[i].nIncomplete, 0u) << m_cameras[i]->name();
        EXPECT_EQ(counters[i].nLost, 0u) << m_cameras[i]->name();
        EXPECT_GE(counters[i].nCompleted, kFramesPerCamera) << m_cameras[i]->name();
    }
    EXPECT_EQ(m_pLink->droppedAtHostPort(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SharedLinkSpeedTest,
                         ::testing::Values(SpeedCase {"FromTheEnvironment", true}, SpeedCase {"FromTheExtra", false}),
                         [](const ::testing::TestParamInfo<SpeedCase>& caseInfo) { return std::string(caseInfo.param.szName); });

class SharedLinkBudgetTest : public SharedLinkTest {
protected:
    void SetUp() override { ASSERT_EQ(TIS_SetLinkSpeed(kHostInterface, kPortMegabits), 1); }
};

// Catches cameras that do not fit left to fight at the port (some frames broken, one camera
// starved) and a warning missing or repeated: shared by their needs, each camera drops
// whole frames itself, about as many as the others.
TEST_F(SharedLinkBudgetTest, CamerasThatNeedMoreThanTheLinkAreWarnedOnceAndLoseWholeFramesEvenly)
{
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(startCameras(4, 1.2));
    const std::vector<TIS_StreamCounters> counters = streamAll();
    EXPECT_EQ(warningsContaining(log, "need"), 1u);
    EXPECT_EQ(warningsContaining(log, "frame rates"), 1u);
    uint64_t nFewest = UINT64_MAX;
    uint64_t nMost = 0;
    for (size_t i = 0; i < counters.size(); ++i) {
        EXPECT_EQ(counters[i].nIncomplete, 0u) << m_cameras[i]->name();
        EXPECT_GT(counters[i].nLost, 0u) << m_cameras[i]->name();
        nFewest = std::min(nFewest, counters[i].nCompleted);
        nMost = std::max(nMost, counters[i].nCompleted);
    }
    EXPECT_GT(nFewest, 0u);
    EXPECT_LE(nMost, nFewest * 3 / 2) << "fewest " << nFewest << ", most " << nMost << " frames delivered";
}

// Catches the cameras that stay sped up while a stopped camera still sends its last frame: for
// that time the port carries both.
TEST_F(SharedLinkBudgetTest, TheCamerasThatStayLoseNoFrameWhileOthersStop)
{
    ASSERT_NO_FATAL_FAILURE(startCameras(4, 0.8));
    for (HGRABBER hGrabber : m_grabbers)
        ASSERT_EQ(IC_StartLive(hGrabber, 0), IC_SUCCESS);
    ASSERT_TRUE(eventually([&] { return countersOf(m_cameras[3]->name()).nCompleted >= 4; }));
    ASSERT_EQ(IC_StopLive(m_grabbers[0]), IC_SUCCESS);
    ASSERT_EQ(IC_StopLive(m_grabbers[1]), IC_SUCCESS);
    const uint64_t nBefore = framesAccountedFor(countersOf(m_cameras[3]->name()));
    EXPECT_TRUE(eventually([&] {
        return framesAccountedFor(countersOf(m_cameras[2]->name())) >= nBefore + kFramesPerCamera
            && framesAccountedFor(countersOf(m_cameras[3]->name())) >= nBefore + kFramesPerCamera;
    }));
    EXPECT_EQ(m_pLink->droppedAtHostPort(), 0u);
    for (size_t i = 2; i < 4; ++i) {
        const TIS_StreamCounters counters = countersOf(m_cameras[i]->name());
        EXPECT_EQ(counters.nIncomplete, 0u) << m_cameras[i]->name();
        EXPECT_EQ(counters.nLost, 0u) << m_cameras[i]->name();
    }
}

// Catches a delay on a camera alone, delays not shared anew when a camera leaves, and a close
// that leaves the camera with the budget's delay.
TEST_F(SharedLinkBudgetTest, DelaysAreSharedAnewAsCamerasComeAndGoAndACloseLeavesTheDelayAsFound)
{
    ASSERT_NO_FATAL_FAILURE(startCameras(2, 0.5));
    const std::string strFirst = m_cameras[0]->name();
    ASSERT_EQ(IC_StartLive(m_grabbers[0], 0), IC_SUCCESS);
    EXPECT_EQ(linkOf(strFirst).nPacketDelayTicks, 0u);
    EXPECT_EQ(linkOf(strFirst).nCamerasOnLink, 1u);

    ASSERT_EQ(IC_StartLive(m_grabbers[1], 0), IC_SUCCESS);
    ASSERT_TRUE(eventually([&] { return linkOf(strFirst).nPacketDelayTicks > 0; }));
    const TIS_StreamLink second = linkOf(m_cameras[1]->name());
    EXPECT_GT(second.nPacketDelayTicks, 0u);
    EXPECT_EQ(second.nCamerasOnLink, 2u);
    EXPECT_EQ(second.nLinkBitsPerSecond, kPortMegabits * 1000000);
    EXPECT_EQ(second.nLinkSpeedSource, static_cast<uint32_t>(TIS_LINK_SPEED_SETTING));
    EXPECT_EQ(std::string(second.szInterface), kHostInterface);

    ASSERT_EQ(IC_StopLive(m_grabbers[1]), IC_SUCCESS);
    EXPECT_TRUE(eventually([&] { return linkOf(strFirst).nPacketDelayTicks == 0; }));
    ASSERT_EQ(IC_StopLive(m_grabbers[0]), IC_SUCCESS);
    ASSERT_EQ(IC_CloseVideoCaptureDevice(m_grabbers[1]), IC_SUCCESS);
    EXPECT_EQ(packetDelayRegister(SwitchedLink::cameraAddress(1)), 0u);
}

// Catches a start that waits for the register write of another camera that does not answer.
TEST_F(SharedLinkBudgetTest, AStartDoesNotWaitForTheDelayOfACameraThatDoesNotAnswer)
{
    ASSERT_NO_FATAL_FAILURE(startCameras(2, 0.5));
    const std::string strFrozen = m_cameras[0]->name();
    ASSERT_EQ(IC_StartLive(m_grabbers[0], 0), IC_SUCCESS);
    m_cameras[0]->freeze();
    ASSERT_EQ(IC_StartLive(m_grabbers[1], 0), IC_SUCCESS);
    // Returned while the frozen camera's write is still waiting for its answer.
    EXPECT_EQ(linkOf(strFrozen).nPacketDelayTicks, 0u);
    EXPECT_GT(linkOf(m_cameras[1]->name()).nPacketDelayTicks, 0u);
    m_cameras[0]->thaw();
    EXPECT_TRUE(eventually([&] { return linkOf(strFrozen).nPacketDelayTicks > 0; }));
}

struct MtuCase {
    const char* szName;
    bool bTestPackets;
    uint32_t nFoundBy;  // TIS_PACKET_SIZE_*
    uint32_t nLargest;  // the packet size lies at most here
    uint32_t nSmallest; // and above this
};

class PacketSizeTest : public SharedLinkTest, public ::testing::WithParamInterface<MtuCase> {};

// Catches a packet size taken from the host's MTU where a port on the way carries less: its
// packets are dropped there and no frame arrives whole. Without test packets the size still
// comes from the MTU.
TEST_P(PacketSizeTest, APortWithASmallerMtuThanTheHostsPassesThePacketSizeChosen)
{
    SwitchedLink::Shape shape;
    shape.nHostMtu = 9000;
    shape.nPortMtu = 1500;
    shape.nCameraMtu = 9000;
    std::vector<std::string> options = {"own-stream"};
    if (GetParam().bTestPackets)
        options.emplace_back("test-packets");
    ASSERT_NO_FATAL_FAILURE(startNetwork(1, shape, 20.0, options));
    ASSERT_EQ(IC_StartLive(m_grabbers[0], 0), IC_SUCCESS);
    const TIS_StreamLink link = linkOf(m_cameras[0]->name());
    EXPECT_EQ(link.nPacketSizeFoundBy, GetParam().nFoundBy);
    EXPECT_LE(link.nPacketBytes, GetParam().nLargest);
    EXPECT_GT(link.nPacketBytes, GetParam().nSmallest);
    EXPECT_EQ(link.nInterfaceMtu, 9000u);
    if (!GetParam().bTestPackets)
        return;
    EXPECT_TRUE(eventually([&] { return countersOf(m_cameras[0]->name()).nCompleted >= 10; }));
    EXPECT_EQ(countersOf(m_cameras[0]->name()).nIncomplete, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cameras, PacketSizeTest,
                         ::testing::Values(MtuCase {"WithTestPackets", true, TIS_PACKET_SIZE_TEST_PACKETS, 1500, 1400},
                                           MtuCase {"WithoutTestPackets", false, TIS_PACKET_SIZE_MTU, 9000, 8900}),
                         [](const ::testing::TestParamInfo<MtuCase>& caseInfo) { return std::string(caseInfo.param.szName); });
