#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include "Extensions/OndrixSharingExtension/Sources/Controller/ShareHarness.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "Sources/Destinations/DestinationChooser.h"
#include "Sources/Host/ShareSession.h"
#include "Sources/Window/ShareWindow.h"

using namespace ondrix;
using namespace sharetests;

// The open menu's items name the chooser as their target; the chooser must
// not hold the menu in turn, or both outlive the request (and the chooser
// keeps a reference to a host that is gone).
TEST(DestinationChooserSessionTests, TheChooserAndItsOpenMenuGoAwayWithTheSession) {
    ShareHarness harness;
    std::weak_ptr<DestinationChooser> chooser;
    std::weak_ptr<PopoverMenuController> menu;
    {
        ShareSession session({textItem(QStringLiteral("x"))}, [] {}, harness.extensionRoots(),
                             std::make_shared<ScriptedAlerts>());
        session.show();
        chooser = session.chooser();
        QTest::mouseClick(session.window().headerButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.chooser()->presentedMenuController() != nullptr; }));
        menu = session.chooser()->presentedMenuController();
        ASSERT_FALSE(menu.lock()->displayedItems().isEmpty());
        session.controller()->cancel();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu.expired());
    EXPECT_TRUE(chooser.expired());
}
