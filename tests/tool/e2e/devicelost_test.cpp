// SPDX-License-Identifier: LGPL-2.1-or-later
// A simulated camera that disappears in mid-stream.
#include "simulatedcameratest.h"

using DeviceLostTest = SimulatedCameraTest;

// Catches a lost device that hangs the tool, crashes it, goes unreported, or ends with
// success; the module reports the loss some seconds after the camera is gone.
TEST_F(DeviceLostTest, ReportsTheLossStopsClosesAndFailsWithTheSummary)
{
    CVxcamRun run({QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--frames"),
                   QStringLiteral("0"), QStringLiteral("--json"), QStringLiteral("--verbose")});
    ASSERT_GE(run.waitForStderr(QRegularExpression(QStringLiteral("progress: frames [1-9]"))), 0) << run.transcript();
    m_pCamera->stop();
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 1) << run.transcript();
    EXPECT_TRUE(run.err().contains(QStringLiteral("vxcam: device %1 lost in mid-stream; stopped and closed").arg(deviceName())))
        << run.transcript();
    EXPECT_EQ(run.camera().value(QStringLiteral("end")).toString(), QStringLiteral("deviceLost")) << run.transcript();
    EXPECT_GT(run.camera().value(QStringLiteral("framesDelivered")).toInt(), 0) << run.transcript();
    EXPECT_TRUE(run.err().contains(QStringLiteral("ICloseCamera"))) << run.transcript();
}
