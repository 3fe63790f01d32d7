#include <QApplication>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"
#include "Platform/Resources/Bundle.h"

// The display tests draw text and images and open windows: they need a
// QApplication (offscreen in CI) and the widget's own bundle for its texts.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    QApplication application(argc, argv);
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixWidgetExtension")));
    return RUN_ALL_TESTS();
}
