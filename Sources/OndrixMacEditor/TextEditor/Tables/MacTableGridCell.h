#pragma once
#include "OndrixMacEditorExport.h"
#include <memory>
#include "OndrixMacEditor/TextEditor/Tables/TableCellEditorView.h"
#include "Tables/Views/TableGridCell.h"

namespace ondrix {

class MacTheme;
class MacTableCellTextView;

/// A table cell on screen: loads the model's text into its text view when
/// the theme or the text changed, passes the view's edits to the
/// framework, and turns Tab, Back-Tab and the arrows at the edges of the
/// text into moves between cells.
class ONDRIX_MAC_EDITOR_EXPORT MacTableGridCell : public TableGridCell, public TableCellEditorDelegate {
public:
    /// Makes the text view through the shared factory and becomes its delegate.
    MacTableGridCell(TableGrid *grid, const TableCellModel &model);
    ~MacTableGridCell() override;

    /// The theme that was current when the cell last replaced its text.
    [[nodiscard]] const std::shared_ptr<const MacTheme> &themeForMostRecentLoad() const {
        return m_themeForMostRecentLoad;
    }
    /// The cell's text view (always a `MacTableCellTextView`).
    [[nodiscard]] MacTableCellTextView &macTextView() const;

    void loadText() override;
    void didMoveToGrid() override;
    void willLeaveGrid() override;

    // The text view's delegate.
    void textDidBeginEditing(MacTableCellTextView &textView) override;
    void textDidChange(MacTableCellTextView &textView) override;
    void textDidEndEditing(MacTableCellTextView &textView) override;
    bool doCommandBy(MacTableCellTextView &textView, const QString &command) override;

private:
    std::shared_ptr<const MacTheme> m_themeForMostRecentLoad;
};

} // namespace ondrix
