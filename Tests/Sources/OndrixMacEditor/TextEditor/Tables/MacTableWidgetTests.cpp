/*
 * Drives a table widget inside a shown note and checks that selection, clipboard, menus, buttons,
 * dragging and arrow keys agree with the cells the note holds. The fixture shows a two by two
 * table of A, B, C, D and hands the widget an in-memory pasteboard that the tests read and fill
 * themselves. A test sets a selection or sends mouse and key events, lets the widget settle where
 * needed, then compares widget state, board and note cells. Tests with several cases run them in
 * turn on one widget, so each case sets the selection or caret it depends on.
 */
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QToolButton>
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Support/Platform/MemoryPasteboard.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Sources/OndrixMacEditor/TextEditor/Tables/QtTableTestSupport.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Tables/CopiedCells/CopiedCells.h"

using namespace qttabletest;
namespace Standard = platform::StandardPasteboardType;
using Selection = TableWidget::Selection;

namespace {

class MacTableWidgetTests : public QtTableFixture {
protected:
    void SetUp() override {
        QtTableFixture::SetUp();
        show(tableNote({{"A", "B"}, {"C", "D"}}));
        // The widget gets the very board the tests hold, so they can see what copy and cut write
        // and plant what paste will find.
        widget().setPasteboard(board);
    }
    /// The menu item of an action, from the row or column menu.
    [[nodiscard]] QAction *item(const QString &action) const {
        // Actions are matched by the string in their data, not by their title, because the delete
        // titles change with the selection.
        for (QMenu *menu : {widget().rowMenu(), widget().columnMenu()})
            for (QAction *candidate : menu->actions())
                if (candidate->data().toString() == action)
                    return candidate;
        // Null when neither menu has the action. A caller that dereferences the result at once
        // must name an action that is in one of them.
        return nullptr;
    }
    // Reads the table back from the note rather than from the widget's views, so a comparison
    // shows whether an edit reached the note. The size is read anew on each call, so added rows
    // and columns are included.
    [[nodiscard]] QList<QStringList> noteCells() const {
        QList<QStringList> rows;
        const TableDimensions dimensions = noteTable().tableDimensions();
        for (qint64 row = 0; row < dimensions.numberOfRows; ++row) {
            QStringList columns;
            for (qint64 column = 0; column < dimensions.numberOfColumns; ++column)
                columns.append(noteCell(row, column));
            rows.append(columns);
        }
        return rows;
    }
    void selectAllCells() {
        // Grid ranges are half-open, rows first: {0, 2} covers indexes 0 and 1, so this takes in
        // all four cells.
        widget().setCurrentSelection(Selection::grid({0, 2}, {0, 2}));
        settle();
    }

    // Google Test builds a new fixture object for each test, so no test sees what another one left
    // on the board.
    std::shared_ptr<platform::MemoryPasteboard> board = std::make_shared<platform::MemoryPasteboard>();
};

} // namespace

