/*
 * Turns key presses on a selection of whole table cells into copy, cut, paste and delete. A key
 * becomes either a named command or typed text, and typed text only beeps. Copying offers the
 * cells in up to three forms, while pasting reads back only the table-cell form. Cutting is a copy
 * followed by the same deletion as the delete command.
 */
#include <QApplication>
#include <QKeyEvent>
#include "OndrixMacEditor/TextEditor/KeyBindings.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidget.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Pasteboard/Qt/QtPasteboard.h"
#include "Platform/TextStyles/RichTextWriter.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/CopiedCells/CopiedCells.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

namespace ondrix {

namespace Standard = platform::StandardPasteboardType;

void MacTableWidget::beep() {
    ++m_beeps;
    QApplication::beep();
}

platform::Pasteboard &MacTableWidget::pasteboard() const {
    // An assigned pasteboard wins. The general one is fetched on first use and held by the static,
    // so the returned reference outlives the call.
    if (m_pasteboard)
        return *m_pasteboard;
    static const std::shared_ptr<platform::QtPasteboard> general = platform::QtPasteboard::general();
    return *general;
}

// Keys.

bool MacTableWidget::keyDown(QKeyEvent *event) {
    const QString command = KeyBindings::command(*event);
    // A bound key ends here even when doCommand does not know the command: its text is not tried
    // as typing.
    if (!command.isEmpty())
        return doCommand(command);
    const QString text = event->text();
    // Only the first character is tested. Shift and Alt do not stop a key from counting as typing.
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!typed)
        return false;
    insertText(text);
    return true;
}

bool MacTableWidget::doCommand(const QString &command) {
    if (command == QLatin1String("deleteBackward"))
        deleteBackward();
    else if (command == QLatin1String("copy"))
        copy();
    else if (command == QLatin1String("cut"))
        cut();
    else if (command == QLatin1String("paste"))
        paste();
    else
        return false;
    return true;
}

void MacTableWidget::insertText(const QString &) {
    beep();
}

// Whole cells on the pasteboard.

void MacTableWidget::copy() {
    const std::optional<CopiedCells> cells = copiedCellsForCurrentSelection();
    // Checked before the pasteboard is cleared, so a copy without cells leaves the earlier
    // contents in place.
    if (!cells) {
        beep();
        return;
    }
    platform::Pasteboard &board = pasteboard();
    board.clearContents();
    // Declared as string, rich text, table cells; each one that fails to
    // write leaves only itself out.
    const platform::AttributedString richText = cells->richText();
    board.setString(orvex::pasteboardString(richText), Standard::string);
    const QByteArray rtf = platform::richTextDocument(richText);
    if (!rtf.isEmpty())
        board.setData(rtf, Standard::rtf);
    const QByteArray json = cells->encoded();
    if (!json.isEmpty())
        board.setData(json, CopiedCells::pasteboardType());
}

void MacTableWidget::cut() {
    if (selectedCellLocations().isEmpty()) {
        beep();
        return;
    }
    // The copy must come first, because it reads the cells that the deletion empties.
    copy();
    deleteBackward();
}

void MacTableWidget::paste() {
    const std::optional<QByteArray> data = pasteboard().data(CopiedCells::pasteboardType());
    if (!data) {
        beep();
        return;
    }
    TableWidget::paste(*data);
}

void MacTableWidget::deleteBackward() {
    WidgetHostingTextView *host = widgetHostingTextView();
    const auto attachment = associatedAttachment();
    // Without a host or an attachment there is nobody to tell of the change, so nothing is deleted
    // and no beep sounds.
    if (!host || !attachment)
        return;
    const QList<TableCellLocation> selected = selectedCellLocations();
    if (selected.isEmpty()) {
        beep();
        return;
    }
    // Gathered before the deletion, from the cells as they were selected, then handed to the host.
    const QSet<QString> identifiers = paragraphIdentifiers(selected);
    deleteContentsOfCells(selected);
    host->widgetDidChange(*this, attachment, identifiers, true);
}

} // namespace ondrix
