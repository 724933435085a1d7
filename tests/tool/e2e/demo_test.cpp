// SPDX-License-Identifier: LGPL-2.1-or-later
// `vxcam demo`, the product's front door, on the simulated cameras it starts itself.
#include "pngheader.h"
#include "testnetwork.h"
#include "vxcamrun.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Catches a demo that fails on its own cameras, skips a stage of the road on one of them, or
// names a last frame it did not write at the cameras' size.
TEST(DemoTest, DrivesTwoCamerasAlongTheWholeRoadAndWritesTheirLastFrames)
{
    if (!CTestNetwork::isReady())
        GTEST_SKIP() << "no private network: " << CTestNetwork::problem().toStdString();
    QTemporaryDir dir;
    CVxcamRun run({QStringLiteral("demo"), QStringLiteral("--cameras"), QStringLiteral("2"), QStringLiteral("--output-dir"),
                   dir.path()});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    for (const QString& serial : {QStringLiteral("VXDEMO1"), QStringLiteral("VXDEMO2")}) {
        const QString device = QStringLiteral("Aravis-Fake-") + serial;
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("simulated camera %1 on \\S+ \\((\\d+)x(\\d+)\\)").arg(device)).match(run.out());
        ASSERT_TRUE(size.hasMatch()) << run.transcript();
        EXPECT_TRUE(run.out().contains(QStringLiteral("\n  %1\n").arg(device))) << "not listed\n" << run.transcript();
        for (const QString& stage : {QStringLiteral("opened with exposure"), QStringLiteral("mode 2, free-running for"),
                                     QStringLiteral("mode 1, software-triggered: 10 snaps"), QStringLiteral("  snap refused"),
                                     QStringLiteral("stopped and closed"), QStringLiteral("deleted")})
            EXPECT_TRUE(run.out().contains(QStringLiteral("[%1] %2").arg(device, stage))) << stage.toStdString();
        const QString image = QDir(dir.path()).filePath(QStringLiteral("vxcam-demo-%1.png").arg(serial));
        EXPECT_TRUE(run.out().contains(QStringLiteral("last frame         %1").arg(image))) << run.transcript();
        const PngHeader header = PngHeader::read(image);
        ASSERT_TRUE(header.bValid) << image.toStdString();
        EXPECT_EQ(header.nWidth, size.captured(1).toInt());
        EXPECT_EQ(header.nHeight, size.captured(2).toInt());
    }
}

} // namespace
