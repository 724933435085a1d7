// SPDX-License-Identifier: LGPL-2.1-or-later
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

// Catches a list that tells names alone, or describes a device with another one's strings.
TEST_F(ListTest, DescribesEachCameraBelowItsName)
{
    CVxcamRun run({QStringLiteral("list")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    const QStringList lines = run.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int nName = lines.indexOf(deviceName());
    ASSERT_GE(nName, 0) << run.transcript();
    ASSERT_LT(nName + 1, lines.size()) << run.transcript();
    const QString expected = QStringLiteral("  vendor Aravis, model Fake, serial %1, address %2, MAC ")
                                 .arg(m_pCamera->serial(), m_pCamera->address());
    EXPECT_TRUE(lines[nName + 1].startsWith(expected)) << run.transcript();
}
