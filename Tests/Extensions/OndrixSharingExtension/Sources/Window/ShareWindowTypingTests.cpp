#include <QApplication>
#include <QScreen>
#include <QTest>
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Overlay/SharingOverlayView.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

/// Clicks into the body where the insertion point at `location` is drawn,
/// and waits until the click has put it there.
bool clickAtCharacter(SectionTextView &body, qsizetype location) {
    const platform::Range before = body.selectedTextRange();
    body.setSelectedTextRange(platform::Range(location, 0));
    const QPointF caret = body.caretRect().center();
    body.setSelectedTextRange(before);
    QTest::mouseClick(body.viewport(), Qt::LeftButton, {}, caret.toPoint());
    return QTest::qWaitFor([&] { return body.selectedTextRange() == platform::Range(location, 0); }, patience);
}

/// Shows the seeded note (after the welcome overlay is gone) and, unless told
/// not to, inserts the shared items at its end; false when a step failed.
bool showSeededNote(OnScreen &screen, bool inserting) {
    ShareWindow &window = screen.window();
    screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
    if (!QTest::qWaitFor([&] { return window.findChildren<SharingOverlayView *>().isEmpty(); }, patience))
        return false;
    if (!inserting)
        return true;
    window.moveInsertionPointToEndOfBody();
    clickCentre(window.insertButton());
    return screen.controller().hasInsertedContent();
}

} // namespace

// The editor bound to a stored note (the seeded note, "First line" and
// "Second line", with the shared text inserted or not): a return in the
// middle of the note makes a paragraph of its own, and what is typed there
// stays in it, words after spaces too. The new paragraph used to take the
// identity of the paragraph above from the typing attributes, and the
// refresh at the first space then moved the caret into the next paragraph.
TEST(ShareWindowTyping, WordsTypedIntoAParagraphMadeByAReturnStayInIt) {
    const struct {
        const char *name;
        QString shared;         // inserted at the end of the note first; none: nothing inserted
        QString after;          // the return is pressed at the end of this text
        bool clickAwayAndBack;  // leave the new paragraph with a click and come back with another
        QString expected;
    } cases[] = {
        {"before a paragraph", {}, QStringLiteral("First line"), false,
         QStringLiteral("First line\nab cd\nSecond line")},
        {"in inserted text", QStringLiteral("First paragraph\nSecond paragraph"), QStringLiteral("First paragraph"), false,
         QStringLiteral("First paragraph\nab cd\nSecond paragraph")},
        {"before a list item", QStringLiteral("First paragraph\n- an item"), QStringLiteral("First paragraph"), false,
         QStringLiteral("First paragraph\nab cd\n")},
        {"an empty paragraph reached by a click", {}, QStringLiteral("First line"), true,
         QStringLiteral("First line\nab cd\nSecond line")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShareHarness harness;
        OnScreen screen(harness, {textItem(c.shared.isEmpty() ? QStringLiteral("unused") : c.shared)});
        ASSERT_TRUE(screen.activate());
        ASSERT_TRUE(showSeededNote(screen, !c.shared.isEmpty()));

        SectionTextView &body = *screen.window().bodyView();
        const qsizetype end = body.string().indexOf(c.after) + c.after.size();
        ASSERT_GE(end, c.after.size()) << body.string().toStdString();
        ASSERT_TRUE(clickAtCharacter(body, end));
        QTest::keyClick(&body, Qt::Key_Return);
        if (c.clickAwayAndBack) {
            ASSERT_TRUE(clickAtCharacter(body, end + 3));
            ASSERT_TRUE(clickAtCharacter(body, end + 1));
        }
        QTest::keyClicks(&body, QStringLiteral("ab cd"));

        EXPECT_TRUE(body.string().contains(c.expected)) << body.string().toStdString();
        EXPECT_EQ(body.selectedTextRange(), platform::Range(end + 6, 0)) << body.string().toStdString();
    }
}

// The last backspace in an emptied list item makes it a body paragraph, which
// the note's style sets lower; what was drawn at its old place (the caret)
// must not stay on screen: the screen shows what a full drawing shows.
TEST(ShareWindowTyping, AListItemEmptiedByBackspaceOnScreenEqualsAFreshDrawing) {
    ShareHarness harness;
    OnScreen screen(harness, {textItem(QStringLiteral("First paragraph\n- an item\nLast words"))});
    ASSERT_TRUE(screen.activate());
    ASSERT_TRUE(showSeededNote(screen, true));
    ShareWindow &window = screen.window();

    SectionTextView &body = *window.bodyView();
    const qsizetype end = body.string().indexOf(QStringLiteral("an item")) + 7;
    ASSERT_GE(end, 7) << body.string().toStdString();
    ASSERT_TRUE(clickAtCharacter(body, end));
    // Each keystroke is drawn before the next comes, as when a person types.
    const auto press = [&](Qt::Key key, const QString &text = {}) {
        if (text.isEmpty())
            QTest::keyClick(&body, key);
        else
            QTest::keyClicks(&body, text);
        QApplication::processEvents();
    };
    press(Qt::Key_Return);
    for (const QChar character : QStringLiteral("x y"))
        press(Qt::Key_unknown, QString(character));
    for (int deleted = 0; deleted < 4; ++deleted)
        press(Qt::Key_Backspace);
    for (const QChar character : QStringLiteral("back"))
        press(Qt::Key_unknown, QString(character));
    ASSERT_TRUE(body.string().contains(QStringLiteral("an item\nback\nLast words"))) << body.string().toStdString();

    // The window as the screen shows it against a full drawing of it, over
    // the body's viewport.
    const bool real = QGuiApplication::platformName() == QLatin1String("xcb");
    QWidget &viewport = *body.viewport();
    const QRect area(viewport.mapTo(&window, QPoint(0, 0)), viewport.size());
    int differing = 0;
    const auto screenMatchesAFreshDrawing = [&] {
        const QImage shown = (real ? window.screen()->grabWindow(window.winId()).toImage() : window.grab().toImage())
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        differing = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                differing += shown.pixel(x, y) == fresh.pixel(x, y) ? 0 : 1;
        return differing == 0;
    };
    EXPECT_TRUE(QTest::qWaitFor(screenMatchesAFreshDrawing, 5000))
        << "the screen shows what a full drawing shows; " << differing << " pixels differ";
}
