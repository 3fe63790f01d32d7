#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include "Models/InlineStyle.h"
#include "Models/TableTextAlignment.h"
#include "Tables/TableWidgetDataEncoder.h"
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

namespace ondrix {

class CopiedCells;
class SectionStyleSheet;
class SectionTransformer;
class TableCellTextView;
class TableDrawingContext;
class TableGrid;
class TableGridCell;
class TableWidgetButton;

/// A half-open range of row or column indices.
struct ONDRIX_NOTE_TEXT_EXPORT TableIndexRange {
    qint64 lowerBound = 0;
    qint64 upperBound = 0;
    [[nodiscard]] qint64 count() const { return upperBound - lowerBound; }
    [[nodiscard]] bool isEmpty() const { return upperBound <= lowerBound; }
    friend bool operator==(const TableIndexRange &, const TableIndexRange &) = default;
};

/// The view over a table's widget character: it owns the table's model and
/// the grid of cell views, keeps the cell selection and the highlighted
/// cell, runs the table commands and draws lines, selection and highlight.
/// It never edits the note text: every change of its model goes to the
/// hosting text view, which writes the new widget data into the character.
///
/// The platform layer subclasses it (through the table widget factory) and
/// supplies the hooks at the end: focus, stacking and buttons.
class ONDRIX_NOTE_TEXT_EXPORT TableWidget : public TextViewWidget {
public:
    /// Whole cells picked by dragging or with the row and column buttons.
    struct Selection {
        enum class Kind { row, column, grid };
        Kind kind = Kind::grid;
        /// The row of `row`, the column of `column`.
        qint64 index = 0;
        /// The block of `grid`; never empty.
        TableIndexRange rows;
        TableIndexRange columns;

        static Selection row(qint64 row) { return {Kind::row, row, {}, {}}; }
        static Selection column(qint64 column) { return {Kind::column, column, {}, {}}; }
        static Selection grid(TableIndexRange rows, TableIndexRange columns) { return {Kind::grid, 0, rows, columns}; }
        friend bool operator==(const Selection &, const Selection &) = default;
    };
    enum class PanStage { beginning, ongoing, ending };
    enum class InsertionOrder { before, after };

    /// The widget for a table character's attributes; undecodable or missing
    /// widget data gives a new default table. The grid is made on first use.
    explicit TableWidget(const QVariantMap &withAttributes);
    ~TableWidget() override;

    [[nodiscard]] const TableWidgetModel &model() const { return m_model; }
    void setModel(const TableWidgetModel &model) { m_model = model; }
    [[nodiscard]] const std::shared_ptr<SectionTransformer> &fallbackSectionTransformer() const {
        return m_fallbackSectionTransformer;
    }
    void setFallbackSectionTransformer(std::shared_ptr<SectionTransformer> transformer) {
        m_fallbackSectionTransformer = std::move(transformer);
    }
    /// The hosting note view's transformer, else the fallback; stops the
    /// process with neither.
    [[nodiscard]] std::shared_ptr<SectionTransformer> sectionTransformer() const;
    [[nodiscard]] std::shared_ptr<SectionStyleSheet> sectionStyleSheet() const;
    /// Made on first read, at (5, 5) in the widget.
    [[nodiscard]] TableGrid &grid();
    void setGrid(std::unique_ptr<TableGrid> grid);
    [[nodiscard]] qreal topMargin() const { return m_topMargin; }
    [[nodiscard]] qreal bottomMargin() const { return m_bottomMargin; }

    // The widget contract.
    [[nodiscard]] TextViewWidgetType type() const override { return TextViewWidgetType::table; }
    [[nodiscard]] QString widgetIdentifier() const override { return m_model.widgetIdentifier(); }
    [[nodiscard]] QByteArray widgetData() const override;
    /// Decodes data that differs from the model's; updates the grid, the
    /// selection and the buttons only when the model then differs from the grid's.
    void setWidgetData(const QByteArray &widgetData) override;
    [[nodiscard]] TextViewWidgetPadding paddingAroundAttachmentArea() const override { return {5, 35, 5, 35}; }
    [[nodiscard]] QRectF attachmentAreaInText(const QRectF &forLineFragment, const QRectF &remainingLineFragment,
                                              const std::optional<QVariantMap> &leadingAttributes,
                                              const std::optional<QVariantMap> &trailingAttributes) const override;
    bool stealFocusIfNeeded(SelectionTraversalDirection whenSelectionTraverses) override;

    /// Lays the grid out for a line of that width; the grid's size.
    QSizeF resizeGrid(qreal toFitMaximumAttachmentWidth);
    /// Takes the grid's model and reports the paragraphs of the affected
    /// cells (every cell without a list) to the host.
    void cellGridWasEdited(TableGrid &grid, const std::optional<QList<TableCellLocation>> &affectedCellLocations,
                           bool reloadNeeded);

