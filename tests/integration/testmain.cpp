// The main of the integration tests: a private network first, then GoogleTest.
#include "privatenetwork.h"

#include <gtest/gtest.h>

#include <cstdio>

// Tests then never meet another process's fake cameras on an address, whatever runs in
// parallel, and their loopback aliases vanish with the process; the helper processes they
// spawn inherit the namespace.
int main(int argc, char** argv)
{
    QString strWhy;
    if (!CPrivateNetwork::enter({}, &strWhy))
        std::fprintf(stderr, "integration tests use the machine's own network: %s\n", qPrintable(strWhy));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
