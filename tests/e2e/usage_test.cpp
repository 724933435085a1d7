// Bad input, each with its error line and exit code, and never a crash or a hang.
#include "testnetwork.h"
#include "vxcamrun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One run of the tool and what it must answer. The name becomes part of the test's name, so it has
// to be unique within its table and made of letters, digits and underscores only. The error line
// is given without its "vxcam: " prefix and may be just the start of the line, as in "--format
// expects one of".
struct BadInput {
    const char* name;
    std::vector<const char*> arguments;
    // In the rows below, 2 goes with a command line that is refused for what it says, and 1 with a
    // well-formed one that fails on a path, a module or a device.
    int nExitCode;
    const char* errorLine;
    // The default lets a row leave this out, so such rows still run where the private network
    // could not be set up.
    bool bNeedsNetwork = false; // the module looks for a device
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. Without it, a failing row would be described by its raw bytes.
void PrintTo(const BadInput& input, std::ostream* pStream)
{
    *pStream << input.name;
}

// Starts no camera. Rows that name device X expect their error from a check that comes before any
// device is opened.
class BadInputTest : public ::testing::TestWithParam<BadInput> {};

// Catches bad input accepted, reported with the wrong exit code or an unclear line, or
// ending in a crash or a hang.
TEST_P(BadInputTest, EndsWithItsErrorLineAndExitCode)
{
    // The network is asked about only for a row that needs it. The skip returns from the test
    // body, so the tool is not started.
    if (GetParam().bNeedsNetwork && !CTestNetwork::isReady())
        GTEST_SKIP() << "no private network: " << CTestNetwork::problem().toStdString();
    QStringList arguments;
    for (const char* argument : GetParam().arguments)
        arguments << QString::fromUtf8(argument);
    CVxcamRun run(arguments);
    // Must come first and must end the test on failure: the exit code and the complete stderr
    // exist only once the process has ended.
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), GetParam().nExitCode) << run.transcript();
    // Prefix and text are searched as one piece, so "unknown command 'frob'" has to appear as
    // "vxcam: unknown command 'frob'". Other output before or after it does not matter.
    EXPECT_TRUE(run.err().contains(QStringLiteral("vxcam: ") + QString::fromUtf8(GetParam().errorLine)))
        << run.transcript();
}

