/*
 * Drives the share window through its own widgets and checks what a person would see and what
 * reaches the store. Most tests build a ShareHarness, start a session over its extension roots,
 * wait until the window is exposed, show the seeded note and then type or click; they end with
 * Done, a close or a cancel. The session has to end before the harness it was built over, so the
 * harness is declared first. Some tests leave showing, activating and tearing down to OnScreen,
 * while the theme test uses a bare window with no session. The theme and its environment variable
 * belong to the whole process, so that test puts them back.
 */
#include "Sources/Window/ShareWindow.h"
#include "Sources/Window/ElidingLabel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include "Extensions/OndrixSharingExtension/Sources/Controller/ShareHarness.h"
#include "Models/InlineStyle.h"
#include "NSItemProvider/Destination.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "Sources/Destinations/DestinationChooser.h"
#include "Sources/Destinations/DestinationSources.h"
#include "Sources/Host/ShareCommandLine.h"
#include "Sources/Host/ShareSession.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OndrixMacEditor/Popovers/PopoverMenuView.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/FlatButton.h"
#include "ShareWindowTestSupport.h"
#include "Editing/SectionTextViewEditor.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"

using namespace ondrix;
using namespace sharetests;

using sharewindowtests::screenshotPath;

// The road a person takes in the window: type the title, make a word bold,
// insert the shared text with Ctrl+Return, click Done.
TEST(ShareWindowTests, TitleBoldInsertAndDoneThroughTheWindow) {
    ShareHarness harness;
    // Declared before the session because the completion callback writes to it by reference and
    // must not outlive it.
    bool completed = false;
    auto alerts = std::make_shared<ScriptedAlerts>();
    // Held in an optional so that the session can be destroyed in the middle of the test, before
    // the harness reads the note back.
    std::optional<ShareSession> running;
    running.emplace(QList<platform::ExtensionItem>{textItem(QStringLiteral("Shared from the browser"))},
                    [&] { completed = true; }, harness.extensionRoots(), alerts);
    ShareSession &session = *running;
    session.show();
    ShareWindow &window = session.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Without a window manager nothing activates the window for the user.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The shared items are read after the window is shown. Without this wait the later Ctrl+Return
    // could come before there is anything to insert.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.controller()->canInsertSharedItems(); }));
    ASSERT_NE(window.overlay(), nullptr);
    EXPECT_TRUE(window.overlay()->isVisible());

    session.controller()->showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    // The window gives up its overlay pointer at once, although the overlay widget may still be
    // fading as a child. That is why the screenshot below waits on findChildren and not on this
    // pointer.
    EXPECT_EQ(window.overlay(), nullptr) << "the overlay fades away once a note is chosen";
    EXPECT_EQ(window.headerButton()->text(), QStringLiteral("Project"));
    // Showing a note is not an edit, so Done stays off here. The typed title then makes the state
    // dirty and turns it on.
    EXPECT_FALSE(window.doneButton()->isEnabled());

    window.titleView()->setFocus();
    // Selects the whole title so that the typed word replaces it. With a bare caret the letters
    // would join the old title and the comparison with "Weekend" would fail.
    window.titleView()->setSelectedTextRange(platform::Range(0, window.titleView()->string().size()));
    QTest::keyClicks(window.titleView(), QStringLiteral("Weekend"));
    EXPECT_EQ(window.titleView()->string(), QStringLiteral("Weekend"));
    EXPECT_EQ(session.controller()->state(), ShareViewController::State::dirty);
    EXPECT_TRUE(window.doneButton()->isEnabled());

    SectionTextView *body = window.bodyView();
    body->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->hasFocus(); }));
    // A range is a location and a length, so this covers the characters 0 to 4, and the style is
    // read back over the same five.
    body->setSelectedRange(platform::Range(0, 5));
    QTest::keyClick(body, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(session.controller()->textViewController()->sectionTextViewEditor()->inlineStyles(platform::Range(0, 5)).contains(
        InlineStyle::bold));
    // The five characters made bold are still selected. Moving to the end drops that selection, so
    // the insertion goes after the note's text and does not touch the bold word.
    window.moveInsertionPointToEndOfBody();
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(session.controller()->hasInsertedContent());
    // The line break in front matters: the shared text has to start a paragraph of its own, which
    // the stored note's last paragraph confirms at the end of the test.
    EXPECT_TRUE(body->string().endsWith(QStringLiteral("\nShared from the browser"))) << body->string().toStdString();
    // What a person sees once the welcome overlay has faded away.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChildren<SharingOverlayView *>().isEmpty(); }, 3000));
    EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("share-window.png"))));

    QTest::mouseClick(window.doneButton(), Qt::LeftButton);
    // The click returns before the note is stored, so completion is awaited for up to five seconds
    // and not checked directly.
    EXPECT_TRUE(QTest::qWaitFor([&] { return completed; }, 5000)) << "once the note is written";
    EXPECT_TRUE(alerts->shown.isEmpty());
    running.reset();   // the program ends: the controller closes the library
    // Follows the reset in the same order as OnScreen's destructor, and comes before the harness
    // opens the library to read the note.
    setSharedLibraryManager(nullptr);
    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title(), QStringLiteral("Weekend"));
    EXPECT_EQ(stored->paragraphs().last().contentText().string(), QStringLiteral("Shared from the browser"));
}

