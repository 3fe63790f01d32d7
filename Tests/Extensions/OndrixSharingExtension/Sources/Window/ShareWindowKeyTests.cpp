#include <QApplication>
#include <QTest>
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "ShareWindowTestSupport.h"
#include "Sources/Controller/ShareViewController.h"
#include "Editing/SectionTextViewEditor.h"

using namespace ondrix;
using namespace sharetests;
using namespace sharewindowtests;

namespace {

/// The window on the harness's note, the body focused with "First" selected.
struct KeyFixture {
    ShareHarness harness;
    OnScreen screen{harness, {textItem(QStringLiteral("x"))}};
    SectionTextView *body = nullptr;

    bool start() {
        if (!screen.activate())
            return false;
        screen.controller().showDestination(ShareHarness::seededProject(), ShareHarness::seededNote());
        body = screen.window().bodyView();
        body->setFocus(Qt::OtherFocusReason);
        if (!QTest::qWaitFor([&] { return body->hasFocus(); }))
            return false;
        select();
        return true;
    }
    void select() { body->setSelectedRange(platform::Range(0, 5)); }
    SectionTextViewEditor &editor() const { return *screen.controller().textViewController()->sectionTextViewEditor(); }
    [[nodiscard]] ParagraphStyle style() const { return editor().paragraphStyles(platform::Range(0, 5)).value(0); }
    [[nodiscard]] bool has(InlineStyle inlineStyle) const {
        return editor().inlineStyles(platform::Range(0, 5)).contains(inlineStyle);
    }
};

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ctrlMeta = Qt::ControlModifier | Qt::MetaModifier;
constexpr Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

} // namespace

// Every paragraph chord of the body's key table, typed to the focused body:
// the one with Control in both of its forms (Meta, and Alt where desktops
// keep Meta), each making its style and the body chord undoing it.
TEST(ShareWindowKeys, EveryParagraphChordOfTheTableReachesTheBody) {
    KeyFixture fixture;
    ASSERT_TRUE(fixture.start());
    const ParagraphStyle body = ParagraphStyle::body(0);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        ParagraphStyle made;
        Qt::KeyboardModifiers back;  // the chord that takes it back to body text
    } cases[] = {
        {Qt::Key_1, ctrlMeta, ParagraphStyle::heading(HeadingLevel::heading1), ctrlMeta},
        {Qt::Key_1, ctrlAlt, ParagraphStyle::heading(HeadingLevel::heading1), ctrlAlt},
        {Qt::Key_2, ctrlMeta, ParagraphStyle::heading(HeadingLevel::heading2), ctrlAlt},
        {Qt::Key_2, ctrlAlt, ParagraphStyle::heading(HeadingLevel::heading2), ctrlMeta},
        {Qt::Key_3, ctrlMeta, ParagraphStyle::heading(HeadingLevel::heading3), ctrlMeta},
        {Qt::Key_3, ctrlAlt, ParagraphStyle::heading(HeadingLevel::heading3), ctrlAlt},
        {Qt::Key_4, ctrlMeta, ParagraphStyle::heading(HeadingLevel::heading4), ctrlMeta},
        {Qt::Key_4, ctrlAlt, ParagraphStyle::heading(HeadingLevel::heading4), ctrlAlt},
        {Qt::Key_5, ctrlMeta, ParagraphStyle::preformatted(PreformattedContentType::text, 0), ctrlMeta},
        {Qt::Key_5, ctrlAlt, ParagraphStyle::preformatted(PreformattedContentType::text, 0), ctrlAlt},
        {Qt::Key_I, ctrlShift, ParagraphStyle::list(ListStyle::numbered, 0), ctrlAlt},
        {Qt::Key_C, ctrlShift, ParagraphStyle::checklist(0, false), ctrlMeta},
        {Qt::Key_Underscore, ctrlShift, ParagraphStyle::list(ListStyle::bulleted, 0), ctrlAlt},
    };
    for (const auto &c : cases) {
        fixture.select();
        QTest::keyClick(fixture.body, c.key, c.modifiers);
        EXPECT_EQ(fixture.style(), c.made) << QKeySequence(int(c.key) | int(c.modifiers)).toString().toStdString();
        // Ctrl+Meta+0 or Ctrl+Alt+0 makes it body text again.
        fixture.select();
        QTest::keyClick(fixture.body, Qt::Key_0, c.back);
        EXPECT_EQ(fixture.style(), body) << QKeySequence(int(c.key) | int(c.modifiers)).toString().toStdString();
    }
    // Indentation goes down again with Ctrl+[; the checklist item is checked
    // and unchecked with Control-C in both forms.
    fixture.select();
    QTest::keyClick(fixture.body, Qt::Key_BracketRight, ctrl);
    EXPECT_EQ(fixture.style(), ParagraphStyle::body(1));
    QTest::keyClick(fixture.body, Qt::Key_BracketLeft, ctrl);
    EXPECT_EQ(fixture.style(), body);
    QTest::keyClick(fixture.body, Qt::Key_C, ctrlShift);
    QTest::keyClick(fixture.body, Qt::Key_C, ctrlMeta);
    EXPECT_EQ(fixture.style(), ParagraphStyle::checklist(0, true));
    QTest::keyClick(fixture.body, Qt::Key_C, ctrlAlt);
    EXPECT_EQ(fixture.style(), ParagraphStyle::checklist(0, false));
    EXPECT_EQ(fixture.screen.controller().state(), ShareViewController::State::dirty);
}

