// SPDX-License-Identifier: LGPL-2.1-or-later
// A camera that another application controls and streams from, when the library is asked to open it.
#include "controllerprocess.h"
#include "discoveryresponder.h"
#include "grabberfixture.h"
#include "logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using ControlledElsewhereTest = GrabberTest;

// Catches an open that takes the camera from the other application (its frames stop), an open
// that answers success without control, and a refusal the host's log does not explain: one
// warning names the device and the other application.
TEST_F(ControlledElsewhereTest, OpenFailsWithOneWarningAndTheOtherApplicationGoesOnStreaming)
{
    const std::string strName = m_pCamera->name();
    ControllerProcess other(strName);
    ASSERT_TRUE(other.waitForFramesBeyond(0)) << "the other application never streamed";
    ASSERT_GE(IC_GetDeviceCount(), 1);

    LogCapture log;
    EXPECT_EQ(IC_OpenDevByUniqueName(m_hGrabber, strName.c_str()), IC_ERROR);
    const std::vector<LogCapture::Line> lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const LogCapture::Line& line) {
                                return line.eType == QtWarningMsg && line.strText.find(strName) != std::string::npos
                                    && line.strText.find("another application") != std::string::npos;
                            }),
              1);
    const unsigned long nFramesAfterOpen = other.frames();
    EXPECT_TRUE(other.waitForFramesBeyond(nFramesAfterOpen + 10)) << "the other application stopped receiving";
}

namespace {

constexpr const char* kResponderAddress = "127.0.0.74";

}

// Catches an open by name without a list read first, as the module opens, that leaves the
// refusal to Aravis: it tries to take control of the device twice, waiting 2.5 s each time,
// before it opens without control. The library finds the device's address by a discovery of
// its own and asks the device, and nothing of the open claims control.
TEST_F(ControlledElsewhereTest, AnOpenByNameWithoutAListNeverTriesToTakeControl)
{
    ControllerProcess other(m_pCamera->name());
    ASSERT_TRUE(other.waitForFramesBeyond(0)) << "the other application never streamed";
    DiscoveryResponder responder(kResponderAddress, kAddress, {"Aravis", "Fake", "VXRESP74", {0x02, 0, 0, 0, 0, 0x74}});
    ASSERT_TRUE(responder.isRunning()) << responder.why();
    const std::string strName = "Aravis-Fake-VXRESP74";

    LogCapture log;
    EXPECT_EQ(IC_OpenDevByUniqueName(m_hGrabber, strName.c_str()), IC_ERROR);
    EXPECT_EQ(responder.controlClaims(), 0u) << "the open tried to take control of the device";
    const std::vector<LogCapture::Line> lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const LogCapture::Line& line) {
                                return line.eType == QtWarningMsg && line.strText == "open " + strName + ": another application controls the device";
                            }),
              1);
}
