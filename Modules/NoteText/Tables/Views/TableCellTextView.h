#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <functional>
#include <memory>
#include "Models/InlineStyle.h"
#include "Platform/Core/Range.h"

namespace platform {
class MutableAttributedString;
} // namespace platform

namespace ondrix {

class Section;
class SectionTransformer;
class TableGridCell;
class TableWidget;

/// The text view in which one table cell is edited. It owns the cell's text
/// storage; the platform layer subclasses it (through the table widget
/// factory) to show and edit that text, and calls the `handle…` members as
/// editing begins, changes and ends. Every edit goes to the cell model and
/// the grid.
class ONDRIX_NOTE_TEXT_EXPORT TableCellTextView {
public:
    explicit TableCellTextView(const QRectF &frame);
    TableCellTextView(const TableCellTextView &) = delete;
    TableCellTextView &operator=(const TableCellTextView &) = delete;
    virtual ~TableCellTextView();

    [[nodiscard]] platform::MutableAttributedString &textStorage() const { return *m_textStorage; }
    /// The same storage, for a platform view that edits it in place.
    [[nodiscard]] const std::shared_ptr<platform::MutableAttributedString> &sharedTextStorage() const {
        return m_textStorage;
    }
    [[nodiscard]] QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame) { m_frame = frame; }
    /// The cell it sits in ("superview"); set by the cell.
    [[nodiscard]] TableGridCell *cellView() const { return m_cell; }
    void setCell(TableGridCell *cell) { m_cell = cell; }

    // Supplied by the platform subclass; the base stops the process.
    [[nodiscard]] virtual platform::Range cellSelectedTextRange() const;
    virtual void setCellSelectedTextRange(platform::Range range);
    virtual void makeTextCellTextViewFirstResponder();

    [[nodiscard]] const QVariantMap &cellTypingAttributes() const { return m_cellTypingAttributes; }
    void setCellTypingAttributes(const QVariantMap &attributes) { m_cellTypingAttributes = attributes; }
    /// A new transformer for cell text: the host's (or the widget's
    /// fallback) style sheet and attribute transformers, no cluster transformers.
    [[nodiscard]] std::unique_ptr<SectionTransformer> sectionTransformer() const;
    /// The cell it sits in; a text view outside a cell is a programming error.
    [[nodiscard]] TableGridCell &cell() const;
    [[nodiscard]] QSizeF sizeToFitCurrentWidth() const;
    /// Whether the character before the insertion point may complete inline
    /// Markdown ("*", "~" or "_").
    [[nodiscard]] bool lastEntryCouldBeMarkdown() const;

    virtual void handleBeginEditing() {}
    virtual void handleTextChange();
    virtual void handleEndEditing();
    /// Stores the text in the cell model and tells the grid, keeping the
    /// selection across the normalisation.
    virtual void informGridOfChange(bool reloadNeeded);

    void toggleBoldInSelection() { toggleInSelection(InlineStyle::bold); }
    void toggleItalicInSelection() { toggleInSelection(InlineStyle::italic); }
    void toggleFixedWidthInSelection() { toggleInSelection(InlineStyle::fixedWidth); }
    void toggleUnderlineInSelection() { toggleInSelection(InlineStyle::underline); }
    void toggleStrikethroughInSelection() { toggleInSelection(InlineStyle::strikethrough); }
    void toggleSuperscriptInSelection() { toggleInSelection(InlineStyle::superscript); }
    void toggleSubscriptInSelection() { toggleInSelection(InlineStyle::subscriptStyle); }

    void captureTypingAttributes();
    void toggleInSelection(InlineStyle style);
    void removeInSelection(InlineStyle style);
    /// Edits the selected text (or, for an insertion point, a sample of the
    /// typing attributes) and stores the result.
    void updateTextInSelection(const std::function<void(platform::MutableAttributedString &)> &using_);
    /// Pastes note paragraphs, under new identifiers, over the selection.
    void replaceSelection(const Section &withParagraphsFrom);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    /// Whether the up arrow key leaves the cell: the selection starts in the first line.
    [[nodiscard]] bool selectionStartsInFirstLine() const;
    /// Whether the down arrow key leaves the cell: the selection ends in the last line.
    [[nodiscard]] bool selectionFinishesInLastLine() const;

    // Platform hooks.
    [[nodiscard]] virtual bool isFirstResponder() const = 0;
    /// The platform's answer to taking or giving up the keyboard focus.
    virtual bool platformBecomeFirstResponder() = 0;
    virtual bool platformResignFirstResponder() = 0;
    /// The size the text needs within a width and height.
    [[nodiscard]] virtual QSizeF fittingSize(QSizeF within) const = 0;
    /// The rectangles of the lines a range of the text lies on, top to bottom.
    [[nodiscard]] virtual QList<QRectF> lineRects(platform::Range forCharacterRange) const = 0;
    virtual void setTypingAttributes(const QVariantMap &attributes) = 0;
    virtual void selectAll() = 0;
    /// Told after this class changed the text storage itself.
    virtual void textStorageDidChange() {}

private:
    [[nodiscard]] TableWidget *tableWidgetIfReachable() const;
    [[nodiscard]] QVariantMap attributesOfTextNeighboringInsertionPoint() const;
    /// Whether the probe's first (or last) line is the text's first (or last).
    [[nodiscard]] bool probeSharesLine(platform::Range probe, bool firstLine) const;
    [[nodiscard]] platform::MutableAttributedString workingTextForSelection(platform::Range selection) const;

    std::shared_ptr<platform::MutableAttributedString> m_textStorage;
    QRectF m_frame;
    TableGridCell *m_cell = nullptr;
    QVariantMap m_cellTypingAttributes;
};

} // namespace ondrix
