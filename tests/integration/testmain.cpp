// The main of the integration tests: a private network first, then GoogleTest.
#include "privatenetwork.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    std::string strWhy;
    if (!enterPrivateNetwork(strWhy))
        std::fprintf(stderr, "integration tests use the machine's own network: %s\n", strWhy.c_str());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
