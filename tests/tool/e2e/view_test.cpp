// SPDX-License-Identifier: LGPL-2.1-or-later
// `vxcam view` as a person sees it: the window on an X server of the test's own, on a simulated camera.
#include "simulatedcameratest.h"
#include "withdisplay.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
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

// The lines of a run's stderr that are warnings.
QStringList warningsOf(const QString& err)
{
    QStringList warnings;
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("vxcam: warning: ")))
            warnings << line;
    }
    return warnings;
}

// The line of a run's stderr that is its error ("vxcam: ..." but not a warning).
QString errorOf(const QString& err)
{
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("vxcam: ")) && !line.startsWith(QLatin1String("vxcam: warning: ")))
            return line;
    }
    return QString();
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

class ViewTest : public WithDisplay<SimulatedCameraTest> {
protected:
    // A suite that cannot set itself up fails rather than skips.
    void SetUp() override
    {
        ASSERT_TRUE(CTestNetwork::isReady()) << CTestNetwork::problem().toStdString();
        ASSERT_TRUE(isDisplayUp()) << displayProblem();
        SimulatedCameraTest::SetUp();
    }

    std::unique_ptr<CVxcamRun> view(const QStringList& arguments)
    {
        return std::make_unique<CVxcamRun>(QStringList{QStringLiteral("view"), QStringLiteral("--quiet"),
                                                       QStringLiteral("--device"), deviceName()}
                                               + arguments,
                                           environment());
    }

    QStringList environment() const { return viewEnvironment(outputPath(QStringLiteral("no-session-bus"))); }
};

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

// Catches Qt's own lines as the window system starts (a runtime folder it makes up) in the
// tool's default output, which is for the user.
TEST_F(ViewTest, QtsOwnLinesStayOutOfTheDefaultOutput)
{
    CVxcamRun run({QStringLiteral("view"), QStringLiteral("--device"), deviceName(), QStringLiteral("--frames"), QStringLiteral("1"),
                   QStringLiteral("--screenshot"), outputPath(QStringLiteral("w.png"))},
                  environment() << QStringLiteral("XDG_RUNTIME_DIR="));
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    EXPECT_EQ(run.err().toStdString(), "") << run.transcript();
}

// Catches a picture's path written into the script's line as a pattern, its "%1" taken for a
// place of the figures that follow.
TEST_F(ViewTest, ScreenshotLineNamesThePathAsTyped)
{
    const QString shotPath = outputPath(QStringLiteral("w%2%1.png"));
    const auto pRun = view({QStringLiteral("--frames"), QStringLiteral("1"), QStringLiteral("--screenshot"), shotPath});
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    EXPECT_EQ(findScreenshot(pRun->out()).strPath.toStdString(), shotPath.toStdString()) << pRun->transcript();
    EXPECT_FALSE(QImage(shotPath).isNull()) << pRun->transcript();
}

// Catches a window title that names neither the device nor the mode it runs in.
TEST_F(ViewTest, WindowTitleNamesTheDeviceAndTheMode)
{
    const auto pRun = view({QStringLiteral("--mode"), QStringLiteral("3"), QStringLiteral("--limit"), QStringLiteral("3"),
                            QStringLiteral("--frames"), QStringLiteral("1"), QStringLiteral("--screenshot"),
                            outputPath(QStringLiteral("w.png"))});
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    const QRegularExpressionMatch title =
        QRegularExpression(QStringLiteral("^window title: (.*)$"), QRegularExpression::MultilineOption).match(pRun->out());
    ASSERT_TRUE(title.hasMatch()) << pRun->transcript();
    EXPECT_TRUE(title.captured(1).contains(deviceName())) << pRun->transcript();
    EXPECT_TRUE(title.captured(1).contains(QStringLiteral("mode 3, free-running, frame limit 3"))) << pRun->transcript();
}

struct SettingCase {
    const char* name;
    const char* startOption; // what the camera is opened with
    const char* startValue;
    const char* typeOption;  // what a person types into the box while it streams
    uint32_t nTyped;
    uint32_t (CSimulatedCamera::*read)() const;
};

void PrintTo(const SettingCase& settingCase, std::ostream* pStream)
{
    *pStream << settingCase.name;
}

class ViewSettingTest : public ViewTest, public ::testing::WithParamInterface<SettingCase> {};

