#include <QApplication>
#include <QTest>
#include "Models/Paragraph.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/SearchField.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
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
