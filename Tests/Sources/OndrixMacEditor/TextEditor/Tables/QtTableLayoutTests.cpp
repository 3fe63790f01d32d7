#include <QImage>
#include <QMenu>
#include <QTextDocument>
#include <QToolButton>
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Sources/OndrixMacEditor/TextEditor/Tables/QtTableTestSupport.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableGridLayout.h"

using namespace qttabletest;

namespace {

/// A table in the note text: the room its character takes and where the text after it goes.
class QtTableLayoutTests : public QtTableFixture {};

} // namespace

TEST_F(QtTableLayoutTests, TheNoteMakesRoomForTheTableAlsoAfterItsTextIsRebuilt) {
    const auto check = [this](const char *when) {
        // What a person sees, and where the text after the table is laid
        // out, before any question about the table's character lays it out again.
        const QImage painted = session->view->grab().toImage();
        const TextDocumentMirror &mirror = session->view->mirror();
        const qsizetype after = session->view->string().indexOf(QStringLiteral("After"));
        const QRectF word = mirror.boundingRect(after).united(mirror.boundingRect(after + 4));
        const QRectF table = mirror.objectRect(tableLocation());
        EXPECT_GT(table.height(), 60) << when << ": the table's rows";
        EXPECT_NEAR(table.height(), widget().grid().frame().height(), 1) << when;
        EXPECT_GE(table.top(), mirror.boundingRect(0).bottom()) << when << ": its line below the one before";
        EXPECT_GE(word.top(), table.bottom()) << when << ": the next paragraph below it";
        // The view over it stands on its character, padded by 5 above and 35 below.
        EXPECT_NEAR(widget().frame().top() + 5, table.top(), 1) << when;
        EXPECT_NEAR(widget().frame().height(), table.height() + 40, 1) << when;
        const QRect inView =
            word.translated(session->view->textContainerOrigin() + session->view->viewport()->pos()).toAlignedRect();
        int ink = 0;
        for (int y = inView.top(); y <= inView.bottom(); ++y)
            for (int x = inView.left(); x <= inView.right(); ++x)
                ink += painted.pixelColor(x, y).lightness() < 120 ? 1 : 0;
        EXPECT_GT(ink, 10) << when << ": the word is drawn where it is laid out";
    };
    show(tableNote({{"Fruit", "Colour", "Taste"},
                    {"Apple", "Green", "Sour and a long text that wraps over lines"},
                    {"Plum", "Purple", "Sweet"}}));
    check("shown");
    // Leaving the cell rebuilds the note text with new characters.
    click(1, 1);
    QTest::mouseClick(widget().highlightedCellRowButton(), Qt::LeftButton);
    settle();
    widget().rowMenu()->hide();
    ASSERT_EQ(widget().currentSelection(), TableWidget::Selection::row(1));
    check("rebuilt");
}

TEST_F(QtTableLayoutTests, TypingInACellKeepsTheNoteTextInPlaceUntilTheTableGrows) {
    // The note text stores each keystroke's table; the text around the table
    // is laid out again only when the table takes another height.
    show(tableNote({{"Fruit", "Colour"}, {"Apple", "Green"}}));
    const TextDocumentMirror &mirror = session->view->mirror();
    const qsizetype after = session->view->string().indexOf(QStringLiteral("After"));
    const qreal tableHeight = mirror.objectRect(tableLocation()).height();
    const qreal wordTop = mirror.boundingRect(after).top();
    click(1, 1);
    key(cellView(1, 1), Qt::Key_End);
    (void)mirror.takeReplayedArea();

    type(cellView(1, 1), QStringLiteral("ish"));
    EXPECT_EQ(noteCell(1, 1), QStringLiteral("Greenish")) << "the note holds every keystroke";
    EXPECT_FALSE(mirror.hasUntakenReplay()) << "nothing of the note text laid out again";
    EXPECT_EQ(mirror.objectRect(tableLocation()).height(), tableHeight);

    type(cellView(1, 1), QStringLiteral(" and a long text that must wrap over more than one line of its cell"));
    EXPECT_TRUE(noteCell(1, 1).endsWith(QStringLiteral("of its cell")));
    const QRectF table = mirror.objectRect(tableLocation());
    EXPECT_GT(table.height(), tableHeight) << "the row grew";
    EXPECT_NEAR(table.height(), widget().grid().frame().height(), 1);
    EXPECT_GT(mirror.boundingRect(after).top(), wordTop) << "the text after the table moved down";
    EXPECT_GE(mirror.boundingRect(after).top(), table.bottom());
    EXPECT_EQ(session->view->mirrorMismatchCount(), 0);
}

