#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/DotButton.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"
#include "OndrixMacEditor/TextEditor/SectionRulerView.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "Platform/Values/AttributedString.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Destinations/DestinationChooser.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "Editing/SectionTextViewEditor.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

} // namespace

// Every button of the window, clicked with the mouse on its middle, does
// its work: the note's dot, Insert, Done.
TEST(ShareWindowClicks, EveryButtonOfTheWindowDoesItsWork) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("Shared words"))});
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    EXPECT_FALSE(window.doneButton()->isEnabled());

    const bool dot = window.dotButtonIsOn();
    // The welcome overlay fades away once a note is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChildren<SharingOverlayView *>().isEmpty(); }, 3000));
    clickCentre(window.dotButton());
    EXPECT_NE(window.dotButtonIsOn(), dot) << "the dot toggles";
    EXPECT_EQ(screen.controller().state(), ShareViewController::State::dirty) << "and the note is changed";
    EXPECT_TRUE(window.doneButton()->isEnabled());

    window.moveInsertionPointToEndOfBody();
    clickCentre(window.insertButton());
    EXPECT_TRUE(screen.controller().hasInsertedContent());
    EXPECT_TRUE(window.bodyView()->string().endsWith(QStringLiteral("Shared words"))) << window.bodyView()->string().toStdString();

    clickCentre(window.doneButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, 5000));
}

TEST(ShareWindowClicks, CancelEndsTheRequest) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    clickCentre(screen.window().cancelButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, 3000));
}

// The destination menu's own buttons and rows, clicked: Recent opens the
// recent notes and a row of them opens that note; the back button leads
// back; "+" beside a project makes a note in it; the new-project button asks
// for a name.
TEST(ShareWindowClicks, EveryButtonAndRowOfTheDestinationMenuDoesItsWork) {
    ShareHarness harness;
    seedProjects(harness, {{QStringLiteral("GARDEN"), QStringLiteral("Garden"), {QStringLiteral("Beds"), QStringLiteral("Roses")}}});
    // The notes saved earlier, as saving records them.
    {
        Section recent = ShareHarness::seededNote();
        recent.setParagraphs({});
        Preferences::set(QVariant(QVariantList{recent.propertyDictionaryExcludingChildren()}),
                         PreferenceKey(QStringLiteral("recentlyEditedSections"), true));
    }
    OnScreen screen(harness, {textItem(QStringLiteral("x"))});
    ASSERT_TRUE(screen.activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.session->chooser()->sources().sidebarItems().has_value(); }, 5000));

    PopoverMenuPopup *popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    PopoverMenuView *view = popup->menuView();
    ASSERT_TRUE(view->accessoryButton()->isVisible()) << "the top level has the Recent button";
    clickCentre(view->accessoryButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Groceries")) >= 0; }, 3000))
        << "Recent lists the note saved before";
    EXPECT_FALSE(view->accessoryButton()->isVisible()) << "the recent notes have no Recent button";
    EXPECT_TRUE(popup->grab().save(screenshotPath(QStringLiteral("share-window-recent.png"))));
    // Back to the projects, and into Recent again to choose the note.
    ASSERT_TRUE(view->backButton()->isVisible());
    clickCentre(view->backButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, 3000));
    clickCentre(view->accessoryButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Groceries")) >= 0; }, 3000));
    clickRow(*view, rowTitled(*view, QStringLiteral("Groceries")));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto current = screen.controller().currentDestination();
        return current && current->section().identifier() == QStringLiteral("N1");
    }, 3000)) << "a recent note opens";
    ASSERT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, 3000));

    // The menu opens on the note's project; its back button leads to the projects.
    popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    view = popup->menuView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Groceries")) >= 0; }, 3000));
    clickCentre(view->backButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, 3000));
    // A project row opens its notes; "+" beside the project makes a new note there.
    clickRow(*view, rowTitled(*view, QStringLiteral("Garden")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Roses")) >= 0; }, 3000));
    QWidget *plus = view->controller()->deepestController()->displayedItems().first()->accessoryView;
    ASSERT_NE(plus, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return plus->isVisible(); }, 3000));
    clickCentre(plus);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto current = screen.controller().currentDestination();
        return current && current->document().identifier() == QStringLiteral("GARDEN") &&
               !current->section().identifier().startsWith(QStringLiteral("GARDEN-N"));
    }, 3000)) << "a new note in the project";
    EXPECT_TRUE(screen.alerts->shown.isEmpty()) << "nothing was changed, nothing to save";
    ASSERT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, 3000));

    // The top level's new-project button asks for the name.
    popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    view = popup->menuView();
    if (view->controller()->submenuController())
        clickCentre(view->backButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Garden")) >= 0; }, 3000));
    bool asked = false;
    QTimer::singleShot(300, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    clickCentre(view->backButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }, 3000)) << "the new-project button asks for a name";
}
