/*
 * Exercises the share window's layout: where title, body and footer lie, how focus moves between
 * title and body, what a theme change repaints or keeps, and what a dragged attachment carries.
 * Tests that need a note go through a fixture, which starts a session on a harness, shows the
 * seeded note and tears both down in a fixed order. The theme is process-wide state, switched
 * through an environment variable followed by an update of the shared ThemeManager. Tests that
 * switch it therefore create a guard before the fixture, so the old appearance comes back after
 * the session has gone.
 */
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include "Extensions/OndrixSharingExtension/Sources/Controller/ShareHarness.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "Platform/Images/QtImage.h"
#include "TextTransformation/Attachments/PlatformImageCache.h"
#include "OndrixMacEditor/BlurView.h"
#include "OndrixMacEditor/DotButton.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/TextViewFrameView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "Platform/Extensions/ItemProvider.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "Sources/Host/ShareSession.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "Sources/Window/ShareWindow.h"
#include "Support/TestSupport.h"
#include "TextTransformation/StyleSheets/TextSize.h"

using namespace ondrix;
using namespace sharetests;

namespace {

/// A session with the seeded note shown, its overlay gone.
struct ShareWindowLayoutSession {
    // Declared before the session, so it is destroyed after it: the session is built on the
    // harness's extension roots.
    ShareHarness harness;
    // Optional so that the destructor can end the session at a chosen moment, before the shared
    // library manager is cleared and the harness goes.
    std::optional<ShareSession> session;