TEST_F(QtTableLayoutTests, AKeystrokeInACellLaysItsTextOutOnceAtTheWidthItWasMeasuredAt) {
    show(tableNote({{"Fruit", "Colour"}, {"Apple", "Green"}}));
    click(1, 1);
    key(cellView(1, 1), Qt::Key_End);
    // Each cell breaks its lines where the grid measured it (its column less
    // the padding), not at its view's whole-pixel width.
    const TableGridLayout &layout = widget().grid().cellLayout();
    for (const auto &[location, cell] : widget().grid().cellViews())
        EXPECT_EQ(cellView(location.row, location.column).mirror().textWidth(),
                  layout.columnWidths().at(location.column) - 2 * cell->padding())
            << location.row << ", " << location.column;

    int replays = 0;
    QObject::connect(&cellView(1, 1).mirror().document(), &QTextDocument::contentsChange, [&replays] { ++replays; });
    type(cellView(1, 1), QStringLiteral("ish"));
    EXPECT_EQ(noteCell(1, 1), QStringLiteral("Greenish"));
    EXPECT_EQ(replays, 3) << "one replay of the cell's text a keystroke: the hand-over's marks are not laid out";
    EXPECT_EQ(cellView(1, 1).mirrorMismatchCount(), 0);
    EXPECT_TRUE(cellView(1, 1).mirror().matchesModel());
}

TEST_F(QtTableLayoutTests, WhenARowGrowsTheCellsBelowMoveWithItAndAreDrawnThere) {
    show(tableNote({{"Fruit", "Colour"}, {"Apple", "Green"}, {"Plum", "Purple"}}));
    TableGrid &grid = widget().grid();
    const qreal rowHeight = grid.cellLayout().rowHeights().at(0);
    const auto topInContent = [this](TableCellEditorView &view) {
        return view.mapTo(widget().contentView(), QPoint(0, 0)).y();
    };
    const int plumTop = topInContent(cellView(2, 0));
    click(0, 1);
    key(cellView(0, 1), Qt::Key_End);
    type(cellView(0, 1), QStringLiteral(" and a long text that must wrap over more than one line of its cell"));
    ASSERT_GT(grid.cellLayout().rowHeights().at(0), rowHeight) << "the first row grew";

    // Every cell view stands on its cell, inset by the padding.
    for (const auto &[location, cell] : grid.cellViews()) {
        EXPECT_EQ(cell->frame(), integralRect(grid.cellLayout().cellFrame(location)))
            << location.row << ", " << location.column;
        const QRect expected =
            cell->textView().frame().translated(grid.frame().topLeft() + cell->frame().topLeft()).toAlignedRect();
        // Where the view stands in the widget's content view, whatever
        // view holds it there.
        TableCellEditorView &view = cellView(location.row, location.column);
        EXPECT_EQ(QRect(view.mapTo(widget().contentView(), QPoint(0, 0)), view.size()), expected)
            << location.row << ", " << location.column;
    }
    // The word of a cell below is drawn where its view now stands.
    TableCellEditorView &plum = cellView(2, 0);
    const QRectF word = plum.mirror().boundingRect(0).united(plum.mirror().boundingRect(3));
    const QRect inView = QRect(plum.viewport()->mapTo(session->view.get(), word.topLeft().toPoint() +
                                                                              plum.textContainerOrigin().toPoint()),
                               word.size().toSize());
    EXPECT_GT(topInContent(plum), plumTop) << "pushed down by the grown first row";
    const QImage painted = session->view->grab().toImage();
    int ink = 0;
    for (int y = inView.top(); y <= inView.bottom(); ++y)
        for (int x = inView.left(); x <= inView.right(); ++x)
            ink += painted.pixelColor(x, y).lightness() < 120 ? 1 : 0;
    EXPECT_GT(ink, 10) << "the moved cell's text is drawn at its new place";
}

namespace {

/// Counts the moves of the widgets it watches.
class QtTableMoveCounter : public QObject {
public:
    int moves = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Move)
            ++moves;
        return false;
    }
};

} // namespace

TEST_F(QtTableLayoutTests, WhenARowGrowsTheCellViewsBelowMoveWithTheirRowNotOneByOne) {
    show(tableNote({{"Fruit", "Colour"}, {"Apple", "Green"}, {"Plum", "Purple"}, {"Fig", "Brown"}}));
    const auto topInContent = [this](TableCellEditorView &view) {
        return view.mapTo(widget().contentView(), QPoint(0, 0)).y();
    };
    const int figTop = topInContent(cellView(3, 1));
    QtTableMoveCounter counter;
    for (qint64 row = 1; row < 4; ++row)
        for (qint64 column = 0; column < 2; ++column)
            cellView(row, column).installEventFilter(&counter);
    click(0, 1);
    key(cellView(0, 1), Qt::Key_End);
    type(cellView(0, 1), QStringLiteral(" and a long text that must wrap over more than one line of its cell"));
    ASSERT_GT(topInContent(cellView(3, 1)), figTop) << "the rows below went down";
    EXPECT_EQ(counter.moves, 0) << "each row below moved as a whole; its cell views kept their place in it";
}

