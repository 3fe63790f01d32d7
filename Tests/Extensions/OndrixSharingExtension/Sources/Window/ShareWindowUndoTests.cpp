#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include "Editing/SectionTextViewEditor.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Overlay/SharingOverlayView.h"

// Undo and redo in the share window and the typing attributes at the start
// of a paragraph, through the window's own keys, clicks and menu, as a person
// uses them.

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

constexpr Qt::KeyboardModifiers undoTestsCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers undoTestsCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers undoTestsCtrlMeta = Qt::ControlModifier | Qt::MetaModifier;

/// The window on the harness's note ("First line", "Second line").
struct UndoFixture {
    ShareHarness harness;
    OnScreen screen;
    SectionTextView *body = nullptr;

    explicit UndoFixture(const QString &shared = QStringLiteral("Shared words"))
        : screen(harness, {textItem(shared)}) {}

    /// Shows the note, the welcome overlay gone; false when a step failed.
    bool start() {
        if (!screen.activate())
            return false;
        ShareWindow &window = screen.window();
        screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
        if (!QTest::qWaitFor([&] { return window.findChildren<SharingOverlayView *>().isEmpty(); }, patience))
            return false;
        body = window.bodyView();
        return body != nullptr;
    }
    [[nodiscard]] SectionTextViewEditor &editor() const {
        return *screen.controller().textViewController()->sectionTextViewEditor();
    }
    /// Clicks into the body where the insertion point at `location` is
    /// drawn, and waits until the click has put it there.
    bool clickAt(qsizetype location) const {
        const platform::Range before = body->selectedTextRange();
        body->setSelectedTextRange(platform::Range(location, 0));
        const QPointF caret = body->caretRect().center();
        body->setSelectedTextRange(before);
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, caret.toPoint());
        const bool placed =
            QTest::qWaitFor([&] { return body->selectedTextRange() == platform::Range(location, 0); }, patience);
        // What a click starts later (the typing counters start again) runs
        // before the next key, as it does between a person's click and key.
        QApplication::processEvents();
        return placed;
    }
    bool clickAtEndOf(const QString &words) const {
        const qsizetype at = body->string().indexOf(words);
        return at >= 0 && clickAt(at + words.size());
    }
    /// The paragraph style at a character of the body.
    [[nodiscard]] std::optional<ParagraphStyle> styleAt(qsizetype location) const {
        return ParagraphStyle::extractParagraphStyle(body->textStorage()->attributes(location));
    }
    [[nodiscard]] bool isBold(platform::Range range) const { return editor().inlineStyles(range).contains(InlineStyle::bold); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(body, key, modifiers);
        QApplication::processEvents();
    }
    /// Types the characters one by one, each handled before the next comes.
    void type(const QString &characters) const {
        for (const QChar character : characters) {
            QTest::keyClicks(body, QString(character));
            QApplication::processEvents();
        }
    }
    void undo() const { press(Qt::Key_Z, undoTestsCtrl); }
    void redo() const { press(Qt::Key_Z, undoTestsCtrlShift); }
};

/// The paragraphs of a text: their words and their styles.
struct UndoTestsParagraph {
    QString text;
    std::optional<ParagraphStyle> style;
    /// The inline styles of each character.
    QList<QSet<InlineStyle>> inlineStyles;
    friend bool operator==(const UndoTestsParagraph &, const UndoTestsParagraph &) = default;
};

std::string undoTestsDescribe(const QList<UndoTestsParagraph> &paragraphs) {
    QStringList lines;
    for (const UndoTestsParagraph &paragraph : paragraphs) {
        int bold = 0;
        for (const QSet<InlineStyle> &styles : paragraph.inlineStyles)
            bold += styles.contains(InlineStyle::bold) ? 1 : 0;
        const QString style = paragraph.style ? paragraph.style->stringAttributeValue().key() + u'=' +
                                                    paragraph.style->stringAttributeValue().value().toString()
                                              : QStringLiteral("none");
        lines.append(QStringLiteral("[%1] %2 (bold characters: %3)").arg(style, paragraph.text).arg(bold));
    }
    return lines.join(u'\n').toStdString();
}

