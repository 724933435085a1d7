// SPDX-License-Identifier: LGPL-2.1-or-later
// The bench's command line: the links it accepts and the cases --sizes, --cameras and --quick select.
#include "benchoptions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// argv as main gets it, from words.
bool read(std::vector<std::string> words, Options& options)
{
    words.insert(words.begin(), "bench_streaming");
    std::vector<char*> args;
    for (std::string& strWord : words)
        args.push_back(strWord.data());
    return readOptions(static_cast<int>(args.size()), args.data(), options);
}

std::vector<std::string> caseNames(const Options& options, bool bVeth)
{
    std::vector<std::string> names;
    for (const auto& [image, nCount] : casesOf(options, bVeth))
        names.push_back(sizeKey(image) + "/" + std::to_string(nCount));
    return names;
}

struct SelectionCase {
    const char* szName;
    std::vector<std::string> words;
    bool bVeth;
    std::vector<std::string> expected;
};

void PrintTo(const SelectionCase& selection, std::ostream* pStream) { *pStream << selection.szName; }

class CaseSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

// Catches --sizes matched whole or with its case, a size word that picks nothing or every
// size, the top-rate case on loopback or when --sizes leaves it out, and a quick run that
// does not keep to its one image.
TEST_P(CaseSelectionTest, RunsTheImagesWhoseNamesBeginWithAWordOfSizes)
{
    Options options;
    ASSERT_TRUE(read(GetParam().words, options));
    EXPECT_EQ(caseNames(options, GetParam().bVeth), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CaseSelectionTest,
    ::testing::Values(
        SelectionCase {"OneSizeBothFormats", {"--sizes", "640x480", "--cameras", "1"}, false, {"640x480-Mono8/1", "640x480-RGB8/1"}},
        SelectionCase {"FormatIgnoringCase", {"--sizes", "1920x1080-rgb8", "--cameras", "1,8"}, true,
                       {"1920x1080-RGB8/1", "1920x1080-RGB8/8"}},
        SelectionCase {"TopRateOnVethOnly", {"--sizes", "1920x1080-Mono8", "--cameras", "4"}, true,
                       {"1920x1080-Mono8/4", "1920x1080-Mono8-top-rate/1"}},
        SelectionCase {"NoTopRateOnLoopback", {"--sizes", "1920x1080-Mono8", "--cameras", "4"}, false, {"1920x1080-Mono8/4"}},
        SelectionCase {"TwoWords", {"--sizes", "2448x2048,640x480-Mono8", "--cameras", "1"}, false, {"640x480-Mono8/1", "2448x2048-Mono8/1"}},
        SelectionCase {"QuickOneImage", {"--quick"}, true, {"640x480-Mono8/1", "640x480-Mono8/4"}},
        SelectionCase {"QuickWithSizes", {"--quick", "--sizes", "2448"}, false, {"2448x2048-Mono8/1", "2448x2048-Mono8/4"}},
        SelectionCase {"Unknown", {"--sizes", "800x600"}, false, {}}),
    [](const ::testing::TestParamInfo<SelectionCase>& selection) { return std::string(selection.param.szName); });

// Catches an unknown link that would run as loopback (its cases then named after a link
// they never ran on), veth without its MTU no longer taken as 1500, and a veth link received
// as on a NIC taken for a plain one or the other way round.
TEST(LinkOptionTest, AcceptsLoopbackAndVethAtBothMtusOnly)
{
    EXPECT_EQ(mtuOfLink("lo"), 0);
    EXPECT_EQ(mtuOfLink("veth"), 1500);
    EXPECT_EQ(mtuOfLink("veth1500"), 1500);
    EXPECT_EQ(mtuOfLink("veth9000"), 9000);
    EXPECT_EQ(mtuOfLink("veth1500gro"), 1500);
    EXPECT_EQ(mtuOfLink("veth9000gro"), 9000);
    EXPECT_TRUE(receivesLikeANic("veth1500gro"));
    EXPECT_TRUE(receivesLikeANic("veth9000gro"));
    EXPECT_FALSE(receivesLikeANic("veth1500"));
    EXPECT_FALSE(receivesLikeANic("lo"));
    Options options;
    EXPECT_TRUE(read({"--links", "lo,veth9000"}, options));
    EXPECT_EQ(options.links, (std::vector<std::string> {"lo", "veth9000"}));
    Options wrong;
    EXPECT_FALSE(read({"--links", "lo,eth0"}, wrong));
}

// Catches a quick run that overrides the links asked for, whichever comes first, and one that
// runs all three links (over its minute).
TEST(LinkOptionTest, QuickKeepsToLoopbackAndVeth1500UnlessLinksAreGiven)
{
    Options quick;
    ASSERT_TRUE(read({"--quick"}, quick));
    EXPECT_EQ(quick.links, (std::vector<std::string> {"lo", "veth1500"}));
    Options before;
    ASSERT_TRUE(read({"--links", "veth9000", "--quick"}, before));
    EXPECT_EQ(before.links, (std::vector<std::string> {"veth9000"}));
    Options after;
    ASSERT_TRUE(read({"--quick", "--links", "veth9000"}, after));
    EXPECT_EQ(after.links, (std::vector<std::string> {"veth9000"}));
}

}
