// SPDX-License-Identifier: LGPL-2.1-or-later
// Discovery and opening by unique name, with fake cameras on their own addresses and devices that answer oddly.
#include "discoveryresponder.h"
#include "fakecamera.h"
#include "logcapture.h"
#include "tisgrabber.h"
#include "tisgrabberdevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CameraSpec {
    const char* szAddress;
    const char* szSerial;
    uint32_t nWidth;
};

// Different widths tell through the library alone which camera a name reached.
const CameraSpec kCameras[] = {
    {"127.0.0.12", "VXLIB12", 320},
    {"127.0.0.13", "VXLIB13", 640},
};

int32_t widthThrough(HGRABBER hGrabber)
{
    int32_t nWidth = 0, nHeight = 0, nBits = 0, nFormat = 0;
    EXPECT_EQ(IC_GetImageDescription(hGrabber, &nWidth, &nHeight, &nBits, &nFormat), IC_SUCCESS);
    return nWidth;
}

std::vector<std::string> listedNames()
{
    std::vector<std::string> names;
    const int32_t nCount = IC_GetDeviceCount();
    for (int32_t i = 0; i < nCount; ++i) {
        const char* szName = IC_GetUniqueNamefromList(i);
        names.emplace_back(szName != nullptr ? szName : "");
    }
    return names;
}

// The width of the camera the name opens, 0 when it opens none.
int32_t widthOpenedBy(const std::string& strName)
{
    HGRABBER hGrabber = IC_CreateGrabber();
    if (IC_OpenDevByUniqueName(hGrabber, strName.c_str()) != IC_SUCCESS)
        return 0;
    const int32_t nWidth = widthThrough(hGrabber);
    IC_CloseVideoCaptureDevice(hGrabber);
    return nWidth;
}

bool contains(const std::vector<std::string>& names, const std::string& strName)
{
    return std::find(names.begin(), names.end(), strName) != names.end();
}

}

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const CameraSpec& spec : kCameras) {
            m_cameras.push_back(std::make_unique<FakeCamera>(spec.szAddress, spec.szSerial));
            if (!m_cameras.back()->isRunning())
                FAIL() << m_cameras.back()->why();
            m_cameras.back()->writeRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH, spec.nWidth);
        }
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        m_cameras.clear();
    }

    std::vector<std::unique_ptr<FakeCamera>> m_cameras;
};

// Catches loopback devices missing from discovery, two cameras answering as one, and a name
// that opens some other camera than its own.
TEST_F(DiscoveryTest, ListsBothCamerasAndEachNameReachesItsOwnCamera)
{
    const int32_t nCount = IC_GetDeviceCount();
    ASSERT_GE(nCount, 2);
    std::vector<std::string> names;
    for (int32_t i = 0; i < nCount; ++i) {
        const char* szName = IC_GetUniqueNamefromList(i);
        ASSERT_NE(szName, nullptr) << "index " << i;
        names.emplace_back(szName);
    }
    EXPECT_EQ(IC_GetUniqueNamefromList(nCount), nullptr);
    EXPECT_EQ(IC_GetUniqueNamefromList(-1), nullptr);

    for (size_t i = 0; i < m_cameras.size(); ++i) {
        const std::string strName = m_cameras[i]->name();
        ASSERT_NE(std::find(names.begin(), names.end(), strName), names.end()) << strName << " not listed";
        HGRABBER hGrabber = IC_CreateGrabber();
        ASSERT_EQ(IC_OpenDevByUniqueName(hGrabber, strName.c_str()), IC_SUCCESS);
        EXPECT_EQ(widthThrough(hGrabber), static_cast<int32_t>(kCameras[i].nWidth)) << strName;
        EXPECT_EQ(IC_CloseVideoCaptureDevice(hGrabber), IC_SUCCESS);
    }
}

// Catches an open that falls back to whichever camera Aravis finds first.
TEST_F(DiscoveryTest, UnknownNameFailsAndLeavesTheGrabberUsable)
{
    HGRABBER hGrabber = IC_CreateGrabber();
    EXPECT_EQ(IC_OpenDevByUniqueName(hGrabber, "Aravis-Fake-NOSUCHCAMERA"), IC_ERROR);
    EXPECT_EQ(IC_StartLive(hGrabber, 0), IC_ERROR);
    EXPECT_EQ(IC_OpenDevByUniqueName(hGrabber, m_cameras[0]->name().c_str()), IC_SUCCESS);
}

