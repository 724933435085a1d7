// SPDX-License-Identifier: LGPL-2.1-or-later
// The figures line a peer's process prints and the bench reads back, and the per-stream memory taken from it.
#include "runfigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Every field a value of its own, so one written in another's place shows.
RunFigures everyFieldSet()
{
    RunFigures figures;
    figures.bValid = true;
    figures.nFrames = 1001;
    figures.nSent = 1002;
    figures.nCameras = 3;
    figures.nSlowest = 1004;
    figures.nIncomplete = 1005;
    figures.nLost = -1;
    figures.dSeconds = 1.25;
    figures.dCpuSeconds = 0.125;
    figures.nRssKb = 1009;
    figures.dStopMs = 0.5;
    figures.nFreshStreams = 11;
    figures.dMachineCpuSeconds = 2.5;
    figures.dSenderCpuSeconds = 0.75;
    figures.dBenchCpuSeconds = 1.5;
    figures.nStreams = 4;
    figures.nBaselineRssKb = 1016;
    figures.nBufferBytes = 5013504ULL * 16;
    figures.dOpenToFrameMs = 18.25;
    figures.nTriggers = 50;
    figures.nAnswered = 49;
    figures.dTriggerP50Ms = 1.5;
    figures.dTriggerP99Ms = 7.75;
    figures.dSegmentsPerRead = 21.5;
    figures.strPath = "gvsp";
    return figures;
}

// Catches a field left out of the line or of its reading, two fields swapped, and a count
// read back narrower than it was written.
TEST(RunFiguresLineTest, ReadsBackEveryFieldItWrote)
{
    const RunFigures written = everyFieldSet();
    const RunFigures read = RunFigures::parse(written.line());
    ASSERT_TRUE(read.bValid) << written.line();
    EXPECT_EQ(read.nFrames, written.nFrames);
    EXPECT_EQ(read.nSent, written.nSent);
    EXPECT_EQ(read.nCameras, written.nCameras);
    EXPECT_EQ(read.nSlowest, written.nSlowest);
    EXPECT_EQ(read.nIncomplete, written.nIncomplete);
    EXPECT_EQ(read.nLost, written.nLost);
    EXPECT_DOUBLE_EQ(read.dSeconds, written.dSeconds);
    EXPECT_DOUBLE_EQ(read.dCpuSeconds, written.dCpuSeconds);
    EXPECT_EQ(read.nRssKb, written.nRssKb);
    EXPECT_DOUBLE_EQ(read.dStopMs, written.dStopMs);
    EXPECT_EQ(read.nFreshStreams, written.nFreshStreams);
    EXPECT_DOUBLE_EQ(read.dMachineCpuSeconds, written.dMachineCpuSeconds);
    EXPECT_DOUBLE_EQ(read.dSenderCpuSeconds, written.dSenderCpuSeconds);
    EXPECT_DOUBLE_EQ(read.dBenchCpuSeconds, written.dBenchCpuSeconds);
    EXPECT_EQ(read.nStreams, written.nStreams);
    EXPECT_EQ(read.nBaselineRssKb, written.nBaselineRssKb);
    EXPECT_EQ(read.nBufferBytes, written.nBufferBytes);
    EXPECT_DOUBLE_EQ(read.dOpenToFrameMs, written.dOpenToFrameMs);
    EXPECT_EQ(read.nTriggers, written.nTriggers);
    EXPECT_EQ(read.nAnswered, written.nAnswered);
    EXPECT_DOUBLE_EQ(read.dTriggerP50Ms, written.dTriggerP50Ms);
    EXPECT_DOUBLE_EQ(read.dTriggerP99Ms, written.dTriggerP99Ms);
    EXPECT_DOUBLE_EQ(read.dSegmentsPerRead, written.dSegmentsPerRead);
    EXPECT_EQ(read.strPath, written.strPath);
}

// Catches a peer of an older build, or output cut short, whose figures would be taken with
// the missing fields read as 0.
TEST(RunFiguresLineTest, ALineShortOfItsFieldsIsNotValid)
{
    const std::string strLine = everyFieldSet().line();
    EXPECT_FALSE(RunFigures::parse(strLine.substr(0, strLine.rfind(' '))).bValid);
    EXPECT_FALSE(RunFigures::parse("figures 10 10 1 10 0 0 1.0 0.1 1000 0.5 0 udp").bValid);
    EXPECT_FALSE(RunFigures::parse("failed").bValid);
}

// Catches a peer that did not know its path written as an empty field, which would shift the
// line's reading.
TEST(RunFiguresLineTest, AnUnknownPathIsWrittenAsADash)
{
    RunFigures figures = everyFieldSet();
    figures.strPath.clear();
    const RunFigures read = RunFigures::parse(figures.line());
    ASSERT_TRUE(read.bValid);
    EXPECT_EQ(read.strPath, "-");
}

// Catches the baseline left in (the process's own memory put down to its streams) and the
// total not divided among the streams.
TEST(RunFiguresMemoryTest, ResidentMemoryPerStreamIsWhatTheStreamsAddedDividedAmongThem)
{
    RunFigures figures;
    figures.nBaselineRssKb = 10 * 1024;
    figures.nRssKb = 50 * 1024;
    figures.nStreams = 4;
    EXPECT_DOUBLE_EQ(figures.rssPerStreamMb(), 10.0);
    figures.nStreams = 0;
    EXPECT_TRUE(std::isnan(figures.rssPerStreamMb()));
}

}