    ShareWindowLayoutSession() {
        session.emplace(QList<platform::ExtensionItem>{textItem(QStringLiteral("Shared"))}, [] {},
                        harness.extensionRoots(), std::make_shared<ScriptedAlerts>());
        session->show();
        // The note is chosen straight through the controller, so the tests do not depend on a
        // user's pick.
        session->controller()->showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    }
    ~ShareWindowLayoutSession() {
        // The order matters: the controller is cancelled while its session still exists, and the
        // session is destroyed while the shared library manager is still set.
        session->controller()->cancel();
        session.reset();
        // The manager is global, so it is cleared here to keep the next test from starting with
        // this harness's library.
        setSharedLibraryManager(nullptr);
    }
    [[nodiscard]] ShareWindow &window() const { return session->window(); }
};

/// The left edge of each laid-out line of the title, in its text container.
QList<qreal> shareWindowLayoutLineStarts(const TitleTextView &title) {
    // Lines are collected block by block in document order, so entry 0 is the title's first visual
    // line and entry 1 the next one, whether it comes from wrapping or from a new paragraph. The
    // natural text rectangle is read because it tells where the text itself begins.
    QList<qreal> starts;
    const QTextDocument &document = title.mirror().document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (int index = 0; index < block.layout()->lineCount(); ++index)
            starts.append(block.layout()->lineAt(index).naturalTextRect().left());
    return starts;
}

// The variable is set before the update, so that the update finds the new value. Both outlive the
// calling test, which is why callers hold a ShareWindowLayoutAppearanceKept.
void shareWindowLayoutAppearance(const char *value) {
    qputenv("ONDRIX_APPEARANCE", value);
    ThemeManager::shared().updateTheme(true);
}

/// Puts the desktop's appearance back as the test found it.
struct ShareWindowLayoutAppearanceKept {
    // Read when the guard is constructed, so the guard has to exist before the first switch of
    // appearance.
    QByteArray previous = qgetenv("ONDRIX_APPEARANCE");
    ~ShareWindowLayoutAppearanceKept() {
        // An unset variable and an empty one both read as empty here, and both end as unset.
        if (previous.isEmpty())
            qunsetenv("ONDRIX_APPEARANCE");
        else
            qputenv("ONDRIX_APPEARANCE", previous);
        // Restoring the variable alone would leave the shared theme on the test's last choice, so
        // the update follows it.
        ThemeManager::shared().updateTheme(true);
    }
};

// Gives a path in a screenshots folder under the test binary directory, or under the current
// directory when that variable is not set. The folder is made on demand, and one that already
// exists is no error.
QString shareWindowLayoutScreenshot(const QString &name) {
    const QString folder =
        qEnvironmentVariable("ONDRIX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

// Compares channel by channel with the limit included, leaving alpha out: at a tolerance of 10, a
// red of 100 matches 110 but not 111.
bool shareWindowLayoutNear(const QColor &a, const QColor &b, int tolerance = 10) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// The title's first line starts behind the dot; a wrapped second line uses
// the whole width again. The room left follows the text size.
TEST(ShareWindowLayoutTests, TheTitlesFirstLineFlowsAroundTheDot) {
    // The width is a scaled 10 plus a fixed 10: at the standard size 10 + 10 = 20, at the largest
    // 16 + 10 = 26.
    const struct {
        TextSize size;
        double exclusionWidth;   // scaledSize(10, 1, round) + 10
    } cases[] = {{TextSize::standard, 20}, {TextSize::largest, 26}};
    for (const auto &c : cases) {
        // A new window for each size, so no exclusion left from the previous case can make the
        // next one pass.
        ShareWindow window;
        window.resize(480, 560);
        auto styleSheet = std::make_shared<MacSectionStyleSheet>();
        // The size is set before the title is set up, since the setup takes its font and exclusion
        // from this style sheet.
        styleSheet->setTextSize(c.size);
        window.setupTitleTextView(*styleSheet);
        TitleTextView *title = window.titleView();
        // The exclusion is optional, and the next line dereferences it.
        ASSERT_TRUE(title->textContainerExclusionRect());
        EXPECT_EQ(*title->textContainerExclusionRect(), QRectF(0, 0, c.exclusionWidth, window.dotButton()->height()));
        EXPECT_DOUBLE_EQ(title->font().pointSizeF(), styleSheet->bodyFontSize() + 5);

        title->setString(QStringLiteral("Short"));
        // This box is in the coordinates of the text container, as the exclusion is, so the two
        // compare directly. The half unit of slack below allows for rounding in the layout.
        const QRectF first = title->mirror().boundingRect(0);
        EXPECT_GE(first.left(), c.exclusionWidth - 0.5) << rawValue(c.size);
        // On screen the first letter lies right of the dot.
        const QRect dot(window.dotButton()->mapTo(&window, QPoint(0, 0)), window.dotButton()->size());
        // Two shifts bring the letter into window coordinates: the container's origin inside the
        // title view, then the title view's place in the window. The dot was mapped to the window
        // as well.
        const QRectF letter = first.translated(title->textContainerOrigin()).translated(title->mapTo(&window, QPoint(0, 0)));
        EXPECT_GE(letter.left(), dot.right()) << rawValue(c.size);

        title->setString(QStringLiteral("A title long enough to need a second line in a window of this width"));
        // The insets are updated after the text changes, so that the lines are measured in the
        // layout for the long title.
        window.updateTextViewInsets();
        const QList<qreal> starts = shareWindowLayoutLineStarts(*title);
        // Fails here if the title did not wrap, because the second entry is read below.
        ASSERT_GE(starts.size(), 2);
        EXPECT_GE(starts[0], c.exclusionWidth - 0.5);
        // A second line still held back by the dot would start at about 20 or 26, far above this
        // limit.
        EXPECT_LT(starts[1], 1.0) << "a second line does not cross the dot";
    }
}

// The body's top band is the note's header, its bottom band the footer;
// a title that grows by a line pushes the text down by as much.
TEST(ShareWindowLayoutTests, TheBodysInsetsAreTheNotesHeaderAndTheFooter) {
    ShareWindowLayoutSession fixture;
    ShareWindow &window = fixture.window();
    SectionTextView *body = window.bodyView();
    // A copy of the margins, so it keeps the values from before the title grows further down.
    const QMargins insets = body->contentInsets();
    EXPECT_EQ(insets.top(), window.sectionHeaderView()->height());
    EXPECT_EQ(insets.bottom(), ShareWindow::footerHeight);
    EXPECT_EQ(insets.left(), 0);
    EXPECT_EQ(insets.right(), 0);
    EXPECT_EQ(window.titleFrameView()->y(), ShareWindow::titleTop);
    EXPECT_EQ(body->viewport()->geometry().top(), insets.top()) << "the text starts below the note's header";
    // The bottom of a QRect is its last row inside, hence the 1 taken off: a body 300 high with a
    // footer of 40 has its last text row at 259.
    EXPECT_EQ(body->viewport()->geometry().bottom(), body->height() - 1 - ShareWindow::footerHeight);
    // The footer lies exactly over the bottom band.
    const QRect footer(window.footerBlurView()->mapTo(&window, QPoint(0, 0)), window.footerBlurView()->size());
    // The band is built from the body's own height and then mapped to the window, so it can be
    // compared with the footer, a different widget with its own origin.
    const QRect band(body->mapTo(&window, QPoint(0, body->height() - ShareWindow::footerHeight)),
                     QSize(body->width(), ShareWindow::footerHeight));
    EXPECT_EQ(footer.top(), band.top());
    EXPECT_EQ(footer.bottom(), band.bottom());

    TitleTextView *title = window.titleView();
    title->setFocus();
    // An empty range at the end of the string puts the caret behind the existing title, so the
    // typed words are appended and make it longer.
    title->setSelectedTextRange(platform::Range(title->string().size(), 0));
    const int before = insets.top();
    QTest::keyClicks(title, QStringLiteral(" with a title that goes on and on until it needs another line"));
    // The insets are read afresh from the body. More than 15 is asked for so that a shift of a
    // pixel or two does not count as a new line.
    EXPECT_GT(body->contentInsets().top(), before + 15) << "the typed line asked for a relayout";
    // Growing is not enough: after the relayout the inset must again equal the header's height,
    // and the viewport must follow it.
    EXPECT_EQ(body->contentInsets().top(), window.sectionHeaderView()->height());
    EXPECT_EQ(body->viewport()->geometry().top(), body->contentInsets().top());
}

// Tab reaching the share controller moves into the title; Tab in the title
// ends its editing and the caret goes into the body; Tab in the body stays
// there (it indents); the up arrow at the body's top goes back to the title.
TEST(ShareWindowLayoutTests, TabMovesBetweenTitleAndBodyAsTheControllerSays) {
    ShareWindowLayoutSession fixture;
    ShareWindow &window = fixture.window();
    // Widgets get keyboard focus only in an active window, so exposure and activation are awaited
    // before any focus is checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TitleTextView *title = window.titleView();
    SectionTextView *body = window.bodyView();

    // The dot is made focusable so that Tab can be sent from a widget that is neither the title
    // nor the body.
    window.dotButton()->setFocusPolicy(Qt::StrongFocus);
    window.dotButton()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.dotButton()->hasFocus(); }));
    QTest::keyClick(window.dotButton(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); })) << "Tab reaching the controller";

    QTest::keyClick(title, Qt::Key_Tab);
    // The full string is compared, so a tab character or a replaced selection would both show.
    EXPECT_EQ(title->string(), QStringLiteral("Groceries")) << "Tab inserts nothing in the title";
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->hasFocus(); })) << "Tab ends the title like Return";

    const QString text = body->string();
    QTest::keyClick(body, Qt::Key_Tab);
    EXPECT_TRUE(body->hasFocus()) << "Tab in the body is the body's";
    EXPECT_FALSE(body->string().contains(u'\t'));

    // With the caret at position 0 there is no line above it for the arrow to move to within the
    // body.
    body->setSelectedRange(platform::Range(0, 0));
    QTest::keyClick(body, Qt::Key_Up);
    EXPECT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); })) << "the title comes before the body";
}

