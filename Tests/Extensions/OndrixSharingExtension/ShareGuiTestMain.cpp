#include <QApplication>
#include <gtest/gtest.h>
#include "Platform/Resources/Bundle.h"
#include "Support/TestSupport.h"

// The share extension's GUI tests: the controller follows the desktop's
// theme and the window tests open real windows, so they need a GUI
// application (offscreen in CI); the texts come from the extension's bundle.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    QApplication application(argc, argv);
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    return RUN_ALL_TESTS();
}