    // The note paragraphs behind cells.
    [[nodiscard]] QSet<QString> allParagraphIdentifiers() const;
    [[nodiscard]] QSet<QString> paragraphIdentifiers(const TableCellLocation &inCellAt) const;
    [[nodiscard]] QSet<QString> paragraphIdentifiers(const QList<TableCellLocation> &inCellsAt) const;
    [[nodiscard]] QSet<QString> paragraphIdentifiersInRangeOfRows(qint64 startingAt, qint64 numberOfRows) const;
    [[nodiscard]] QSet<QString> paragraphIdentifiersInRangeOfColumns(qint64 startingAt, qint64 numberOfColumns) const;
    [[nodiscard]] QSet<QString> paragraphIdentifiersInRows(const QList<qint64> &at) const;
    [[nodiscard]] QSet<QString> paragraphIdentifiersInColumns(const QList<qint64> &at) const;

    // Cell selection and highlight.
    [[nodiscard]] const std::optional<Selection> &currentSelection() const { return m_currentSelection; }
    /// A selection clears the highlight and takes the focus; always redraws.
    void setCurrentSelection(const std::optional<Selection> &selection);
    [[nodiscard]] QList<TableCellLocation> selectedCellLocations() const;
    /// The union of the selected cells' integral frames, in grid coordinates.
    [[nodiscard]] std::optional<QRectF> rectEnclosingSelectedCells() const;
    [[nodiscard]] const std::optional<TableCellLocation> &highlightedCellLocation() const {
        return m_highlightedCellLocation;
    }
    /// Moves the buttons; does not redraw.
    void setHighlightedCellLocation(const std::optional<TableCellLocation> &location);
    /// Clamps the selection and drops a highlight outside the table.
    void repairCellSelectionAndHighlight();
    /// A cell's text view took the focus.
    void highlightCell(const TableCellLocation &at);
    /// One step of a pointer drag that started in a cell, the point in the cell's coordinates.
    void handlePan(TableGridCell &inCell, QPointF atPointInCell, TableCellTextView &withTextView, PanStage stage);
    virtual void prepareToEndPan(TableCellTextView &) {}
    virtual void prepareToHandleOngoingMultipleCellPan(TableGridCell &, TableCellTextView &) {}
    virtual void handleEndOfSelectionPan() {}
    /// Gives up the focus: no selection, no highlight.
    bool resignFirstResponder();

    // Moving the edit focus.
    [[nodiscard]] bool canNavigateToPreviousCell() const;
    void gotoPreviousCell() { (void)gotoPreviousCell(TableCellTextSelection::wholeText); }
    bool gotoPreviousCell(TableCellTextSelection textSelection);
    [[nodiscard]] bool canNavigateToNextCell() const { return m_highlightedCellLocation.has_value(); }
    void gotoNextCell();
    bool gotoNextCell(bool creatingNewRowIfAtEnd, TableCellTextSelection textSelection);
    bool gotoAboveCell(TableCellTextSelection textSelection);
    bool gotoBelowCell(TableCellTextSelection textSelection);
    virtual void handleRowButtonTap();
    virtual void handleColumnButtonTap();

    // Rows, columns and alignment.
    [[nodiscard]] std::optional<qint64> indexOfRowForInsertion(InsertionOrder relativeToSelection) const;
    [[nodiscard]] std::optional<qint64> indexOfColumnForInsertion(InsertionOrder relativeToSelection) const;
    /// (start index, number to delete).
    [[nodiscard]] std::optional<std::pair<qint64, qint64>> rowsForDeletion() const;
    [[nodiscard]] std::optional<std::pair<qint64, qint64>> columnsForDeletion() const;
    void addRow(InsertionOrder orderedRelativeToSelection);
    void addColumn(InsertionOrder orderedRelativeToSelection);
    void addTableRowBeforeCellSelection() { addRow(InsertionOrder::before); }
    void addTableRowAfterCellSelection() { addRow(InsertionOrder::after); }
    void addTableColumnBeforeCellSelection() { addColumn(InsertionOrder::before); }
    void addTableColumnAfterCellSelection() { addColumn(InsertionOrder::after); }
    void deleteTableRows();
    [[nodiscard]] bool canDeleteTableRows() const;
    void deleteTableColumns();
    [[nodiscard]] bool canDeleteTableColumns() const;
    [[nodiscard]] bool canAlignColumn() const;
    void alignColumnLeft() { alignSelectedColumns(TableTextAlignment::left); }
    void alignColumnCenter() { alignSelectedColumns(TableTextAlignment::center); }
    void alignColumnRight() { alignSelectedColumns(TableTextAlignment::right); }
    void changeAlignment(const QList<qint64> &ofColumns, TableTextAlignment to);

