// SPDX-License-Identifier: LGPL-2.1-or-later
// CallbackScope: which grabber's callback the calling thread is inside, per thread and nested.
#include "callbackscope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

int g_nGrabberA = 0;
int g_nGrabberB = 0;

// Catches a scope that answers for every grabber, or that outlives its block.
TEST(CallbackScopeTest, InsideOnlyTheGrabberOfTheOpenScope)
{
    EXPECT_FALSE(CallbackScope::insideAny());
    EXPECT_FALSE(CallbackScope::inside(&g_nGrabberA));
    {
        CallbackScope scope(&g_nGrabberA);
        EXPECT_TRUE(CallbackScope::inside(&g_nGrabberA));
        EXPECT_FALSE(CallbackScope::inside(&g_nGrabberB));
        EXPECT_TRUE(CallbackScope::insideAny());
    }
    EXPECT_FALSE(CallbackScope::inside(&g_nGrabberA));
    EXPECT_FALSE(CallbackScope::insideAny());
}

// Catches an inner scope (a callback of one grabber that drives another) that leaves the
// thread outside every callback, or still inside the inner one, once it ends.
TEST(CallbackScopeTest, NestedScopeGivesBackTheOuterOne)
{
    CallbackScope outer(&g_nGrabberA);
    {
        CallbackScope inner(&g_nGrabberB);
        EXPECT_TRUE(CallbackScope::inside(&g_nGrabberB));
        EXPECT_FALSE(CallbackScope::inside(&g_nGrabberA));
    }
    EXPECT_TRUE(CallbackScope::inside(&g_nGrabberA));
    EXPECT_FALSE(CallbackScope::inside(&g_nGrabberB));
}

// Catches a scope shared between threads: a host thread would then skip its wait for a
// stream thread that is inside the callback, and free what that callback uses.
TEST(CallbackScopeTest, ScopeOfTheStreamThreadIsNotSeenOnOtherThreads)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool bEntered = false;
    bool bChecked = false;
    std::thread stream([&] {
        CallbackScope scope(&g_nGrabberA);
        std::unique_lock<std::mutex> lock(mutex);
        bEntered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return bChecked; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return bEntered; }));
        EXPECT_FALSE(CallbackScope::inside(&g_nGrabberA));
        EXPECT_FALSE(CallbackScope::insideAny());
        bChecked = true;
    }
    changed.notify_all();
    stream.join();
}

}