// Every themed piece takes the new theme's colours when the theme changes:
// probed on the rendered window, not on the palette alone.
TEST(ShareWindowLayoutTests, AChangeOfThemeRepaintsEveryPieceInItsColours) {
    // First among the locals, so destroyed last: the final theme update runs when the session and
    // its window are gone.
    const ShareWindowLayoutAppearanceKept kept;
    ShareWindowLayoutSession fixture;
    ShareWindow &window = fixture.window();
    window.showSharedItemsStatus({SharedItemsStatus::Kind::text, QStringLiteral("Shared")});
    // Wide capitals cover the 60 by 20 area that is searched for the title's ink below.
    window.titleView()->setString(QStringLiteral("WWWWWWWW"));
    window.updateTextViewInsets();
    // The overlay fades away before anything is probed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChildren<SharingOverlayView *>().isEmpty(); }, 3000));

    struct Probe {
        QColor header, footer, insert, titleInk, bodyInk, separator;
    };
    // The darkest ink in a light theme, the lightest in a dark one.
    const auto ink = [](const QImage &shot, const QRect &area) {
        // Letters are antialiased, so many of their pixels are mixed with the background. The
        // pixel furthest from the background in lightness comes closest to the true text colour,
        // and which end that is depends on the theme.
        const bool dark = ThemeManager::shared().theme()->usesDarkArtwork();
        QColor found;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                // Window coordinates are used directly as image pixels, which holds at a device
                // pixel ratio of 1.
                const QColor colour = shot.pixelColor(x, y);
                // The first pixel is taken whatever its colour, because nothing valid has been
                // found yet; later ones have to beat it.
                if (!found.isValid() || (dark ? colour.lightness() > found.lightness() : colour.lightness() < found.lightness()))
                    found = colour;
            }
        return found;
    };
    const auto probe = [&] {
        // One grab serves the six readings, so they all belong to the same rendering.
        const QImage shot = window.grab().toImage();
        Probe result;
        result.header = shot.pixelColor(window.headerBlurView()->mapTo(&window, QPoint(4, 4)));
        result.footer = shot.pixelColor(window.footerBlurView()->mapTo(&window, QPoint(4, 30)));
        result.insert = shot.pixelColor(window.insertButton()->mapTo(&window, QPoint(4, window.insertButton()->height() / 2)));
        result.separator = shot.pixelColor(window.headerSeparator()->mapTo(&window, QPoint(10, 0)));
        // Starts 24 to the right, beyond the 20 that the dot takes from the first line at the
        // standard text size.
        result.titleInk = ink(shot, QRect(window.titleView()->mapTo(&window, QPoint(24, 2)), QSize(60, 20)));
        result.bodyInk = ink(shot, QRect(window.bodyView()->viewport()->mapTo(&window, QPoint(0, 2)), QSize(60, 16)));
        return result;
    };
    const auto expectTheme = [&](const char *name) {
        // Fetched inside the lambda, since the shared theme differs between the two calls.
        const std::shared_ptr<const MacTheme> theme = ThemeManager::shared().theme();
        const Probe seen = probe();
        // The tolerance grows with the kind of piece: 6 for plain areas, 12 for the button and 40
        // for ink, where thin strokes may hold no pixel of the full colour.
        EXPECT_TRUE(shareWindowLayoutNear(seen.header, toQColor(theme->backgroundColor()), 6)) << name;
        EXPECT_TRUE(shareWindowLayoutNear(seen.footer, toQColor(theme->backgroundColor()), 6)) << name;
        EXPECT_TRUE(shareWindowLayoutNear(seen.insert, toQColor(theme->accentColor()), 12)) << name;
        // The separator's colour is translucent: it shows over the background.
        const QColor line = toQColor(theme->sectionListSeparatorColor());
        const QColor behind = toQColor(theme->backgroundColor());
        // Ordinary alpha blending of one channel: black at an alpha of 0.2 over 255 gives 0 * 0.2
        // + 255 * 0.8 = 204.
        const auto over = [&](int top, int bottom) { return int(std::lround(top * line.alphaF() + bottom * (1 - line.alphaF()))); };
        const QColor separator(over(line.red(), behind.red()), over(line.green(), behind.green()), over(line.blue(), behind.blue()));
        EXPECT_TRUE(shareWindowLayoutNear(seen.separator, separator, 6))
            << name << " " << seen.separator.name().toStdString() << " " << toQColor(theme->sectionListSeparatorColor()).name(QColor::HexArgb).toStdString();
        EXPECT_TRUE(shareWindowLayoutNear(seen.titleInk, toQColor(theme->sectionListItemTitleColor()), 40))
            << name << " " << seen.titleInk.name().toStdString() << " " << toQColor(theme->sectionListItemTitleColor()).name(QColor::HexArgb).toStdString();
        EXPECT_TRUE(shareWindowLayoutNear(seen.bodyInk, toQColor(theme->sectionTextColor()), 40))
            << name << " " << seen.bodyInk.name().toStdString() << " " << toQColor(theme->sectionTextColor()).name().toStdString();
        // The dot's tint is read as a property instead of a pixel, and has to equal the accent
        // colour exactly.
        EXPECT_EQ(window.dotButton()->tintColor(), std::optional<Color>(theme->accentColor())) << name;
        EXPECT_EQ(fixture.session->controller()->state(), ShareViewController::State::unedited) << "a new look is no edit";
        EXPECT_TRUE(window.grab().save(shareWindowLayoutScreenshot(QStringLiteral("share-window-note-%1.png").arg(QLatin1String(name)))));
    };
    shareWindowLayoutAppearance("light");
    expectTheme("light");
    // Kept for the comparison with the dark rendering at the end.
    const Probe light = probe();
    shareWindowLayoutAppearance("dark");
    expectTheme("dark");
    const Probe dark = probe();
    // Had the switch done nothing, the window would still match the unchanged theme and pass both
    // checks above. The wide gap rules that out: with a light header at 240, the dark one must be
    // below 140.
    EXPECT_LT(dark.header.lightness() + 100, light.header.lightness());
    EXPECT_GT(dark.titleInk.lightness(), light.titleInk.lightness() + 100);
    EXPECT_GT(dark.bodyInk.lightness(), light.bodyInk.lightness() + 100);

}

