/*
 * Checks the mapping from a key and its modifiers to the name of an editing command, and the
 * helper that tests for a single modifier. Both are static calls without state, so the rows of the
 * table do not depend on each other or on their order.
 */
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/KeyBindings.h"

using namespace ondrix;

// The text system's commands on this desktop's keys: Command is Ctrl, Option
// is Alt, and the word and line keys are those of Linux text fields.
TEST(KeyBindings, KeysSendTheirCommands) {
    using M = Qt::KeyboardModifier;
    // Rows for the same key differ by modifiers alone, so they show that the whole set is matched:
    // Backspace deletes a character, with Ctrl a word, and with Ctrl and Shift back to the start
    // of the line. The keypad flag on Enter must not get in the way.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *command;
    } cases[] = {
        {Qt::Key_Return, {}, "insertNewline"},
        {Qt::Key_Return, M::ShiftModifier, "insertNewline"}, // the command itself sees Shift
        {Qt::Key_Enter, M::KeypadModifier, "insertNewline"},
        {Qt::Key_Return, M::AltModifier, "insertNewlineIgnoringFieldEditor"},
        {Qt::Key_Tab, {}, "insertTab"},
        {Qt::Key_Backtab, M::ShiftModifier, "insertBacktab"},
        {Qt::Key_Tab, M::AltModifier, "insertTabIgnoringFieldEditor"},
        {Qt::Key_BracketRight, M::ControlModifier, "increaseIndentation"},
        {Qt::Key_BracketLeft, M::ControlModifier, "decreaseIndentation"},
        {Qt::Key_Backspace, {}, "deleteBackward"},
        {Qt::Key_Delete, {}, "deleteForward"},
        {Qt::Key_Backspace, M::ControlModifier, "deleteWordBackward"},
        {Qt::Key_Delete, M::ControlModifier, "deleteWordForward"},
        {Qt::Key_Backspace, M::ControlModifier | M::ShiftModifier, "deleteToBeginningOfLine"},
        {Qt::Key_Delete, M::ControlModifier | M::ShiftModifier, "deleteToEndOfLine"},
        {Qt::Key_K, M::ControlModifier, "deleteToEndOfParagraph"},
        {Qt::Key_U, M::ControlModifier, "deleteToBeginningOfParagraph"},
        {Qt::Key_Up, {}, "moveUp"},
        {Qt::Key_Home, M::ControlModifier, "moveToBeginningOfDocument"},
        {Qt::Key_End, M::ShiftModifier, "moveToEndOfLineAndModifySelection"},
        {Qt::Key_Right, M::ControlModifier | M::ShiftModifier, "moveWordRightAndModifySelection"},
        {Qt::Key_A, M::ControlModifier, "selectAll"},
        {Qt::Key_C, M::ControlModifier, "copy"},
        {Qt::Key_X, M::ControlModifier, "cut"},
        {Qt::Key_V, M::ControlModifier, "paste"},
        {Qt::Key_V, M::ControlModifier | M::ShiftModifier, "pasteAsPlainText"},
        // Keys that type text, or are no command here.
        {Qt::Key_A, {}, ""},
        {Qt::Key_Space, M::AltModifier, ""},
        {Qt::Key_Return, M::MetaModifier, ""},
        {Qt::Key_Backspace, M::AltModifier, ""},
    };
    // All rows run within one test, so the message names the row, and a failed one does not stop
    // the rest.
    for (const auto &c : cases)
        EXPECT_EQ(KeyBindings::command(c.key, c.modifiers), QString::fromLatin1(c.command))
            << c.command << " key " << c.key << " modifiers " << c.modifiers.toInt();
}

TEST(KeyBindings, ExactlyOneModifierMeansNoOther) {
    using M = Qt::KeyboardModifier;
    EXPECT_TRUE(KeyBindings::isExactly(M::AltModifier, M::AltModifier));
    // The keypad flag tells where a key sits and is not counted as a second modifier, whereas
    // Shift in the next check is.
    EXPECT_TRUE(KeyBindings::isExactly(M::AltModifier | M::KeypadModifier, M::AltModifier));
    EXPECT_FALSE(KeyBindings::isExactly(M::AltModifier | M::ShiftModifier, M::AltModifier));
    EXPECT_FALSE(KeyBindings::isExactly(M::ControlModifier | M::ShiftModifier, M::ControlModifier));
    // Having no modifier at all does not pass as exactly Shift.
    EXPECT_FALSE(KeyBindings::isExactly({}, M::ShiftModifier));
}
