// `vxcam view` as a person sees it: the window on an X server of the test's own, on a simulated camera.
#include "simulatedcameratest.h"
#include "virtualdisplay.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtGui/QImage>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// What the view said about the picture it wrote: the frame on screen and where.
struct Screenshot {
    bool bFound = false;
    QString strPath;
    QSize size;
    uint32_t nFrameNumber = 0;
    QRect rectImage;
    QString strStatus;
};

Screenshot findScreenshot(const QString& out)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^screenshot (\\S+) \\((\\d+)x(\\d+)\\), frame (\\d+) at (\\d+),(\\d+) "
                                          "(\\d+)x(\\d+): (.*)$"),
                           QRegularExpression::MultilineOption)
            .match(out);
    Screenshot shot;
    if (!match.hasMatch())
        return shot;
    shot.bFound = true;
    shot.strPath = match.captured(1);
    shot.size = QSize(match.captured(2).toInt(), match.captured(3).toInt());
    shot.nFrameNumber = match.captured(4).toUInt();
    shot.rectImage = QRect(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(7).toInt(),
                           match.captured(8).toInt());
    shot.strStatus = match.captured(9);
    return shot;
}

// The number after "frames " on a status line; -1 when there is none.
qint64 framesOf(const QString& status)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^frames (\\d+)  \\|")).match(status);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Per channel, over the whole area.
double meanDifference(const QImage& a, const QImage& b)
{
    qint64 nSum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            nSum += std::abs(qRed(pa) - qRed(pb)) + std::abs(qGreen(pa) - qGreen(pb)) + std::abs(qBlue(pa) - qBlue(pb));
        }
    }
    return double(nSum) / (3.0 * a.width() * a.height());
}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

class ViewTest : public SimulatedCameraTest {
protected:
    static void SetUpTestSuite()
    {
        s_pDisplay = std::make_unique<CVirtualDisplay>();
        if (!s_pDisplay->start(&s_strDisplayProblem))
            s_pDisplay.reset();
    }

    static void TearDownTestSuite() { s_pDisplay.reset(); }

    // A suite that cannot set itself up fails rather than skips.
    void SetUp() override
    {
        ASSERT_TRUE(CTestNetwork::isReady()) << CTestNetwork::problem().toStdString();
        ASSERT_TRUE(s_pDisplay) << s_strDisplayProblem.toStdString();
        SimulatedCameraTest::SetUp();
    }

    std::unique_ptr<CVxcamRun> view(const QStringList& arguments)
    {
        return std::make_unique<CVxcamRun>(QStringList{QStringLiteral("view"), QStringLiteral("--quiet"),
                                                       QStringLiteral("--device"), deviceName()}
                                               + arguments,
                                           environment());
    }

    // The test's display has no session bus, and says so: Qt left to look for one has libdbus
    // try to start one, which leaks its buffer (a leak report under AddressSanitizer). The
    // window draws without OpenGL: Qt's GLX integration loads Mesa's driver and unloads it at
    // exit, and what the driver still held then is reported as a leak (Mesa 22.3.6 of Debian 12).
    QStringList environment() const
    {
        return {QStringLiteral("DISPLAY=") + s_pDisplay->name(),
                QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + outputPath(QStringLiteral("no-session-bus")),
                QStringLiteral("QT_XCB_GL_INTEGRATION=none")};
    }

    static std::unique_ptr<CVirtualDisplay> s_pDisplay;
    static QString s_strDisplayProblem;
};

std::unique_ptr<CVirtualDisplay> ViewTest::s_pDisplay;
QString ViewTest::s_strDisplayProblem;

struct FormatCase {
    const char* format;
};

void PrintTo(const FormatCase& formatCase, std::ostream* pStream)
{
    *pStream << formatCase.format;
}

// The simulated camera streams 8-bit gray and 24-bit colour only (it has no Mono16 and no
// RGBA); 16- and 32-bit frames are shown by the tool's own tests of CDisplayImage.
class ViewFormatTest : public ViewTest, public ::testing::WithParamInterface<FormatCase> {};

