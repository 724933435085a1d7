// Discovery and opening by unique name, with two fake cameras on their own addresses.
#include "fakecamera.h"
#include "tisgrabber.h"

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