TEST(ShareWindowTests, ClosingTheWindowCancels) {
    ShareHarness harness;
    bool completed = false;
    // An empty item list is a valid request: the session still starts and shows its window, and
    // the status becomes noItems.
    ShareSession session({}, [&] { completed = true; }, harness.extensionRoots(), std::make_shared<ScriptedAlerts>());
    session.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&session.window()));
    // Nothing was shared: the footer says so once the items were read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session.window().footerLabel()->text().isEmpty(); }));
    EXPECT_EQ(session.controller()->sharedItemsStatus().kind, SharedItemsStatus::Kind::noItems);
    // No wait follows, so closing the window has to run the completion callback before close()
    // returns.
    session.window().close();
    EXPECT_TRUE(completed);
}

TEST(ShareWindowTests, TheFooterShowsWhatWasSharedWithItsIcon) {
    ShareHarness harness;
    ShareSession session({textItem(QStringLiteral("A quote worth keeping"))}, [] {}, harness.extensionRoots(),
                         std::make_shared<ScriptedAlerts>());
    session.show();
    ShareWindow &window = session.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.controller()->canInsertSharedItems(); }));
    // Being able to insert does not by itself say that the footer is filled in, so the icon and
    // the label are awaited separately before the picture is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.footerImage()->isVisible() && !window.footerLabel()->text().isEmpty(); }));
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(shot.save(screenshotPath(QStringLiteral("share-window-start.png"))));
    EXPECT_EQ(window.footerLabel()->text(), QStringLiteral("A quote worth keeping"));
    ASSERT_TRUE(window.footerImage()->isVisible());
    // The document icon is drawn: some of its pixels are not transparent.
    const QImage icon = window.footerImage()->pixmap().toImage();
    // Counts the pixels with any opacity. A missing pixmap gives an image of zero size, so the
    // loops do not run, the count stays 0 and the check fails just as it does for a fully
    // transparent icon.
    int inked = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            inked += qAlpha(icon.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(inked, 10);
    ASSERT_NE(window.overlay(), nullptr) << "no destination yet";
    EXPECT_TRUE(window.overlay()->isVisible());
    // Ends the request by hand, which OnScreen's destructor does for the tests that use it.
    session.controller()->cancel();
}

// The header opens the destination chooser; a choice shows the note.
TEST(ShareWindowTests, TheHeaderOpensTheChooserAndAChoiceShowsTheNote) {
    ShareHarness harness;
    ShareSession session({textItem(QStringLiteral("x"))}, [] {}, harness.extensionRoots(),
                         std::make_shared<ScriptedAlerts>());
    session.show();
    ShareWindow &window = session.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.headerButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.chooser()->presentedMenuController() != nullptr; }));
    // The window paints itself into the picture: nothing to wait for beyond the menu.
    EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("share-window-chooser.png"))));

    // Goes straight to the chooser and not through a menu row, so what is tested from here is the
    // way from a choice to the controller and the window, whatever rows the menu lists.
    session.chooser()->select(Destination(ShareHarness::seededProject(), ShareHarness::seededNote()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.controller()->currentDestination().has_value(); }));
    EXPECT_EQ(session.controller()->currentDestination()->section().identifier(), QStringLiteral("N1"));
    EXPECT_EQ(window.titleView()->string(), QStringLiteral("Groceries"));
    session.controller()->cancel();
}


