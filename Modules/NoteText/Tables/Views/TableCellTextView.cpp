/*
 * Runs the editing of one cell's text and hands each change to the cell's model and grid. A
 * platform subclass supplies selection and focus; this base supplies the order in which they are
 * used. Edits change m_textStorage first, then informGridOfChange() copies the text into the
 * model, notifies the grid and finds the selection again through markers placed in the text. Style
 * commands work on a copy of the selection, or on a one-character sample when there is just a
 * caret, and their result also sets the typing attributes.
 */
#include "Tables/Views/TableCellTextView.h"
#include "Models/Reidentifiable.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/TableCellText.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableWidget.h"
#include "TextTransformation/SelectionMetadata.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

namespace ondrix {

namespace {

const QString tableCellTextViewMarkdownCharacters = QStringLiteral("*~_");

TableWidget &tableCellTextViewRequiredWidget(TableWidget *widget) {
    if (!widget)
        orvex::fatalError(QStringLiteral("A table cell text view outside a table widget"));
    return *widget;
}

} // namespace

TableCellTextView::TableCellTextView(const QRectF &frame)
    : m_textStorage(std::make_shared<platform::MutableAttributedString>()), m_frame(frame) {}

TableCellTextView::~TableCellTextView() = default;

// The base has no native selection to report, so this call and the two after it end the process
// unless overridden.
platform::Range TableCellTextView::cellSelectedTextRange() const {
    orvex::fatalError(QStringLiteral("Must be overriden"));
}

void TableCellTextView::setCellSelectedTextRange(platform::Range) {
    orvex::fatalError(QStringLiteral("Must be overridden"));
}

void TableCellTextView::makeTextCellTextViewFirstResponder() {
    orvex::fatalError(QStringLiteral("Must be overridden"));
}

// For paths that make no sense without a cell. Code that can go on without a table uses
// tableWidgetIfReachable(), which gives null when a link on the way to the widget is missing.
TableGridCell &TableCellTextView::cell() const {
    if (!m_cell)
        orvex::fatalError(QStringLiteral("A table cell text view outside a table cell"));
    return *m_cell;
}

TableWidget *TableCellTextView::tableWidgetIfReachable() const {
    if (!m_cell || !m_cell->grid())
        return nullptr;
    return m_cell->grid()->tableWidget();
}

// Takes over the widget's style sheet and attribute transformers but passes an empty set of
// cluster transformers. Each call makes a new transformer, and a view outside a widget ends the
// process.
std::unique_ptr<SectionTransformer> TableCellTextView::sectionTransformer() const {
    const std::shared_ptr<SectionTransformer> base =
        tableCellTextViewRequiredWidget(tableWidgetIfReachable()).sectionTransformer();
    return std::make_unique<SectionTransformer>(base->sectionStyleSheet(), base->attributeTransformers(),
                                                SectionTransformer::ClusterTransformers());
}

QSizeF TableCellTextView::sizeToFitCurrentWidth() const {
    return fittingSize(QSizeF(m_frame.width(), 10000));
}

bool TableCellTextView::lastEntryCouldBeMarkdown() const {
    const platform::Range selection = cellSelectedTextRange();
    // The caret must have a character before it. In "ab*" with the caret at 3, the character at
    // index 2 is looked at and the answer is true; at 0 there is nothing to look at.
    if (selection.isNotFound() || selection.location <= 0 || selection.location > m_textStorage->length())
        return false;
    return tableCellTextViewMarkdownCharacters.contains(m_textStorage->string().at(selection.location - 1));
}

// Asks the grid for a reload only after a character that may complete Markdown, so ordinary typing
// goes without one.
void TableCellTextView::handleTextChange() {
    informGridOfChange(lastEntryCouldBeMarkdown());
}

void TableCellTextView::handleEndEditing() {
    // The text reaches the model before the host hears that editing ended, so the host finds the
    // final text there.
    informGridOfChange(false);
    TableWidget *widget = tableWidgetIfReachable();
    if (!widget)
        return;
    WidgetHostingTextView *host = widget->widgetHostingTextView();
    const auto attachment = widget->associatedAttachment();
    if (host && attachment)
        host->widgetDidEndEditing(*widget, attachment);
}

void TableCellTextView::informGridOfChange(bool reloadNeeded) {
    TableGridCell &gridCell = cell();
    // The markers go in before the text is copied to the model, so that the selection can be found
    // again if the text is changed while the grid handles the edit. A selection reaching past the
    // end of the text is not marked.
    if (isFirstResponder()) {
        const platform::Range selection = cellSelectedTextRange();
        if (!selection.isNotFound() && selection.end() <= m_textStorage->length())
            applySelectionMetadata(*m_textStorage, selection);
    }
    TableCellModel model = gridCell.model();
    model.setText(*m_textStorage);
    gridCell.setModel(model);
    if (TableGrid *grid = gridCell.grid())
        grid->cellDidChange(gridCell, reloadNeeded);
    // Focus is asked for again because the grid has run in between. The selection is set only when
    // it differs, which spares the native view a needless change.
    if (isFirstResponder()) {
        const auto found = selectedRangeCorrespondingToSelectionMetadata(*m_textStorage);
        if (found && *found != cellSelectedTextRange())
            setCellSelectedTextRange(*found);
    }
    // Runs with or without focus, so the view's own text does not keep the markers after this
    // method.
    removeSelectionMetadata(*m_textStorage);
}

QVariantMap TableCellTextView::attributesOfTextNeighboringInsertionPoint() const {
    const platform::Range selection = cellSelectedTextRange();
    if (m_textStorage->isEmpty() || selection.length != 0)
        return {};
    // Takes the character before the caret: a caret at 3 in "abc" reads index 2. At 0 the clamp
    // turns -1 into 0, so the first character is used.
    const qsizetype at = std::clamp<qsizetype>(selection.location - 1, 0, m_textStorage->length() - 1);
    return m_textStorage->attributes(at);
}

// A caret has no text to style, so a lone "a" with the neighbouring attributes gives the style
// code something to work on. The letter does not enter the cell: callers read just its attributes
// when the selection is empty.
platform::MutableAttributedString TableCellTextView::workingTextForSelection(platform::Range selection) const {
    if (selection.length > 0)
        return platform::MutableAttributedString(m_textStorage->attributedSubstring(selection));
    return platform::MutableAttributedString(QStringLiteral("a"), attributesOfTextNeighboringInsertionPoint());
}

void TableCellTextView::captureTypingAttributes() {
    const platform::Range selection = cellSelectedTextRange();
    if (selection.isNotFound())
        return;
    const platform::MutableAttributedString sample = workingTextForSelection(selection);
    platform::MutableAttributedString normalized(sectionTransformer()->normalized(sample));
    // The alignment is set after normalizing and comes from the cell's model, so newly typed text
    // follows the column.
    setParagraphAlignment(normalized, cell().model().cellAlignment());
    m_cellTypingAttributes = normalized.isEmpty() ? QVariantMap() : normalized.attributes(0);
    setTypingAttributes(m_cellTypingAttributes);
}

void TableCellTextView::updateTextInSelection(
    const std::function<void(platform::MutableAttributedString &)> &using_) {
    const platform::Range selection = cellSelectedTextRange();
    if (selection.isNotFound())
        return;
    platform::MutableAttributedString working = workingTextForSelection(selection);
    using_(working);
    const platform::MutableAttributedString result(sectionTransformer()->normalized(working));
    // With just a caret the stored text stays as it is, and the command shows only in the typing
    // attributes set below.
    if (selection.length > 0) {
        m_textStorage->replaceCharacters(selection, result);
        textStorageDidChange();
        // Uses the result's length, as normalizing may change it: 4 characters selected at 2 that
        // become 6 leave the range from 2 to 8 selected. This must come before
        // informGridOfChange(), which marks the current selection.
        setCellSelectedTextRange(platform::Range(selection.location, result.length()));
    }
    informGridOfChange(true);
    m_cellTypingAttributes = result.isEmpty() ? QVariantMap() : result.attributes(0);
    setTypingAttributes(m_cellTypingAttributes);
}

void TableCellTextView::toggleInSelection(InlineStyle style) {
    updateTextInSelection([style](platform::MutableAttributedString &text) {
        // Styles that exclude this one are removed first, even when the style itself is then
        // switched off.
        for (const InlineStyle excluded : InlineStyles::mutuallyExclusiveInlineStyles(style))
            text.removeAttribute(InlineStyles::stringAttributeValue(excluded).key(), text.wholeRange());
        const QString key = InlineStyles::stringAttributeValue(style).key();
        // The first character decides for the whole selection: if it is bold and the second is
        // plain, toggling bold makes both plain.
        if (text.isEmpty() || !text.attribute(key, 0).isValid())
            text.addAttribute(key, true, text.wholeRange());
        else
            text.removeAttribute(key, text.wholeRange());
    });
}

void TableCellTextView::removeInSelection(InlineStyle style) {
    updateTextInSelection(
        [style](platform::MutableAttributedString &text) {
            text.removeAttribute(InlineStyles::stringAttributeValue(style).key(), text.wholeRange());
        });
}

void TableCellTextView::replaceSelection(const Section &withParagraphsFrom) {
    const Section copy = reidentified(withParagraphsFrom, true, false);
    platform::MutableAttributedString viewText;
    sectionTransformer()->transformToView(copy, viewText, std::nullopt);
    const platform::Range selection = cellSelectedTextRange();
    // Without a valid selection nothing is inserted, yet the grid is still told to reload.
    if (!selection.isNotFound() && selection.end() <= m_textStorage->length()) {
        m_textStorage->replaceCharacters(selection, viewText);
        textStorageDidChange();
    }
    informGridOfChange(true);
}

// Needs a table widget, and once focus is accepted also a hosting text view; the process ends
// without them. When the platform refuses focus, the selection, host and highlight are left alone,
// but the typing attributes are still captured.
bool TableCellTextView::becomeFirstResponder() {
    TableWidget &widget = tableCellTextViewRequiredWidget(tableWidgetIfReachable());
    if (widget.widgetHostingTextView())
        widget.bringToFront();
    const bool accepted = platformBecomeFirstResponder();
    if (accepted) {
        setCellSelectedTextRange(platform::Range::notFoundRange());
        WidgetHostingTextView *host = widget.widgetHostingTextView();
        if (!host)
            orvex::fatalError(QStringLiteral("A focused table cell outside a note text view"));
        host->widgetDidReceiveFocus();
        widget.highlightCell(cell().model().location());
    }
    captureTypingAttributes();
    return accepted;
}

bool TableCellTextView::resignFirstResponder() {
    if (!isFirstResponder())
        return true;
    // The caret moves to the end of the text before focus is given up. If the platform then
    // refuses, it stays there and the cell keeps its highlight.
    setCellSelectedTextRange(platform::Range(m_textStorage->length(), 0));
    if (!platformResignFirstResponder())
        return false;
    // The widget is optional here, so a view already taken out of its table can still lose focus.
    if (TableWidget *widget = tableWidgetIfReachable()) {
        widget->setHighlightedCellLocation(std::nullopt);
        widget->setNativeViewNeedsDisplay();
    }
    return true;
}

bool TableCellTextView::probeSharesLine(platform::Range probe, bool firstLine) const {
    const QList<QRectF> probeLines = lineRects(probe);
    const QList<QRectF> wholeLines = lineRects(m_textStorage->wholeRange());
    // Two empty lists count as sharing the line, while one empty list does not. Otherwise the line
    // rectangles must be equal, which holds when the probe touches that same line.
    if (probeLines.isEmpty() || wholeLines.isEmpty())
        return probeLines.isEmpty() && wholeLines.isEmpty();
    return firstLine ? probeLines.first() == wholeLines.first() : probeLines.last() == wholeLines.last();
}

bool TableCellTextView::selectionStartsInFirstLine() const {
    const platform::Range selection = cellSelectedTextRange();
    const qsizetype length = m_textStorage->length();
    platform::Range probe = selection;
    // A caret is widened to one character so that it has a line rectangle. In "abc" a caret at 1
    // probes index 1, the character after it, and a caret at 3 falls back to index 2.
    if (selection.length == 0) {
        if (length == 0)
            probe = platform::Range(0, 0);
        else if (selection.location >= length)
            probe = platform::Range(length - 1, 1);
        else
            probe = platform::Range(selection.location, 1);
    }
    return probeSharesLine(probe, true);
}

bool TableCellTextView::selectionFinishesInLastLine() const {
    const platform::Range selection = cellSelectedTextRange();
    const qsizetype length = m_textStorage->length();
    platform::Range probe = selection;
    // Mirrors selectionStartsInFirstLine() but probes the character before the caret: in "abc" a
    // caret at 3 probes index 2 and a caret at 1 probes index 0. At 0 there is none before it, so
    // index 0 is used.
    if (selection.length == 0) {
        if (length == 0)
            probe = platform::Range(0, 0);
        else if (selection.location <= 0)
            probe = platform::Range(0, 1);
        else
            probe = platform::Range(std::min(selection.location, length) - 1, 1);
    }
    return probeSharesLine(probe, false);
}

} // namespace ondrix
