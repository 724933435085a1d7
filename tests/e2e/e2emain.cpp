// The end-to-end tests' entry: the private network first, while the process has one thread, then the tests.
#include "testnetwork.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    CTestNetwork::enter();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
