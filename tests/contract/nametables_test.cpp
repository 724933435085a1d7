// SPDX-License-Identifier: LGPL-2.1-or-later
// The four display-name tables: their rows, texts and order.
#include "vxnames.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

template <typename Key>
std::vector<std::pair<int32_t, std::string>> Rows(const QMap<Key, QString>& map)
{
    std::vector<std::pair<int32_t, std::string>> lstRows;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        lstRows.emplace_back(static_cast<int32_t>(it.key()), it.value().toStdString());
    return lstRows;
}

using Rows_t = std::vector<std::pair<int32_t, std::string>>;

// Catches a missing, extra, misspelt or misordered camera type (there is no 210).
TEST(NameTables, CameraTypesHaveFourteenRowsInCodeOrder)
{
    const Rows_t lstExpected = {
        {0, "Unknown(0)"}, {100, "Virtual Camera(100)"}, {110, "BitFlow(110)"}, {120, "Gige(120)"},
        {130, "USB Camera(130)"}, {140, "HIK(140)"}, {150, "Vimba(150)"}, {160, "Baumer(160)"},
        {170, "AdLink(170)"}, {180, "DaHua(180)"}, {190, "Basler(190)"}, {200, "PtGray(200)"},
        {220, "Euresys(220)"}, {230, "Dalsa(230)"}};
    EXPECT_EQ(Rows(g_mapCameraTypeName), lstExpected);
}

// Catches a wrong camera-state text.
TEST(NameTables, CameraStatesHaveSixRows)
{
    const Rows_t lstExpected = {{0, "Uninitialized"}, {1, "Initialized"}, {2, "Opened"},
                                {3, "Running"}, {4, "Paused"}, {5, "Closed"}};
    EXPECT_EQ(Rows(g_mapCameraStateName), lstExpected);
}

// Catches a wrong link-type text.
TEST(NameTables, CommTypesHaveSixRows)
{
    const Rows_t lstExpected = {{0, "Unknown"}, {1, "Serial Port"}, {2, "USB Port"},
                                {3, "TCP Client"}, {4, "TCP Server"}, {5, "TCP Client Session"}};
    EXPECT_EQ(Rows(g_mapCommTypeName), lstExpected);
}

// Catches texts for the unused codes 6 to 10, or a code in the text.
TEST(NameTables, ImageFormatsHaveEightRowsAndNoneForSixToTen)
{
    const Rows_t lstExpected = {{0, "None"}, {1, "GRAY8"}, {2, "RGB24"}, {3, "RGB32"},
                                {4, "GRAY16"}, {5, "RGB48"}, {11, "BGR24"}, {12, "BGR32"}};
    EXPECT_EQ(Rows(g_mapImageFormatName), lstExpected);
}

} // namespace