    // Styles and clearing over selected cells.
    void toggleBoldInSelection() { toggleInSelection(InlineStyle::bold); }
    void toggleItalicInSelection() { toggleInSelection(InlineStyle::italic); }
    void toggleFixedWidthInSelection() { toggleInSelection(InlineStyle::fixedWidth); }
    void toggleUnderlineInSelection() { toggleInSelection(InlineStyle::underline); }
    void toggleStrikethroughInSelection() { toggleInSelection(InlineStyle::strikethrough); }
    void toggleInSelection(InlineStyle style);
    /// Empties the cells' texts in the model; the caller reports the change.
    void deleteContentsOfCells(const QList<TableCellLocation> &at);

    // Copy and paste of cells.
    /// The selected cells at their places in the table; none without a selection.
    [[nodiscard]] std::optional<CopiedCells> copiedCellsForCurrentSelection() const;
    /// Writes pasted cells (their JSON form, outside input) over the table
    /// from the selection's top-left cell on, growing the table, and selects
    /// them. A payload that does not decode or would grow the table past its
    /// limit is logged and changes nothing.
    void paste(const QByteArray &copiedCellsData);

    // Drawing and buttons.
    /// Paints lines, border, selection and highlight with the painter.
    void draw(QPainter &painter, const QRectF &dirtyRect) override;
    /// The same drawing as steps into any context, in widget coordinates.
    void draw(TableDrawingContext &in);
    /// The platform's buttons; the base stops the process.
    [[nodiscard]] virtual TableWidgetButton *rowButton() const;
    [[nodiscard]] virtual TableWidgetButton *columnButton() const;
    /// Shows, hides and colours the buttons; the base stops the process.
    virtual void updateButtonAppearance();
    /// The gap between the table and a button.
    [[nodiscard]] virtual qreal buttonOffset() const { return 0; }
    /// The appearance, then the placement of the buttons.
    void updateButtons();

    // Platform hooks.
    /// Makes the widget its window's first responder.
    virtual void makeFirstResponderInWindow() = 0;
    /// The platform's answer to giving up the keyboard focus.
    virtual bool platformResignFirstResponder() = 0;
    /// Brings the widget to the front of the host's subviews.
    virtual void bringToFront() = 0;

private:
    [[nodiscard]] QSet<QString> paragraphIdentifiers(const QList<TableCellModel> &ofCells) const;
    /// Tells the host which paragraphs changed; nothing without a host or attachment.
    void handChangeToHost(const QSet<QString> &paragraphIdentifiers, bool reloadNeeded);
    [[nodiscard]] bool canHandChangeToHost() const;
    /// Moves the buttons beside the highlighted cell or the selected row or column.
    void updateButtonPositions();
    void placeRowButton(qint64 row);
    void placeColumnButton(qint64 column);
    void focusCell(const TableCellLocation &at, bool selectingAll);
    void moveCursorOutOfTable(RelativeCursorLocation to);
    /// Adds a row (or a column) at the current cells and edits its first cell.
    void addLine(bool isRow, InsertionOrder orderedRelativeToSelection);
    /// Deletes the rows (or columns) of the current cells, keeping at least one.
    void deleteLines(bool isRow);
    /// Edits the cell at the target, or sends the note's cursor out of the table.
    bool moveEditFocus(const std::optional<TableCellLocation> &target, TableCellTextSelection textSelection,
                       RelativeCursorLocation otherwise);
    void alignSelectedColumns(TableTextAlignment alignment);
    void drawInteriorHorizontalLines(TableDrawingContext &in);
    void drawInteriorVerticalLines(TableDrawingContext &in);
    void drawBorder(TableDrawingContext &in);
    void drawSelection(TableDrawingContext &in);
    void drawHighlight(TableDrawingContext &in);

    TableWidgetModel m_model;
    /// Keeps the cells' encoded forms, so that the data of a model that
    /// differs in one cell costs that cell's archive.
    mutable TableWidgetDataEncoder m_encoder;
    std::shared_ptr<SectionTransformer> m_fallbackSectionTransformer;
    std::unique_ptr<TableGrid> m_grid;
    std::optional<Selection> m_currentSelection;
    std::optional<QPointF> m_panStartPoint;
    std::optional<TableCellLocation> m_highlightedCellLocation;
    qreal m_topMargin = 10;
    qreal m_bottomMargin = 10;
};

} // namespace ondrix
