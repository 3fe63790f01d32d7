#include <QCoreApplication>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

// Every test executable gets a QCoreApplication so Qt classes that need one
// (event loops, timers, D-Bus) work; GUI test executables bring their own main.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("ONDRIX_TEST_SOURCE_DIR"))
        qputenv("ONDRIX_TEST_SOURCE_DIR", ONDRIX_DEFAULT_TEST_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("ONDRIX_TEST_BINARY_DIR"))
        qputenv("ONDRIX_TEST_BINARY_DIR", ONDRIX_DEFAULT_TEST_BINARY_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
