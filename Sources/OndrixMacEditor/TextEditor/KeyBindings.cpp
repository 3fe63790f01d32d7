/*
 * Translates a key press into the name of an editing command by searching a fixed table of key and
 * modifier pairs. The lookup runs nothing itself: it returns the name, or an empty string when no
 * row fits. Modifiers are masked before they are compared, so that flags describing where a key
 * sits do not get in the way of ordinary shortcuts. The same mask serves the separate test for a
 * single held modifier.
 */
#include "OndrixMacEditor/TextEditor/KeyBindings.h"
#include <QKeyEvent>

namespace ondrix {

namespace {

// The modifiers that tell one shortcut from another. Meta is included although no row uses it, so
// holding it makes every row miss instead of being ignored.
constexpr Qt::KeyboardModifiers keyBindingsRelevant =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

// The list is built on the first call and shared by all later ones, so the returned reference
// stays valid. Modifiers must match a row exactly, which is why each combination has its own row:
// Control+Left moves by a word, and adding Shift needs the row that extends the selection. Backtab
// is listed with and without Shift, since Qt reports Shift+Tab as that key. Two rows with the same
// key and modifiers must not be added, because the later one would never be reached.
const QList<KeyBindings::Binding> &KeyBindings::table() {
    using M = Qt::KeyboardModifier;
    static const QList<Binding> bindings{
        // Paragraphs and lines.
        {Qt::Key_Return, {}, QStringLiteral("insertNewline")},
        {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("insertNewline")},
        {Qt::Key_Return, M::ShiftModifier, QStringLiteral("insertNewline")},  // the command sees Shift: a soft return
        {Qt::Key_Return, M::ControlModifier, QStringLiteral("insertNewline")},
        {Qt::Key_Return, M::ShiftModifier | M::ControlModifier, QStringLiteral("insertNewline")},
        {Qt::Key_Return, M::AltModifier, QStringLiteral("insertNewlineIgnoringFieldEditor")},
        // Indentation.
        {Qt::Key_Tab, {}, QStringLiteral("insertTab")},
        {Qt::Key_Backtab, M::ShiftModifier, QStringLiteral("insertBacktab")},
        {Qt::Key_Backtab, {}, QStringLiteral("insertBacktab")},
        {Qt::Key_Tab, M::AltModifier, QStringLiteral("insertTabIgnoringFieldEditor")},
        {Qt::Key_BracketRight, M::ControlModifier, QStringLiteral("increaseIndentation")},
        {Qt::Key_BracketLeft, M::ControlModifier, QStringLiteral("decreaseIndentation")},
        // Deletion.
        {Qt::Key_Backspace, {}, QStringLiteral("deleteBackward")},
        {Qt::Key_Backspace, M::ShiftModifier, QStringLiteral("deleteBackward")},
        {Qt::Key_Delete, {}, QStringLiteral("deleteForward")},
        {Qt::Key_Backspace, M::ControlModifier, QStringLiteral("deleteWordBackward")},
        {Qt::Key_Delete, M::ControlModifier, QStringLiteral("deleteWordForward")},
        {Qt::Key_Backspace, M::ControlModifier | M::ShiftModifier, QStringLiteral("deleteToBeginningOfLine")},
        {Qt::Key_Delete, M::ControlModifier | M::ShiftModifier, QStringLiteral("deleteToEndOfLine")},
        {Qt::Key_K, M::ControlModifier, QStringLiteral("deleteToEndOfParagraph")},
        {Qt::Key_U, M::ControlModifier, QStringLiteral("deleteToBeginningOfParagraph")},
        // Moving the insertion point.
        {Qt::Key_Up, {}, QStringLiteral("moveUp")},
        {Qt::Key_Down, {}, QStringLiteral("moveDown")},
        {Qt::Key_Left, {}, QStringLiteral("moveLeft")},
        {Qt::Key_Right, {}, QStringLiteral("moveRight")},
        {Qt::Key_Left, M::ControlModifier, QStringLiteral("moveWordLeft")},
        {Qt::Key_Right, M::ControlModifier, QStringLiteral("moveWordRight")},
        {Qt::Key_Home, {}, QStringLiteral("moveToBeginningOfLine")},
        {Qt::Key_End, {}, QStringLiteral("moveToEndOfLine")},
        {Qt::Key_Home, M::ControlModifier, QStringLiteral("moveToBeginningOfDocument")},
        {Qt::Key_End, M::ControlModifier, QStringLiteral("moveToEndOfDocument")},
        {Qt::Key_Up, M::ShiftModifier, QStringLiteral("moveUpAndModifySelection")},
        {Qt::Key_Down, M::ShiftModifier, QStringLiteral("moveDownAndModifySelection")},
        {Qt::Key_Left, M::ShiftModifier, QStringLiteral("moveLeftAndModifySelection")},
        {Qt::Key_Right, M::ShiftModifier, QStringLiteral("moveRightAndModifySelection")},
        {Qt::Key_Left, M::ShiftModifier | M::ControlModifier, QStringLiteral("moveWordLeftAndModifySelection")},
        {Qt::Key_Right, M::ShiftModifier | M::ControlModifier, QStringLiteral("moveWordRightAndModifySelection")},
        {Qt::Key_Home, M::ShiftModifier, QStringLiteral("moveToBeginningOfLineAndModifySelection")},
        {Qt::Key_End, M::ShiftModifier, QStringLiteral("moveToEndOfLineAndModifySelection")},
        {Qt::Key_Home, M::ShiftModifier | M::ControlModifier, QStringLiteral("moveToBeginningOfDocumentAndModifySelection")},
        {Qt::Key_End, M::ShiftModifier | M::ControlModifier, QStringLiteral("moveToEndOfDocumentAndModifySelection")},
        {Qt::Key_A, M::ControlModifier, QStringLiteral("selectAll")},
        // Scrolling by pages (text views without their own page actions scroll as usual).
        {Qt::Key_PageUp, {}, QStringLiteral("scrollPageUp")},
        {Qt::Key_PageDown, {}, QStringLiteral("scrollPageDown")},
        // Undo.
        {Qt::Key_Z, M::ControlModifier, QStringLiteral("undo")},
        {Qt::Key_Z, M::ControlModifier | M::ShiftModifier, QStringLiteral("redo")},
        {Qt::Key_Y, M::ControlModifier, QStringLiteral("redo")},
        // The pasteboard.
        {Qt::Key_C, M::ControlModifier, QStringLiteral("copy")},
        {Qt::Key_X, M::ControlModifier, QStringLiteral("cut")},
        {Qt::Key_V, M::ControlModifier, QStringLiteral("paste")},
        {Qt::Key_V, M::ControlModifier | M::ShiftModifier, QStringLiteral("pasteAsPlainText")},
        {Qt::Key_Insert, M::ControlModifier, QStringLiteral("copy")},
        {Qt::Key_Insert, M::ShiftModifier, QStringLiteral("paste")},
        {Qt::Key_Delete, M::ShiftModifier, QStringLiteral("cut")},
    };
    return bindings;
}

QString KeyBindings::command(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad flag is kept at this stage because the keypad Enter row needs it; other flags,
    // such as the group switch, are dropped here.
    const Qt::KeyboardModifiers held = modifiers & (keyBindingsRelevant | Qt::KeypadModifier);
    // The first matching row wins. An arrow key that arrives with the keypad flag is compared
    // without it and still finds moveUp, while keypad Enter with Shift is compared as Shift plus
    // keypad, differs from its row and finds nothing.
    for (const Binding &binding : table()) {
        if (binding.key != key)
            continue;
        // The keypad flag matters only to bindings that name it.
        const Qt::KeyboardModifiers compared =
            binding.modifiers.testFlag(Qt::KeypadModifier) ? held : (held & keyBindingsRelevant);
        if (compared == binding.modifiers)
            return binding.command;
    }
    // An empty name tells the caller that the key has no binding.
    return {};
}

// Only reads the event; accepting or ignoring it is left to the caller.
QString KeyBindings::command(const QKeyEvent &event) {
    return command(event.key(), event.modifiers());
}

// Shift plus the keypad flag counts as exactly Shift, but Shift plus Control does not. The
// modifier asked for must be one of those in the mask, or NoModifier for none held; asking for the
// keypad flag gives false whatever is held, because the mask removes it.
bool KeyBindings::isExactly(Qt::KeyboardModifiers held, Qt::KeyboardModifier modifier) {
    return (held & keyBindingsRelevant) == Qt::KeyboardModifiers(modifier);
}

} // namespace ondrix