namespace {

// The menu is a top-level window and not a child of the share window, so it is looked for among
// the application's windows. A popup that exists but is hidden is passed over; null means that
// none is showing.
PopoverMenuPopup *shareWindowTestsShownPopup() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *popup = qobject_cast<PopoverMenuPopup *>(widget); popup && popup->isVisible())
            return popup;
    return nullptr;
}

// Allows a difference of up to 8 in red, green and blue, judged separately: 100 against 108
// matches, 100 against 109 does not. Alpha is ignored.
bool shareWindowTestsSameColour(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

} // namespace

// The destination menu is a window of its own: what a person sees is the
// screen, where its rows lie over the share window.
TEST(ShareWindowTests, TheDestinationMenuIsDrawnOverTheWindowOnScreen) {
    // The skip returns from the test here, before a harness or a session exists, so nothing needs
    // to be taken down.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "grabbing the screen needs a real X server";
    ShareHarness harness;
    ShareSession session({textItem(QStringLiteral("x"))}, [] {}, harness.extensionRoots(),
                         std::make_shared<ScriptedAlerts>());
    session.show();
    ShareWindow &window = session.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto *overlay = qobject_cast<SharingOverlayView *>(window.overlay());
        return overlay && overlay->hasScene();
    }));
    // Two projects in the sidebar, as the main application would have listed them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.chooser()->sources().sidebarItems().has_value(); }));
    QList<std::shared_ptr<SidebarItem>> projects;
    for (const auto &[identifier, title] : {std::pair{"GARDEN", "Garden"}, std::pair{"TRIPS", "Trips and travel"}}) {
        Document project = Document::withIdentifier(QString::fromLatin1(identifier));
        project.setTitle(QString::fromLatin1(title));
        projects.append(SidebarItem::forDocument(project));
    }
    // Published before the header is clicked, so the menu opens with these two projects already in
    // its source.
    session.chooser()->sources().publishSidebarItems(projects);
    QTest::mouseClick(window.headerButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return shareWindowTestsShownPopup() != nullptr; }));
    PopoverMenuPopup *popup = shareWindowTestsShownPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // Exposed is not yet drawn: wait until the screen shows the popup's middle.
    QImage screen;
    // Each try stores its grab in `screen`, so the picture that passed is the very one probed
    // below. The popup is also rendered alone for comparison, and both are turned into RGB32 so
    // that their pixels compare alike.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        screen = window.screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage alone = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint middle(popup->width() / 2, popup->height() / 2);
        // The rendered picture is in device pixels while the middle is in widget units: at a ratio
        // of 2 the point (100, 50) is read at (200, 100).
        const qreal ratio = alone.devicePixelRatio();
        return !screen.isNull() && shareWindowTestsSameColour(screen.pixel(popup->mapToGlobal(middle)),
                                                              alone.pixel(QPoint(int(middle.x() * ratio), int(middle.y() * ratio))));
    }, 5000));
    EXPECT_TRUE(screen.save(screenshotPath(QStringLiteral("share-window-destination-menu.png"))));
    // Rendering the window by itself leaves the popup out, as that is a separate window. This
    // gives the picture of what would lie there if the menu were not drawn on top.
    const QImage windowAlone = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage popupAlone = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The first rows, on screen, inside the window.
    PopoverMenuView *view = popup->menuView();
    const qsizetype rowCount = view->controller()->deepestController()->displayedItems().size();
    ASSERT_GT(rowCount, 0);
    // Starts as a null rectangle, which united() ignores, so the result is exactly the area around
    // the first three rows, or fewer when the menu is shorter.
    QRect rows;
    for (int row = 0; row < std::min<qsizetype>(rowCount, 3); ++row)
        rows = rows.united(view->rowRect(row).toAlignedRect());
    ASSERT_FALSE(rows.isEmpty());
    const QRect rowsOnScreen(view->mapToGlobal(rows.topLeft()), rows.size());
    const QRect windowOnScreen(window.mapToGlobal(QPoint(0, 0)), window.size());
    // Also guards the probing below: every probed point is looked up in the window's own picture,
    // which holds no pixel for a point outside the window.
    ASSERT_TRUE(windowOnScreen.contains(rowsOnScreen)) << "the menu opens over the window";
    int asMenu = 0, coveringWindow = 0, probed = 0;
    QSet<QRgb> colours;
    // Takes every second pixel in both directions, about a quarter of the area. Rows covering 200
    // by 60 give 100 times 30, or 3000 probes.
    for (int y = rows.top(); y <= rows.bottom(); y += 2)
        for (int x = rows.left(); x <= rows.right(); x += 2) {
            const QPoint global = view->mapToGlobal(QPoint(x, y));
            const QRgb shown = screen.pixel(global);
            ++probed;
            asMenu += shareWindowTestsSameColour(shown, popupAlone.pixel(view->mapTo(popup, QPoint(x, y))));
            // The rows' titles are ink the window alone does not have there.
            coveringWindow += qGray(shown) < 110 &&
                              !shareWindowTestsSameColour(shown, windowAlone.pixel(window.mapFromGlobal(global)));
            colours.insert(shown);
        }
    // Integer arithmetic for more than 95 percent: with 3000 probes at least 2851 have to match
    // the menu's own picture.
    EXPECT_GT(asMenu, probed * 95 / 100) << "the screen shows the menu's own rows there";
    EXPECT_GT(coveringWindow, 20) << "the rows' titles are drawn over the window";
    // A patch filled with one or two flat colours would not pass, so an empty panel is not taken
    // for drawn rows.
    EXPECT_GT(colours.size(), 2);
    popup->close();
    session.controller()->cancel();
}

