#pragma once
#include "OndrixNoteTextExport.h"
#include <QRectF>
#include <QSizeF>
#include <memory>
#include "Tables/TableCellModel.h"

namespace platform {
class AttributedString;
} // namespace platform

namespace ondrix {

class TableGrid;
class TableCellTextView;

/// The view of one cell of a table grid: the cell's model and its text view,
/// inset by a fixed padding. The platform layer subclasses it (through the
/// table widget factory) to put the model's text into the text view.
class ONDRIX_NOTE_TEXT_EXPORT TableGridCell {
public:
    /// Makes the text view through the shared table widget factory. The
    /// grid calls `loadText()` once the cell is made.
    TableGridCell(TableGrid *grid, const TableCellModel &model);
    TableGridCell(const TableGridCell &) = delete;
    TableGridCell &operator=(const TableGridCell &) = delete;
    virtual ~TableGridCell();

    /// The grid that holds the cell; cleared when the grid lets it go.
    [[nodiscard]] TableGrid *grid() const { return m_grid; }
    void setGrid(TableGrid *grid) { m_grid = grid; }
    [[nodiscard]] TableCellTextView &textView() const { return *m_textView; }
    [[nodiscard]] const TableCellModel &model() const { return m_model; }
    /// Only stores the model; `loadText()` brings the text view up to date.
    void setModel(const TableCellModel &model) { m_model = model; }
    [[nodiscard]] bool isRedundantAndBeingRemoved() const { return m_isRedundantAndBeingRemoved; }
    void setIsRedundantAndBeingRemoved(bool value) { m_isRedundantAndBeingRemoved = value; }

    [[nodiscard]] QRectF frame() const { return m_frame; }
    /// Moves the text view with it, inset by the padding.
    void setFrame(const QRectF &frame);
    [[nodiscard]] qreal padding() const { return m_padding; }

    /// Puts the model's text into the text view; the base stops the process.
    virtual void loadText();
    /// Whether the text shown must give way to the model's: not when both
    /// are equal once normalised and their first paragraph alignments agree.
    [[nodiscard]] virtual bool shouldReplace(const platform::AttributedString &existingViewText,
                                             const platform::AttributedString &with) const;
    /// The proposal's width capped by the style sheet's maximum cell width,
    /// and the text's height (at least the minimum text area) plus padding.
    [[nodiscard]] QSizeF sizeThatFits(QSizeF proposed) const;

    /// Told when the grid adds the cell as a subview and before it removes it.
    virtual void didMoveToGrid() {}
    virtual void willLeaveGrid() {}

    /// Hands the text view's text to the grid, as the text view itself does.
    void informGridOfChange(bool reloadNeeded);

private:
    TableGrid *m_grid;
    std::shared_ptr<TableCellTextView> m_textView;
    TableCellModel m_model;
    bool m_isRedundantAndBeingRemoved = false;
    qreal m_padding = 4;
    QRectF m_frame{0, 0, 20, 20};
};

} // namespace ondrix
