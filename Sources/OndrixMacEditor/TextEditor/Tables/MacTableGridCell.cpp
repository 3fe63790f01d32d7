/*
 * Ties a grid cell to its text view on screen. As the view's delegate, the cell passes editing
 * events to the text view's handlers and turns tab and arrow commands into moves between cells.
 * `loadText` copies the model's text into the view's storage, and joining or leaving a grid puts
 * the view into the table widget or takes it out of its parent.
 */
#include "OndrixMacEditor/TextEditor/Tables/MacTableGridCell.h"

#include "OndrixMacEditor/TextEditor/Tables/MacTableCellTextView.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidget.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableGrid.h"

namespace ondrix {

MacTableGridCell::MacTableGridCell(TableGrid *grid, const TableCellModel &model) : TableGridCell(grid, model) {
    macTextView().setDelegate(this);
}

MacTableGridCell::~MacTableGridCell() {
    // Looked up by cast, because `macTextView` ends the program when the view is of another type.
    if (auto *view = dynamic_cast<MacTableCellTextView *>(&textView()))
        view->setDelegate(nullptr);
}

MacTableCellTextView &MacTableGridCell::macTextView() const {
    auto *view = dynamic_cast<MacTableCellTextView *>(&textView());
    if (!view)
        orvex::fatalError(QStringLiteral("A table cell on screen without its screen text view"));
    return *view;
}

void MacTableGridCell::loadText() {
    const std::shared_ptr<const MacTheme> current = ThemeManager::shared().theme();
    // Every theme update puts a new theme object in place: under the same
    // object the framework's comparison decides whether the text stays.
    if (m_themeForMostRecentLoad && m_themeForMostRecentLoad == current &&
        !shouldReplace(textView().textStorage(), model().text()))
        return;
    // Reached on the first load, under a new theme object or when the comparison asks for it; with
    // no theme at all, every call loads again.
    textView().textStorage().setAttributedString(model().text());
    textView().textStorageDidChange();
    m_themeForMostRecentLoad = current;
}

void MacTableGridCell::didMoveToGrid() {
    if (grid())
        if (auto *widget = dynamic_cast<MacTableWidget *>(grid()->tableWidget()))
            widget->adoptCellTextView(macTextView(), model().location().row);
}

void MacTableGridCell::willLeaveGrid() {
    macTextView().viewWillMoveToWindow(nullptr);
}

void MacTableGridCell::textDidBeginEditing(MacTableCellTextView &) {
    textView().handleBeginEditing();
}

void MacTableGridCell::textDidChange(MacTableCellTextView &) {
    textView().handleTextChange();
}

void MacTableGridCell::textDidEndEditing(MacTableCellTextView &) {
    textView().handleEndEditing();
}

// True means that the move was made; false leaves the command to the caller, as for an arrow key
// that still has room inside the text.
bool MacTableGridCell::doCommandBy(MacTableCellTextView &textView, const QString &command) {
    TableWidget *widget = grid() ? grid()->tableWidget() : nullptr;
    if (!widget)
        return false;
    if (command == QLatin1String("insertTab") || command == QLatin1String("selectNextKeyView"))
        return widget->gotoNextCell(true, TableCellTextSelection::wholeText);
    if (command == QLatin1String("insertBacktab") || command == QLatin1String("selectPreviousKeyView"))
        return widget->gotoPreviousCell(TableCellTextSelection::wholeText);
    const platform::Range selection = textView.cellSelectedTextRange();
    if (command == QLatin1String("moveRight")) {
        // In a text of 5 characters a caret at 5 leaves the cell and one at 4 stays. A selection
        // from 2 to 5 stays too, since its start is compared.
        if (selection.location >= textView.textStorage().length())
            return widget->gotoNextCell(false, TableCellTextSelection::firstInsertionPosition);
        return false;
    }
    if (command == QLatin1String("moveLeft")) {
        // Only a bare caret at the start leaves; a selection that starts there does not.
        if (selection.location == 0 && selection.length == 0)
            return widget->gotoPreviousCell(TableCellTextSelection::lastInsertionPosition);
        return false;
    }
    if (command == QLatin1String("moveUp")) {
        // Moving up lands at the end of the cell above and moving down at the start of the one
        // below, so the caret enters on the nearer side.
        if (this->textView().selectionStartsInFirstLine())
            return widget->gotoAboveCell(TableCellTextSelection::lastInsertionPosition);
        return false;
    }
    if (command == QLatin1String("moveDown")) {
        if (this->textView().selectionFinishesInLastLine())
            return widget->gotoBelowCell(TableCellTextSelection::firstInsertionPosition);
        return false;
    }
    return false;
}

} // namespace ondrix