// The fills are read from a window that is never shown, before and after the switch, so the
// setting has to act at once and not wait for a repaint.
TEST(ShareWindowLayoutTests, ReducedTransparencyMakesTheHeaderAndFooterOpaque) {
    ShareWindow window;
    EXPECT_DOUBLE_EQ(window.headerBlurView()->fillColor().alpha(), 0.96);
    EXPECT_DOUBLE_EQ(window.footerBlurView()->fillColor().alpha(), 0.96);
    window.setReducesTransparency(true);
    EXPECT_DOUBLE_EQ(window.headerBlurView()->fillColor().alpha(), 1.0);
    EXPECT_DOUBLE_EQ(window.footerBlurView()->fillColor().alpha(), 1.0);
}

// Drawing the note again in a new theme's colours keeps what was typed and
// where the caret is.
TEST(ShareWindowLayoutTests, AChangeOfThemeKeepsTheBodysEditsAndCaret) {
    const ShareWindowLayoutAppearanceKept kept;
    // Set before the window is built, so the later switch to dark is a real change whatever the
    // desktop uses.
    shareWindowLayoutAppearance("light");
    ShareWindowLayoutSession fixture;
    ShareWindow &window = fixture.window();
    SectionTextView *body = window.bodyView();
    body->setFocus();
    window.moveInsertionPointToEndOfBody();
    QTest::keyClicks(body, QStringLiteral(" typed"));
    // Taken after the typing, and checked to end with it, so the comparison below cannot pass on a
    // body that never received the keys.
    const QString typed = body->string();
    ASSERT_TRUE(typed.endsWith(QStringLiteral(" typed")));
    const platform::Range caret = body->selectedTextRange();
    shareWindowLayoutAppearance("dark");
    EXPECT_EQ(body->string(), typed);
    EXPECT_EQ(body->selectedTextRange(), caret);
    // The typing made the note dirty, and redrawing it must not reset that state.
    EXPECT_EQ(fixture.session->controller()->state(), ShareViewController::State::dirty);
}

