// SPDX-License-Identifier: LGPL-2.1-or-later
// The command line: bad input, each with its error line and exit code and never a crash or a hang; and the help of every command.
#include "testnetwork.h"
#include "vxcamrun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the built vxcam as a child process with one table row's arguments and compares its exit
// code and output with what the row expects. The rows of bad input go through one test body in two
// suites: command lines refused with code 2, and well-formed ones that fail with code 1. The help
// rows go through a second body, which expects code 0, an empty stderr and a fixed layout on
// stdout. In each test the process must have ended before its results are looked at. Apart from
// the outcome of entering the network, which is only read here, the tests share no state.
struct BadInput {
    // Becomes the last part of the test's name through the lambda at the end of each suite, so it
    // must be unique within its suite and made of letters and digits.
    const char* name;
    // What follows the program name, one element per argument; an empty list runs vxcam bare, as
    // in the NoCommand row.
    std::vector<const char*> arguments;
    int nExitCode;
    // The message without its "vxcam: " prefix, which the test adds. It may stop early, because it
    // is searched for and not compared whole.
    const char* errorLine;
    // Defaults to false so that a row can leave it out; UnknownDevice is the row that sets it.
    bool bNeedsNetwork = false; // the module looks for a device
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInput. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BadInput& input, std::ostream* pStream)
{
    *pStream << input.name;
}

// Both the Usage and the Failure suite instantiate this class, so a change to the test body
// affects the two tables alike.
class BadInputTest : public ::testing::TestWithParam<BadInput> {};

// Catches bad input accepted, reported with the wrong exit code or an unclear line, or
// ending in a crash or a hang.
TEST_P(BadInputTest, EndsWithItsErrorLineAndExitCode)
{
    // The check is made per row, so the rows that need no device still run on a machine without
    // the private network. The skip returns from the body before any process is started.
    if (GetParam().bNeedsNetwork && !CTestNetwork::isReady())
        GTEST_SKIP() << "no private network: " << CTestNetwork::problem().toStdString();
    QStringList arguments;
    for (const char* argument : GetParam().arguments)
        arguments << QString::fromUtf8(argument);
    CVxcamRun run(arguments);
    // ASSERT, because the exit code and stderr of a process that has not ended mean nothing; a
    // hang shows up here, with the transcript.
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    // EXPECT from here on, so that a wrong code and a wrong message are both reported from a
    // single run.
    EXPECT_EQ(run.exitCode(), GetParam().nExitCode) << run.transcript();
    // For the UnknownCommand row this looks for "vxcam: unknown command 'frob'" anywhere in
    // stderr, so other lines around it do not matter. The row's text is decoded as UTF-8, just as
    // the arguments were.
    EXPECT_TRUE(run.err().contains(QStringLiteral("vxcam: ") + QString::fromUtf8(GetParam().errorLine)))
        << run.transcript();
}

