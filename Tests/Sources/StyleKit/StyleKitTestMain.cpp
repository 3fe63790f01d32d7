#include <QGuiApplication>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

// Glyph tests lay out text, which needs the GUI application's font database.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