/// What the body shows, paragraph by paragraph: the words, without the
/// decorations drawn before them (list markers, check boxes).
QList<UndoTestsParagraph> undoTestsShownParagraphs(const SectionTextView &body) {
    QList<UndoTestsParagraph> paragraphs;
    const platform::AttributedString &text = *body.textStorage();
    const QString string = text.string();
    qsizetype start = 0;
    while (start <= string.size()) {
        qsizetype end = string.indexOf(u'\n', start);
        if (end < 0)
            end = string.size();
        UndoTestsParagraph paragraph;
        // The terminator carries the paragraph's style too; the last paragraph may have none.
        const qsizetype styled = start < string.size() ? start : -1;
        if (styled >= 0)
            paragraph.style = ParagraphStyle::extractParagraphStyle(text.attributes(styled));
        for (qsizetype i = start; i < end; ++i) {
            const platform::Attributes attributes = text.attributes(i);
            if (attributes.contains(rawValue(InlineMetadata::AttributeKey::listMarker)))
                continue;
            paragraph.text.append(string.at(i));
            paragraph.inlineStyles.append(InlineStyles::extractAttributes(attributes));
        }
        if (!(end == string.size() && paragraph.text.isEmpty() && start > 0))
            paragraphs.append(paragraph);
        start = end + 1;
    }
    return paragraphs;
}

/// The note as the store holds it, paragraph by paragraph.
QList<UndoTestsParagraph> undoTestsStoredParagraphs(const Section &note) {
    QList<UndoTestsParagraph> paragraphs;
    for (const Paragraph &stored : note.paragraphs()) {
        UndoTestsParagraph paragraph;
        const platform::AttributedString text = stored.contentText();
        paragraph.text = text.string();
        paragraph.style = stored.paragraphStyle();
        for (qsizetype i = 0; i < text.length(); ++i)
            paragraph.inlineStyles.append(InlineStyles::extractAttributes(text.attributes(i)));
        paragraphs.append(paragraph);
    }
    return paragraphs;
}

/// The shown menu (the action button's or a context menu), once it is up.
QMenu *undoTestsShownMenu() {
    QMenu *shown = nullptr;
    const bool up = QTest::qWaitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
                shown = menu;
        return shown != nullptr;
    }, patience);
    return up ? shown : nullptr;
}

QAction *undoTestsMenuRow(QMenu &menu, const QString &title) {
    for (QAction *action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

} // namespace

// Typing, then a chord that formats (no click, no other key between): each
// is its own step, and a run of deletions is one more. Ctrl+Z takes them back
// one by one, Ctrl+Shift+Z puts them back in order.
TEST(ShareWindowUndo, CtrlZAndCtrlShiftZTakeBackAndPutBackTypingFormattingAndDeletingStepByStep) {
    UndoFixture fixture;
    ASSERT_TRUE(fixture.start());
    SectionTextView &body = *fixture.body;
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("First line")));
    const QString start = body.string();

    QTest::keyClicks(&body, QStringLiteral(" plus"));
    const QString typed = body.string();
    ASSERT_TRUE(typed.startsWith(QStringLiteral("First line plus\n"))) << typed.toStdString();
    fixture.press(Qt::Key_1, undoTestsCtrlMeta);
    const ParagraphStyle heading = ParagraphStyle::heading(HeadingLevel::heading1);
    ASSERT_EQ(fixture.styleAt(0), heading);
    for (int i = 0; i < 3; ++i)
        fixture.press(Qt::Key_Backspace);
    const QString deleted = body.string();
    ASSERT_TRUE(deleted.startsWith(QStringLiteral("First line p\n"))) << deleted.toStdString();

    fixture.undo();
    EXPECT_EQ(body.string(), typed) << "the three deletions are one step";
    EXPECT_EQ(fixture.styleAt(0), heading);
    fixture.undo();
    EXPECT_EQ(body.string(), typed) << "the heading is a step of its own";
    EXPECT_EQ(fixture.styleAt(0), ParagraphStyle::body(0));
    fixture.undo();
    EXPECT_EQ(body.string(), start) << "the typing is one step";
    EXPECT_EQ(body.selectedTextRange(), platform::Range(10, 0)) << "the caret goes back where the typing began";

    fixture.redo();
    EXPECT_EQ(body.string(), typed);
    EXPECT_EQ(fixture.styleAt(0), ParagraphStyle::body(0));
    fixture.redo();
    EXPECT_EQ(body.string(), typed);
    EXPECT_EQ(fixture.styleAt(0), heading);
    fixture.redo();
    EXPECT_EQ(body.string(), deleted);
    EXPECT_EQ(fixture.styleAt(0), heading);
    fixture.redo();
    EXPECT_EQ(body.string(), deleted) << "nothing more to redo";
    EXPECT_EQ(fixture.screen.controller().state(), ShareViewController::State::dirty);
}