// Each row is meant to break one rule and satisfy the others: LimitZero passes --mode 3, since
// otherwise the complaint that --limit applies to mode 3 only could come first. Range rows sit
// just outside the limits, such as 0 and 17 cameras for 1 to 16. FramesNegative expects '-3' to be
// quoted as the value of --frames, so a leading dash must not turn it into an option. Device X
// need not exist, because these rows expect a refusal of the options themselves.
INSTANTIATE_TEST_SUITE_P(Usage, BadInputTest, ::testing::Values(
    BadInput{"NoCommand", {}, 2, "no command given"},
    BadInput{"UnknownCommand", {"frob"}, 2, "unknown command 'frob'"},
    BadInput{"UnknownOption", {"grab", "--device", "X", "--bogus"}, 2, "unknown option '--bogus'"},
    BadInput{"UnknownShortOption", {"list", "-x"}, 2, "unknown option '-x'"},
    BadInput{"UnknownOptionBeforeTheCommand", {"--bogus", "list"}, 2, "unknown option '--bogus'"},
    BadInput{"OptionOfAnotherCommand", {"list", "--frames", "3"}, 2, "unknown option '--frames'"},
    BadInput{"MissingValue", {"grab", "--device", "X", "--frames"}, 2, "--frames needs a value"},
    BadInput{"ValueOnAFlag", {"list", "--json=yes"}, 2, "--json takes no value"},
    BadInput{"RepeatedOption", {"grab", "--device", "X", "--frames", "2", "--frames", "3"}, 2,
             "--frames is given more than once"},
    BadInput{"RepeatedGlobalOption", {"--verbose", "list", "--verbose"}, 2, "--verbose is given more than once"},
    BadInput{"RepeatedDevice", {"grab", "--device", "X", "--device", "Y"}, 2, "--device is given more than once"},
    BadInput{"ExtraArgument", {"list", "extra"}, 2, "unexpected argument 'extra'"},
    BadInput{"QuietAndVerbose", {"list", "--quiet", "--verbose"}, 2, "--quiet and --verbose exclude each other"},
    BadInput{"GrabWithoutDevice", {"grab"}, 2, "grab needs --device NAME"},
    BadInput{"EmptyDevice", {"grab", "--device", ""}, 2, "--device expects a device name, not an empty text"},
    BadInput{"EmptySavePath", {"grab", "--device", "X", "--save", ""}, 2, "--save expects a file name, not an empty text"},
    BadInput{"EmptyOutputDir", {"demo", "--output-dir", ""}, 2, "--output-dir expects a directory, not an empty text"},
    BadInput{"EmptyModule", {"list", "--module", ""}, 2, "--module expects the path of a module, not an empty text"},
    BadInput{"ModeZero", {"grab", "--device", "X", "--mode", "0"}, 2, "--mode expects a whole number from 1 to 3, not '0'"},
    BadInput{"ModeFour", {"grab", "--device", "X", "--mode", "4"}, 2, "--mode expects a whole number from 1 to 3, not '4'"},
    BadInput{"FramesNotANumber", {"grab", "--device", "X", "--frames", "ten"}, 2,
             "--frames expects a whole number of at least 0, not 'ten'"},
    BadInput{"FramesNegative", {"grab", "--device", "X", "--frames", "-3"}, 2,
             "--frames expects a whole number of at least 0, not '-3'"},
    BadInput{"FramesWithTrailingText", {"grab", "--device", "X", "--frames", "10x"}, 2,
             "--frames expects a whole number of at least 0, not '10x'"},
    BadInput{"LimitNegative", {"grab", "--device", "X", "--mode", "3", "--limit", "-1"}, 2,
             "--limit expects a whole number of at least 1, not '-1'"},
    BadInput{"LimitZero", {"grab", "--device", "X", "--mode", "3", "--limit", "0"}, 2,
             "--limit expects a whole number of at least 1, not '0'"},
    BadInput{"SnapIntervalZero", {"grab", "--device", "X", "--snap-interval", "0"}, 2,
             "--snap-interval expects a whole number of at least 1, not '0'"},
    BadInput{"SecondsNegative", {"grab", "--device", "X", "--seconds", "-1"}, 2,
             "--seconds expects a number of seconds from 0.001 to 1000000000, not '-1'"},
    BadInput{"SecondsZero", {"grab", "--device", "X", "--seconds", "0"}, 2,
             "--seconds expects a number of seconds from 0.001 to 1000000000, not '0'"},
    BadInput{"SecondsBelowAMillisecond", {"grab", "--device", "X", "--seconds", "0.0004"}, 2,
             "--seconds expects a number of seconds from 0.001 to 1000000000, not '0.0004'"},
    BadInput{"SecondsNotFinite", {"grab", "--device", "X", "--seconds", "inf"}, 2,
             "--seconds expects a number of seconds from 0.001 to 1000000000, not 'inf'"},
    BadInput{"SnapIntervalInFreeRun", {"grab", "--device", "X", "--mode", "2", "--snap-interval", "50"}, 2,
             "--snap-interval applies to --mode 1 and 3 only"},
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

// These command lines are well formed and fail on a path, a module or a device, hence code 1.
// UnwritableSavePath expects the missing directory to be named and not device X, so the path has
// to be checked before the device is opened. VXCAM_PATH serves as a file that exists but is no
// camera module. The path macros are joined to the neighbouring text as adjacent literals, so the
// build must define them as quoted strings.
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

struct HelpCase {
    const char* name;
    std::vector<const char*> arguments;
    // The complete first line of the help, without its line break.
    const char* usageLine;
    // Matched as the start of a help row, so an entry can end before the description does. The
    // list is kept by hand: an option added to the tool but not here goes unnoticed by this test.
    std::vector<const char*> options; // each as the help shows it
};

void PrintTo(const HelpCase& helpCase, std::ostream* pStream)
{
    *pStream << helpCase.name;
}

class HelpTest : public ::testing::TestWithParam<HelpCase> {};

// Catches a help that names the program by the path it was started with, hides that an option
// is required, trails a stray "Arguments:" section, cuts a list short with "...", leaves an
// option out, mixes the global options into the command's, or runs past 80 columns (the
// manual page is made from this text).
TEST_P(HelpTest, IsCompleteAndClean)
{
    QStringList arguments;
    for (const char* argument : GetParam().arguments)
        arguments << QString::fromUtf8(argument);
    CVxcamRun run(arguments);
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    EXPECT_EQ(run.exitCode(), 0) << run.transcript();
    // Help that was asked for is a result and not an error, so it belongs on stdout and a single
    // warning on stderr fails the case.
    EXPECT_TRUE(run.err().isEmpty()) << run.transcript();
    const QString text = run.out();
    // The added line break makes this a match of the whole first line; a usage line with extra
    // text at its end fails.
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(GetParam().usageLine) + QLatin1Char('\n'))) << run.transcript();
    EXPECT_FALSE(text.contains(QStringLiteral("Arguments:"))) << run.transcript();
    EXPECT_FALSE(text.contains(QStringLiteral("..."))) << run.transcript();
    // Pins the heading and the row right below it, so --module must stay the first global option,
    // indented by two spaces, in the help of every command listed.
    EXPECT_TRUE(text.contains(QStringLiteral("\nGlobal options:\n  --module <path>"))) << run.transcript();
    // The line break and two spaces tie the match to the start of a row. "--json" mentioned in the
    // usage line or inside another option's description therefore does not count as listed.
    for (const char* option : GetParam().options)
        EXPECT_TRUE(text.contains(QStringLiteral("\n  ") + QString::fromUtf8(option))) << option << "\n" << run.transcript();
    // The text's final line break yields an empty last element, which passes both checks.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // A line of exactly 80 characters passes and one of 81 fails.
        EXPECT_LE(line.size(), 80) << line.toStdString();
        EXPECT_FALSE(line.endsWith(QLatin1Char(' '))) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, HelpTest, ::testing::Values(
    HelpCase{"Tool", {"--help"}, "Usage: vxcam [global options] COMMAND [options]",
             {"--quiet", "--verbose", "-h, --help", "--version", "list    ", "grab    ", "demo    ", "view    ",
              "features  ", "get       ", "set       ", "doctor    "}},
    HelpCase{"List", {"list", "--help"}, "Usage: vxcam [global options] list [options]", {"--json"}},
    HelpCase{"Grab", {"grab", "--help"}, "Usage: vxcam [global options] grab --device NAME [options]",
             {"--device <name>", "--mode <1|2|3>", "--limit <n>", "--exposure <us>", "--gain <value>", "--format <name>",
              "--frames <n>", "--snap-interval <ms>", "--seconds <s>", "--save <file>", "--save-every <k>", "--reconnect",
              "--set <feature=value>", "--keep",
              "--json", "--verbose"}},
    HelpCase{"Demo", {"demo", "--help"}, "Usage: vxcam [global options] demo [options]",
             {"--cameras <n>", "--output-dir <dir>", "--json"}},
    HelpCase{"View", {"view", "--help"}, "Usage: vxcam [global options] view [--device NAME | --demo] [options]",
             {"--device <name>", "--demo", "--pick <k>", "--picker-screenshot <file>", "--lost-screenshot <file>"}},
    HelpCase{"Features", {"features", "--help"}, "Usage: vxcam [global options] features --device NAME [options]",
             {"--device <name>", "--json"}},
    HelpCase{"Get", {"get", "--help"}, "Usage: vxcam [global options] get --device NAME [options] FEATURE [FEATURE]",
             {"--device <name>", "--json"}},
    HelpCase{"Set", {"set", "--help"}, "Usage: vxcam [global options] set --device NAME [options] FEATURE=VALUE [F=V]",
             {"--device <name>", "--json"}},
    HelpCase{"Doctor", {"doctor", "--help"}, "Usage: vxcam [global options] doctor [options]", {"--device <name>", "--json"}}),
    [](const ::testing::TestParamInfo<HelpCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches a --format help that leaves out a format the option takes.
TEST(FormatHelpTest, NamesEveryFormatTheOptionTakes)
{
    CVxcamRun run({QStringLiteral("grab"), QStringLiteral("--help")});
    ASSERT_TRUE(run.waitForExit()) << run.transcript();
    // simplified() folds line breaks and indentation into single spaces, so it does not matter
    // where the description wraps between words.
    const QString help = run.out().simplified();
    // Typed in by hand, so a format added to the option has to be added here too. None of these
    // names is contained in another, so one format cannot pass for a missing one, not even RGB24
    // for BGR24.
    for (const char* format : {"GRAY8", "RGB24", "RGB32", "GRAY16", "RGB48", "BGR24", "BGR32"})
        EXPECT_TRUE(help.contains(QLatin1String(format))) << format << "\n" << run.transcript();
}

} // namespace
