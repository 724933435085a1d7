// SPDX-License-Identifier: LGPL-2.1-or-later
// `vxcam grab` in each trigger mode and with each image format, on a simulated camera.
#include "pngheader.h"
#include "simulatedcameratest.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

namespace {

class GrabTest : public SimulatedCameraTest {
protected:
    // Runs grab on the fixture's camera to its end, with the results as a JSON document.
    std::unique_ptr<CVxcamRun> grab(const QStringList& arguments)
    {
        auto pRun = std::make_unique<CVxcamRun>(
            QStringList{QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--json")} + arguments);
        EXPECT_TRUE(pRun->waitForExit()) << pRun->transcript();
        return pRun;
    }
};

// Catches snaps that fire no frame or more than one, and a missing snap-to-frame latency.
TEST_F(GrabTest, SoftwareTriggeredModeGivesOneFramePerSnap)
{
    const auto pRun = grab({QStringLiteral("--mode"), QStringLiteral("1"), QStringLiteral("--frames"), QStringLiteral("5"),
                            QStringLiteral("--snap-interval"), QStringLiteral("60")});
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    const QJsonObject camera = pRun->camera();
    EXPECT_EQ(camera.value(QStringLiteral("framesDelivered")).toInt(), 5) << pRun->transcript();
    const QJsonObject snaps = camera.value(QStringLiteral("snaps")).toObject();
    EXPECT_EQ(snaps.value(QStringLiteral("permitted")).toInt(), 5) << pRun->transcript();
    EXPECT_EQ(snaps.value(QStringLiteral("refused")).toInt(-1), 0) << pRun->transcript();
    EXPECT_EQ(camera.value(QStringLiteral("snapToFrameMs")).toObject().value(QStringLiteral("count")).toInt(), 5)
        << pRun->transcript();
}

// Catches a free run that stops early, or frames lost between consecutive numbers.
TEST_F(GrabTest, FreeRunningModeDeliversTheFrameCountWithoutGaps)
{
    const auto pRun = grab({QStringLiteral("--mode"), QStringLiteral("2"), QStringLiteral("--frames"), QStringLiteral("12")});
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    EXPECT_GE(pRun->camera().value(QStringLiteral("framesDelivered")).toInt(), 12) << pRun->transcript();
    EXPECT_EQ(pRun->camera().value(QStringLiteral("lostFrames")).toInt(-1), 0) << pRun->transcript();
}

// Catches snaps still permitted once the frame limit is reached, or refused before it.
TEST_F(GrabTest, FrameLimitModeRefusesSnapsOnceTheLimitIsReached)
{
    const auto pRun = grab({QStringLiteral("--mode"), QStringLiteral("3"), QStringLiteral("--limit"), QStringLiteral("5"),
                            QStringLiteral("--frames"), QStringLiteral("20"), QStringLiteral("--snap-interval"),
                            QStringLiteral("20")});
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    const QRegularExpressionMatch refusal =
        QRegularExpression(QStringLiteral("snap refused: frame number (\\d+) has reached the limit 5")).match(pRun->err());
    ASSERT_TRUE(refusal.hasMatch()) << pRun->transcript();
    EXPECT_GE(refusal.captured(1).toLongLong(), 5) << pRun->transcript();
    EXPECT_FALSE(pRun->err().contains(QStringLiteral("permitted past the frame limit"))) << pRun->transcript();
    const QJsonObject snaps = pRun->camera().value(QStringLiteral("snaps")).toObject();
    EXPECT_GE(snaps.value(QStringLiteral("permitted")).toInt(), 1) << pRun->transcript();
    EXPECT_GE(snaps.value(QStringLiteral("refused")).toInt(), 1) << pRun->transcript();
}

// Catches a save of every k-th frame that skips frames or writes them all.
TEST_F(GrabTest, SaveEveryWritesEveryKthFrameNumbered)
{
    const auto pRun = grab({QStringLiteral("--frames"), QStringLiteral("6"), QStringLiteral("--save"),
                            outputPath(QStringLiteral("run.pgm")), QStringLiteral("--save-every"), QStringLiteral("2")});
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    const QStringList numbered = QDir(m_dir.path()).entryList({QStringLiteral("run-*.pgm")}, QDir::Files);
    EXPECT_EQ(numbered.size(), 3) << numbered.join(QLatin1Char(' ')).toStdString() << "\n" << pRun->transcript();
    EXPECT_TRUE(QFile::exists(outputPath(QStringLiteral("run.pgm"))));
}

// Catches a PGM written with a wrong header or a payload of the wrong size.
TEST_F(GrabTest, SavesAGrayFrameAsPgmOfTheCamerasSize)
{
    const QString path = outputPath(QStringLiteral("frame.pgm"));
    const auto pRun = grab({QStringLiteral("--frames"), QStringLiteral("2"), QStringLiteral("--save"), path});
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pRun->transcript();
    const QByteArray baHeader = QStringLiteral("P5\n%1 %2\n255\n").arg(Width).arg(Height).toLatin1();
    const QByteArray baFile = file.readAll();
    EXPECT_TRUE(baFile.startsWith(baHeader));
    EXPECT_EQ(baFile.size(), baHeader.size() + static_cast<int>(Width * Height));
}

struct FormatCase {
    const char* format;
    bool bColour;
};

void PrintTo(const FormatCase& formatCase, std::ostream* pStream)
{
    *pStream << formatCase.format;
}

class GrabFormatTest : public GrabTest, public ::testing::WithParamInterface<FormatCase> {};

// Catches a PNG whose size or depth differs from the frames the camera streamed, or gray
// frames saved as colour and the reverse, for every format a host may ask for. A 32-bit
// frame's fourth byte is unused, so its PNG holds the 24 bits of colour.
TEST_P(GrabFormatTest, SavesTheLastFrameAsPngOfTheCamerasSizeAndDepth)
{
    const QString path = outputPath(QStringLiteral("frame.png"));
    const auto pRun = grab({QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--format"),
                            QLatin1String(GetParam().format), QStringLiteral("--save"), path});
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    const int nCameraBits = static_cast<int>(m_pCamera->bitsPerPixel());
    const QJsonObject camera = pRun->camera();
    EXPECT_EQ(camera.value(QStringLiteral("bitsPerPixel")).toInt(), nCameraBits) << pRun->transcript();
    EXPECT_EQ(camera.value(QStringLiteral("filesWritten")).toArray(), QJsonArray{path}) << pRun->transcript();
    EXPECT_TRUE(pRun->err().contains(QStringLiteral("bits per pixel     %1 (as received)").arg(nCameraBits)))
        << "the human summary states the depth received\n" << pRun->transcript();
    EXPECT_TRUE(pRun->err().contains(
        QStringLiteral("to %1 (%2x%3, %4 bits per pixel)").arg(path).arg(Width).arg(Height).arg(nCameraBits)))
        << pRun->transcript();
    const PngHeader header = PngHeader::read(path);
    ASSERT_TRUE(header.bValid) << pRun->transcript();
    EXPECT_EQ(header.nWidth, static_cast<int>(Width));
    EXPECT_EQ(header.nHeight, static_cast<int>(Height));
    EXPECT_EQ(header.nBitsPerPixel, nCameraBits == 32 ? 24 : nCameraBits);
    EXPECT_EQ(header.bColour, GetParam().bColour);
}

INSTANTIATE_TEST_SUITE_P(Formats, GrabFormatTest,
    ::testing::Values(FormatCase{"GRAY8", false}, FormatCase{"RGB24", true}, FormatCase{"RGB32", true},
                      FormatCase{"GRAY16", false}),
    [](const ::testing::TestParamInfo<FormatCase>& testInfo) { return std::string(testInfo.param.format); });

} // namespace