// Bold right after typing, with nothing that closes the typing step between
// (the selection set without a key or a click, the typing counters still
// counting): the bold is still a step of its own, and so is what is typed
// after a chord that changes only the typing attributes.
TEST(ShareWindowUndo, FormattingRightAfterTypingIsAStepOfItsOwnWhateverTheCounters) {
    UndoFixture fixture;
    ASSERT_TRUE(fixture.start());
    SectionTextView &body = *fixture.body;
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("Second line")));
    const QString start = body.string();
    QTest::keyClicks(&body, QStringLiteral(" word"));
    ASSERT_GT(body.textInsertionsSinceUndoSnapshot, 0);
    const qsizetype word = body.string().indexOf(QStringLiteral("word"));
    body.setSelectedTextRange(platform::Range(word, 4));
    fixture.press(Qt::Key_B, undoTestsCtrl);
    ASSERT_TRUE(fixture.isBold(platform::Range(word, 4)));
    body.setSelectedTextRange(platform::Range(word + 4, 0));
    fixture.press(Qt::Key_I, undoTestsCtrl);
    QTest::keyClicks(&body, QStringLiteral("s"));
    ASSERT_TRUE(body.string().endsWith(QStringLiteral("Second line words"))) << body.string().toStdString();

    fixture.undo();
    EXPECT_TRUE(body.string().endsWith(QStringLiteral("Second line word"))) << body.string().toStdString();
    EXPECT_TRUE(fixture.isBold(platform::Range(word, 4)));
    fixture.undo();
    EXPECT_TRUE(body.string().endsWith(QStringLiteral("Second line word"))) << body.string().toStdString();
    EXPECT_FALSE(fixture.isBold(platform::Range(word, 4))) << "the bold goes alone";
    fixture.undo();
    EXPECT_EQ(body.string(), start);
    fixture.redo();
    fixture.redo();
    EXPECT_TRUE(fixture.isBold(platform::Range(word, 4)));
    EXPECT_TRUE(body.string().endsWith(QStringLiteral("Second line word"))) << body.string().toStdString();
}

// Moving the caret or selecting with the keys makes no step of its own: what
// the editor redraws as the caret moves belongs to the typing before it, so
// each Ctrl+Z takes back something a person did.
TEST(ShareWindowUndo, SelectingWithTheKeysMakesNoStepOfItsOwn) {
    UndoFixture fixture;
    ASSERT_TRUE(fixture.start());
    SectionTextView &body = *fixture.body;
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("Second line")));
    const QString start = body.string();
    fixture.press(Qt::Key_Return);
    const QString returned = body.string();
    // Each key is handled before the next comes, as when a person types.
    fixture.type(QStringLiteral("Pack the bags"));
    fixture.press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    fixture.press(Qt::Key_B, undoTestsCtrl);
    const qsizetype bags = body.string().indexOf(QStringLiteral("bags"));
    ASSERT_TRUE(fixture.isBold(platform::Range(bags, 4)));

    fixture.undo();
    EXPECT_FALSE(fixture.isBold(platform::Range(bags, 4)));
    EXPECT_TRUE(body.string().endsWith(QStringLiteral("Pack the bags"))) << body.string().toStdString();
    fixture.undo();
    EXPECT_EQ(body.string(), returned) << "the typing goes with the next Ctrl+Z";
    fixture.undo();
    EXPECT_EQ(body.string(), start);
}

// The counters' groups: single-key deletions go in steps of twenty, and
// typing ends its step at the first space after twenty characters.
TEST(ShareWindowUndo, DeletionsGoInStepsOfTwentyAndTypingEndsAStepAtASpaceAfterTwenty) {
    UndoFixture fixture;
    ASSERT_TRUE(fixture.start());
    SectionTextView &body = *fixture.body;
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("Second line")));
    const QString start = body.string();
    QTest::keyClicks(&body, QStringLiteral(" aaaa bbbb cccc dddd eeee ffff"));
    const QString typed = body.string();
    for (int i = 0; i < 25; ++i)
        fixture.press(Qt::Key_Backspace);
    ASSERT_EQ(body.string(), typed.chopped(25));

    fixture.undo();
    EXPECT_EQ(body.string(), typed.chopped(20)) << "the last five deletions";
    fixture.undo();
    EXPECT_EQ(body.string(), typed) << "the twenty before them";
    fixture.undo();
    EXPECT_EQ(body.string(), start + QStringLiteral(" aaaa bbbb cccc dddd ")) << "up to the space after twenty";
    fixture.undo();
    EXPECT_EQ(body.string(), start);
    fixture.redo();
    fixture.redo();
    EXPECT_EQ(body.string(), typed);
}

