// SPDX-License-Identifier: LGPL-2.1-or-later
// The built vxCam_120d.so on a simulated camera behind a veth link: discovery, packet size,
// full-size frames on either receive path, and the socket buffer warning.
#include "droppedcapabilities.h"
#include "fakecameraprocess.h"
#include "framecounter.h"
#include "vethlink.h"

#include "frameseen.h"
#include "icameraobject.h"
#include "loadedmodule.h"
#include "receiverchoice.h"
#include "tisgrabberstats.h"

#include <QtCore/QString>

#include <arv.h>
#include <gtest/gtest.h>
#include <linux/capability.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kSerial = "VXVETH1";
constexpr std::chrono::seconds kFrameWait {20};
constexpr size_t kFrames = 30;
// What the library asks for the stream's UDP socket.
constexpr uint64_t kAskedBufferBytes = 16u * 1024u * 1024u;

// The library's warnings, from whichever thread logs them.
class WarningCapture {
public:
    WarningCapture()
    {
        std::lock_guard<std::mutex> lock(s_activeMutex);
        s_pActive = this;
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    // The library's threads may still log as the capture ends (a stream kept after the stop
    // has threads of its own): the handler uses the capture under s_activeMutex only.
    ~WarningCapture()
    {
        std::lock_guard<std::mutex> lock(s_activeMutex);
        qInstallMessageHandler(m_previous);
        s_pActive = nullptr;
    }

    std::vector<QString> containing(const QString& strPart) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<QString> found;
        for (const QString& strLine : m_lines) {
            if (strLine.contains(strPart))
                found.push_back(strLine);
        }
        return found;
    }

private:
    // Passes every line on, so a failing test still shows the log.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& strMessage)
    {
        std::lock_guard<std::mutex> active(s_activeMutex);
        if (s_pActive == nullptr)
            return;
        if (s_pActive->m_previous != nullptr)
            s_pActive->m_previous(type, context, strMessage);
        if (type != QtWarningMsg)
            return;
        std::lock_guard<std::mutex> lock(s_pActive->m_mutex);
        s_pActive->m_lines.push_back(strMessage);
    }

    static inline std::mutex s_activeMutex;
    static inline WarningCapture* s_pActive = nullptr;
    QtMessageHandler m_previous = nullptr;
    // Guards m_lines.
    mutable std::mutex m_mutex;
    std::vector<QString> m_lines;
};

// Fragments this network namespace has reassembled so far: none when every packet fits the MTU.
uint64_t reassembledFragments()
{
    std::ifstream file("/proc/net/snmp");
    std::string strNames;
    std::string strValues;
    std::getline(file, strNames);
    std::getline(file, strValues);
    std::istringstream names(strNames);
    std::istringstream values(strValues);
    std::string strName;
    uint64_t nValue = 0;
    names >> strName;
    values >> strName;
    while (names >> strName && values >> nValue) {
        if (strName == "ReasmReqds")
            return nValue;
    }
    ADD_FAILURE() << "no ReasmReqds in /proc/net/snmp";
    return 0;
}

uint64_t readRmemMax()
{
    uint64_t nBytes = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> nBytes;
    return nBytes;
}

// Through Aravis directly, before the module opens the camera or after it closed it: the
// fake camera keeps its registers between controllers.
class DirectCamera {
public:
    explicit DirectCamera(const std::string& strName)
    {
        GError* error = nullptr;
        m_pCamera = arv_camera_new(strName.c_str(), &error);
        if (error != nullptr) {
            m_strWhy = error->message;
            g_clear_error(&error);
        }
    }
    ~DirectCamera() { g_clear_object(&m_pCamera); }
    DirectCamera(const DirectCamera&) = delete;
    DirectCamera& operator=(const DirectCamera&) = delete;

    bool isOpen() const { return m_pCamera != nullptr; }
    const std::string& why() const { return m_strWhy; }