// The body's style sheet keeps attachment pictures beside the library and
// other pictures for the request; a change of theme empties both.
TEST(ShareWindowLayoutTests, TheBodysPictureCachesLiveBesideTheLibraryAndGoWithTheTheme) {
    const ShareWindowLayoutAppearanceKept kept;
    shareWindowLayoutAppearance("light");
    ShareWindowLayoutSession fixture;
    // The controller's style sheet is cast to the screen variant, through which this test reaches
    // the two picture caches.
    const auto styleSheet =
        std::dynamic_pointer_cast<ScreenSectionStyleSheet>(fixture.session->controller()->textViewController()->sectionStyleSheet());
    ASSERT_TRUE(styleSheet);
    // The cast to the platform's own cache gives access to its folder path.
    const auto attachments = std::dynamic_pointer_cast<PlatformImageCache>(styleSheet->attachmentImageCache());
    ASSERT_TRUE(attachments);
    // Canonical paths are compared so that a symbolic link on the way does not make one folder
    // look like two.
    EXPECT_EQ(QDir(attachments->folderPath()).canonicalPath(),
              QDir(sharedLibraryManager()->directoryURL(LibraryDirectory::cachedAttachments).toLocalFile()).canonicalPath());
    ASSERT_TRUE(styleSheet->imageCache());
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Both caches are filled before the switch, since an empty result afterwards proves nothing
    // unless there was something to remove.
    styleSheet->imageCache()->setValue(platform::Image(picture), QStringLiteral("glyph"));
    attachments->setValue(platform::Image(picture), QStringLiteral("attachment"));
    shareWindowLayoutAppearance("dark");
    EXPECT_FALSE(styleSheet->imageCache()->value(QStringLiteral("glyph")));
    // This pointer was fetched before the switch, so the cache itself must have been emptied;
    // putting a new one in its place would not pass.
    EXPECT_FALSE(attachments->value(QStringLiteral("attachment")));
}

