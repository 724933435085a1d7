// SPDX-License-Identifier: LGPL-2.1-or-later
// HangWatch: a call that does not return ends the test process with a failure and every thread's stack.
#include "hangwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Kept out of line, so that its frame shows in the stacks.
[[noreturn]] __attribute__((noinline)) void waitInAHungCall()
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
        never.wait(lock);
}

}

// Catches a watchdog that lets a hang go on (the death test would wait for ever), or that ends
// the process without saying what hung, without the hung thread's stack, or with success.
TEST(HangWatchDeathTest, CallThatDoesNotReturnEndsTheProcessWithEveryThreadsStack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const HangWatch watch("the hung call", std::chrono::milliseconds(500));
            waitInAHungCall();
        },
        ::testing::ExitedWithCode(1),
        "the hung call has not returned within 500 ms.*waitInAHungCall.*\\[  FAILED  \\] the hung call hung");
}

// Catches a scope that leaves its own deadline behind as it ends, rather than the one of the
// scope around it: the outer scope, still far from its limit, would be reported as hung.
TEST(HangWatchTest, EndedInnerScopeGivesTheOuterScopeItsLimitBack)
{
    const HangWatch outer("the outer scope", std::chrono::seconds(60));
    {
        const HangWatch inner("the inner scope", std::chrono::seconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
}