// Ranges are probed just outside their ends: 0 and 4 for modes 1 to 3, 0 and 17 for 1 to 16
// cameras. A row should break one rule only, or another message could come first. That is why
// LimitNegative also passes --mode 3 and SaveEveryZero also passes --save.
INSTANTIATE_TEST_SUITE_P(Usage, BadInputTest, ::testing::Values(
    BadInput{"NoCommand", {}, 2, "no command given"},
    BadInput{"UnknownCommand", {"frob"}, 2, "unknown command 'frob'"},
    BadInput{"UnknownOption", {"grab", "--device", "X", "--bogus"}, 2, "Unknown option 'bogus'."},
    BadInput{"OptionOfAnotherCommand", {"list", "--frames", "3"}, 2, "Unknown option 'frames'."},
    BadInput{"ExtraArgument", {"list", "extra"}, 2, "unexpected argument 'extra'"},
    BadInput{"QuietAndVerbose", {"list", "--quiet", "--verbose"}, 2, "--quiet and --verbose exclude each other"},
    BadInput{"GrabWithoutDevice", {"grab"}, 2, "grab needs --device NAME"},
    BadInput{"ModeZero", {"grab", "--device", "X", "--mode", "0"}, 2, "--mode expects a whole number from 1 to 3, not '0'"},
    BadInput{"ModeFour", {"grab", "--device", "X", "--mode", "4"}, 2, "--mode expects a whole number from 1 to 3, not '4'"},
    BadInput{"FramesNotANumber", {"grab", "--device", "X", "--frames", "ten"}, 2,
             "--frames expects a whole number of at least 0, not 'ten'"},
    BadInput{"FramesNegative", {"grab", "--device", "X", "--frames", "-3"}, 2,
             "--frames expects a whole number of at least 0, not '-3'"},
    BadInput{"FramesWithTrailingText", {"grab", "--device", "X", "--frames", "10x"}, 2,
             "--frames expects a whole number of at least 0, not '10x'"},
    BadInput{"LimitNegative", {"grab", "--device", "X", "--mode", "3", "--limit", "-1"}, 2,
             "--limit expects a whole number of at least 0, not '-1'"},
    BadInput{"SnapIntervalZero", {"grab", "--device", "X", "--snap-interval", "0"}, 2,
             "--snap-interval expects a whole number of at least 1, not '0'"},
    BadInput{"SecondsNegative", {"grab", "--device", "X", "--seconds", "-1"}, 2,
             "--seconds expects a number of seconds of at least 0, not '-1'"},
    BadInput{"SaveEveryZero", {"grab", "--device", "X", "--save", "a.png", "--save-every", "0"}, 2,
             "--save-every expects a whole number of at least 1, not '0'"},
    BadInput{"ExposureNegative", {"grab", "--device", "X", "--exposure", "-5"}, 2,
             "--exposure expects a whole number of at least 0, not '-5'"},
    BadInput{"ModeThreeWithoutLimit", {"grab", "--device", "X", "--mode", "3"}, 2, "--mode 3 needs --limit N"},
    BadInput{"LimitWithoutModeThree", {"grab", "--device", "X", "--limit", "5"}, 2, "--limit applies to --mode 3 only"},
    BadInput{"SaveEveryWithoutSave", {"grab", "--device", "X", "--save-every", "2"}, 2, "--save-every needs --save FILE"},
    BadInput{"UnknownFormat", {"grab", "--device", "X", "--format", "YUV422"}, 2, "--format expects one of"},
    BadInput{"UnknownImageSuffix", {"grab", "--device", "X", "--save", "frame.jpg"}, 2,
             "frame.jpg: frames are saved as .png, .pgm or .ppm"},
    BadInput{"NoCameras", {"demo", "--cameras", "0"}, 2, "--cameras expects a whole number from 1 to 16, not '0'"},
    BadInput{"TooManyCameras", {"demo", "--cameras", "17"}, 2, "--cameras expects a whole number from 1 to 16, not '17'"}),
    [](const ::testing::TestParamInfo<BadInput>& testInfo) { return std::string(testInfo.param.name); });

// These reuse the test above under another prefix. The path macros must expand to string literals,
// since they are joined to the neighbouring text at compile time. UnwritableSavePath names device
// X but expects the path error, which pins the order: the save path is checked before the device
// is opened. Only UnknownDevice gets as far as looking for a device, hence its final true.
INSTANTIATE_TEST_SUITE_P(Failure, BadInputTest, ::testing::Values(
    BadInput{"UnwritableSavePath", {"grab", "--device", "X", "--save", "/nonexistent/dir/frame.png"}, 1,
             "cannot write /nonexistent/dir/frame.png: no directory /nonexistent/dir"},
    BadInput{"UnwritableDemoOutput", {"demo", "--output-dir", "/nonexistent/dir"}, 1, "cannot write /nonexistent/dir/vxcam-demo-VXDEMO1.png: no directory /nonexistent/dir"},
    BadInput{"MissingModule", {"list", "--module", "/nonexistent/vxCam_120d.so"}, 1,
             "camera module not found: /nonexistent/vxCam_120d.so"},
    BadInput{"FileThatIsNoModule", {"list", "--module", VXCAM_PATH}, 1, "cannot load the camera module " VXCAM_PATH},
    BadInput{"ModuleWithoutCreate", {"list", "--module", MODULE_WITHOUT_CREATE_PATH}, 1,
             "the camera module " MODULE_WITHOUT_CREATE_PATH " exports no Camera_Create"},
    BadInput{"ModuleCreatingNothing", {"grab", "--device", "X", "--module", MODULE_CREATING_NOTHING_PATH}, 1,
             "Camera_Create of " MODULE_CREATING_NOTHING_PATH " gave no camera object"},
    BadInput{"UnknownDevice", {"grab", "--device", "Aravis-Fake-NOSUCH"}, 1, "device Aravis-Fake-NOSUCH did not open", true}),
    [](const ::testing::TestParamInfo<BadInput>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
