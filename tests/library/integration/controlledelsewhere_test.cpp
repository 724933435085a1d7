// A camera that another application controls and streams from, when the library is asked to open it.
#include "controllerprocess.h"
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