TEST_F(QtTableLayoutTests, AfterRowsComeAndGoEveryCellViewStandsOnItsCellAndTakesPresses) {
    show(tableNote({{"A", "B"}, {"C", "D"}, {"E", "F"}}));
    const auto check = [this](const char *when) {
        TableGrid &grid = widget().grid();
        QWidget *content = widget().contentView();
        for (const auto &[location, cell] : grid.cellViews()) {
            auto &textView = dynamic_cast<MacTableCellTextView &>(cell->textView());
            ASSERT_TRUE(textView.editorView()) << when << ": " << location.row << ", " << location.column;
            TableCellEditorView &view = *textView.editorView();
            EXPECT_TRUE(view.isVisible()) << when << ": " << location.row << ", " << location.column;
            const QRect expected =
                cell->textView().frame().translated(grid.frame().topLeft() + cell->frame().topLeft()).toAlignedRect();
            EXPECT_EQ(QRect(view.mapTo(content, QPoint(0, 0)), view.size()), expected)
                << when << ": " << location.row << ", " << location.column;
            // A press in the middle of the cell's text reaches that cell's
            // view, not a view in front of it.
            const QPoint middle = content->mapTo(session->view.get(), expected.center());
            EXPECT_EQ(session->view->childAt(middle), view.viewport())
                << when << ": " << location.row << ", " << location.column;
        }
    };
    check("shown");
    widget().setCurrentSelection(TableWidget::Selection::row(0));
    widget().performAction(MacTableWidget::addRowAfterAction);
    settle();
    ASSERT_EQ(widget().grid().model().tableDimensions().numberOfRows, 4);
    check("a row added");
    widget().setCurrentSelection(TableWidget::Selection::row(2));
    widget().performAction(MacTableWidget::deleteRowsAction);
    settle();
    widget().setCurrentSelection(TableWidget::Selection::row(2));
    widget().performAction(MacTableWidget::deleteRowsAction);
    settle();
    ASSERT_EQ(widget().grid().model().tableDimensions().numberOfRows, 2);
    check("two rows deleted");
    widget().setCurrentSelection(TableWidget::Selection::column(0));
    widget().performAction(MacTableWidget::addColumnBeforeAction);
    settle();
    ASSERT_EQ(widget().grid().model().tableDimensions().numberOfColumns, 3);
    check("a column added");
    // Columns share the room the note gives the table: a narrower note
    // makes every column narrower.
    const qreal wide = widget().grid().cellLayout().columnWidths().at(2);
    session->view->resize(session->view->width() - 120, session->view->height());
    settle();
    ASSERT_LT(widget().grid().cellLayout().columnWidths().at(2), wide);
    check("the columns narrowed");
    EXPECT_EQ(noteCell(0, 2), QStringLiteral("B")) << "the first row stays, a column to the right";
    EXPECT_EQ(noteCell(1, 2), QString()) << "the added row stays";

    // The row button beside a highlighted cell is in front of the rows.
    click(1, 0);
    QToolButton *rowButton = widget().highlightedCellRowButton();
    ASSERT_TRUE(rowButton && rowButton->isVisible());
    const QPoint onButton = rowButton->mapTo(session->view.get(), rowButton->rect().center());
    EXPECT_EQ(session->view->childAt(onButton), rowButton);
}

namespace {

/// Counts the paints of the widgets it watches.
class QtTablePaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

TEST_F(QtTableLayoutTests, TypingInACellThatKeepsItsSizePaintsNoOtherCell) {
    show(tableNote({{"Fruit", "Colour", "Taste"}, {"Apple", "Green", "Sour"}, {"Plum", "Purple", "Sweet"}}));
    click(1, 1);
    key(cellView(1, 1), Qt::Key_End);
    // The first keystroke writes the table into the note text for the first
    // time, and the note draws that line again; the keystrokes after it
    // touch only the cell.
    type(cellView(1, 1), QStringLiteral("i"));
    QtTablePaintCounter others;
    QtTablePaintCounter edited;
    for (const auto &[location, cell] : widget().grid().cellViews())
        cellView(location.row, location.column)
            .viewport()
            ->installEventFilter(location == TableCellLocation{1, 1} ? &edited : &others);
    type(cellView(1, 1), QStringLiteral("sh"));
    ASSERT_EQ(noteCell(1, 1), QStringLiteral("Greenish"));
    EXPECT_GT(edited.paints, 0) << "the edited cell shows its text";
    EXPECT_EQ(others.paints, 0) << "the other cells are left as they are";
}
