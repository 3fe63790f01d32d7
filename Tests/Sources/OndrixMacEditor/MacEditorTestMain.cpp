#include <QApplication>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

// The editor's tests make widgets, so they need the widget application; the
// offscreen platform unless the run asks for a real display.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