// Inserting the shared items (the Insert button) and pasting are steps too.
TEST(ShareWindowUndo, InsertedSharedItemsAndPastedTextAreUndoneAndRedone) {
    UndoFixture fixture(QStringLiteral("Words from the browser"));
    ASSERT_TRUE(fixture.start());
    SectionTextView &body = *fixture.body;
    ShareWindow &window = fixture.screen.window();
    const QString start = body.string();
    window.moveInsertionPointToEndOfBody();
    clickCentre(window.insertButton());
    ASSERT_TRUE(fixture.screen.controller().hasInsertedContent());
    const QString inserted = body.string();
    ASSERT_TRUE(inserted.contains(QStringLiteral("Words from the browser"))) << inserted.toStdString();

    body.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.hasFocus(); }, patience));
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("First line")));
    QApplication::clipboard()->setText(QStringLiteral(" and pasted"));
    fixture.press(Qt::Key_V, undoTestsCtrl);
    const QString pasted = body.string();
    ASSERT_TRUE(pasted.startsWith(QStringLiteral("First line and pasted\n"))) << pasted.toStdString();

    fixture.undo();
    EXPECT_EQ(body.string(), inserted);
    fixture.undo();
    EXPECT_EQ(body.string(), start);
    fixture.redo();
    EXPECT_EQ(body.string(), inserted);
    fixture.redo();
    EXPECT_EQ(body.string(), pasted);
}

// The title has its own undo: typing there is taken back there.
TEST(ShareWindowUndo, TheTitleUndoesAndRedoesItsTyping) {
    UndoFixture fixture;
    ASSERT_TRUE(fixture.start());
    TitleTextView &title = *fixture.screen.window().titleView();
    const QString start = title.string();
    title.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title.hasFocus(); }, patience));
    title.setSelectedTextRange(platform::Range(start.size(), 0));
    QTest::keyClicks(&title, QStringLiteral(" again"));
    ASSERT_EQ(title.string(), start + QStringLiteral(" again"));
    QTest::keyClick(&title, Qt::Key_Backspace);
    QTest::keyClick(&title, Qt::Key_Z, undoTestsCtrl);
    EXPECT_EQ(title.string(), start + QStringLiteral(" again"));
    QTest::keyClick(&title, Qt::Key_Z, undoTestsCtrl);
    EXPECT_EQ(title.string(), start);
    QTest::keyClick(&title, Qt::Key_Z, undoTestsCtrlShift);
    EXPECT_EQ(title.string(), start + QStringLiteral(" again"));
    EXPECT_EQ(fixture.body->string().count(QStringLiteral(" again")), 0) << "the body is not touched";
}

