#include <QApplication>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

// The share extension's view tests make menus and widgets: the widget
// application, offscreen unless the run asks for a real display.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
