// SPDX-License-Identifier: LGPL-2.1-or-later
// DeliveryGate on real threads: who gets through, and what a close waits for.
#include "deliverygate.h"
#include "latch.h"

#include "callbackscope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

void FrameA(HGRABBER, uint8_t*, uint32_t, void*) {}
void FrameB(HGRABBER, uint8_t*, uint32_t, void*) {}

int g_nUserA = 0;
int g_nUserB = 0;
// The grabber the gates belong to.
int g_nOwner = 0;

const FrameCallback kCallbackA {&FrameA, &g_nUserA};
const FrameCallback kCallbackB {&FrameB, &g_nUserB};

// Bounds a wait so that a fault fails the test instead of hanging it.
constexpr std::chrono::seconds kSignalWait {30};

struct EnterCase {
    std::string strName;
    bool bCallback;
    bool bOpen;
    bool bEnters;
};

class DeliveryGateEnterTest : public ::testing::TestWithParam<EnterCase> {};

// Catches a frame callback run while the grabber is not live, or through a null callback.
TEST_P(DeliveryGateEnterTest, EntersOnlyWhenOpenWithACallback)
{
    DeliveryGate gate(&g_nOwner);
    if (GetParam().bCallback)
        gate.setCallback(kCallbackA);
    if (GetParam().bOpen)
        gate.open();
    FrameCallback callback;
    EXPECT_EQ(gate.enter(callback), GetParam().bEnters);
    if (GetParam().bEnters) {
        EXPECT_EQ(callback.pfn, &FrameA);
        EXPECT_EQ(callback.pUserData, &g_nUserA);
        gate.leave();
    }
}

INSTANTIATE_TEST_SUITE_P(States, DeliveryGateEnterTest,
    ::testing::Values(EnterCase {"NeverOpened", true, false, false},
                      EnterCase {"OpenWithoutCallback", false, true, false},
                      EnterCase {"OpenWithCallback", true, true, true}),
    [](const ::testing::TestParamInfo<EnterCase>& caseInfo) { return caseInfo.param.strName; });

// Catches a gate that a close does not shut, or that stays shut when opened again.
TEST(DeliveryGateTest, ClosedGateRefusesUntilOpenedAgain)
{
    DeliveryGate gate(&g_nOwner);
    gate.setCallback(kCallbackA);
    gate.open();
    EXPECT_FALSE(gate.close()) << "closed from outside any callback";
    EXPECT_FALSE(gate.isOpen());
    FrameCallback callback;
    EXPECT_FALSE(gate.enter(callback));
    gate.open();
    EXPECT_TRUE(gate.isOpen());
    EXPECT_TRUE(gate.enter(callback));
    gate.leave();
}

// Catches a close on a host thread that returns while the stream thread is still inside the
// frame callback, so the host could free what the callback uses. The callback lingers after
// the close has begun, which makes a close that does not wait return before it ends.
TEST(DeliveryGateTest, CloseWaitsForTheCallbackInProgress)
{
    DeliveryGate gate(&g_nOwner);
    gate.setCallback(kCallbackA);
    gate.open();
    Latch entered;
    Latch closing;
    std::atomic<bool> bCallbackOver {false};
    std::thread stream([&] {
        FrameCallback callback;
        ASSERT_TRUE(gate.enter(callback));
        entered.raise();
        closing.wait(kSignalWait);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bCallbackOver = true;
        gate.leave();
    });
    ASSERT_TRUE(entered.wait(kSignalWait));
    closing.raise();
    EXPECT_FALSE(gate.close());
    EXPECT_TRUE(bCallbackOver) << "close returned with the callback still running";
    stream.join();
}

// Catches a close from inside the frame callback that waits for itself (a deadlock), or that
// does not tell the grabber it was called from inside.
TEST(DeliveryGateTest, CloseFromInsideTheCallbackReturnsAtOnceAndSaysSo)
{
    DeliveryGate gate(&g_nOwner);
    gate.setCallback(kCallbackA);
    gate.open();
    bool bInside = false;
    std::thread stream([&] {
        FrameCallback callback;
        ASSERT_TRUE(gate.enter(callback));
        // As the stream runs the owner's callback.
        CallbackScope scope(&g_nOwner, CallbackScope::Kind::Frame);
        bInside = gate.close();
        gate.leave();
    });
    stream.join();
    EXPECT_TRUE(bInside);
    EXPECT_FALSE(gate.isOpen());
    EXPECT_FALSE(gate.close()) << "a later close from outside";
}

// Catches a close on one thread that skips its wait because some other thread, not the
// caller, is the one inside the callback.
TEST(DeliveryGateTest, CloseFromAThirdThreadStillWaits)
{
    DeliveryGate gate(&g_nOwner);
    gate.setCallback(kCallbackA);
    gate.open();
    Latch entered;
    Latch release;
    std::atomic<bool> bCallbackOver {false};
    std::thread stream([&] {
        FrameCallback callback;
        ASSERT_TRUE(gate.enter(callback));
        entered.raise();
        release.wait(kSignalWait);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bCallbackOver = true;
        gate.leave();
    });
    ASSERT_TRUE(entered.wait(kSignalWait));
    bool bInside = true;
    std::thread closer([&] {
        release.raise();
        bInside = gate.close();
    });
    closer.join();
    EXPECT_FALSE(bInside);
    EXPECT_TRUE(bCallbackOver);
    stream.join();
}

// Catches a registration read half old, half new while the host replaces it during
// deliveries: each callback must come with its own user data.
TEST(DeliveryGateTest, CallbackReplacedDuringDeliveriesComesWithItsOwnUserData)
{
    DeliveryGate gate(&g_nOwner);
    gate.setCallback(kCallbackA);
    gate.open();
    std::atomic<bool> bDone {false};
    std::thread host([&] {
        for (int i = 0; i < 20000; ++i)
            gate.setCallback(i % 2 == 0 ? kCallbackB : kCallbackA);
        bDone = true;
    });
    int nMismatches = 0;
    int nDeliveries = 0;
    while (!bDone || nDeliveries == 0) {
        FrameCallback callback;
        if (!gate.enter(callback))
            continue;
        ++nDeliveries;
        const bool bPaired = (callback.pfn == &FrameA && callback.pUserData == &g_nUserA)
            || (callback.pfn == &FrameB && callback.pUserData == &g_nUserB);
        nMismatches += bPaired ? 0 : 1;
        gate.leave();
    }
    host.join();
    EXPECT_EQ(nMismatches, 0) << "of " << nDeliveries << " deliveries";
}

// Catches a close that returns while a callback is running, under a stream thread that
// delivers without pause and a host that opens and closes without pause.
TEST(DeliveryGateTest, NoCallbackRunsOnceACloseHasReturned)
{
    DeliveryGate gate(&g_nOwner);
    gate.setCallback(kCallbackA);
    std::atomic<bool> bInCallback {false};
    std::atomic<bool> bStop {false};
    std::thread stream([&] {
        while (!bStop) {
            FrameCallback callback;
            if (!gate.enter(callback)) {
                std::this_thread::yield();
                continue;
            }
            bInCallback = true;
            std::this_thread::yield();
            bInCallback = false;
            gate.leave();
        }
    });
    int nRunning = 0;
    for (int i = 0; i < 5000; ++i) {
        gate.open();
        std::this_thread::yield();
        EXPECT_FALSE(gate.close());
        nRunning += bInCallback ? 1 : 0;
    }
    bStop = true;
    stream.join();
    EXPECT_EQ(nRunning, 0) << "closes that returned during a callback";
}

}