    int64_t integer(const char* szFeature)
    {
        GError* error = nullptr;
        const int64_t nValue = arv_device_get_integer_feature_value(arv_camera_get_device(m_pCamera), szFeature, &error);
        g_clear_error(&error);
        return nValue;
    }

    // Full HD grey at this rate, or at the top of the camera's frame rate range for 0.
    bool setFullHd(double dRate)
    {
        GError* error = nullptr;
        arv_camera_set_region(m_pCamera, 0, 0, 1920, 1080, &error);
        if (error == nullptr)
            arv_camera_set_pixel_format(m_pCamera, ARV_PIXEL_FORMAT_MONO_8, &error);
        double dMin = 0.0;
        double dMax = 0.0;
        if (error == nullptr)
            arv_camera_get_frame_rate_bounds(m_pCamera, &dMin, &dMax, &error);
        if (error == nullptr)
            arv_camera_set_frame_rate(m_pCamera, dRate > 0.0 ? dRate : dMax, &error);
        if (error == nullptr)
            return true;
        m_strWhy = error->message;
        g_clear_error(&error);
        return false;
    }

private:
    ArvCamera* m_pCamera = nullptr;
    std::string m_strWhy;
};

}

// One link and one camera process behind it per test; each test runs in a process and a
// private network namespace of its own.
class VethTest : public ::testing::Test {
protected:
    void startLink(int nMtu, VethLink::Return path = VethLink::Return::SameLink)
    {
        m_pLink = std::make_unique<VethLink>(nMtu, path);
        ASSERT_TRUE(m_pLink->isUp()) << m_pLink->why();
        m_pFake = std::make_unique<FakeCameraProcess>(VethLink::kCameraAddress, kSerial, FakeCameraProcess::Pace::Realtime,
                                                      m_pLink->cameraNamespace());
        ASSERT_TRUE(m_pFake->isReady()) << m_pFake->why();
        ASSERT_EQ(m_module.error(), "");
        m_param.strCameraName = QString::fromStdString(m_pFake->name());
        m_param.nImageFormat = VxImageFormat_GRAY8;
        m_param.nExposure = 1000;
        m_param.nGain = 1;
        m_pCamera = m_module.create(&m_param, &m_observer);
        ASSERT_NE(m_pCamera, nullptr);
    }

    void TearDown() override
    {
        if (m_pCamera != nullptr) {
            m_pCamera->ICloseCamera();
            m_module.destroy(m_pCamera);
        }
        m_pFake.reset();
        m_pLink.reset();
    }

    TIS_StreamCounters counters() const
    {
        TIS_StreamCounters result {};
        EXPECT_EQ(TIS_GetStreamCounters(m_pFake->name().c_str(), &result), 1);
        return result;
    }

    LoadedModule m_module {VXCAM_MODULE_PATH};
    std::unique_ptr<VethLink> m_pLink;
    std::unique_ptr<FakeCameraProcess> m_pFake;
    CameraParam m_param;
    FrameCounter m_observer;
    ICameraObject* m_pCamera = nullptr;
};

struct LinkCase {
    const char* szName;
    int nMtu;
    int64_t nSmallestPacket; // the negotiated size lies above this and at most at the MTU
};

class VethLinkTest : public VethTest, public ::testing::WithParamInterface<LinkCase> {};

// Catches discovery that stays on loopback, an open by name that cannot cross the link, and a
// packet size left at a default that the MTU fragments or wastes.
TEST_P(VethLinkTest, ListsAndOpensTheCameraByNameWithAPacketSizeThatFitsTheMtu)
{
    startLink(GetParam().nMtu);
    const QList<QString> names = m_pCamera->IGetCameraList();
    ASSERT_TRUE(names.contains(m_param.strCameraName)) << names.size() << " devices listed";
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    m_pCamera->ICloseCamera();

    DirectCamera direct(m_pFake->name());
    ASSERT_TRUE(direct.isOpen()) << direct.why();
    const int64_t nPacketSize = direct.integer("GevSCPSPacketSize");
    EXPECT_GT(nPacketSize, GetParam().nSmallestPacket);
    EXPECT_LE(nPacketSize, GetParam().nMtu);
}

