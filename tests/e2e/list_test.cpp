// `vxcam list` on simulated cameras.
#include "simulatedcameratest.h"

using ListTest = SimulatedCameraTest;

// Catches a list that misses a device, merges two, or shows names other than their unique names.
TEST_F(ListTest, ShowsEverySimulatedCameraByItsUniqueName)
{
    CSimulatedCamera second(QLatin1String(CTestNetwork::SecondAddress), QStringLiteral("E2E02"));
    ASSERT_TRUE(second.isRunning());
    CVxcamRun run({QStringLiteral("list")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    const QStringList names = run.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(names.contains(deviceName())) << run.transcript();
    EXPECT_TRUE(names.contains(second.deviceId())) << run.transcript();
}
