// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of CViewStatus: the rate over the last second, and what the line shows in each mode.
#include "view/viewstatus.h"

#include "icameraobject.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 NsPerS = 1000000000;

// Frames numbered on from nFirst, evenly over [nStartNs, nEndNs).
void addFrames(CFrameStats* pStats, uint32_t nFirst, int nCount, qint64 nStartNs, qint64 nEndNs)
{
    for (int i = 0; i < nCount; ++i)
        pStats->addFrame(nFirst + static_cast<uint32_t>(i), nStartNs + (nEndNs - nStartNs) * i / nCount);
}

// Catches a rate taken over the whole run, which lags behind a camera that speeds up.
TEST(ViewStatusTest, RateFollowsTheLastSecondRatherThanTheWholeRun)
{
    CViewStatus status(TriggerMode_FreeRun, 0);
    CFrameStats stats;
    status.update(stats, 0, 0, NsPerS);
    addFrames(&stats, 1, 10, NsPerS, 2 * NsPerS);
    status.update(stats, 10, 0, 2 * NsPerS);
    addFrames(&stats, 11, 50, 2 * NsPerS, 3 * NsPerS);
    status.update(stats, 60, 0, 3 * NsPerS);
    EXPECT_TRUE(status.text().contains(QStringLiteral("  |  50.0 fps  |  "))) << status.text().toStdString();
}

// Catches a data rate taken from another frame size or rate than the latest, or in other units.
TEST(ViewStatusTest, DataRateIsTheFrameRateTimesTheLatestFrameSize)
{
    CViewStatus status(TriggerMode_FreeRun, 0);
    CFrameStats stats;
    status.update(stats, 0, 0, NsPerS);
    addFrames(&stats, 1, 25, NsPerS, 2 * NsPerS);
    status.setFrameBytes(640 * 480 * 3);
    status.update(stats, 25, 0, 2 * NsPerS);
    EXPECT_TRUE(status.text().contains(QStringLiteral("  |  25.0 fps  |  23.0 MB/s  |  "))) << status.text().toStdString();
}

// Catches the latest event put after the library's long counters, where a status bar cut to
// its width hides it.
TEST(ViewStatusTest, NoteStandsBeforeTheLibraryCounters)
{
    CViewStatus status(TriggerMode_FreeRun, 0);
    CStreamCounters::Counters counters {};
    status.setCounters(&counters);
    status.setNote(QStringLiteral("saved f.png"));
    const QString text = status.text();
    EXPECT_GE(text.indexOf(QStringLiteral("saved f.png")), 0) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("saved f.png")), text.indexOf(QStringLiteral("library:"))) << text.toStdString();
}

struct TextCase {
    const char* name;
    int32_t nMode;
    uint32_t nFrameLimit;
    int nFrames;
    bool bCounters;
    const char* contains;    // the status line holds this
    const char* notContains; // and not this; empty: no check
};

void PrintTo(const TextCase& textCase, std::ostream* pStream)
{
    *pStream << textCase.name;
}

class ViewStatusTextTest : public ::testing::TestWithParam<TextCase> {};

// Catches a status line that counts wrongly, shows a frame number before the first frame,
// misses the snaps in mode 1 or the limit in mode 3, shows library counters the library
// did not give, or leaves out the receive path and socket buffer it did give.
TEST_P(ViewStatusTextTest, ShowsWhatTheModeAndTheLibraryOffer)
{
    const TextCase& textCase = GetParam();
    CViewStatus status(textCase.nMode, textCase.nFrameLimit);
    CFrameStats stats;
    addFrames(&stats, 1, textCase.nFrames, NsPerS, 2 * NsPerS);
    status.update(stats, textCase.nFrames, 3, 2 * NsPerS);
    CStreamCounters::Counters counters {};
    counters.nCompleted = 7;
    counters.nIncomplete = 2;
    counters.nLost = 1;
    counters.nReceivePath = TIS_RECEIVE_PATH_PACKET;
    counters.nSocketBufferAsked = 65536;
    counters.nSocketBufferGranted = 65536;
    status.setCounters(textCase.bCounters ? &counters : nullptr);
    const QString text = status.text();
    EXPECT_TRUE(text.contains(QLatin1String(textCase.contains))) << text.toStdString();
    if (*textCase.notContains != '\0') {
        EXPECT_FALSE(text.contains(QLatin1String(textCase.notContains))) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ViewStatusTextTest,
    ::testing::Values(
        TextCase{"NoFrameYet", TriggerMode_FreeRun, 0, 0, false, "frames 0  |", "frame number"},
        TextCase{"CountAndNumber", TriggerMode_FreeRun, 0, 4, false, "frames 4  |  frame number 4  |", "snaps"},
        TextCase{"SnapsInModeOne", TriggerMode_Software, 0, 2, false, "  |  3 snaps", "limit"},
        TextCase{"BelowTheLimit", TriggerMode_FreeRunLimited, 5, 4, false, "limit 5", "reached"},
        TextCase{"AtTheLimit", TriggerMode_FreeRunLimited, 5, 5, false, "limit 5 reached", ""},
        TextCase{"LibraryCounters", TriggerMode_FreeRun, 0, 4, true, "library: 7 completed, 2 incomplete, 1 lost", ""},
        TextCase{"ReceivePathAndBuffer", TriggerMode_FreeRun, 0, 4, true, "packet socket, socket buffer 65536 bytes", ""},
        TextCase{"NoLibraryCounters", TriggerMode_FreeRun, 0, 4, false, "frames 4", "library"}),
    [](const ::testing::TestParamInfo<TextCase>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