// A note chosen just before the request ends: the chooser's delayed caret
// move must not reach the window and host that are gone by then.
TEST(ShareWindowTests, AChoiceRightBeforeTheEndLeavesNoDelayedWorkBehind) {
    ShareHarness harness;
    {
        // Lives in an inner block so that the session and its window are destroyed while the test
        // goes on running.
        ShareSession session({textItem(QStringLiteral("x"))}, [] {}, harness.extensionRoots(),
                             std::make_shared<ScriptedAlerts>());
        session.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&session.window()));
        // The menu is still open when the request ends.
        QTest::mouseClick(session.window().headerButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.chooser()->presentedMenuController() != nullptr; }));
        session.chooser()->select(Destination(ShareHarness::seededProject(), ShareHarness::seededNote()));
        // Follows the choice with no turn of the event loop in between, so whatever the choice put
        // off is still pending when the request ends.
        session.controller()->cancel();
    }
    // Turns the event loop with the session gone, so a leftover timer fires now and would touch
    // destroyed objects. Work put off for longer than these 400 milliseconds would not show here.
    QTest::qWait(400);
    // There is no value to compare: getting this far without a crash is the result.
    SUCCEED();
}

TEST(ShareWindowTests, TheWindowTakesTheThemesColoursAndFollowsAChange) {
    // Gives an empty array both for an unset and for an empty variable, so either case ends with
    // the variable unset when the test restores it.
    const QByteArray previous = qgetenv("ONDRIX_APPEARANCE");
    // The variable is set first and the shared theme manager updated afterwards, so the update
    // meets the new value.
    const auto appearance = [](const char *value) {
        qputenv("ONDRIX_APPEARANCE", value);
        ThemeManager::shared().updateTheme(true);
    };
    appearance("dark");
    ShareWindow window;
    // Fixes the size that the probe point relies on: (240, 540) is halfway across and 20 pixels
    // above the bottom edge, which is in the footer. The window need not be shown, as grab()
    // renders it anyway.
    window.resize(480, 560);
    const QImage dark = window.grab().toImage();
    EXPECT_LT(dark.pixelColor(240, 540).lightness(), 80) << "the footer behind the note is dark";
    EXPECT_GT(window.palette().color(QPalette::WindowText).lightness(), 150) << "and its text light";
    // The body paints the window's background itself (a scroll then moves
    // its pixels), in the theme of the moment.
    const auto bodyPixel = [&window] { return window.bodyView()->viewport()->grab().toImage().pixelColor(4, 4); };
    EXPECT_EQ(window.bodyView()->backgroundColor(), window.palette().color(QPalette::Window));
    EXPECT_LT(bodyPixel().lightness(), 80);

    // The same window is kept, so this checks that an existing window follows the change, and not
    // merely that a new one starts with the right colours.
    appearance("light");
    const QImage light = window.grab().toImage();
    EXPECT_GT(light.pixelColor(240, 540).lightness(), 200);
    EXPECT_LT(window.palette().color(QPalette::WindowText).lightness(), 100);
    EXPECT_EQ(window.bodyView()->backgroundColor(), window.palette().color(QPalette::Window));
    EXPECT_GT(bodyPixel().lightness(), 200);
    // Reached even when a colour check failed, because the checks above are EXPECTs, which do not
    // leave the test. Later tests in the process therefore get their former appearance back.
    if (previous.isEmpty())
        qunsetenv("ONDRIX_APPEARANCE");
    else
        qputenv("ONDRIX_APPEARANCE", previous);
    ThemeManager::shared().updateTheme(true);
}

