// SPDX-License-Identifier: LGPL-2.1-or-later
// DeviceIdText: the listed form of device ids and the ids that listed ASCII forms stand for.
#include "deviceidtext.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ListingCase {
    const char* szName;
    std::string strId;
    std::string strListed;
};

const ListingCase kListingCases[] = {
    {"AsciiAsItIs", "Aravis-Fake-VX1", "Aravis-Fake-VX1"},
    {"Utf8BeyondAsciiAsItIs", "K\xc3\xa4mera-\xe2\x82\xac", "K\xc3\xa4mera-\xe2\x82\xac"},
    {"BackslashOfUtf8AsItIs", "VX\\x41", "VX\\x41"},
    {"InvalidBytesAsHex", "VX\xff\xfe", "VX\\xff\\xfe"},
    {"TruncatedSequenceAsHex", "VX\xc3", "VX\\xc3"},
    {"ValidPartsOfAnInvalidIdAsHexToo", "\xc3\xa4\xff", "\\xc3\\xa4\\xff"},
    {"BackslashOfAnInvalidIdAsHex", "\\\xff", "\\x5c\\xff"},
    {"ControlBytesOfAnInvalidIdAsHex", "\t\x7f\xff", "\\x09\\x7f\\xff"},
    {"OverlongEncodingAsHex", "\xc0\xaf", "\\xc0\\xaf"},
};

struct OpeningCase {
    const char* szName;
    std::string strName;
    std::optional<std::string> id;
};

const OpeningCase kOpeningCases[] = {
    {"ListedFormOfAnInvalidId", "VX\\xff\\xfe", std::string("VX\xff\xfe")},
    {"ListedFormWithABackslash", "\\x5c\\xff", std::string("\\\xff")},
    {"PlainName", "Aravis-Fake-VX1", std::nullopt},
    {"EscapeOfValidUtf8", "VX\\x41", std::nullopt},
    {"UppercaseHex", "VX\\xFF", std::nullopt},
    {"EscapedPrintableByte", "\\x41\\xff", std::nullopt},
    {"LiteralBackslashBesideAnEscape", "\\\\xff", std::nullopt},
    {"TruncatedEscape", "VX\\xf", std::nullopt},
    {"BackslashAtTheEnd", "VX\\", std::nullopt},
    {"OtherEscapeLetter", "VX\\uffff", std::nullopt},
};

}

class ListingTest : public ::testing::TestWithParam<ListingCase> {};

// Catches ids that are not UTF-8 listed with bytes a host's UTF-8 reading destroys, and valid
// ids changed by the escaping.
TEST_P(ListingTest, IdsThatAreNotUtf8AreListedInAsciiAndOthersAsTheyAre)
{
    EXPECT_EQ(listedName(GetParam().strId), GetParam().strListed);
    if (GetParam().strListed != GetParam().strId) {
        EXPECT_EQ(escapedId(GetParam().strListed), std::optional<std::string>(GetParam().strId)) << "no way back";
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, ListingTest, ::testing::ValuesIn(kListingCases),
                         [](const ::testing::TestParamInfo<ListingCase>& testInfo) { return testInfo.param.szName; });

class OpeningNameTest : public ::testing::TestWithParam<OpeningCase> {};

// Catches names read as escapes that listing never makes, which would take a name that is
// someone's real id away from it.
TEST_P(OpeningNameTest, OnlyTheListedFormStandsForAnotherId)
{
    EXPECT_EQ(escapedId(GetParam().strName), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Names, OpeningNameTest, ::testing::ValuesIn(kOpeningCases),
                         [](const ::testing::TestParamInfo<OpeningCase>& testInfo) { return testInfo.param.szName; });
