#include <QApplication>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

// The overlay tests make widgets: the widget application, offscreen.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