namespace {

/// The items "--rtf" shares for a file holding `rtf` in the harness's
/// folder; none when the file cannot be written or is refused.
QList<platform::ExtensionItem> shareWindowRichTextFileItems(ShareHarness &harness, const QString &name, const QByteArray &rtf) {
    QFile file(harness.m_folder.filePath(name));
    // write() returns the number of bytes taken, or -1 on an error, so a partly written file
    // counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size())
        return {};
    // Closing flushes the buffered bytes to disk before the command line is parsed with this
    // file's name.
    file.close();
    const ShareCommandLine::Result parsed = ShareCommandLine::parse({QStringLiteral("--rtf"), file.fileName()});
    // The result is a variant, and get_if gives null when it holds something other than items.
    // That becomes an empty list, which the callers rule out with an ASSERT before they go on.
    const auto *items = std::get_if<QList<platform::ExtensionItem>>(&parsed);
    return items ? *items : QList<platform::ExtensionItem>{};
}

} // namespace

// "--rtf" shares a rich-text file's text: Insert puts its words into the
// note, not a file card.
TEST(ShareWindowTests, ARichTextFileFromTheCommandLineInsertsItsText) {
    ShareHarness harness;
    // The bold group splits the sentence into runs of different style, yet the words are later
    // looked for as one piece, so a run that was lost or moved would show.
    const QList<platform::ExtensionItem> items = shareWindowRichTextFileItems(
        harness, QStringLiteral("letter.rtf"), R"({\rtf1\ansi\deff0 {\fonttbl {\f0 Helvetica;}}\f0 Dear {\b garden club} members\par})");
    ASSERT_FALSE(items.isEmpty());
    sharewindowtests::OnScreen screen(harness, items);
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    ASSERT_TRUE(screen.insertAtEndOfSeededNote());
    const QString text = window.bodyView()->string();
    // U+FFFC is the character that stands for an attachment in the text, so a file inserted as a
    // card would leave one here.
    EXPECT_FALSE(text.contains(QChar(0xFFFC))) << "no file card";
    const qsizetype at = text.indexOf(QStringLiteral("Dear garden club members"));
    EXPECT_GE(at, 0) << text.toStdString();
}

