// SPDX-License-Identifier: LGPL-2.1-or-later
// CallbackScope's kind: a lost callback of a grabber is not inside its frame callback, for the delivery gate.
#include "callbackscope.h"
#include "deliverygate.h"
#include "latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

void Frame(HGRABBER, uint8_t*, uint32_t, void*) {}

int g_nGrabber = 0;
int g_nOther = 0;

// Bounds a wait so that a hang becomes a failure.
constexpr std::chrono::seconds kSignalWait {30};

}

// Catches a lost callback taken for a frame callback: inside it a stop would skip its wait for
// the frame callback running on the stream thread, and release the stream under it.
TEST(CallbackKindTest, StopInsideTheLostCallbackWaitsForTheFrameCallbackOnTheStreamThread)
{
    DeliveryGate gate(&g_nGrabber);
    gate.setCallback({&Frame, nullptr});
    gate.open();
    Latch entered;
    Latch release;
    std::atomic<bool> bCallbackOver {false};
    std::thread stream([&] {
        FrameCallback callback;
        ASSERT_TRUE(gate.enter(callback));
        CallbackScope scope(&g_nGrabber, CallbackScope::Kind::Frame);
        entered.raise();
        release.wait(kSignalWait);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bCallbackOver = true;
        gate.leave();
    });
    ASSERT_TRUE(entered.wait(kSignalWait));
    bool bInside = true;
    std::thread heartbeat([&] {
        CallbackScope scope(&g_nGrabber, CallbackScope::Kind::Lost);
        EXPECT_TRUE(CallbackScope::inside(&g_nGrabber));
        EXPECT_FALSE(CallbackScope::insideFrame(&g_nGrabber));
        release.raise();
        bInside = gate.close();
    });
    heartbeat.join();
    EXPECT_FALSE(bInside);
    EXPECT_TRUE(bCallbackOver) << "the close returned with the frame callback still running";
    stream.join();
}

// Catches a nested scope that leaves its kind behind: a frame callback of another grabber run
// from inside a lost callback must give the lost callback back its own kind.
TEST(CallbackKindTest, NestedScopeGivesBackTheOuterKind)
{
    CallbackScope lost(&g_nGrabber, CallbackScope::Kind::Lost);
    {
        CallbackScope frame(&g_nOther, CallbackScope::Kind::Frame);
        EXPECT_TRUE(CallbackScope::insideFrame(&g_nOther));
    }
    EXPECT_TRUE(CallbackScope::inside(&g_nGrabber));
    EXPECT_FALSE(CallbackScope::insideFrame(&g_nGrabber));
}
