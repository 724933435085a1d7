// SPDX-License-Identifier: LGPL-2.1-or-later
// The main of the integration tests: a private network first, then GoogleTest.
#include "privatenetwork.h"
#include "skipsfailunderci.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

// Without a namespace of their own the tests would add loopback aliases to the machine's
// network and send discovery out of its interfaces; they skip instead, with the reason.
class NoPrivateNetwork : public ::testing::Environment {
public:
    explicit NoPrivateNetwork(std::string strWhy) : m_strWhy(std::move(strWhy)) {}

    // GoogleTest marks no test of a skipped environment; ctest knows a skip by the mark.
    void SetUp() override
    {
        std::printf("[  SKIPPED ] every test: no private network namespace for the fake cameras: %s\n", m_strWhy.c_str());
        GTEST_SKIP() << m_strWhy;
    }

private:
    std::string m_strWhy;
};

}

// Tests then never meet another process's fake cameras on an address, whatever runs in
// parallel, and their loopback aliases vanish with the process; the helper processes they
// spawn inherit the namespace. Where none can be made a developer's run skips, and a CI run
// fails, since a green run that tested nothing is worse than a red one. Listing the tests
// needs no network and never fails.
int main(int argc, char** argv)
{
    QString strWhy;
    const bool bPrivate = CPrivateNetwork::enter({}, &strWhy);
    ::testing::InitGoogleTest(&argc, argv);
    if (!bPrivate && !GTEST_FLAG_GET(list_tests)) {
        if (RunningUnderCi()) {
            std::fprintf(stderr, "FAILED: CI=true and no private network namespace for the fake cameras: %s\n",
                         qPrintable(strWhy));
            return 1;
        }
        ::testing::AddGlobalTestEnvironment(new NoPrivateNetwork(strWhy.toStdString()));
    }
    // ThreadSanitizer starts a helper thread of its own with the process's second thread; one
    // started and joined here makes it part of what the tests that count threads find first.
    std::thread([] {}).join();
    SkipsFailUnderCi::installUnderCi();
    return RUN_ALL_TESTS();
}