// Catches a box whose value never reaches the camera (read back from the camera's own
// register), or reaches it only at the next open.
TEST_P(ViewSettingTest, ValueTypedIntoTheBoxReachesTheCamera)
{
    const SettingCase& settingCase = GetParam();
    const auto pRun = view({QLatin1String(settingCase.startOption), QLatin1String(settingCase.startValue),
                            QLatin1String(settingCase.typeOption), QString::number(settingCase.nTyped),
                            QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--screenshot"),
                            outputPath(QStringLiteral("w.png"))});
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    const int nSet = pRun->out().indexOf(QStringLiteral("set to %1").arg(settingCase.nTyped));
    EXPECT_GE(nSet, 0) << pRun->transcript();
    EXPECT_LT(nSet, pRun->out().indexOf(QStringLiteral("closed the window"))) << pRun->transcript();
    EXPECT_EQ((m_pCamera.get()->*settingCase.read)(), settingCase.nTyped) << pRun->transcript();
}

INSTANTIATE_TEST_SUITE_P(Settings, ViewSettingTest,
    ::testing::Values(SettingCase{"Exposure", "--exposure", "1000", "--type-exposure", 2500, &CSimulatedCamera::exposureUs},
                      SettingCase{"Gain", "--gain", "2", "--type-gain", 5, &CSimulatedCamera::gain}),
    [](const ::testing::TestParamInfo<SettingCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches a view that says nothing where `grab` warns that the frames arrive at another depth
// than the format asked for, or says it otherwise.
TEST_F(ViewTest, WarnsOfTheFormatAsGrabDoes)
{
    const QStringList format{QStringLiteral("--format"), QStringLiteral("RGB32"), QStringLiteral("--frames"), QStringLiteral("2")};
    const auto pView = view(format + QStringList{QStringLiteral("--screenshot"), outputPath(QStringLiteral("w.png"))});
    ASSERT_TRUE(pView->waitForExit()) << pView->transcript();
    CVxcamRun grab(QStringList{QStringLiteral("--quiet"), QStringLiteral("grab"), QStringLiteral("--device"), deviceName()} + format);
    ASSERT_TRUE(grab.waitForExit()) << grab.transcript();
    EXPECT_FALSE(warningsOf(grab.err()).isEmpty()) << grab.transcript();
    EXPECT_EQ(warningsOf(pView->err()).join(QLatin1Char('\n')).toStdString(),
              warningsOf(grab.err()).join(QLatin1Char('\n')).toStdString())
        << pView->transcript() << grab.transcript();
}

struct PathCase {
    const char* name;
    const char* path; // under the test's directory
    bool bDirectory;  // the path is made a directory first
};

void PrintTo(const PathCase& pathCase, std::ostream* pStream)
{
    *pStream << pathCase.name;
}

class ViewScreenshotPathTest : public ViewTest, public ::testing::WithParamInterface<PathCase> {};

// Catches a screenshot path found unwritable only after the camera streamed, or refused in
// other words than `grab --save` refuses the same path.
TEST_P(ViewScreenshotPathTest, IsRefusedBeforeStreamingAsGrabRefusesIt)
{
    const QString path = outputPath(QLatin1String(GetParam().path));
    if (GetParam().bDirectory) {
        ASSERT_TRUE(QDir().mkpath(path));
    }
    const auto pView = view({QStringLiteral("--screenshot"), path});
    ASSERT_TRUE(pView->waitForExit()) << pView->transcript();
    EXPECT_EQ(pView->exitCode(), 1) << pView->transcript();
    EXPECT_FALSE(pView->out().contains(QStringLiteral("showing "))) << pView->transcript();
    CVxcamRun grab({QStringLiteral("--quiet"), QStringLiteral("grab"), QStringLiteral("--device"), deviceName(),
                    QStringLiteral("--save"), path});
    ASSERT_TRUE(grab.waitForExit()) << grab.transcript();
    EXPECT_FALSE(errorOf(grab.err()).isEmpty()) << grab.transcript();
    EXPECT_EQ(errorOf(pView->err()).toStdString(), errorOf(grab.err()).toStdString()) << pView->transcript()
                                                                                     << grab.transcript();
}

INSTANTIATE_TEST_SUITE_P(Paths, ViewScreenshotPathTest,
    ::testing::Values(PathCase{"NoSuchDirectory", "missing/w.png", false}, PathCase{"ADirectory", "w.png", true}),
    [](const ::testing::TestParamInfo<PathCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches `view --demo` that needs root for its private network: a user without it gets
// the network through a user namespace, as `vxcam demo` does, only before Qt's threads start.
TEST_F(ViewTest, DemoRunsForAUserWithoutRoot)
{
    constexpr int Nobody = 65534;
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                         | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                         | QFileDevice::ExeOther));
    const QString shotPath = outputPath(QStringLiteral("demo.png"));
    QProcess process;
    process.setProgram(QStringLiteral("setpriv"));
    process.setArguments({QStringLiteral("--reuid=%1").arg(Nobody), QStringLiteral("--regid=%1").arg(Nobody),
                          QStringLiteral("--clear-groups"), QStringLiteral(VXCAM_PATH), QStringLiteral("--quiet"),
                          QStringLiteral("view"), QStringLiteral("--demo"), QStringLiteral("--frames"), QStringLiteral("3"),
                          QStringLiteral("--screenshot"), shotPath});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR")); // root's, which the user may not use
    for (const QString& setting : this->environment())
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    process.start();
    ASSERT_TRUE(process.waitForStarted()) << "setpriv (util-linux): " << process.errorString().toStdString();
    ASSERT_TRUE(process.waitForFinished(CVxcamRun::DefaultTimeoutMs));
    const std::string transcript = (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
    EXPECT_EQ(process.exitCode(), 0) << transcript;
    EXPECT_NE(transcript.find("private loopback network with 127.0.0.2"), std::string::npos) << transcript;
    EXPECT_FALSE(QImage(shotPath).isNull()) << transcript;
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
        BadViewInput{"DeviceAndDemo", {"--device", "x", "--demo"}, 2, "view takes --device NAME or --demo, not both"},
        BadViewInput{"PickWithADevice", {"--device", "x", "--pick", "1"}, 2,
                     "--pick and --picker-screenshot go with the picker, without --device and --demo"},
        BadViewInput{"PickerScreenshotNotPng", {"--picker-screenshot", "p.jpg"}, 2, "p.jpg: the window's picture is saved as .png"},
        BadViewInput{"ClicksOutsideModeOne", {"--demo", "--click-snap", "2"}, 2, "--click-snap applies to --mode 1 only"},
        BadViewInput{"MoreFramesThanSnaps", {"--demo", "--mode", "1", "--click-snap", "1", "--frames", "2", "--screenshot", "a.png"}, 2,
                     "in mode 1 only snaps bring frames"},
        BadViewInput{"ScreenshotNotPng", {"--demo", "--screenshot", "a.jpg"}, 2, "a.jpg: the window's picture is saved as .png"},
        BadViewInput{"WindowTooSmall", {"--demo", "--window-size", "200x100"}, 2,
                     "--window-size 200x100: expected WIDTHxHEIGHT, at least 320x240"},
        BadViewInput{"WindowSizeNotANumber", {"--demo", "--window-size", "800"}, 2, "--window-size 800: expected WIDTHxHEIGHT"},
        BadViewInput{"NoDisplay", {"--demo"}, 1, "view needs a display, and DISPLAY is not set"}),
    [](const ::testing::TestParamInfo<BadViewInput>& testInfo) { return std::string(testInfo.param.name); });

} // namespace

namespace {

struct ViewSetCase {
    const char* name;
    QStringList options; // after view --device NAME --frames 3 --screenshot FILE --click-save
    uint32_t nWidthAfter; // 0: the camera's own
};

void PrintTo(const ViewSetCase& viewCase, std::ostream* pStream)
{
    *pStream << viewCase.name;
}

class ViewSetTest : public ViewTest, public ::testing::WithParamInterface<ViewSetCase> {};

// Catches --set refused or not written before the frames come, not put back once the window
// closes, or put back despite --keep.
TEST_P(ViewSetTest, FramesHaveTheSetValueAndTheCameraIsLeftAsAsked)
{
    const auto pRun = view(QStringList{QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--screenshot"),
                                       outputPath(QStringLiteral("window.png")), QStringLiteral("--click-save"),
                                       QStringLiteral("--save-dir"), m_dir.path()}
                           + GetParam().options);
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("saved frame \\d+ to \\S+ \\(256x%1,").arg(Height)).match(pRun->out()).hasMatch())
        << pRun->transcript();
    EXPECT_EQ(m_pCamera->width(), GetParam().nWidthAfter == 0 ? Width : GetParam().nWidthAfter) << pRun->transcript();
}