INSTANTIATE_TEST_SUITE_P(Links, VethLinkTest,
                         ::testing::Values(LinkCase {"Mtu1500", 1500, 1000}, LinkCase {"Jumbo9000", 9000, 8000}),
                         [](const ::testing::TestParamInfo<LinkCase>& caseInfo) { return std::string(caseInfo.param.szName); });

struct PathCase {
    const char* szName;
    const char* szReceiver; // as TISGRABBER_RECEIVER names it
    uint32_t nReceivePath;
    double dRate; // 0: the camera's top rate
    int nMtu;
};

class VethStreamTest : public VethTest, public ::testing::WithParamInterface<PathCase> {};

// Catches frames broken by the MTU (or by a packet size that does not fit it), most of them lost
// to a receive path that cannot keep up, miscounted, or a path other than the one the process
// may use.
// The UDP socket does not hold the fake camera's top rate at full HD on a loaded machine
// (it lost four frames in five in some runs), so it is asked for a rate it holds.
TEST_P(VethStreamTest, FullHdFramesArriveCompleteAndCounted)
{
    startLink(GetParam().nMtu);
    {
        DirectCamera direct(m_pFake->name());
        ASSERT_TRUE(direct.isOpen()) << direct.why();
        ASSERT_TRUE(direct.setFullHd(GetParam().dRate)) << direct.why();
    }
    {
        const ReceiverChoice receiver(GetParam().szReceiver);
        ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    }
    const uint64_t nFragmentsBefore = reassembledFragments();
    m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    ASSERT_TRUE(m_observer.waitForFrames(kFrames, kFrameWait));
    m_pCamera->IStopCamera();

    EXPECT_EQ(reassembledFragments(), nFragmentsBefore) << "stream packets larger than the MTU";
    const std::vector<FrameSeen> frames = m_observer.frames();
    EXPECT_EQ(frames.front().nWidth, 1920);
    EXPECT_EQ(frames.front().nHeight, 1080);
    EXPECT_EQ(frames.front().nBitsPerPixel, 8);
    const TIS_StreamCounters seen = counters();
    EXPECT_EQ(seen.nReceivePath, GetParam().nReceivePath);
    EXPECT_GE(seen.nCompleted, frames.size());
    // A path the MTU breaks breaks every frame. Frames lost whole are the machine's: at the top
    // rate a stream thread kept off the processor overflows the packet ring (125 lost beside
    // 30 complete with busy loops on the test's cores), and only the frames at the edges of a
    // drop come out broken; how many a path keeps up with is the benchmark's to show.
    EXPECT_LT(seen.nIncomplete, seen.nCompleted / 2)
        << seen.nIncomplete << " incomplete, " << seen.nLost << " lost of " << seen.nCompleted << " completed";
    EXPECT_EQ(seen.nPacketSocketFallbacks, 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, VethStreamTest,
                         ::testing::Values(PathCase {"OwnReceiverAtTheTopRate", "gvsp", TIS_RECEIVE_PATH_GVSP, 0.0, 1500},
                                           PathCase {"OwnReceiverJumboAtTheTopRate", "gvsp", TIS_RECEIVE_PATH_GVSP, 0.0, 9000},
                                           PathCase {"PacketSocketAtTheTopRate", "packet", TIS_RECEIVE_PATH_PACKET, 0.0, 1500},
                                           PathCase {"PacketSocketJumboAtTheTopRate", "packet", TIS_RECEIVE_PATH_PACKET, 0.0, 9000},
                                           PathCase {"UdpSocketAt25", "udp", TIS_RECEIVE_PATH_UDP, 25.0, 1500},
                                           PathCase {"UdpSocketJumboAt25", "udp", TIS_RECEIVE_PATH_UDP, 25.0, 9000}),
                         [](const ::testing::TestParamInfo<PathCase>& caseInfo) { return std::string(caseInfo.param.szName); });

// Catches a buffer capped at net.core.rmem_max without a word, a warning that repeats with
// every start of the same open, or one that does not name the sizes and the sysctl.
TEST_F(VethTest, ReceiveBufferSmallerThanAskedIsWarnedOncePerOpenAndCounted)
{
    const uint64_t nRmemMax = readRmemMax();
    ASSERT_LT(nRmemMax, kAskedBufferBytes) << "net.core.rmem_max is too large to show a capped buffer";
    startLink(1500);
    // A process without CAP_NET_ADMIN is held to rmem_max; without CAP_NET_RAW it uses the UDP socket.
    DroppedCapabilities dropped({CAP_NET_ADMIN, CAP_NET_RAW});
    ASSERT_TRUE(dropped.isDropped()) << dropped.why();
    WarningCapture warnings;
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    for (int nRun = 0; nRun < 2; ++nRun) {
        ASSERT_EQ(m_pCamera->IStartCamera(), 1);
        m_pCamera->IStopCamera();
    }
    const TIS_StreamCounters seen = counters();
    EXPECT_EQ(seen.nSocketBufferAsked, kAskedBufferBytes);
    EXPECT_EQ(seen.nSocketBufferGranted, nRmemMax);
    const std::vector<QString> lines = warnings.containing(QStringLiteral("net.core.rmem_max"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().contains(QString::number(nRmemMax))) << lines.front().toStdString();
    EXPECT_TRUE(lines.front().contains(QString::number(kAskedBufferBytes))) << lines.front().toStdString();

    m_pCamera->ICloseCamera();
    ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    m_pCamera->IStopCamera();
    EXPECT_EQ(warnings.containing(QStringLiteral("net.core.rmem_max")).size(), 2u);
}

// Catches a stream left waiting on a packet socket that sees none of the camera's packets,
// a fall-back that never comes, comes without its warning, repeats, or is forgotten by the
// next start of the same open.
TEST_F(VethTest, PacketSocketThatSeesNothingFallsBackToTheUdpSocketOnceWithAWarning)
{
    startLink(1500, VethLink::Return::SecondLink);
    {
        DirectCamera direct(m_pFake->name());
        ASSERT_TRUE(direct.isOpen()) << direct.why();
        ASSERT_TRUE(direct.setFullHd(25.0)) << direct.why();
    }
    WarningCapture warnings;
    {
        const ReceiverChoice receiver("packet");
        ASSERT_EQ(m_pCamera->IOpenCamera(), 1);
    }
    m_pCamera->m_nTriggerMode = TriggerMode_FreeRun;
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    ASSERT_TRUE(m_observer.waitForFrames(5, kFrameWait));
    m_pCamera->IStopCamera();
    const TIS_StreamCounters first = counters();
    EXPECT_EQ(first.nReceivePath, static_cast<uint32_t>(TIS_RECEIVE_PATH_UDP));
    EXPECT_EQ(first.nPacketSocketFallbacks, 1u);
    EXPECT_EQ(warnings.containing(QStringLiteral("packet socket delivered no frame")).size(), 1u);

    const size_t nBefore = m_observer.frames().size();
    ASSERT_EQ(m_pCamera->IStartCamera(), 1);
    ASSERT_TRUE(m_observer.waitForFrames(nBefore + 5, kFrameWait));
    m_pCamera->IStopCamera();
    const TIS_StreamCounters second = counters();
    EXPECT_EQ(second.nReceivePath, static_cast<uint32_t>(TIS_RECEIVE_PATH_UDP));
    EXPECT_EQ(second.nPacketSocketFallbacks, 1u);
    EXPECT_EQ(warnings.containing(QStringLiteral("packet socket delivered no frame")).size(), 1u);
    for (const FrameSeen& frame : m_observer.frames())
        EXPECT_EQ(frame.nWidth, 1920);
}
