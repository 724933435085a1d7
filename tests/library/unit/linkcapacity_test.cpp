// SPDX-License-Identifier: LGPL-2.1-or-later
// A link's capacity for the bandwidth budget: the host's setting, then TISGRABBER_LINK_SPEED, then the network card's.
#include "linkcapacity.h"
#include "tisgrabberlink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct CapacityCase {
    const char* szName;
    const char* szEnvironment; // null: unset
    const char* szSetting;     // interface of a setting of 500 Mb/s; null: none
    const char* szInterface;
    uint64_t nMegabits;
    LinkCapacity::Source source;
};

class LinkCapacityTest : public ::testing::TestWithParam<CapacityCase> {
protected:
    void TearDown() override
    {
        unsetenv("TISGRABBER_LINK_SPEED");
        LinkCapacity::set("", 0);
        LinkCapacity::set("vxa", 0);
    }
};

}

// Catches a setting that the environment overrides, a named entry lost to a bare number, a
// speed taken for an interface it does not name, and a virtual interface's speed taken as a wire's.
TEST_P(LinkCapacityTest, TakesTheSettingThenTheEnvironmentByNameThenForEveryInterface)
{
    const CapacityCase& capacity = GetParam();
    if (capacity.szEnvironment != nullptr)
        setenv("TISGRABBER_LINK_SPEED", capacity.szEnvironment, 1);
    if (capacity.szSetting != nullptr)
        LinkCapacity::set(capacity.szSetting, 500);
    const LinkCapacity::Capacity found = LinkCapacity::of(capacity.szInterface);
    EXPECT_EQ(found.nBitsPerSecond, capacity.nMegabits * 1000000);
    EXPECT_EQ(found.source, capacity.source);
    // The extra answers as a start takes it.
    uint64_t nMegabits = 1;
    uint32_t nSource = 1;
    EXPECT_EQ(TIS_GetLinkSpeed(capacity.szInterface, &nMegabits, &nSource), capacity.nMegabits > 0 ? 1 : 0);
    EXPECT_EQ(nMegabits, capacity.nMegabits);
    EXPECT_EQ(nSource, static_cast<uint32_t>(capacity.source));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LinkCapacityTest,
    ::testing::Values(CapacityCase {"NothingOnLoopback", nullptr, nullptr, "lo", 0, LinkCapacity::Source::Unknown},
                      CapacityCase {"BareNumberForEveryInterface", "1000", nullptr, "vxa", 1000, LinkCapacity::Source::Environment},
                      CapacityCase {"NamedEntryBeforeTheBareNumber", "1000,vxa=100", nullptr, "vxa", 100, LinkCapacity::Source::Environment},
                      CapacityCase {"OtherInterfaceNamed", "vxb=100", nullptr, "vxa", 0, LinkCapacity::Source::Unknown},
                      CapacityCase {"PrefixIsNoName", "vx=100", nullptr, "vxa", 0, LinkCapacity::Source::Unknown},
                      CapacityCase {"NotANumber", "fast", nullptr, "vxa", 0, LinkCapacity::Source::Unknown},
                      CapacityCase {"SettingBeforeTheEnvironment", "vxa=100", "vxa", "vxa", 500, LinkCapacity::Source::Setting},
                      CapacityCase {"SettingForEveryInterface", nullptr, "", "vxa", 500, LinkCapacity::Source::Setting}),
    [](const ::testing::TestParamInfo<CapacityCase>& caseInfo) { return std::string(caseInfo.param.szName); });
