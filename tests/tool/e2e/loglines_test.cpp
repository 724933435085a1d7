// SPDX-License-Identifier: LGPL-2.1-or-later
// The log lines as the tool shows them: context, debug lines only with --verbose, QT_MESSAGE_PATTERN and the tool's warnings.
#include "simulatedcameratest.h"

#include <vector>

namespace {

struct LogCase {
    const char* name;
    std::vector<const char*> options; // after `grab --device NAME --frames 3`
    std::vector<const char*> environment;
    std::vector<const char*> shown;  // on stderr
    std::vector<const char*> hidden; // nowhere on stderr
};

void PrintTo(const LogCase& logCase, std::ostream* pStream)
{
    *pStream << logCase.name;
}

class LogLinesTest : public SimulatedCameraTest, public ::testing::WithParamInterface<LogCase> {};

// Catches log lines without their file, line and function, debug lines (the per-frame line
// among them) shown without --verbose or not shown with it, a --quiet that lets debug lines
// through, a pattern the user cannot override, and a format, exposure or gain that does not give what it says
// without a warning (or a warning where all is well).
TEST_P(LogLinesTest, ShowsExactlyTheLinesAskedFor)
{
    QStringList arguments{QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--frames"),
                          QStringLiteral("3")};
    for (const char* option : GetParam().options)
        arguments << QString::fromUtf8(option);
    QStringList environment;
    for (const char* setting : GetParam().environment)
        environment << QString::fromUtf8(setting);
    CVxcamRun run(arguments, environment);
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    for (const char* text : GetParam().shown)
        EXPECT_TRUE(run.err().contains(QString::fromUtf8(text))) << text << "\n" << run.transcript();
    for (const char* text : GetParam().hidden)
        EXPECT_FALSE(run.err().contains(QString::fromUtf8(text))) << text << "\n" << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Filters, LogLinesTest, ::testing::Values(
    LogCase{"Default", {}, {}, {}, {"debug: ", "start camera success", "Gige image get: ", "vxcam: warning: "}},
    LogCase{"Verbose", {"--verbose"}, {},
            {"debug: start camera success  [", "cameragige.cpp:", "IStartCamera]", "debug: Gige image get: ",
             "FrameReadyCallback]"},
            {}},
    LogCase{"Quiet", {"--quiet"}, {}, {}, {"start camera success", "Gige image get: ", "debug: "}},
    LogCase{"PatternOverride", {"--verbose"}, {"QT_MESSAGE_PATTERN=<%{type}|%{message}>"},
            {"<debug|start camera success>"}, {"cameragige.cpp:"}},
    // Catches a library warning shown to the user with its source place, or not as the tool's own.
    LogCase{"LibraryWarningForTheUser", {}, {"TISGRABBER_RECEIVER=bogus"},
            {"vxcam: warning: TISGRABBER_RECEIVER is \"bogus\", none of gvsp, packet and udp"},
            {"streamsettings.cpp", "  ["}},
    LogCase{"LibraryWarningWithItsPlaceWhenVerbose", {"--verbose"}, {"TISGRABBER_RECEIVER=bogus"},
            {"warning: TISGRABBER_RECEIVER is \"bogus\"", "streamsettings.cpp:"}, {"vxcam: warning: TISGRABBER"}}),
    [](const ::testing::TestParamInfo<LogCase>& testInfo) { return std::string(testInfo.param.name); });

// The simulated camera streams 8-bit gray or 24-bit colour, takes exposures of 10 to
// 10000000 us and gains of 0 to 10.
INSTANTIATE_TEST_SUITE_P(Degradations, LogLinesTest, ::testing::Values(
    LogCase{"Gray16ArrivesAs8Bit", {"--format", "GRAY16"}, {},
            {"vxcam: warning: GRAY16 asked for, but the frames arrive with 8 bits per pixel, not 16"}, {}},
    LogCase{"Rgb32ArrivesAs24Bit", {"--format", "RGB32"}, {},
            {"vxcam: warning: RGB32 asked for, but the frames arrive with 24 bits per pixel, not 32"}, {}},
    LogCase{"Rgb24AsNamed", {"--format", "RGB24"}, {}, {}, {"vxcam: warning: "}},
    LogCase{"ExposureOutsideTheRange", {"--exposure", "20000000"}, {},
            {"vxcam: warning: exposure 20000000 us is outside the camera's range 10..10000000 us"}, {}},
    LogCase{"GainOutsideTheRange", {"--gain", "11"}, {},
            {"vxcam: warning: gain 11 is outside the camera's range 0..10: the module does not set it"}, {}},
    LogCase{"ExposureAndGainAtTheirMaximum", {"--exposure", "10000000", "--gain", "10"}, {}, {}, {"vxcam: warning: "}},
    LogCase{"WarningsShowWhenQuiet", {"--quiet", "--format", "GRAY16", "--gain", "11"}, {},
            {"vxcam: warning: GRAY16 asked for", "vxcam: warning: gain 11 is outside"}, {"debug: "}}),
    [](const ::testing::TestParamInfo<LogCase>& testInfo) { return std::string(testInfo.param.name); });

struct CommandLogCase {
    const char* name;
    std::vector<const char*> arguments;
    bool bDebugShown;
};

void PrintTo(const CommandLogCase& logCase, std::ostream* pStream)
{
    *pStream << logCase.name;
}

class CommandLogTest : public SimulatedCameraTest, public ::testing::WithParamInterface<CommandLogCase> {};

// Catches the module's debug lines (its "~CCameraGige" among them) reaching a user of list or
// demo who did not ask for them, and --verbose not giving them there.
TEST_P(CommandLogTest, ShowsDebugLinesOnlyWithVerbose)
{
    QStringList arguments;
    for (const char* argument : GetParam().arguments)
        arguments << QString::fromUtf8(argument);
    if (arguments.first() == QLatin1String("demo"))
        arguments << QStringLiteral("--output-dir") << m_dir.path();
    CVxcamRun run(arguments);
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    EXPECT_EQ(run.err().contains(QStringLiteral("debug: ")), GetParam().bDebugShown) << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandLogTest, ::testing::Values(
    CommandLogCase{"List", {"list"}, false},
    CommandLogCase{"ListVerbose", {"list", "--verbose"}, true},
    CommandLogCase{"Demo", {"demo"}, false},
    CommandLogCase{"DemoVerbose", {"--verbose", "demo"}, true}),
    [](const ::testing::TestParamInfo<CommandLogCase>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
