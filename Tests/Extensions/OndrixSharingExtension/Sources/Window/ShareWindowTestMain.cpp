#include <QApplication>
#include <gtest/gtest.h>
#include "Platform/Resources/Bundle.h"
#include "Support/TestSupport.h"

// The window tests open the real share window (offscreen in CI).
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    QApplication application(argc, argv);
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    return RUN_ALL_TESTS();
}