// Catches a window that stays blank or black, a frame painted with the wrong depth, colour
// order, stride or geometry (the picture's image area must match the frame that Save wrote,
// scaled to it), a frame not scaled to fit with its aspect ratio, and a status line that
// counts no frames.
TEST_P(ViewFormatTest, ShowsTheCamerasFrameScaledToFitWithTheFrameCount)
{
    const QString shotPath = outputPath(QStringLiteral("window.png"));
    const auto pRun = view({QStringLiteral("--format"), QLatin1String(GetParam().format), QStringLiteral("--frames"),
                            QStringLiteral("5"), QStringLiteral("--screenshot"), shotPath, QStringLiteral("--click-save"),
                            QStringLiteral("--save-dir"), m_dir.path()});
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    const Screenshot shot = findScreenshot(pRun->out());
    ASSERT_TRUE(shot.bFound) << pRun->transcript();
    EXPECT_GE(framesOf(shot.strStatus), 5) << pRun->transcript();

    const QImage picture = QImage(shotPath).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), shot.size) << pRun->transcript();
    ASSERT_TRUE(picture.rect().contains(shot.rectImage)) << pRun->transcript();
    EXPECT_LE(std::abs(shot.rectImage.width() * int(Height) - shot.rectImage.height() * int(Width)), int(Width))
        << "not the camera's aspect ratio\n" << pRun->transcript();
    EXPECT_GE(shot.rectImage.width() * 2, picture.width()) << "not scaled to fit\n" << pRun->transcript();

    const QRegularExpressionMatch saved =
        QRegularExpression(QStringLiteral("saved frame (\\d+) to (\\S+) \\(%1x%2,").arg(Width).arg(Height)).match(pRun->out());
    ASSERT_TRUE(saved.hasMatch()) << pRun->transcript();
    EXPECT_EQ(saved.captured(1).toUInt(), shot.nFrameNumber) << pRun->transcript();
    const QImage frame = QImage(saved.captured(2)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(frame.isNull()) << pRun->transcript();

    const QImage shown = picture.copy(shot.rectImage);
    EXPECT_GE(distinctColours(shown), 64) << "no test pattern on screen\n" << pRun->transcript();
    const QImage expected = frame.scaled(shot.rectImage.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(meanDifference(shown, expected), 8.0) << "the picture differs from the frame\n" << pRun->transcript();
}

INSTANTIATE_TEST_SUITE_P(Formats, ViewFormatTest,
    ::testing::Values(FormatCase{"GRAY8"}, FormatCase{"RGB24"}),
    [](const ::testing::TestParamInfo<FormatCase>& testInfo) { return std::string(testInfo.param.format); });

// Catches a Snap button that fires no trigger or more than one, a software-triggered mode
// that streams without snaps, and a status line that does not follow the frames.
TEST_F(ViewTest, SnapButtonInSoftwareTriggeredModeRaisesTheFrameCountByOne)
{
    constexpr int Clicks = 3;
    const auto pRun = view({QStringLiteral("--mode"), QStringLiteral("1"), QStringLiteral("--click-snap"),
                            QString::number(Clicks), QStringLiteral("--screenshot"), outputPath(QStringLiteral("w.png"))});
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    const QRegularExpressionMatch before =
        QRegularExpression(QStringLiteral("^before the first snap: (.*)$"), QRegularExpression::MultilineOption)
            .match(pRun->out());
    ASSERT_TRUE(before.hasMatch()) << pRun->transcript();
    EXPECT_EQ(framesOf(before.captured(1)), 0) << pRun->transcript();
    for (int i = 1; i <= Clicks; ++i) {
        const QRegularExpressionMatch answered =
            QRegularExpression(QStringLiteral("^snap %1 answered: (.*)$").arg(i), QRegularExpression::MultilineOption)
                .match(pRun->out());
        ASSERT_TRUE(answered.hasMatch()) << "snap " << i << "\n" << pRun->transcript();
        EXPECT_EQ(framesOf(answered.captured(1)), i) << pRun->transcript();
    }
    const Screenshot shot = findScreenshot(pRun->out());
    ASSERT_TRUE(shot.bFound) << pRun->transcript();
    EXPECT_EQ(framesOf(shot.strStatus), Clicks) << pRun->transcript();
}

// Catches the frame-limit mode started as another (no frames, as in mode 1) or with a limit
// that stops the stream, and a status line that does not say the limit is reached.
TEST_F(ViewTest, FrameLimitModeStreamsOnPastTheLimitAndSaysSo)
{
    const auto pRun = view({QStringLiteral("--mode"), QStringLiteral("3"), QStringLiteral("--limit"), QStringLiteral("3"),
                            QStringLiteral("--frames"), QStringLiteral("6"), QStringLiteral("--screenshot"),
                            outputPath(QStringLiteral("w.png"))});
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    EXPECT_TRUE(pRun->out().contains(QStringLiteral("(mode 3, free-running, frame limit 3)"))) << pRun->transcript();
    const Screenshot shot = findScreenshot(pRun->out());
    ASSERT_TRUE(shot.bFound) << pRun->transcript();
    EXPECT_GE(framesOf(shot.strStatus), 6) << pRun->transcript();
    EXPECT_TRUE(shot.strStatus.contains(QStringLiteral("limit 3 reached"))) << pRun->transcript();
}

// Catches Ctrl-C that kills the view before it stops, closes and deletes the camera, in the
// contract's order.
TEST_F(ViewTest, CtrlCClosesTheWindowThenStopsClosesAndDeletes)
{
    CVxcamRun run({QStringLiteral("view"), QStringLiteral("--verbose"), QStringLiteral("--device"), deviceName()},
                  environment());
    ASSERT_TRUE(run.waitForStdout(QRegularExpression(QStringLiteral("showing ")))) << run.transcript();
    run.interrupt();
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    const int nWindow = run.out().indexOf(QStringLiteral("closed the window"));
    const int nClosed = run.out().indexOf(QStringLiteral("stopped and closed"));
    const int nDeleted = run.out().indexOf(QStringLiteral("deleted"));
    EXPECT_GE(nWindow, 0) << run.transcript();
    EXPECT_GT(nClosed, nWindow) << run.transcript();
    EXPECT_GT(nDeleted, nClosed) << run.transcript();
    const int nClose = run.err().indexOf(QStringLiteral("ICloseCamera"));
    EXPECT_GE(nClose, 0) << run.transcript();
    EXPECT_GT(run.err().indexOf(QStringLiteral("~CCameraGige")), nClose) << run.transcript();
}

struct BadViewInput {
    const char* name;
    std::vector<const char*> arguments;
    int nExitCode;
    const char* errorLine;
};

void PrintTo(const BadViewInput& input, std::ostream* pStream)
{
    *pStream << input.name;
}

class ViewBadInputTest : public ::testing::TestWithParam<BadViewInput> {};

// Catches a view started on options that make no sense (a script that would wait forever, a
// picture in a format it does not write), or a process that Qt ends for want of a display
// instead of saying so.
TEST_P(ViewBadInputTest, EndsWithItsErrorLineAndExitCode)
{
    QStringList arguments{QStringLiteral("view")};
    for (const char* argument : GetParam().arguments)
        arguments << QString::fromUtf8(argument);
    CVxcamRun run(arguments, {QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY="), QStringLiteral("QT_QPA_PLATFORM=")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), GetParam().nExitCode) << run.transcript();
    EXPECT_TRUE(run.err().contains(QStringLiteral("vxcam: ") + QString::fromUtf8(GetParam().errorLine))) << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Inputs, ViewBadInputTest,
    ::testing::Values(
        BadViewInput{"NoCamera", {}, 2, "view needs either --device NAME or --demo"},
        BadViewInput{"DeviceAndDemo", {"--device", "x", "--demo"}, 2, "view needs either --device NAME or --demo"},
        BadViewInput{"ClicksOutsideModeOne", {"--demo", "--click-snap", "2"}, 2, "--click-snap applies to --mode 1 only"},
        BadViewInput{"MoreFramesThanSnaps", {"--demo", "--mode", "1", "--click-snap", "1", "--frames", "2", "--screenshot", "a.png"}, 2,
                     "in mode 1 only snaps bring frames"},
        BadViewInput{"ScreenshotNotPng", {"--demo", "--screenshot", "a.jpg"}, 2, "a.jpg: the window's picture is saved as .png"},
        BadViewInput{"NoDisplay", {"--demo"}, 1, "view needs a display, and DISPLAY is not set"}),
    [](const ::testing::TestParamInfo<BadViewInput>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
