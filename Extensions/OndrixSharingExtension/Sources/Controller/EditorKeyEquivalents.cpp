#include "Sources/Controller/EditorKeyEquivalents.h"

#include <QKeyEvent>
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "Sources/Controller/ShareViewController.h"
#include "Editing/SectionTextViewEditor.h"

namespace ondrix {

Qt::KeyboardModifiers EditorKeyEquivalents::relevantModifiers(Qt::KeyboardModifiers modifiers) {
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

QString EditorKeyEquivalents::characterIgnoringModifiers(const QKeyEvent &event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    default:
        break;
    }
    // With Ctrl held the event's text is a control character; the key code
    // names the key, and Shift picks its upper level.
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter(u'a' + (key - Qt::Key_A));
        return event.modifiers().testFlag(Qt::ShiftModifier) ? QString(letter.toUpper()) : QString(letter);
    }
    if (key >= 0x20 && key < 0x7f)
        return QString(QChar(key));
    return event.text();
}

bool EditorKeyEquivalents::chordMatches(Qt::KeyboardModifiers rowModifiers, Qt::KeyboardModifiers chord) {
    const Qt::KeyboardModifiers relevant = relevantModifiers(chord);
    if (relevant == rowModifiers)
        return true;
    if (!rowModifiers.testFlag(control) || rowModifiers.testFlag(option))
        return false;
    return relevant == ((rowModifiers & ~Qt::KeyboardModifiers(control)) | option);
}

const QList<EditorKeyEquivalents::Row> &EditorKeyEquivalents::bodyRows() {
    static const QList<Row> rows = {
        {command | control, QStringLiteral("0"), Command::bodyStyle, true, true},
        {command | control, QStringLiteral("1"), Command::heading1, true, true},
        {command | control, QStringLiteral("2"), Command::heading2, true, true},
        {command | control, QStringLiteral("3"), Command::heading3, true, true},
        {command | control, QStringLiteral("4"), Command::heading4, true, true},
        {command | control, QStringLiteral("5"), Command::preformatted, true, true},
        {command | shift, QStringLiteral("I"), Command::numberedList, true, false},
        {command | shift, QStringLiteral("C"), Command::checklist, true, false},
        {command | control, QStringLiteral("c"), Command::checkedItems, true, false},
        {command, QStringLiteral("]"), Command::increaseIndentation, false, false},
        {command, QStringLiteral("["), Command::decreaseIndentation, false, false},
        {command, QStringLiteral("b"), Command::bold, false, false},
        {command, QStringLiteral("i"), Command::italic, false, false},
        {command, QStringLiteral("u"), Command::underline, false, false},
        {command, QStringLiteral("l"), Command::fixedWidth, false, false},
        {command | shift, QStringLiteral("X"), Command::strikethrough, false, false},
        {command | control, QStringLiteral("="), Command::superscript, false, false},
        {command | control, QStringLiteral("+"), Command::superscript, false, false},
        {command | control, QStringLiteral("-"), Command::subscriptStyle, false, false},
        {command | shift, QStringLiteral("T"), Command::tag, false, false},
        {command | shift, QStringLiteral("P"), Command::person, false, false},
        // The hyphen key with Shift: "_" on most layouts, "-" where Qt
        // reports the unshifted key.
        {command | shift, QStringLiteral("_"), Command::bulletedList, true, false},
        {command | shift, QStringLiteral("-"), Command::bulletedList, true, false},
    };
    return rows;
}

std::optional<EditorKeyEquivalents::Row> EditorKeyEquivalents::match(Qt::KeyboardModifiers modifiers,
                                                                     const QString &character) {
    for (const Row &row : bodyRows())
        if (row.character == character && chordMatches(row.modifiers, modifiers))
            return row;
    return std::nullopt;
}

bool EditorKeyEquivalents::performBodyKeyEquivalent(Qt::KeyboardModifiers modifiers, const QString &character,
                                                    bool isEditable, SectionTextViewController &textViewController,
                                                    ShareViewController *controller,
                                                    const std::function<void()> &resetUndoCounters) {
    if (!isEditable || character.isEmpty() || relevantModifiers(modifiers) == Qt::NoModifier)
        return false;
    if (const std::optional<Row> row = match(modifiers, character)) {
        if (row->onlyWhenEditable && !isEditable)
            return true;
        if (row->resetsUndoCounters && resetUndoCounters)
            resetUndoCounters();
        run(row->command, textViewController);
        return true;
    }
    return performTitleKeyEquivalent(modifiers, character, controller);
}

bool EditorKeyEquivalents::performTitleKeyEquivalent(Qt::KeyboardModifiers modifiers, const QString &character,
                                                     ShareViewController *controller) {
    return controller && controller->performKeyEquivalent(modifiers, character);
}

void EditorKeyEquivalents::run(Command command, SectionTextViewController &textViewController) {
    SectionTextViewEditor &editor = *textViewController.sectionTextViewEditor();
    textViewController.setNumberOfTypingAttributeOverrides(textViewController.numberOfTypingAttributeOverrides() + 1);
    switch (command) {
    case Command::bodyStyle: editor.toggleInSelection(ParagraphStyle::body(0)); break;
    case Command::heading1: editor.toggleInSelection(ParagraphStyle::heading(HeadingLevel::heading1)); break;
    case Command::heading2: editor.toggleInSelection(ParagraphStyle::heading(HeadingLevel::heading2)); break;
    case Command::heading3: editor.toggleInSelection(ParagraphStyle::heading(HeadingLevel::heading3)); break;
    case Command::heading4: editor.toggleInSelection(ParagraphStyle::heading(HeadingLevel::heading4)); break;
    case Command::preformatted:
        editor.toggleInSelection(ParagraphStyle::preformatted(PreformattedContentType::text, 0));
        break;
    case Command::numberedList: editor.toggleInSelection(ParagraphStyle::list(ListStyle::numbered, 0)); break;
    case Command::bulletedList: editor.toggleInSelection(ParagraphStyle::list(ListStyle::bulleted, 0)); break;
    case Command::checklist: editor.toggleInSelection(ParagraphStyle::checklist(0, false)); break;
    case Command::checkedItems: editor.toggleCheckedItemsInSelection(); break;
    case Command::increaseIndentation: editor.changeIndentationOfSelection(true); break;
    case Command::decreaseIndentation: editor.changeIndentationOfSelection(false); break;
    case Command::bold: editor.toggleInlineStyleInSelection(InlineStyle::bold); break;
    case Command::italic: editor.toggleInlineStyleInSelection(InlineStyle::italic); break;
    case Command::underline: editor.toggleInlineStyleInSelection(InlineStyle::underline); break;
    case Command::fixedWidth: editor.toggleInlineStyleInSelection(InlineStyle::fixedWidth); break;
    case Command::strikethrough: editor.toggleInlineStyleInSelection(InlineStyle::strikethrough); break;
    case Command::superscript: editor.toggleInlineStyleInSelection(InlineStyle::superscript); break;
    case Command::subscriptStyle: editor.toggleInlineStyleInSelection(InlineStyle::subscriptStyle); break;
    case Command::tag: editor.changeSelectionToTag(); break;
    case Command::person: editor.changeSelectionToPerson(); break;
    }
    editor.textWasEdited(editor, true, true);
    textViewController.setNumberOfTypingAttributeOverrides(textViewController.numberOfTypingAttributeOverrides() - 1);
}

} // namespace ondrix
