// SPDX-License-Identifier: LGPL-2.1-or-later
// Ctrl-C in mid-stream, in each trigger mode.
#include "simulatedcameratest.h"

#include <vector>

namespace {

// One trigger mode: the name becomes the test's suffix, and the arguments are appended to the grab
// command line that the modes share.
struct InterruptCase {
    const char* name;
    std::vector<const char*> arguments;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InterruptCase.
void PrintTo(const InterruptCase& interruptCase, std::ostream* pStream)
{
    *pStream << interruptCase.name;
}

class InterruptTest : public SimulatedCameraTest, public ::testing::WithParamInterface<InterruptCase> {};

// Catches Ctrl-C that kills the tool before it stops, closes and deletes the camera (in the
// contract's order), or that loses the summary.
TEST_P(InterruptTest, StopsClosesDeletesAndStillSumsUp)
{
    // The frame count of 0 leaves the interrupt to end the run, and --verbose brings out the debug
    // lines searched for below.
    QStringList arguments{QStringLiteral("grab"), QStringLiteral("--device"), deviceName(), QStringLiteral("--frames"),
                          QStringLiteral("0"), QStringLiteral("--json"), QStringLiteral("--verbose")};
    for (const char* argument : GetParam().arguments)
        arguments << QString::fromUtf8(argument);
    CVxcamRun run(arguments);
    // The pattern needs a nonzero first digit, so "frames 0" does not match and the interrupt
    // cannot come before the first frame.
    ASSERT_GE(run.waitForStderr(QRegularExpression(QStringLiteral("progress: frames [1-9]"))), 0) << run.transcript();
    run.interrupt();
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    EXPECT_TRUE(run.err().contains(QStringLiteral("summary: stopped by interrupt"))) << run.transcript();
    EXPECT_EQ(run.camera().value(QStringLiteral("end")).toString(), QStringLiteral("interrupted")) << run.transcript();
    EXPECT_GT(run.camera().value(QStringLiteral("framesDelivered")).toInt(), 0) << run.transcript();
    const int nClose = run.err().indexOf(QStringLiteral("ICloseCamera"));
    const int nDelete = run.err().indexOf(QStringLiteral("~CCameraGige"));
    // indexOf gives -1 for missing text, so without this check a lost close would pass the next
    // line: a delete at 500 is greater than -1.
    EXPECT_GE(nClose, 0) << run.transcript();
    EXPECT_GT(nDelete, nClose) << run.transcript();
}

INSTANTIATE_TEST_SUITE_P(Modes, InterruptTest,
    ::testing::Values(InterruptCase{"SoftwareTriggered", {"--mode", "1", "--snap-interval", "50"}},
                      InterruptCase{"FreeRunning", {"--mode", "2"}},
                      InterruptCase{"FrameLimit", {"--mode", "3", "--limit", "1000"}}),
    [](const ::testing::TestParamInfo<InterruptCase>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
