#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include "Models/Paragraph.h"
#include "NSItemProvider/Destination.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "Platform/Notifications/DistributedNotificationCenter.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Overlay/SharingOverlayView.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

/// Runs the event loop for about `milliseconds`.
void shareUneditedSpin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// A note shown and not touched stays unedited, whatever happens around it:
// another program announcing a change of the project's store on the session
// bus, another program writing the note, a busy machine that runs the
// delayed steps of the choice late and together. Moving on to a new note
// then asks nothing.
TEST(ShareWindowUnedited, ANoteNobodyEditedStaysUneditedWhateverHappensAround) {
    enum class Around { nothing, busAnnouncement, anotherWriter, busyMachine };
    const struct {
        const char *name;
        Around around;
    } cases[] = {
        {"nothing", Around::nothing},
        {"a store change announced on the bus", Around::busAnnouncement},
        {"another program writes the note", Around::anotherWriter},
        {"a busy machine", Around::busyMachine},
    };
    for (const auto &c : cases) {
        ShareHarness harness;
        seedProjects(harness, {});
        OnScreen screen(harness, {textItem(QStringLiteral("x"))});
        ASSERT_TRUE(screen.activate()) << c.name;
        ShareWindow &window = screen.window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.session->chooser()->sources().sidebarItems().has_value(); }, patience));
        // Where the keyboard is when the window opens.
        window.titleView()->setFocus(Qt::OtherFocusReason);

        PopoverMenuPopup *popup = screen.openMenu();
        ASSERT_NE(popup, nullptr) << c.name;
        PopoverMenuView *view = popup->menuView();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Project")) >= 0; }, patience)) << c.name;
        clickRow(*view, rowTitled(*view, QStringLiteral("Project")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(*view, QStringLiteral("Groceries")) >= 0; }, patience)) << c.name;
        clickRow(*view, rowTitled(*view, QStringLiteral("Groceries")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.controller().currentDestination().has_value(); }, patience)) << c.name;

        switch (c.around) {
        case Around::nothing: break;
        case Around::busAnnouncement: {
            auto &center = platform::DistributedNotificationCenter::defaultCenter();
            if (center.isConnected())
                center.post(ShareViewController::madeLocalChangeNotificationName(), QStringLiteral("P1"));
            break;
        }
        case Around::anotherWriter:
            harness.withApplicationLibrary([](StoreManager &stores) {
                const auto store = stores.store(QStringLiteral("P1"), false);
                ASSERT_TRUE(store);
                Paragraph changed = ShareHarness::seededNote().paragraphs().first();
                changed.setStoreIdentifier(QStringLiteral("P1"));
                changed.setSectionIdentifier(QStringLiteral("N1"));
                changed.setContentText(platform::AttributedString(QStringLiteral("First line, changed elsewhere")));
                store->save(changed);
                store->tearDownNow();
            });
            break;
        case Around::busyMachine:
            // The delayed caret move, the overlay's fade and the title's
            // focus change all come due while the main thread is busy.
            QThread::msleep(700);
            break;
        }
        shareUneditedSpin(800);
        EXPECT_EQ(screen.controller().state(), ShareViewController::State::unedited) << c.name;
        EXPECT_FALSE(window.doneButton()->isEnabled()) << c.name;

        // The focus leaves the title and comes back: still nothing edited.
        window.titleView()->setFocus(Qt::MouseFocusReason);
        window.bodyView()->setFocus(Qt::MouseFocusReason);
        shareUneditedSpin(50);
        EXPECT_EQ(screen.controller().state(), ShareViewController::State::unedited) << c.name;

        Section fresh;
        fresh.setIdentifier(QStringLiteral("N-FRESH"));
        fresh.setTitle(QStringLiteral("Fresh"));
        screen.controller().changeDestination(Destination(ShareHarness::seededProject(), fresh));
        EXPECT_TRUE(screen.alerts->shown.isEmpty()) << c.name << ": nothing was changed, nothing to save";
        EXPECT_EQ(screen.controller().currentDestination()->section().identifier(), QStringLiteral("N-FRESH")) << c.name;
    }
}