INSTANTIATE_TEST_SUITE_P(View, ViewSetTest, ::testing::Values(
    ViewSetCase{"PutBackAsFound", {QStringLiteral("--set"), QStringLiteral("Width=256")}, 0},
    ViewSetCase{"KeptWithKeep", {QStringLiteral("--set"), QStringLiteral("Width=256"), QStringLiteral("--keep")}, 256}),
    [](const ::testing::TestParamInfo<ViewSetCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches a view that opens its window although a --set was refused, or exits with a code
// that does not say the value was wrong.
TEST_F(ViewTest, RefusedSetEndsTheViewBeforeItShows)
{
    const auto pRun = view({QStringLiteral("--set"), QStringLiteral("Height=0")});
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    EXPECT_EQ(pRun->exitCode(), 2) << pRun->transcript();
    EXPECT_TRUE(pRun->err().contains(QStringLiteral("Height=0 is refused: the camera allows 1..2048"))) << pRun->transcript();
    EXPECT_FALSE(pRun->out().contains(QStringLiteral("showing "))) << pRun->transcript();
    EXPECT_EQ(m_pCamera->height(), Height) << pRun->transcript();
}

}

namespace {

// The line the script prints beside the screenshot: what the boxes show.
QString settingsShown(const QString& out)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^settings shown: (.*)$"), QRegularExpression::MultilineOption).match(out);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Catches boxes that show a value of their own (10000 us, gain 1) under automatic control
// rather than the camera's, read back.
TEST_F(ViewTest, BoxesShowTheCamerasValuesUnderAutomaticControl)
{
    CVxcamRun set({QStringLiteral("set"), QStringLiteral("--device"), deviceName(), QStringLiteral("ExposureTimeAbs=7321"),
                   QStringLiteral("GainRaw=3")});
    ASSERT_TRUE(set.waitForExit()) << set.transcript();
    ASSERT_EQ(set.exitCode(), 0) << set.transcript();
    const auto pRun = view({QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--screenshot"),
                            outputPath(QStringLiteral("w.png"))});
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    EXPECT_EQ(settingsShown(pRun->out()).toStdString(), "exposure 7321 \u00b5s (auto), gain 3 (auto)") << pRun->transcript();
}

struct RefusalCase {
    const char* name;
    const char* typeOption;
    const char* typed;
    const char* warning;
};

void PrintTo(const RefusalCase& refusalCase, std::ostream* pStream)
{
    *pStream << refusalCase.name;
}

class ViewRefusalTest : public ViewTest, public ::testing::WithParamInterface<RefusalCase> {};

// Catches a value outside the camera's range sent silently as another one (the box clamping
// it), or dropped without the warning grab gives for it.
TEST_P(ViewRefusalTest, AValueOutsideTheRangeIsRefusedWithGrabsWarningAndNotSent)
{
    const auto pRun = view({QStringLiteral("--exposure"), QStringLiteral("1000"), QStringLiteral("--gain"), QStringLiteral("2"),
                            QLatin1String(GetParam().typeOption), QLatin1String(GetParam().typed), QStringLiteral("--frames"),
                            QStringLiteral("3"), QStringLiteral("--screenshot"), outputPath(QStringLiteral("w.png"))});
    ASSERT_TRUE(pRun->waitForExit()) << pRun->transcript();
    EXPECT_EQ(pRun->exitCode(), 0) << pRun->transcript();
    EXPECT_TRUE(pRun->err().contains(QLatin1String(GetParam().warning))) << pRun->transcript();
    EXPECT_FALSE(pRun->out().contains(QStringLiteral("set to %1").arg(QLatin1String(GetParam().typed)))) << pRun->transcript();
    EXPECT_EQ(m_pCamera->exposureUs(), 1000u) << pRun->transcript();
    EXPECT_EQ(m_pCamera->gain(), 2u) << pRun->transcript();
}

INSTANTIATE_TEST_SUITE_P(Values, ViewRefusalTest, ::testing::Values(
    RefusalCase{"ExposureAboveTheRange", "--type-exposure", "20000000",
                "vxcam: warning: exposure 20000000 us is outside the camera's range"},
    RefusalCase{"GainAboveTheRange", "--type-gain", "11", "vxcam: warning: gain 11 is outside the camera's range"}),
    [](const ::testing::TestParamInfo<RefusalCase>& testInfo) { return std::string(testInfo.param.name); });

}

namespace {

// The line the view prints of what it shows: the title.
QString titleOf(const QString& out)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^window title: (.*)$"), QRegularExpression::MultilineOption).match(out);
    return match.hasMatch() ? match.captured(1) : QString();
}

struct PickCase {
    const char* szName;
    int nRow; // from 1
};

void PrintTo(const PickCase& pickCase, std::ostream* pStream)
{
    *pStream << pickCase.szName;
}

class ViewPickerTest : public ViewTest, public ::testing::WithParamInterface<PickCase> {};

// Catches a view without --device that refuses to start rather than offering the listed
// cameras, a picker that lists other devices than the module does, and one that shows
// another camera than the row clicked.
TEST_P(ViewPickerTest, OffersTheListedCamerasAndShowsTheOnePicked)
{
    const CSimulatedCamera second(QLatin1String(CTestNetwork::SecondAddress), QStringLiteral("E2E02"));
    ASSERT_TRUE(second.isRunning());
    const QString pickerShot = outputPath(QStringLiteral("picker.png"));
    CVxcamRun run({QStringLiteral("view"), QStringLiteral("--quiet"), QStringLiteral("--pick"), QString::number(GetParam().nRow),
                   QStringLiteral("--picker-screenshot"), pickerShot, QStringLiteral("--frames"), QStringLiteral("2"),
                   QStringLiteral("--screenshot"), outputPath(QStringLiteral("w.png"))},
                  environment());
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    const QRegularExpressionMatch listed =
        QRegularExpression(QStringLiteral("^picker screenshot \\S+ \\((\\d+)x(\\d+)\\): 2 devices listed: (\\S+), (\\S+)$"),
                           QRegularExpression::MultilineOption)
            .match(run.out());
    ASSERT_TRUE(listed.hasMatch()) << run.transcript();
    const QStringList rows{listed.captured(3), listed.captured(4)};
    EXPECT_TRUE(rows.contains(deviceName()) && rows.contains(second.deviceId())) << run.transcript();
    EXPECT_EQ(QImage(pickerShot).size(), QSize(listed.captured(1).toInt(), listed.captured(2).toInt())) << run.transcript();
    const QString picked = rows.value(GetParam().nRow - 1);
    EXPECT_TRUE(run.out().contains(QStringLiteral("picked %1 of the 2 listed").arg(picked))) << run.transcript();
    EXPECT_TRUE(titleOf(run.out()).startsWith(picked + QStringLiteral(" \u2014"))) << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Rows, ViewPickerTest, ::testing::Values(PickCase{"FirstRow", 1}, PickCase{"SecondRow", 2}),
                         [](const ::testing::TestParamInfo<PickCase>& testInfo) { return std::string(testInfo.param.szName); });

// Catches a picker shown for one camera, where there is nothing to pick, and a view that
// does not say which camera it took.
TEST_F(ViewTest, WithoutADeviceTheOneCameraListedIsShownWithoutThePicker)
{
    CVxcamRun run({QStringLiteral("view"), QStringLiteral("--quiet"), QStringLiteral("--picker-screenshot"),
                   outputPath(QStringLiteral("picker.png")), QStringLiteral("--frames"), QStringLiteral("2"),
                   QStringLiteral("--screenshot"), outputPath(QStringLiteral("w.png"))},
                  environment());
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    EXPECT_TRUE(run.out().contains(QStringLiteral("one device listed, showing it: %1").arg(deviceName()))) << run.transcript();
    EXPECT_FALSE(run.out().contains(QStringLiteral("picker screenshot"))) << run.transcript();
    EXPECT_TRUE(titleOf(run.out()).startsWith(deviceName())) << run.transcript();
}

// Catches a view without --device and no camera listed that waits with an empty picker or
// fails without saying what would help.
TEST_F(ViewTest, WithoutADeviceAndNoCameraListedTheViewSaysWhatToDo)
{
    m_pCamera->stop();
    CVxcamRun run({QStringLiteral("view"), QStringLiteral("--quiet")}, environment());
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 1) << run.transcript();
    EXPECT_TRUE(run.err().contains(QStringLiteral("vxcam: no device listed to show (vxcam list shows what the module sees; "
                                                  "vxcam view --demo shows a simulated camera)")))
        << run.transcript();
}

}
