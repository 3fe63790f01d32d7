#include <QApplication>
#include <QTest>
#include "Models/Paragraph.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/SearchField.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "Platform/Defaults/DefaultsFile.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Destinations/DestinationChooser.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

// A whole share as a person does it, with the mouse and the keyboard only:
// open the destination menu, type part of a project's name, pick its note,
// click Insert, click Save. The stored note holds the shared text and link.
TEST(ShareWindowSession, InsertWithTheMousePickAProjectByTypingAndSave) {
    ShareHarness harness;
    seedProjects(harness, {{QStringLiteral("GARDEN"), QStringLiteral("Garden"), {QStringLiteral("Beds")}},
                           {QStringLiteral("TRIPS"), QStringLiteral("Trips and travel"), {QStringLiteral("Lisbon")}}});
    const QString link = QStringLiteral("https://example.org/frost");
    // As a browser shares a page: the selected words and the page's link.
    platform::ExtensionItem shared = itemWith({linkProvider(link)});
    shared.setAttributedContentText(platform::AttributedString(QStringLiteral("Cover the herbs before the frost")));
    OnScreen screen(harness, {shared});
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();

    PopoverMenuPopup *popup = screen.openMenu();
    ASSERT_NE(popup, nullptr);
    PopoverMenuView &menu = *popup->menuView();
    // Typing in the list goes to its search field.
    QTest::keyClicks(&menu, QStringLiteral("g"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.searchField()->hasFocus(); }, patience));
    QTest::keyClicks(menu.searchField(), QStringLiteral("ar"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(menu, QStringLiteral("Trips and travel")) < 0 &&
                                             rowTitled(menu, QStringLiteral("Garden")) >= 0; }, 3000));
    // The one match is highlighted: Return opens its notes.
    QTest::keyClick(menu.searchField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTitled(menu, QStringLiteral("Beds")) >= 0; }, patience));
    clickRow(menu, rowTitled(menu, QStringLiteral("Beds")));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto current = screen.controller().currentDestination();
        return current && current->section().title() == QStringLiteral("Beds");
    }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, patience));
    EXPECT_EQ(window.headerButton()->text(), QStringLiteral("Garden"));

    clickCentre(window.insertButton());
    ASSERT_TRUE(screen.controller().hasInsertedContent()) << "a click on Insert inserts";
    EXPECT_TRUE(window.bodyView()->string().contains(QStringLiteral("Cover the herbs before the frost")))
        << window.bodyView()->string().toStdString();
    EXPECT_TRUE(window.doneButton()->isEnabled());
    EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("share-window-session.png"))));

    clickCentre(window.doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.completions == 1; }, patience));
    EXPECT_TRUE(screen.alerts->shown.isEmpty());
    screen.session.reset();
    setSharedLibraryManager(nullptr);

    const std::optional<Section> stored = storedNote(harness, QStringLiteral("GARDEN"), QStringLiteral("GARDEN-N0"));
    ASSERT_TRUE(stored);
    QStringList texts;
    bool linked = false;
    for (const Paragraph &paragraph : stored->paragraphs()) {
        const platform::AttributedString text = paragraph.contentText();
        texts.append(text.string());
        // The shared words carry the page's link in the stored note.
        const qsizetype words = text.string().indexOf(QStringLiteral("Cover the herbs"));
        if (words >= 0)
            linked = linked || text.attribute(QStringLiteral("link"), words).toString() == link;
    }
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("About Beds"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Cover the herbs before the frost"))) << all.toStdString();
    EXPECT_TRUE(linked) << all.toStdString();
}

// The crash guard (only a run that ended through Save or Cancel reopens its
// note) leaves the disk once the window is on the screen, before any note is
// read, and not at start, where its flush would hold the window back. A
// Cancel before the first frame keeps the guard it wrote.
TEST(ShareWindowSession, TheCrashGuardLeavesTheDiskWithTheFirstFrameUnlessTheShareEndedBefore) {
    const PreferenceKey guard(ShareViewController::exitedNormallyLastRunKey());
    // As the next run reads it: from the file, not from this process.
    const auto guardOnDisk = [&] {
        return platform::DefaultsFile(platform::UserDefaults::standard().filePath()).value(guard.key());
    };
    {
        ShareHarness harness;
        Preferences::set(true, guard);
        OnScreen screen(harness, {textItem(QStringLiteral("Shown"))});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen.window(), patience));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !guardOnDisk().isValid(); }, patience));
    }
    {
        ShareHarness harness;
        Preferences::remove(guard);
        OnScreen screen(harness, {textItem(QStringLiteral("Cancelled at once"))});
        screen.controller().cancel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen.window(), patience));
        QTest::qWait(200);   // turns enough for a first-frame step to run
        EXPECT_TRUE(guardOnDisk().toBool()) << "the guard the Cancel wrote stays";
    }
}