// Catches a second open that steals or shares the device, on the same grabber or another.
TEST_F(DiscoveryTest, OpenDeviceIsBusyForOtherGrabbersAndTheSameOne)
{
    HGRABBER hFirst = IC_CreateGrabber();
    HGRABBER hSecond = IC_CreateGrabber();
    ASSERT_EQ(IC_OpenDevByUniqueName(hFirst, m_cameras[0]->name().c_str()), IC_SUCCESS);
    EXPECT_EQ(IC_OpenDevByUniqueName(hFirst, m_cameras[0]->name().c_str()), IC_ERROR);
    EXPECT_EQ(IC_OpenDevByUniqueName(hFirst, m_cameras[1]->name().c_str()), IC_ERROR);
    EXPECT_EQ(IC_OpenDevByUniqueName(hSecond, m_cameras[0]->name().c_str()), IC_ERROR);
    EXPECT_EQ(widthThrough(hFirst), static_cast<int32_t>(kCameras[0].nWidth)) << "the first open must stay intact";

    ASSERT_EQ(IC_CloseVideoCaptureDevice(hFirst), IC_SUCCESS);
    EXPECT_EQ(IC_OpenDevByUniqueName(hSecond, m_cameras[0]->name().c_str()), IC_SUCCESS) << "free again after close";
}

// Catches devices described with some other device's strings, the list and the descriptions
// out of step, and answers for indexes the list does not have.
TEST_F(DiscoveryTest, DescribesEachListedCameraAsItAnswered)
{
    const int32_t nCount = IC_GetDeviceCount();
    size_t nFound = 0;
    for (int32_t i = 0; i < nCount; ++i) {
        TIS_DeviceInfo info;
        ASSERT_EQ(TIS_GetDeviceInfo(i, &info), 1) << "index " << i;
        EXPECT_STREQ(info.szUniqueName, IC_GetUniqueNamefromList(i));
        for (size_t j = 0; j < m_cameras.size(); ++j) {
            if (m_cameras[j]->name() != info.szUniqueName)
                continue;
            ++nFound;
            EXPECT_STREQ(info.szVendor, "Aravis");
            EXPECT_STREQ(info.szModel, "Fake");
            EXPECT_STREQ(info.szSerial, kCameras[j].szSerial);
            EXPECT_STREQ(info.szAddress, kCameras[j].szAddress);
            EXPECT_EQ(std::string(info.szMac).size(), 17u) << info.szMac;
        }
    }
    EXPECT_EQ(nFound, m_cameras.size());
    TIS_DeviceInfo info;
    EXPECT_EQ(TIS_GetDeviceInfo(nCount, &info), 0);
    EXPECT_EQ(TIS_GetDeviceInfo(-1, &info), 0);
    EXPECT_EQ(TIS_GetDeviceInfo(0, nullptr), 0);
}

namespace {

// Two cameras, each behind a device that answers discovery for it, both with one name.
const CameraSpec kHidden[] = {
    {"127.0.0.14", "VXHID14", 320},
    {"127.0.0.15", "VXHID15", 640},
};
constexpr const char* kSharedName = "Dup-Cam-S1";
const char* const kSharedAddresses[] = {"127.0.0.17", "127.0.0.18"};

}

class OddAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const CameraSpec& spec : kHidden) {
            m_cameras.push_back(std::make_unique<FakeCamera>(spec.szAddress, spec.szSerial));
            if (!m_cameras.back()->isRunning())
                FAIL() << m_cameras.back()->why();
            m_cameras.back()->writeRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH, spec.nWidth);
        }
        addResponder(kSharedAddresses[0], kHidden[0].szAddress, {"Dup", "Cam", "S1", {0xaa, 0xbb, 0xcc, 0xdd, 0x00, 0x09}});
        addResponder(kSharedAddresses[1], kHidden[1].szAddress, {"Dup", "Cam", "S1", {0xaa, 0xbb, 0xcc, 0xdd, 0x00, 0x0a}});
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    }

    void TearDown() override
    {
        IC_CloseLibrary();
        m_responders.clear();
        m_cameras.clear();
    }

    void addResponder(const char* szAddress, const char* szCamera, DiscoveryResponder::Answer answer)
    {
        m_responders.push_back(std::make_unique<DiscoveryResponder>(szAddress, szCamera, std::move(answer)));
        if (!m_responders.back()->isRunning())
            FAIL() << m_responders.back()->why();
    }

    std::vector<std::unique_ptr<FakeCamera>> m_cameras;
    std::vector<std::unique_ptr<DiscoveryResponder>> m_responders;
};