// The body's context menu (also the footer's action menu) has Undo and Redo
// rows, enabled when there is something to take back or put back; a right
// click opens it and a click on a row runs it.
TEST(ShareWindowUndo, TheBodysContextMenuHasUndoAndRedoRows) {
    UndoFixture fixture;
    ASSERT_TRUE(fixture.start());
    SectionTextView &body = *fixture.body;
    ShareWindow &window = fixture.screen.window();
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("Second line")));
    const QString start = body.string();
    QTest::keyClicks(&body, QStringLiteral(" more"));
    const QString typed = body.string();

    // A right click on the first word, through the window as the pointer gives it.
    const auto openMenu = [&]() -> QMenu * {
        const platform::Range before = body.selectedTextRange();
        body.setSelectedTextRange(platform::Range(2, 0));
        const QPoint point = body.caretRect().center().toPoint();
        body.setSelectedTextRange(before);
        QWidget *top = body.window();
        const QPoint inWindow = body.viewport()->mapTo(top, point);
        QTest::mouseMove(top->windowHandle(), inWindow);
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier, inWindow);
        return undoTestsShownMenu();
    };

    QMenu *menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QAction *undoRow = undoTestsMenuRow(*menu, QStringLiteral("Undo"));
    QAction *redoRow = undoTestsMenuRow(*menu, QStringLiteral("Redo"));
    ASSERT_NE(undoRow, nullptr);
    ASSERT_NE(redoRow, nullptr);
    EXPECT_EQ(menu->actions().indexOf(undoRow), 0) << "Undo heads the menu";
    EXPECT_TRUE(undoRow->isEnabled());
    EXPECT_FALSE(redoRow->isEnabled());
    {
        // The window with its menu over it, as a person sees them.
        QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.drawImage(window.mapFromGlobal(menu->pos()), menu->grab().toImage());
        painter.end();
        EXPECT_TRUE(picture.save(screenshotPath(QStringLiteral("share-window-undo-menu.png"))));
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(undoRow).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.string() == start; }, patience)) << body.string().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, patience));

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    undoRow = undoTestsMenuRow(*menu, QStringLiteral("Undo"));
    redoRow = undoTestsMenuRow(*menu, QStringLiteral("Redo"));
    ASSERT_NE(redoRow, nullptr);
    EXPECT_FALSE(undoRow->isEnabled()) << "nothing left to take back";
    EXPECT_TRUE(redoRow->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(redoRow).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return body.string() == typed; }, patience)) << body.string().toStdString();
}

// Typing at the start of a heading: the new characters
// land in the heading and stay heading text, on screen and in the store;
// typing after a return at a heading's end still makes body text.
TEST(ShareWindowTypingAttributes, TextTypedAtTheStartOfAHeadingStaysInTheHeading) {
    UndoFixture fixture;
    ASSERT_TRUE(fixture.start());
    SectionTextView &body = *fixture.body;
    const ParagraphStyle heading = ParagraphStyle::heading(HeadingLevel::heading2);
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("Second line")));
    fixture.press(Qt::Key_2, undoTestsCtrlMeta);
    const qsizetype second = body.string().indexOf(QStringLiteral("Second line"));
    ASSERT_EQ(fixture.styleAt(second), heading);

    ASSERT_TRUE(fixture.clickAt(second));
    QTest::keyClicks(&body, QStringLiteral("New "));
    QApplication::processEvents();
    EXPECT_TRUE(body.string().contains(QStringLiteral("First line\nNew Second line"))) << body.string().toStdString();
    for (qsizetype i = second; i < second + 4; ++i)
        EXPECT_EQ(fixture.styleAt(i), heading) << "character " << i;
    EXPECT_EQ(fixture.styleAt(0), ParagraphStyle::body(0)) << "the paragraph above stays as it was";

    // A return at the end of the heading and words after it: body text.
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("New Second line")));
    fixture.press(Qt::Key_Return);
    QTest::keyClicks(&body, QStringLiteral("below"));
    const qsizetype below = body.string().indexOf(QStringLiteral("below"));
    ASSERT_GE(below, 0) << body.string().toStdString();
    EXPECT_EQ(fixture.styleAt(below), ParagraphStyle::body(0));

    clickCentre(fixture.screen.window().doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.screen.completions == 1; }, patience));
    const QList<UndoTestsParagraph> shown = undoTestsShownParagraphs(body);
    fixture.screen.session.reset();
    setSharedLibraryManager(nullptr);
    const std::optional<Section> stored = fixture.harness.storedNote();
    ASSERT_TRUE(stored);
    ASSERT_GE(stored->paragraphs().size(), 3);
    EXPECT_EQ(stored->paragraphs().at(1).contentText().string(), QStringLiteral("New Second line"));
    EXPECT_EQ(stored->paragraphs().at(1).paragraphStyle(), heading);
    EXPECT_EQ(undoTestsStoredParagraphs(*stored), shown) << "stored:\n"
                                                         << undoTestsDescribe(undoTestsStoredParagraphs(*stored))
                                                         << "\nshown:\n" << undoTestsDescribe(shown);
}

