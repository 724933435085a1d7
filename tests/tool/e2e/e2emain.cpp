// SPDX-License-Identifier: LGPL-2.1-or-later
// The end-to-end tests' entry: the private network first, while the process has one thread, then the tests.
#include "skipsfailunderci.h"
#include "testnetwork.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>

// Without a private network the tests that need cameras skip on a developer's machine; under
// CI the run fails at once instead. Listing the tests needs no network and never fails.
int main(int argc, char** argv)
{
    CTestNetwork::enter();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!CTestNetwork::isReady() && !GTEST_FLAG_GET(list_tests)) {
        if (RunningUnderCi()) {
            std::fprintf(stderr, "FAILED: CI=true and no private network namespace for the simulated cameras: %s\n",
                         qPrintable(CTestNetwork::problem()));
            return 1;
        }
        std::fprintf(stderr, "no private network, the tests that need simulated cameras skip: %s\n",
                     qPrintable(CTestNetwork::problem()));
    }
    SkipsFailUnderCi::installUnderCi();
    return RUN_ALL_TESTS();
}
