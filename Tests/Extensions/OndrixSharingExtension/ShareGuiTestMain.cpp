#include <QApplication>
#include <gtest/gtest.h>
#include "Platform/Resources/Bundle.h"
#include "Support/TestSupport.h"

// The share extension's GUI tests make menus, widgets and windows, and the
// controller follows the desktop's theme: the widget application, offscreen
// unless the run asks for a real display. Texts come from the extension's
// bundle.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    return RUN_ALL_TESTS();
}
