// The module's log lines as the tool shows them: context, the per-frame filter, --quiet, --verbose and QT_MESSAGE_PATTERN.
#include "simulatedcameratest.h"

#include <vector>

namespace {

struct LogCase {
    const char* name;
    std::vector<const char*> options;
    std::vector<const char*> environment;
    std::vector<const char*> shown;  // on stderr
    std::vector<const char*> hidden; // nowhere on stderr
};

void PrintTo(const LogCase& logCase, std::ostream* pStream)
{
    *pStream << logCase.name;
}

class LogLinesTest : public SimulatedCameraTest, public ::testing::WithParamInterface<LogCase> {};

// Catches log lines without their file, line and function, a per-frame line that floods the
// output by default or cannot be had, a --quiet that lets debug lines through, and a
// pattern the user cannot override.
TEST_P(LogLinesTest, ShowsExactlyTheLinesAskedFor)
{
    QStringList arguments;
    for (const char* option : GetParam().options)
        arguments << QString::fromUtf8(option);
    arguments << QStringLiteral("grab") << QStringLiteral("--device") << deviceName() << QStringLiteral("--frames")
              << QStringLiteral("3");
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
    LogCase{"Default", {}, {}, {"debug: start camera success  [", "cameragige.cpp:", "IStartCamera]"}, {"Gige image get: "}},
    LogCase{"Verbose", {"--verbose"}, {}, {"debug: Gige image get: ", "FrameReadyCallback]"}, {}},
    LogCase{"Quiet", {"--quiet"}, {}, {}, {"start camera success", "Gige image get: ", "debug: "}},
    LogCase{"PatternOverride", {}, {"QT_MESSAGE_PATTERN=<%{type}|%{message}>"}, {"<debug|start camera success>"},
            {"cameragige.cpp:"}}),
    [](const ::testing::TestParamInfo<LogCase>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