// Pressing on an attachment in the body and moving drags it out: the drag
// carries the file's URL and bytes under its MIME type, from a private copy,
// and ending it anywhere but in this note leaves the note as it was.
TEST(ShareWindowLayoutTests, DraggingAnAttachmentOutCarriesItsFile) {
    // Declared first, so the folder with the shared file outlasts the session that reads from it.
    QTemporaryDir folder;
    const QString shared = testsupport::writtenFile(folder.filePath(QStringLiteral("packing list.txt")), "tent, stove");
    ASSERT_FALSE(shared.isEmpty());
    ShareHarness harness;
    // Optional for the same reason as in the fixture: the session has to end before the shared
    // library manager is cleared.
    std::optional<ShareSession> running;
    running.emplace(QList<platform::ExtensionItem>{itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(shared))})},
                    [] {}, harness.extensionRoots(), std::make_shared<ScriptedAlerts>());
    ShareSession &session = *running;
    session.show();
    ShareWindow &window = session.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    session.controller()->showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.controller()->canInsertSharedItems(); }));
    window.moveInsertionPointToEndOfBody();
    session.controller()->insertSharedItems();
    // The file is copied into the store in the background first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.controller()->hasInsertedContent(); }, 20000));
    SectionTextView *body = window.bodyView();
    // U+FFFC, the object replacement character, stands in the text where the attachment is.
    const qsizetype at = body->string().indexOf(QChar(0xFFFC));
    ASSERT_GE(at, 0) << body->string().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChildren<SharingOverlayView *>().isEmpty(); }, 3000));
    const QString before = body->string();

    // Refreshed before the attachment's box is measured, so that the press point comes from the
    // current text.
    body->refreshIfModelChanged();
    const QPoint press = body->mirror().boundingRect(at).translated(body->textContainerOrigin()).center().toPoint();
    // Confirms that the point really hits the attachment; otherwise a missing drag further down
    // could just mean a bad aim.
    ASSERT_EQ(body->characterIndex(press, true), at) << press.x() << "," << press.y();
    ASSERT_TRUE(session.controller()->textViewController()->sectionTextViewEditor()->fileAttachmentExtent(at));
    QStringList formats;
    QByteArray bytes, urls;
    const auto carriedByTheDrag = [&] {
        // This runs from the timer and again after the move event. Whichever call first finds a
        // drag fills the results, and the check for empty formats keeps the other from overwriting
        // them.
        if (auto *drag = body->findChild<QDrag *>(); drag && formats.isEmpty()) {
            formats = drag->mimeData()->formats();
            bytes = drag->mimeData()->data(QStringLiteral("text/plain"));
            urls = drag->mimeData()->data(QStringLiteral("text/uri-list"));
        }
    };
    // On a real display the drag runs its own loop until the button is let
    // go: look at what it carries from inside it, then let go outside the
    // window. Without one it ends at once, and its object is still there.
    QTimer::singleShot(100, body, [&] {
        carriedByTheDrag();
        QTest::mouseRelease(QGuiApplication::topLevelWindows().first(), Qt::LeftButton, {}, QPoint(-50, -50));
    });
    QTest::mousePress(body->viewport(), Qt::LeftButton, {}, press);
    // The event says that the left button is still held, and it lies 30 pixels away both ways,
    // well past Qt's default drag distance of 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(press + QPoint(30, 30)), body->viewport()->mapToGlobal(QPointF(press + QPoint(30, 30))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(body->viewport(), &move);
    carriedByTheDrag();

    EXPECT_TRUE(formats.contains(QStringLiteral("com.tarvelo.ondrix.fileAttachment"))) << formats.join(u' ').toStdString();
    EXPECT_TRUE(formats.contains(QStringLiteral("text/uri-list")));
    EXPECT_EQ(bytes, QByteArray("tent, stove"));
    // The URI list format ends its lines with a line break, which is trimmed before the URL is
    // parsed.
    const QUrl carried(QString::fromUtf8(urls).trimmed());
    ASSERT_TRUE(carried.isLocalFile()) << urls.toStdString();
    EXPECT_NE(carried.toLocalFile(), shared) << "a copy, never the shared or stored file";
    // The mask yields zero only when none of these bits is set, so the copy can neither be run nor
    // be written by its owner.
    EXPECT_FALSE(QFile::permissions(carried.toLocalFile()) &
                 (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::WriteOwner));
    EXPECT_EQ(body->string(), before) << "nothing leaves the note";
    // The range marked as being dragged has to be cleared once the drag is over.
    EXPECT_FALSE(body->fileAttachmentDraggedRange);
    session.controller()->cancel();
    running.reset();
    setSharedLibraryManager(nullptr);
}

// The body's formatting panel offers everything but reminders and files.
TEST(ShareWindowLayoutTests, TheBodysPanelLeavesOutRemindersAndFiles) {
    ShareWindow window;
    // The maker is a callable that could be unset, so it is checked before it is called.
    ASSERT_TRUE(window.bodyView()->inspectorControllerMaker);
    std::unique_ptr<SectionTextViewInspectorController> inspector(window.bodyView()->inspectorControllerMaker());
    ASSERT_TRUE(inspector);
    EXPECT_FALSE(inspector->insertButtonReminder->isEnabled());
    EXPECT_FALSE(inspector->insertButtonAttachment->isEnabled());
    // The table button shows that the two others are switched off one by one, not along with the
    // whole panel.
    EXPECT_TRUE(inspector->insertButtonTable->isEnabled());
}
