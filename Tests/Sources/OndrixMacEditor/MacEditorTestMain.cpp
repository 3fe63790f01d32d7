#include <QApplication>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

namespace {

// A test that presses a mouse button and never lets it go leaves it down for
// the application: every later test's clicks then arrive as part of that
// press and go nowhere. The test that did it fails, not the one that suffers.
class MouseButtonsReleased : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &test) override {
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            ADD_FAILURE() << test.test_suite_name() << "." << test.name()
                          << " left a mouse button down: release every button a test presses";
    }
};

} // namespace

// The editor's tests make widgets, so they need the widget application; the
// offscreen platform unless the run asks for a real display.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::keepShardingToThisProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new MouseButtonsReleased);
    return RUN_ALL_TESTS();
}