// Catches two devices with one name listed once, and their listed names reaching the same one.
TEST_F(OddAnswerTest, DevicesSharingANameAreEachListedWithTheirAddress)
{
    const std::vector<std::string> names = listedNames();
    EXPECT_FALSE(contains(names, kSharedName)) << "listed: " << ::testing::PrintToString(names);
    for (size_t i = 0; i < 2; ++i) {
        const std::string strName = std::string(kSharedName) + "@" + kSharedAddresses[i];
        ASSERT_TRUE(contains(names, strName)) << "listed: " << ::testing::PrintToString(names);
        EXPECT_EQ(widthOpenedBy(strName), static_cast<int32_t>(kHidden[i].nWidth)) << strName;
    }
}

// Catches an open of a shared name that reaches whichever device Aravis found last.
TEST_F(OddAnswerTest, OpenOfASharedNameFailsNamingBothAddresses)
{
    listedNames();
    LogCapture log;
    HGRABBER hGrabber = IC_CreateGrabber();
    EXPECT_EQ(IC_OpenDevByUniqueName(hGrabber, kSharedName), IC_ERROR);
    const std::vector<LogCapture::Line> lines = log.lines();
    const bool bWarned = std::any_of(lines.begin(), lines.end(), [](const LogCapture::Line& line) {
        return line.eType == QtWarningMsg && line.strText.find(kSharedAddresses[0]) != std::string::npos
            && line.strText.find(kSharedAddresses[1]) != std::string::npos;
    });
    EXPECT_TRUE(bWarned) << ::testing::PrintToString(log.texts());
    EXPECT_EQ(IC_StartLive(hGrabber, 0), IC_ERROR) << "no device may be open";
}

namespace {

struct CutCase {
    const char* szName;
    size_t nBootstrapBytes;
    const char* szListedBeforeAddress;
    const char* szMac; // as described
};

// Where the answer stops: before the MAC, after the MAC and address, inside the serial.
const CutCase kCutCases[] = {
    {"BeforeTheMac", 0x0C, "--", ""},
    {"AfterTheAddress", 0x30, "--aa:bb:cc:dd:00:08", "aa:bb:cc:dd:00:08"},
    {"InsideTheSerial", 0xE0, "Cut-Short-aa:bb:cc:dd:00:08", "aa:bb:cc:dd:00:08"},
};

constexpr const char* kCutShortAddress = "127.0.0.16";

void PrintTo(const CutCase& cutCase, std::ostream* pStream)
{
    *pStream << cutCase.szName;
}

}

// One camera behind a device that answers discovery for it as a case says, and the library.
class CameraBehindAResponder {
protected:
    void startBehind(const char* szResponder, const DiscoveryResponder::Answer& answer)
    {
        m_pCamera = std::make_unique<FakeCamera>(kHidden[0].szAddress, kHidden[0].szSerial);
        if (!m_pCamera->isRunning())
            FAIL() << m_pCamera->why();
        m_pCamera->writeRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH, kHidden[0].nWidth);
        m_pResponder = std::make_unique<DiscoveryResponder>(szResponder, kHidden[0].szAddress, answer);
        if (!m_pResponder->isRunning())
            FAIL() << m_pResponder->why();
        ASSERT_EQ(IC_InitLibrary(nullptr), IC_SUCCESS);
    }

    void stopAll()
    {
        IC_CloseLibrary();
        m_pResponder.reset();
        m_pCamera.reset();
    }

    std::unique_ptr<FakeCamera> m_pCamera;
    std::unique_ptr<DiscoveryResponder> m_pResponder;
};

class CutShortAnswerTest : public ::testing::TestWithParam<CutCase>, protected CameraBehindAResponder {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startBehind(
            kCutShortAddress, {"Cut", "Short", "S16", {0xaa, 0xbb, 0xcc, 0xdd, 0x00, 0x08}, GetParam().nBootstrapBytes, std::chrono::milliseconds(10)}));
    }

    void TearDown() override { stopAll(); }
};