// Every character chord of the table: a press applies the style to the
// selection, a second one takes it off.
TEST(ShareWindowKeys, EveryCharacterChordOfTheTableTogglesItsStyle) {
    KeyFixture fixture;
    ASSERT_TRUE(fixture.start());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        InlineStyle style;
    } cases[] = {
        {Qt::Key_B, ctrl, InlineStyle::bold},
        {Qt::Key_I, ctrl, InlineStyle::italic},
        {Qt::Key_U, ctrl, InlineStyle::underline},
        {Qt::Key_L, ctrl, InlineStyle::fixedWidth},
        {Qt::Key_X, ctrlShift, InlineStyle::strikethrough},
        {Qt::Key_Equal, ctrlMeta, InlineStyle::superscript},
        {Qt::Key_Equal, ctrlAlt, InlineStyle::superscript},
        {Qt::Key_Plus, ctrlMeta, InlineStyle::superscript},
        {Qt::Key_Plus, ctrlAlt, InlineStyle::superscript},
        {Qt::Key_Minus, ctrlMeta, InlineStyle::subscriptStyle},
        {Qt::Key_Minus, ctrlAlt, InlineStyle::subscriptStyle},
    };
    for (const auto &c : cases) {
        const std::string chord = QKeySequence(int(c.key) | int(c.modifiers)).toString().toStdString();
        fixture.select();
        QTest::keyClick(fixture.body, c.key, c.modifiers);
        EXPECT_TRUE(fixture.has(c.style)) << chord;
        fixture.select();
        QTest::keyClick(fixture.body, c.key, c.modifiers);
        EXPECT_FALSE(fixture.has(c.style)) << chord;
    }
}

// The tag and person chords turn the selected word into a token; the
// controller's chords reach it from the body.
TEST(ShareWindowKeys, TokenAndControllerChordsFromTheBody) {
    KeyFixture fixture;
    ASSERT_TRUE(fixture.start());
    // "First" becomes a tag, "Second" a person.
    for (const auto &[key, word] : {std::pair{Qt::Key_T, platform::Range(0, 5)}, std::pair{Qt::Key_P, platform::Range(11, 6)}}) {
        const QString before = fixture.body->string();
        fixture.body->setSelectedRange(word);
        QTest::keyClick(fixture.body, key, ctrlShift);
        EXPECT_NE(fixture.body->string(), before) << char(key);
    }
    // Ctrl+Shift+U: the note's upcoming dot; Ctrl+Return: insert.
    const bool dot = fixture.screen.window().dotButtonIsOn();
    QTest::keyClick(fixture.body, Qt::Key_U, ctrlShift);
    EXPECT_NE(fixture.screen.window().dotButtonIsOn(), dot);
    fixture.screen.window().moveInsertionPointToEndOfBody();
    QTest::keyClick(fixture.body, Qt::Key_Return, ctrl);
    EXPECT_TRUE(fixture.screen.controller().hasInsertedContent());
    // Alt+Space, Meta+1 and Alt+1 open the destination menu; each second press closes it.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Space, Qt::KeyboardModifiers(Qt::AltModifier)},
                                         std::pair{Qt::Key_1, Qt::KeyboardModifiers(Qt::MetaModifier)},
                                         std::pair{Qt::Key_1, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        fixture.body->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(fixture.body, key, modifiers);
        EXPECT_TRUE(QTest::qWaitFor([] { return shownPopup() != nullptr; }, patience)) << int(key);
        if (PopoverMenuPopup *popup = shownPopup())
            popup->close();
        EXPECT_TRUE(QTest::qWaitFor([] { return shownPopup() == nullptr; }, patience));
    }
}