// A rich-text file marks emphasis with faces of its own fonts (by name, by
// the bold and italic switches): the note keeps that emphasis as its own
// bold and italic.
TEST(ShareWindowTests, ARichTextFilesBoldAndItalicFacesStayBoldAndItalic) {
    ShareHarness harness;
    // Emphasis arrives in different ways: "garden" and "club" get it from the name of their font,
    // "members" from the \b and \i switches on a plain face. Closing a group restores the font and
    // switches from before it, so "plain" is back in the first font with no emphasis.
    const QList<platform::ExtensionItem> items = shareWindowRichTextFileItems(
        harness, QStringLiteral("faces.rtf"),
        R"({\rtf1\ansi\deff0 {\fonttbl {\f0 Helvetica;}{\f1 Helvetica-Bold;}{\f2 Times-Italic;}{\f3 Georgia;}})"
        R"(\f0 Dear {\f1 garden} {\f2 club} {\f3\b\i members} plain\par})");
    ASSERT_FALSE(items.isEmpty());
    sharewindowtests::OnScreen screen(harness, items);
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    ASSERT_TRUE(screen.insertAtEndOfSeededNote());
    const QString text = window.bodyView()->string();
    const SectionTextViewEditor &editor = *screen.controller().textViewController()->sectionTextViewEditor();
    const struct {
        const char *word;
        bool bold;
        bool italic;
    } cases[] = {{"garden", true, false}, {"club", false, true}, {"members", true, true}, {"plain", false, false}};
    for (const auto &c : cases) {
        const QString word = QString::fromLatin1(c.word);
        // The shared text is inserted at the end of the note, so the last occurrence is the shared
        // one even if the note already has the same word.
        const qsizetype at = text.lastIndexOf(word);
        ASSERT_GE(at, 0) << c.word;
        const QList<InlineStyle> styles = editor.inlineStyles(platform::Range(at, word.size()));
        // Compared with the expected value in both directions, so emphasis that spreads to a
        // neighbouring word fails as well as emphasis that was lost.
        EXPECT_EQ(styles.contains(InlineStyle::bold), c.bold) << c.word;
        EXPECT_EQ(styles.contains(InlineStyle::italic), c.italic) << c.word;
    }
}

// Shared words keep their own look: an italic last word of the note does
// not make them italic.
TEST(ShareWindowTests, SharedItemsDoNotTakeTheInlineStyleOfTheNotesLastWord) {
    ShareHarness harness;
    sharewindowtests::OnScreen screen(harness, {textItem(QStringLiteral("Shared plain words"))});
    ASSERT_TRUE(screen.activate());
    ShareWindow &window = screen.window();
    // Takes the steps one by one and not through insertAtEndOfSeededNote(), because the italic
    // word has to be typed after the note is shown and before Insert is clicked.
    screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChildren<SharingOverlayView *>().isEmpty(); }, 5000));
    SectionTextView *body = window.bodyView();
    body->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->hasFocus(); }));
    window.moveInsertionPointToEndOfBody();
    QTest::keyClick(body, Qt::Key_Return);
    // With nothing selected, the shortcut sets the style for the typing that follows, so "slanted"
    // comes out italic and the caret is left right behind italic text.
    QTest::keyClick(body, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClicks(body, QStringLiteral("slanted"));
    SectionTextViewEditor &editor = *screen.controller().textViewController()->sectionTextViewEditor();
    const qsizetype slanted = body->string().lastIndexOf(QStringLiteral("slanted"));
    // Without an italic word in front of the caret the check on the shared words would prove
    // nothing, so the test stops here if the shortcut had no effect.
    ASSERT_TRUE(editor.inlineStyles(platform::Range(slanted, 7)).contains(InlineStyle::italic));
    sharewindowtests::clickCentre(window.insertButton());
    ASSERT_TRUE(screen.controller().hasInsertedContent());
    const qsizetype shared = body->string().lastIndexOf(QStringLiteral("Shared plain words"));
    // Covers two failures at once: a missing text gives -1, which is not greater than the position
    // of "slanted", and neither is a text inserted in front of it.
    ASSERT_GT(shared, slanted) << body->string().toStdString();
    // 18 is the length of "Shared plain words", so the whole shared text is asked about, as 7
    // covers the whole of "slanted".
    EXPECT_FALSE(editor.inlineStyles(platform::Range(shared, 18)).contains(InlineStyle::italic));
    EXPECT_TRUE(editor.inlineStyles(platform::Range(slanted, 7)).contains(InlineStyle::italic)) << "the note's word stays italic";
}