// Catches a cut-short answer listed under an id that opens nothing, or described with strings
// of another device's answer that the parse of a short packet picked up.
TEST_P(CutShortAnswerTest, IsListedByAnAddressedNameThatOpensIt)
{
    const std::string strName = std::string(GetParam().szListedBeforeAddress) + "@" + kCutShortAddress;
    const std::vector<std::string> names = listedNames();
    ASSERT_TRUE(contains(names, strName)) << "listed: " << ::testing::PrintToString(names);
    EXPECT_EQ(widthOpenedBy(strName), static_cast<int32_t>(kHidden[0].nWidth));

    size_t nAtAddress = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        TIS_DeviceInfo info;
        ASSERT_EQ(TIS_GetDeviceInfo(static_cast<int32_t>(i), &info), 1);
        if (std::string(info.szAddress) != kCutShortAddress)
            continue;
        ++nAtAddress;
        EXPECT_STREQ(info.szUniqueName, strName.c_str());
        EXPECT_STREQ(info.szSerial, "") << "the serial's field is not whole";
        EXPECT_STREQ(info.szMac, GetParam().szMac);
    }
    EXPECT_EQ(nAtAddress, 1u) << "listed: " << ::testing::PrintToString(names);
}

// Aravis reads the short answer, which comes after the camera's, over the camera's, and lists
// the camera's id at the cut-short device's address. Catches the camera's name reaching that device.
TEST_P(CutShortAnswerTest, CamerasOwnNameStillOpensTheCamera)
{
    FakeCamera camera(kHidden[1].szAddress, kHidden[1].szSerial);
    ASSERT_TRUE(camera.isRunning()) << camera.why();
    camera.writeRegister(ARV_FAKE_CAMERA_REGISTER_WIDTH, kHidden[1].nWidth);
    const std::vector<std::string> names = listedNames();
    ASSERT_TRUE(contains(names, camera.name())) << "listed: " << ::testing::PrintToString(names);
    EXPECT_EQ(widthOpenedBy(camera.name()), static_cast<int32_t>(kHidden[1].nWidth));
}

INSTANTIATE_TEST_SUITE_P(Answers, CutShortAnswerTest, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& testInfo) { return testInfo.param.szName; });


namespace {

constexpr const char* kNoAddressResponder = "127.0.0.75";

}

// A device whose discovery answer tells no current IP (0.0.0.0), as one without an address yet.
class NoAddressAnswerTest : public ::testing::Test, protected CameraBehindAResponder {
protected:
    void SetUp() override
    {
        DiscoveryResponder::Answer answer {"No", "Addr", "S75", {0xaa, 0xbb, 0xcc, 0xdd, 0x00, 0x75}};
        answer.bTellsAddress = false;
        ASSERT_NO_FATAL_FAILURE(startBehind(kNoAddressResponder, answer));
    }

    void TearDown() override { stopAll(); }
};

// Catches a device listed at 0.0.0.0, as Aravis read its answer: that name opened something on
// the host's own control port and streamed nothing. The device is listed where it answered from.
TEST_F(NoAddressAnswerTest, IsListedWhereItAnsweredFromAndNeverAt0000)
{
    const std::vector<std::string> names = listedNames();
    for (const std::string& strName : names)
        EXPECT_EQ(strName.find("0.0.0.0"), std::string::npos) << "listed: " << ::testing::PrintToString(names);
    for (size_t i = 0; i < names.size(); ++i) {
        TIS_DeviceInfo info;
        ASSERT_EQ(TIS_GetDeviceInfo(static_cast<int32_t>(i), &info), 1);
        EXPECT_STRNE(info.szAddress, "0.0.0.0") << info.szUniqueName;
    }
    EXPECT_TRUE(contains(names, "No-Addr-S75")) << "listed: " << ::testing::PrintToString(names);
}

// Catches an open of an address no device can have, which Aravis takes as it stands: it
// answered 1 and the stream delivered nothing. It fails, with a warning that says why.
TEST_F(NoAddressAnswerTest, AnOpenOfAnAddressNoDeviceCanHaveFailsSayingWhy)
{
    LogCapture log;
    HGRABBER hGrabber = IC_CreateGrabber();
    EXPECT_EQ(IC_OpenDevByUniqueName(hGrabber, "0.0.0.0"), IC_ERROR);
    const std::vector<std::string> texts = log.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "open 0.0.0.0: the camera cannot stream, its address 0.0.0.0 is no device's"), 1)
        << ::testing::PrintToString(texts);
    EXPECT_EQ(IC_StartLive(hGrabber, 0), IC_ERROR) << "no device may be open";
}