TEST_F(MacTableWidgetTests, CopyWritesTextRichTextAndCellsOfTheSelection) {
    selectAllCells();
    widget().copy();
    EXPECT_EQ(board->types(), (QStringList{Standard::string, Standard::rtf, CopiedCells::pasteboardType()}));
    // Every cell is followed by a tab, the last of a row too, and a newline stands between rows
    // but not after the last one.
    EXPECT_EQ(board->string(Standard::string), "A\tB\t\nC\tD\t");
    // The rich text is parsed back, so the test depends on the text it carries and not on the
    // exact markup.
    const auto rich = platform::attributedStringOfRichTextDocument(*board->data(Standard::rtf));
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->string(), "A\tB\t\nC\tD\t");
    const CopiedCells cells = CopiedCells::decoded(*board->data(CopiedCells::pasteboardType()));
    // Locations are row, then column, and come row by row.
    EXPECT_EQ(cells.locations(), (QList<TableCellLocation>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(cells.bottomRightCellContent().text().string(), "D");
    EXPECT_EQ(widget().beepCount(), 0);
}

TEST_F(MacTableWidgetTests, PastingCellsGrowsTheTableFromTheSelectedCell) {
    selectAllCells();
    widget().copy();
    // {1, 2} in both directions is the single cell (1, 1), which holds D.
    widget().setCurrentSelection(Selection::grid({1, 2}, {1, 2}));
    settle();
    widget().paste();
    settle();
    // The copied block is laid down with its top left at (1, 1), so A replaces D and B, C and D
    // need a third row and column. The new cells outside the block, (0, 2) and (2, 0), stay empty.
    EXPECT_EQ(noteCells(), (QList<QStringList>{{"A", "B", ""}, {"C", "A", "B"}, {"", "C", "D"}}));
    EXPECT_EQ(widget().currentSelection(), Selection::grid({1, 3}, {1, 3})) << "the pasted block is selected";
}

TEST_F(MacTableWidgetTests, CutEmptiesTheSelectedCellsAfterCopyingThem) {
    widget().setCurrentSelection(Selection::row(0));
    settle();
    widget().cut();
    settle();
    EXPECT_EQ(board->string(Standard::string), "A\tB\t");
    EXPECT_TRUE(board->hasType(CopiedCells::pasteboardType()));
    // Only the contents go: the cut row itself stays in the table.
    EXPECT_EQ(noteCells(), (QList<QStringList>{{"", ""}, {"C", "D"}}));
}

// Each refused command must beep exactly once and leave both the note and the board as they were.
TEST_F(MacTableWidgetTests, NothingToCopyCutPasteOrDeleteBeeps) {
    const QList<QStringList> before = noteCells();
    struct Case {
        const char *name;
        std::function<void(MacTableWidget &)> act;
    };
    const Case cases[] = {
        {"copy without a selection", [](MacTableWidget &w) { w.copy(); }},
        {"cut without a selection", [](MacTableWidget &w) { w.cut(); }},
        {"delete without a selection", [](MacTableWidget &w) { w.deleteBackward(); }},
        {"paste without copied cells", [](MacTableWidget &w) {
             w.setCurrentSelection(Selection::row(0));
             w.paste();
         }},
        {"typing into the widget itself", [this](MacTableWidget &w) {
             // With a row selected no cell is being edited, so the letter sent to the content view
             // has no text to go into.
             w.setCurrentSelection(Selection::row(0));
             settle();
             key(*w.contentView(), Qt::Key_X, {}, QStringLiteral("x"));
         }},
    };
    for (const Case &c : cases) {
        board->clearContents();
        // Plain text alone gives paste no cells to use, and it makes a stray write by copy or cut
        // visible, since the board's types would then differ.
        board->setString(QStringLiteral("not cells"), Standard::string);
        widget().setCurrentSelection(std::nullopt);
        // The count runs on across the cases, so each one is measured against its own start.
        const int beeps = widget().beepCount();
        c.act(widget());
        settle();
        EXPECT_EQ(widget().beepCount(), beeps + 1) << c.name;
        EXPECT_EQ(noteCells(), before) << c.name;
        EXPECT_EQ(board->types(), QStringList{Standard::string}) << c.name;
    }
}

TEST_F(MacTableWidgetTests, DeleteKeyEmptiesTheSelectedCells) {
    widget().setCurrentSelection(Selection::column(1));
    settle();
    // The key below is sent straight to the content view. This makes sure that a real key press
    // would arrive there as well.
    ASSERT_TRUE(widget().contentView()->hasFocus());
    key(*widget().contentView(), Qt::Key_Backspace);
    EXPECT_EQ(noteCells(), (QList<QStringList>{{"A", ""}, {"C", ""}}));
}

TEST_F(MacTableWidgetTests, MenuItemsAreEnabledAndTitledBySelection) {
    struct Case {
        const char *name;
        std::optional<Selection> selection;
        // Paste needs both a selection and copied cells: the first case lacks the selection, the
        // second lacks the cells.
        bool copiedCellsOnBoard;
        QString deleteRows;
        bool canDeleteRows;
        QString deleteColumns;
        bool canDeleteColumns;
        bool canAlign;
        bool canCopy;
        bool canPaste;
    };
    // A row selection counts no columns and a column selection no rows, although each crosses the
    // other. With every cell selected the titles count 2 and 2, but both deletes are disabled, as
    // they would leave no table.
    const Case cases[] = {
        {"nothing selected", std::nullopt, true, "Delete 0 Rows", false, "Delete 0 Columns", false, false, false, false},
        {"one row", Selection::row(1), false, "Delete 1 Row", true, "Delete 0 Columns", false, true, true, false},
        {"one row, cells copied", Selection::row(1), true, "Delete 1 Row", true, "Delete 0 Columns", false, true, true,
         true},
        {"one column", Selection::column(0), true, "Delete 0 Rows", false, "Delete 1 Column", true, true, true, true},
        {"every cell", Selection::grid({0, 2}, {0, 2}), false, "Delete 2 Rows", false, "Delete 2 Columns", false, true,
         true, false},
    };
    for (const Case &c : cases) {
        board->clearContents();
        // The type on the board is enough to enable paste; the empty object carries no cells.
        if (c.copiedCellsOnBoard)
            board->setData(QByteArrayLiteral("{}"), CopiedCells::pasteboardType());
        widget().setCurrentSelection(c.selection);
        settle();
        QAction *deleteRows = item(MacTableWidget::deleteRowsAction);
        QAction *deleteColumns = item(MacTableWidget::deleteColumnsAction);
        ASSERT_TRUE(deleteRows && deleteColumns);
        EXPECT_EQ(widget().validateMenuItem(deleteRows), c.canDeleteRows) << c.name;
        // The title is read after the validation call, so the check also holds if that call is
        // what sets it.
        EXPECT_EQ(deleteRows->text(), c.deleteRows) << c.name;
        EXPECT_EQ(widget().validateMenuItem(deleteColumns), c.canDeleteColumns) << c.name;
        EXPECT_EQ(deleteColumns->text(), c.deleteColumns) << c.name;
        EXPECT_EQ(widget().validateMenuItem(item(MacTableWidget::alignCenterAction)), c.canAlign) << c.name;
        // These actions are in no menu, so their data string is all that tells them apart.
        QAction copy, paste, other;
        copy.setData(MacTableWidget::copyAction);
        paste.setData(MacTableWidget::pasteAction);
        other.setData(QStringLiteral("performZoom:"));
        EXPECT_EQ(widget().validateMenuItem(&copy), c.canCopy) << c.name;
        EXPECT_EQ(widget().validateMenuItem(&paste), c.canPaste) << c.name;
        // An action the table does not know stays enabled, even with nothing selected.
        EXPECT_TRUE(widget().validateMenuItem(&other)) << c.name;
    }
}

TEST_F(MacTableWidgetTests, MenusListTheirItemsInOrder) {
    QStringList row;
    // Separators are written as "-", so the comparison covers grouping as well as order and any
    // extra item.
    for (QAction *action : widget().rowMenu()->actions())
        row.append(action->isSeparator() ? QStringLiteral("-") : action->data().toString());
    EXPECT_EQ(row, (QStringList{MacTableWidget::addRowBeforeAction, MacTableWidget::addRowAfterAction,
                                MacTableWidget::deleteRowsAction}));
    QStringList column;
    for (QAction *action : widget().columnMenu()->actions())
        column.append(action->isSeparator() ? QStringLiteral("-") : action->data().toString());
    EXPECT_EQ(column, (QStringList{MacTableWidget::addColumnBeforeAction, MacTableWidget::addColumnAfterAction,
                                   MacTableWidget::deleteColumnsAction, QStringLiteral("-"),
                                   MacTableWidget::alignLeftAction, MacTableWidget::alignCenterAction,
                                   MacTableWidget::alignRightAction}));
    EXPECT_EQ(item(MacTableWidget::addRowBeforeAction)->text(), "Add Row Above");
}

TEST_F(MacTableWidgetTests, ButtonsShowForTheHighlightedCellAndTheSelectedLine) {
    struct Case {
        const char *name;
        std::function<void()> act;
        bool row;
        bool column;
    };
    // The last block covers the whole first row, yet as a grid it shows neither button: covering a
    // line is not the same as selecting it.
    const Case cases[] = {
        {"a cell being edited", [this] { click(1, 0); }, true, true},
        {"a row selection", [this] { widget().setCurrentSelection(Selection::row(1)); }, true, false},
        {"a column selection", [this] { widget().setCurrentSelection(Selection::column(1)); }, false, true},
        {"a block of cells", [this] { widget().setCurrentSelection(Selection::grid({0, 1}, {0, 2})); }, false, false},
    };
    for (const Case &c : cases) {
        c.act();
        settle();
        // isHidden() reads the button's own state, whereas isVisible() would also depend on its
        // parents being shown.
        EXPECT_EQ(!widget().highlightedCellRowButton()->isHidden(), c.row) << c.name;
        EXPECT_EQ(!widget().highlightedCellColumnButton()->isHidden(), c.column) << c.name;
    }
}

TEST_F(MacTableWidgetTests, TheRowButtonSelectsTheRowAndOpensItsMenu) {
    // The row button belongs to the highlighted cell, so a cell is clicked before the button can
    // be.
    click(1, 1);
    QTest::mouseClick(widget().highlightedCellRowButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(widget().currentSelection(), Selection::row(1));
    ASSERT_TRUE(widget().rowMenu()->isVisible());
    item(MacTableWidget::addRowAfterAction)->trigger();
    // Triggering an action from code does not close its menu, so it is hidden by hand.
    widget().rowMenu()->hide();
    settle();
    EXPECT_EQ(noteCells(), (QList<QStringList>{{"A", "B"}, {"C", "D"}, {"", ""}}));

    click(0, 1);
    QTest::mouseClick(widget().highlightedCellColumnButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(widget().currentSelection(), Selection::column(1));
    EXPECT_TRUE(widget().columnMenu()->isVisible());
    widget().columnMenu()->hide();
}

TEST_F(MacTableWidgetTests, DraggingIntoAnotherCellSelectsCellsBehindAStillCopy) {
    // Time stands still until the test advances it, so the check between ticks cannot race a real
    // timer.
    testsupport::ScopedManualClock clock;
    // The move and the release go to this viewport too, since Qt keeps sending mouse events to the
    // widget that was pressed until the button is up.
    QWidget *pressed = cellView(0, 0).viewport();
    const QPoint start(3, 5);
    QTest::mousePress(pressed, Qt::LeftButton, {}, start);
    settle();
    EXPECT_TRUE(cellTextView(0, 0).isDraggingSelection());
    EXPECT_FALSE(widget().currentSelection()) << "a press inside the cell is a text selection";

    // The pointer moves into the cell diagonally below while the button is held.
    const QPoint global = cellView(1, 1).viewport()->mapToGlobal(QPoint(3, 5));
    // A move changes no button, hence NoButton, while LeftButton in the held buttons marks it as a
    // drag. The local position lies outside the pressed viewport.
    QMouseEvent move(QEvent::MouseMove, pressed->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(pressed, &move);
    settle();
    EXPECT_FALSE(widget().currentSelection()) << "nothing happens between ticks";
    clock.clock()->advance(std::chrono::milliseconds(200));
    // Advancing the clock does not run the queued work by itself, so the main queue is drained on
    // each try until the selection appears.
    ASSERT_TRUE(testsupport::eventually([this] {
        platform::DispatchQueue::main()->runUntilIdle();
        return widget().currentSelection().has_value();
    }));
    settle();
    // From (0, 0) to (1, 1) the selection spans both end cells, giving {0, 2} each way.
    EXPECT_EQ(widget().currentSelection(), Selection::grid({0, 2}, {0, 2}));
    ASSERT_TRUE(widget().doppelgangerTextView());
    EXPECT_EQ(widget().doppelgangerTextView()->textStorage().string(), "A");
    EXPECT_TRUE(cellTextView(0, 0).isHidden()) << "the still copy stands in for the cell";

    // The release goes through the window, as the press did, so no button
    // stays down for the application.
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->mapFromGlobal(global));
    settle();
    EXPECT_FALSE(cellTextView(0, 0).isDraggingSelection());
    EXPECT_FALSE(widget().doppelgangerTextView());
    EXPECT_FALSE(cellTextView(0, 0).isHidden());
    EXPECT_EQ(widget().currentSelection(), Selection::grid({0, 2}, {0, 2}));
    EXPECT_TRUE(widget().contentView()->hasFocus()) << "the widget holds the selected cells";
    EXPECT_EQ(noteCells(), (QList<QStringList>{{"A", "B"}, {"C", "D"}}));
}

TEST_F(MacTableWidgetTests, ArrowKeysInTheNoteTextMoveIntoTheTable) {
    const qsizetype table = tableLocation();
    // The last case starts at caret 1 and needs text in front of the table.
    ASSERT_GT(table, 0);
    const struct {
        const char *name;
        qsizetype caret;
        int key;
        std::optional<TableCellLocation> focused;
    } cases[] = {
        {"right arrow just before the table: its first cell", table, Qt::Key_Right, TableCellLocation{0, 0}},
        {"left arrow just after it: its last cell", table + 1, Qt::Key_Left, TableCellLocation{1, 1}},
        {"right arrow in the text before it", 1, Qt::Key_Right, std::nullopt},
    };
    for (const auto &c : cases) {
        // An earlier case leaves the focus in a cell, so the note has to take it back before the
        // next key.
        session->view->setFocus();
        session->view->setSelectedRange(platform::Range(c.caret, 0));
        settle();
        key(*session->view, c.key);
        if (c.focused) {
            EXPECT_EQ(widget().highlightedCellLocation(), c.focused) << c.name;
            EXPECT_TRUE(cellView(c.focused->row, c.focused->column).hasFocus()) << c.name;
            EXPECT_EQ(session->view->selectedRange(), platform::Range(c.caret, 0)) << c.name << ": the note's caret stays";
        } else {
            // An ordinary step: the caret goes from 1 to 2 and the focus stays in the note.
            EXPECT_EQ(session->view->selectedRange(), platform::Range(c.caret + 1, 0)) << c.name;
            EXPECT_TRUE(session->view->hasFocus()) << c.name;
        }
    }
}