// A person's whole session: types, formats, undoes and redoes, inserts the
// shared items, ticks a check box, pastes a page and saves; the stored note
// holds exactly what the window showed.
TEST(ShareWindowScriptedRun, TypeFormatUndoRedoAndSaveStoresWhatTheWindowShowed) {
    UndoFixture fixture(QStringLiteral("Shared from the browser"));
    ASSERT_TRUE(fixture.start());
    SectionTextView &body = *fixture.body;
    ShareWindow &window = fixture.screen.window();

    // The title.
    TitleTextView &title = *window.titleView();
    title.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title.hasFocus(); }, patience));
    title.setSelectedTextRange(platform::Range(0, title.string().size()));
    QTest::keyClicks(&title, QStringLiteral("Weekend plans"));

    // Typing and formatting in the body.
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("First line")));
    QTest::keyClicks(&body, QStringLiteral(" with bold"));
    const qsizetype bold = body.string().indexOf(QStringLiteral("bold"));
    QTest::keyClick(&body, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    fixture.press(Qt::Key_B, undoTestsCtrl);
    ASSERT_TRUE(fixture.isBold(platform::Range(bold, 4)));
    ASSERT_TRUE(fixture.clickAtEndOf(QStringLiteral("Second line")));
    fixture.press(Qt::Key_1, undoTestsCtrlMeta);
    fixture.press(Qt::Key_Return);
    QTest::keyClicks(&body, QStringLiteral("A list item"));
    fixture.press(Qt::Key_C, undoTestsCtrlShift);   // a checklist item
    QTest::keyClicks(&body, QStringLiteral(" to do"));

    // Undo three steps and redo two: the checklist stays, the last words go.
    const QString beforeUndo = body.string();
    fixture.undo();
    fixture.undo();
    fixture.undo();
    EXPECT_FALSE(body.string().contains(QStringLiteral("A list item"))) << body.string().toStdString();
    fixture.redo();
    fixture.redo();
    EXPECT_TRUE(body.string().contains(QStringLiteral("A list item"))) << body.string().toStdString();
    EXPECT_FALSE(body.string().contains(QStringLiteral(" to do"))) << body.string().toStdString();
    EXPECT_NE(body.string(), beforeUndo);

    // The shared items at the end, taken back and put again.
    window.moveInsertionPointToEndOfBody();
    clickCentre(window.insertButton());
    ASSERT_TRUE(fixture.screen.controller().hasInsertedContent());
    body.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.hasFocus(); }, patience));
    fixture.undo();
    EXPECT_FALSE(body.string().contains(QStringLiteral("Shared from the browser")));
    fixture.redo();
    EXPECT_TRUE(body.string().contains(QStringLiteral("Shared from the browser")));

    // A check box ticked with the mouse, taken back and put again.
    const qsizetype item = body.string().indexOf(QStringLiteral("A list item"));
    ASSERT_GE(item, 0);
    ASSERT_TRUE(clickCheckbox(body));
    EXPECT_EQ(fixture.styleAt(item), ParagraphStyle::checklist(0, true)) << "the circle is ticked";
    fixture.undo();
    EXPECT_EQ(fixture.styleAt(item), ParagraphStyle::checklist(0, false)) << "undo unticks it";
    fixture.redo();
    EXPECT_EQ(fixture.styleAt(item), ParagraphStyle::checklist(0, true)) << "redo ticks it again";

    // A page with a javascript: link pasted at the end keeps its words
    // without the link.
    window.moveInsertionPointToEndOfBody();
    fixture.press(Qt::Key_Return);
    pasteHTMLPage(body, QStringLiteral("<html><body><p>Read <a href=\"javascript:alert(1)\">this trap</a></p></body></html>"),
                  QStringLiteral("Read this trap"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.string().contains(QStringLiteral("this trap")); }, patience));
    const qsizetype trap = body.string().indexOf(QStringLiteral("this trap"));
    EXPECT_FALSE(body.textStorage()->attribute(platform::TextAttributeName::link, trap).isValid());

    const QList<UndoTestsParagraph> shown = undoTestsShownParagraphs(body);
    const QString shownTitle = title.string();
    clickCentre(window.doneButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.screen.completions == 1; }, patience));
    EXPECT_TRUE(fixture.screen.alerts->shown.isEmpty());
    fixture.screen.session.reset();
    setSharedLibraryManager(nullptr);
    const std::optional<Section> stored = fixture.harness.storedNote();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title(), shownTitle);
    EXPECT_EQ(shownTitle, QStringLiteral("Weekend plans"));
    const QList<UndoTestsParagraph> kept = undoTestsStoredParagraphs(*stored);
    EXPECT_EQ(kept, shown) << "stored:\n" << undoTestsDescribe(kept) << "\nshown:\n" << undoTestsDescribe(shown);
}
