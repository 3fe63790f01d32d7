#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/TextViewUndo.h"
#include "Platform/Undo/UndoManager.h"
#include "Platform/Values/AttributedString.h"

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;

namespace {

/// A text and a selection standing in for a view.
struct TextViewUndoTestsHost : TextViewUndo::Host {
    MutableAttributedString text;
    Range selection;
    int steps = 0;
    [[nodiscard]] const AttributedString &undoableText() const override { return text; }
    [[nodiscard]] Range undoableSelection() const override { return selection; }
    void applyUndoChange(Range range, const AttributedString &replacement) override {
        text.replaceCharacters(range, replacement);
    }
    void didApplyUndoStep(Range restored) override {
        selection = restored;
        ++steps;
    }
    void type(TextViewUndo &undo, const QString &characters, const QString &kind = QStringLiteral("typing"),
              bool continues = true) {
        for (const QChar character : characters) {
            undo.beginEdit(kind, continues);
            text.replaceCharacters(selection, QString(character));
            selection = Range(selection.location + 1, 0);
            undo.endEdit();
        }
    }
};

} // namespace

TEST(TextViewUndoChange, TheSmallestChangeComparesCharactersAndAttributes) {
    const AttributedString plain(QStringLiteral("one two three"));
    MutableAttributedString bold(plain);
    bold.addAttribute(QStringLiteral("bold"), true, Range(4, 3));
    const auto formatting = TextViewUndoChange::between(plain, bold);
    ASSERT_TRUE(formatting);
    EXPECT_EQ(formatting->location, 4);
    EXPECT_EQ(formatting->before, plain.attributedSubstring(Range(4, 3)));
    EXPECT_EQ(formatting->after, AttributedString(bold).attributedSubstring(Range(4, 3)));

    MutableAttributedString typed(plain);
    typed.replaceCharacters(Range(3, 0), QStringLiteral(" and"));
    const auto typing = TextViewUndoChange::between(plain, typed);
    ASSERT_TRUE(typing);
    EXPECT_EQ(typing->before.string(), QString());
    EXPECT_EQ(typing->after.length(), 4);
    // " and" after "one" or "and " after "one ": either puts it back.
    MutableAttributedString replayed(plain);
    replayed.replaceCharacters(Range(typing->location, 0), typing->after);
    EXPECT_EQ(AttributedString(replayed), AttributedString(typed));

    // Repeated letters: the change is still found whole.
    const auto repeated = TextViewUndoChange::between(AttributedString(QStringLiteral("aaa")), AttributedString(QStringLiteral("aaaa")));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->before.length() + 1, repeated->after.length());
    EXPECT_FALSE(TextViewUndoChange::between(plain, AttributedString(plain)));
}

TEST(TextViewUndo, StepsOfAKindRunOnAndAnotherKindStartsItsOwn) {
    TextViewUndoTestsHost host;
    TextViewUndo undo(host);
    host.type(undo, QStringLiteral("abc"));
    // Formatting right after typing: a step of its own though nothing closed the typing.
    undo.beginEdit(QStringLiteral("command"), true);
    host.text.addAttribute(QStringLiteral("bold"), true, Range(0, 3));
    undo.endEdit();
    host.type(undo, QStringLiteral("de"));
    EXPECT_EQ(host.text.string(), QStringLiteral("abcde"));

    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(host.text.string(), QStringLiteral("abc"));
    EXPECT_TRUE(host.text.attribute(QStringLiteral("bold"), 0).toBool());
    EXPECT_EQ(host.selection, Range(3, 0));
    undo.undo();
    EXPECT_FALSE(host.text.attribute(QStringLiteral("bold"), 0).isValid());
    undo.undo();
    EXPECT_EQ(host.text.string(), QString());
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    undo.redo();
    undo.redo();
    EXPECT_EQ(host.text.string(), QStringLiteral("abcde"));
    EXPECT_TRUE(host.text.attribute(QStringLiteral("bold"), 0).toBool());
    EXPECT_FALSE(undo.canRedo());
}

TEST(TextViewUndo, AnEditThatMayNotContinueStartsANewStepAndAnEmptyEditBreaksTheRun) {
    TextViewUndoTestsHost host;
    TextViewUndo undo(host);
    host.type(undo, QStringLiteral("ab"));
    host.type(undo, QStringLiteral("c"), QStringLiteral("typing"), false);
    undo.beginEdit(QStringLiteral("moveLeft"), false);   // a caret move: no change
    undo.endEdit();
    host.type(undo, QStringLiteral("d"));
    undo.undo();
    EXPECT_EQ(host.text.string(), QStringLiteral("abc"));
    undo.undo();
    EXPECT_EQ(host.text.string(), QStringLiteral("ab"));
    undo.undo();
    EXPECT_EQ(host.text.string(), QString());
}

TEST(TextViewUndo, ChangesOutsideAnEditJoinTheOpenStepAndAReloadForgetsAll) {
    TextViewUndoTestsHost host;
    TextViewUndo undo(host);
    host.type(undo, QStringLiteral("ab"));
    // A later refresh of what was typed belongs to the typing.
    host.text.addAttribute(QStringLiteral("colour"), 1, Range(0, 2));
    undo.undo();
    EXPECT_EQ(host.text.string(), QString());
    undo.redo();
    EXPECT_TRUE(host.text.attribute(QStringLiteral("colour"), 0).isValid());

    host.text.setAttributedString(AttributedString(QStringLiteral("another note")));
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    host.type(undo, QStringLiteral("!"));
    undo.undo();
    EXPECT_EQ(host.text.string(), QStringLiteral("another note"));
}

TEST(TextViewUndo, ANewChangeAfterAnUndoEndsTheRedo) {
    TextViewUndoTestsHost host;
    TextViewUndo undo(host);
    host.type(undo, QStringLiteral("ab"));
    undo.undo();
    ASSERT_TRUE(undo.canRedo());
    host.type(undo, QStringLiteral("x"));
    EXPECT_FALSE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(host.text.string(), QStringLiteral("x"));
}

TEST(TextViewUndo, ANavigationMakesNoStepButEndsTheRunAndItsRefreshJoinsTheStepBefore) {
    TextViewUndoTestsHost host;
    TextViewUndo undo(host);
    host.type(undo, QStringLiteral("ab"));
    // The caret leaves: the editor redraws what was typed.
    undo.beginEdit(QStringLiteral("moveLeft"), false, true);
    host.text.addAttribute(QStringLiteral("colour"), 1, Range(0, 2));
    host.selection = Range(1, 0);
    undo.endEdit();
    host.type(undo, QStringLiteral("c"));
    // A click that ticks something: its edit is a step of its own.
    undo.beginEdit(QStringLiteral("click"), false, true);
    undo.beginEdit(QStringLiteral("toggleCheckbox"), false);
    host.text.addAttribute(QStringLiteral("checked"), true, Range(0, 1));
    undo.endEdit();
    undo.endEdit();
    EXPECT_EQ(host.text.string(), QStringLiteral("acb"));

    undo.undo();
    EXPECT_FALSE(host.text.attribute(QStringLiteral("checked"), 0).isValid());
    EXPECT_EQ(host.text.string(), QStringLiteral("acb"));
    undo.undo();
    EXPECT_EQ(host.text.string(), QStringLiteral("ab"));
    EXPECT_TRUE(host.text.attribute(QStringLiteral("colour"), 0).isValid());
    undo.undo();
    EXPECT_EQ(host.text.string(), QString()) << "the typing and its redrawing are one step";
    EXPECT_FALSE(undo.canUndo());
}
