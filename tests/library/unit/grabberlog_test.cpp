// SPDX-License-Identifier: LGPL-2.1-or-later
// The grabber library's report of an Aravis error: a warning at the caller's place in the tree, the error freed.
#include "logcapture.h"
#include "logging.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

namespace {

GError* aravisError(const char* szMessage)
{
    return g_error_new_literal(g_quark_from_static_string("arv-test-error"), 1, szMessage);
}

// Catches a warning that points at the helper instead of its caller, a context path that is
// absolute (the build machine's) instead of relative to the source tree, another category, or
// an error left allocated.
TEST(AravisErrorLog, WarningCarriesTheCallersTreeRelativeFileLineAndFunction)
{
    LogCapture log;
    GError* error = aravisError("feature 'Width' not found");
    const int nLine = __LINE__ + 1;
    const bool bFailed = failed(error, "reading Width");

    EXPECT_TRUE(bFailed);
    EXPECT_EQ(error, nullptr);
    const std::vector<LogCapture::Line> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].eType, QtWarningMsg);
    EXPECT_EQ(lines[0].strCategory, "vxcam.tisgrabber");
    EXPECT_EQ(lines[0].strText, "reading Width: feature 'Width' not found");
    EXPECT_EQ(lines[0].strFile, "tests/library/unit/grabberlog_test.cpp");
    EXPECT_EQ(lines[0].nLine, nLine);
    EXPECT_EQ(lines[0].strFunction, "TestBody");
}

// Catches a line written, or a failure answered, when Aravis reported nothing.
TEST(AravisErrorLog, NoErrorIsNoFailureAndNoLine)
{
    LogCapture log;
    GError* error = nullptr;
    EXPECT_FALSE(failed(error, "reading Width"));
    EXPECT_TRUE(log.lines().empty());
}

// Catches a device's text taken as the format: a '%' in Aravis's message or in the attempt
// is printed as it is.
TEST(AravisErrorLog, PercentSignsInTheMessagesArePrintedAsText)
{
    LogCapture log;
    GError* error = aravisError("100%s done %n");
    failed(error, "setting %d");
    EXPECT_THAT(log.texts(), ::testing::ElementsAre("setting %d: 100%s done %n"));
}

}
