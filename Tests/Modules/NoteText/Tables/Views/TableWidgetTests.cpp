/*
 * Follows a table's data from the character in the note text into the widget's model and grid, and
 * from a cell edit back through the host into that character. New data replaces the model and
 * repairs the selection, equal data changes nothing, and undecodable data is handled differently
 * at creation and later. Other tests cover the space the table takes in the text, the area that
 * accepts clicks and the paragraph identifiers by which changes are reported.
 */
#include "Modules/NoteText/Tables/Views/TableWidgetFixture.h"
#include "Tables/Views/TableGridLayout.h"

using namespace tabletest;
using platform::AttributedString;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class TableWidgetTests : public TableWidgetFixture {};

} // namespace

TEST_F(TableWidgetTests, AWidgetShowsTheModelOfItsCharacter) {
    const TableWidgetModel model = tableModel(2, 3);
    HeadlessTableWidget &table = show(model);
    // The model has been through the text's attributes and back, so equality also shows that
    // nothing is lost in encoding it.
    EXPECT_EQ(table.model(), model);
    EXPECT_EQ(table.widgetIdentifier(), model.widgetIdentifier());
    EXPECT_EQ(table.type(), TextViewWidgetType::table);
    EXPECT_EQ(table.grid().model(), model);
    EXPECT_EQ(table.grid().frame().topLeft(), QPointF(5, 5));
    EXPECT_EQ(table.textViewAt(1, 2).textStorage().string(), "12");
    EXPECT_EQ(table.widgetData(), model.attributeWidgetData());
}

TEST_F(TableWidgetTests, MissingOrUndecodableDataGivesADefaultTable) {
    // Three ways to have no table: no data at all, bytes that are not JSON, and JSON without a
    // table in it.
    for (const QVariant &data : {QVariant(), QVariant(QByteArray("not json")), QVariant(QByteArray("{\"other\":1}"))}) {
        QVariantMap attributes{{WidgetAttributeName::widgetType, QStringLiteral("table")}};
        // An invalid variant leaves the attribute out altogether instead of storing an empty
        // value.
        if (data.isValid())
            attributes.insert(WidgetAttributeName::widgetData, data);
        const auto table = factory->makeWidget(attributes);
        EXPECT_EQ(table->model().tableDimensions(), (TableDimensions{2, 2}));
        EXPECT_EQ(table->grid().cellViews().size(), 4u);
    }
}

TEST_F(TableWidgetTests, EqualDataLeavesTheGridSelectionAndButtonsAlone) {
    HeadlessTableWidget &table = show(tableModel(2, 2));
    table.setCurrentSelection(TableWidget::Selection::row(1));
    // The counters are read after the selection is made, so what they show later comes from the
    // two calls that set equal data.
    const int loads = table.cellAt(0, 0).loads;
    const int appearance = table.appearanceUpdates;
    table.setWidgetData(table.widgetData());
    // The host's character still holds the data the table was made from, so this is the same data
    // by a second route.
    table.setAttributes(host.text.attributes(0));
    EXPECT_EQ(table.cellAt(0, 0).loads, loads);
    EXPECT_EQ(table.appearanceUpdates, appearance);
    EXPECT_EQ(table.currentSelection(), TableWidget::Selection::row(1));
}

TEST_F(TableWidgetTests, NewDataUpdatesTheGridAndRepairsTheSelection) {
    HeadlessTableWidget &table = show(tableModel(3, 2));
    table.setCurrentSelection(TableWidget::Selection::row(2));
    table.setWidgetData(tableModel(2, 2).attributeWidgetData());
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{2, 2}));
    EXPECT_EQ(table.grid().model(), table.model());
    // The grid has to drop the views of the deleted row along with the model's cells.
    EXPECT_FALSE(table.grid().cellView({2, 0}));
    EXPECT_FALSE(table.currentSelection()) << "row 2 no longer exists";

    const TableWidgetModel before = table.model();
    // Unlike at creation, where such data gives a default table, an existing table ignores it;
    // otherwise its contents would be lost.
    table.setWidgetData(QByteArray("garbage"));
    EXPECT_EQ(table.model(), before) << "undecodable data keeps the table";
}

TEST_F(TableWidgetTests, SizeInTheTextLeavesRoomForTheButtons) {
    HeadlessTableWidget &table = show(tableModel(2, 3));
    // Of the 300 available, 35 are kept back beside the grid, which leaves 265. The height is two
    // rows of 48 plus 20, so 116.
    const QRectF area = table.attachmentAreaInText(QRectF(0, 0, 300, 20), QRectF(0, 0, 300, 20), {}, {});
    EXPECT_EQ(table.grid().cellLayout().availableGridSize(), QSizeF(265, 10000));
    EXPECT_EQ(area, QRectF(0, 0, 265, 2 * 48 + 20));
    EXPECT_TRUE(table.needsDisplay());
}

TEST_F(TableWidgetTests, ClicksInThePaddingFallThroughToTheText) {
    HeadlessTableWidget &table = show(tableModel(2, 2));
    table.setFrame(QRectF(100, 50, 400, 200));
    struct Case {
        QPointF point;
        bool hitsWidget;
    };
    // Points are in the coordinates outside the widget, whose frame starts at (100, 50). On the
    // right, x 464 is 364 inside and hits while 466 misses: the strip of about 35 next to the edge
    // at 400 is left to the text. The same holds below, between y 214 and 216.
    for (const Case &c : {Case{{110, 60}, true}, Case{{464, 100}, true}, Case{{466, 100}, false},
                          Case{{102, 100}, false}, Case{{200, 214}, true}, Case{{200, 216}, false},
                          Case{{200, 52}, false}})
        EXPECT_EQ(table.hitTest(c.point) == &table, c.hitsWidget) << c.point.x() << "," << c.point.y();
}

TEST_F(TableWidgetTests, CellEditsReportTheParagraphsOfTheEditedCell) {
    HeadlessTableWidget &table = show(tableModel(2, 2));
    HeadlessCellTextView &text = table.textViewAt(0, 1);
    // The cursor goes behind "01", so that typing gives "01x".
    table.grid().editCell({0, 1}, TableCellTextSelection::lastInsertionPosition);
    text.type("x");
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_EQ(host.changes.first().paragraphIdentifiers, paragraphs({"01"}));
    EXPECT_FALSE(host.changes.first().reloadNeeded);
    EXPECT_EQ(table.model().cellModel(TableCellLocation{0, 1}).text().string(), "01x");
    EXPECT_EQ(TableWidgetModel(host.text.attribute(WidgetAttributeName::widgetData, 0).toByteArray()), table.model())
        << "the host wrote the new data into the character";
    // Writing the data back into the host must not reset the cursor, which stands behind the typed
    // character.
    EXPECT_EQ(text.selection, platform::Range(3, 0));

    text.type("*");
    EXPECT_TRUE(host.changes.last().reloadNeeded) << "an asterisk may complete Markdown";
}

TEST_F(TableWidgetTests, EditsWithoutAllAffectedLocationsReportEveryCell) {
    HeadlessTableWidget &table = show(tableModel(2, 2));
    // No list means that the affected cells are unknown, so every paragraph is reported. An empty
    // list, as below, means that none is affected.
    table.cellGridWasEdited(table.grid(), std::nullopt, true);
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_EQ(host.changes.first().paragraphIdentifiers, paragraphs({"00", "01", "10", "11"}));
    table.cellGridWasEdited(table.grid(), QList<TableCellLocation>(), false);
    EXPECT_TRUE(host.changes.last().paragraphIdentifiers.isEmpty());
}

TEST_F(TableWidgetTests, EditsOfAnUnplacedWidgetStayInTheGrid) {
    HeadlessTableWidget &table = show(tableModel(2, 2), false);
    const TableWidgetModel before = table.model();
    // Without a host there is nowhere to write the data, so the widget keeps its model and reports
    // nothing.
    table.cellGridWasEdited(table.grid(), std::nullopt, true);
    EXPECT_EQ(table.model(), before);
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(TableWidgetTests, ParagraphQueriesIncludeRememberedEmptyCells) {
    TableWidgetModel model = tableModel(3, 2);
    // Cell (1, 1) loses its text and with it "P11", but remembers the identifier "EMPTY" for text
    // typed later.
    model.updateCell({1, 1}, [](TableCellModel cell) {
        cell.setText(AttributedString());
        cell.setEmptyTextAttributes(TableCellModel::EmptyTextAttributes{1, QStringLiteral("EMPTY")});
        return cell;
    });
    HeadlessTableWidget &table = show(model);
    EXPECT_EQ(table.paragraphIdentifiers(TableCellLocation{1, 1}), QSet<QString>{"EMPTY"});
    // Both ends count here, unlike in a selection: 1 to 2 covers both rows. An end before the
    // start gives an empty set.
    EXPECT_EQ(table.paragraphIdentifiersInRangeOfRows(1, 2), (paragraphs({"10", "20", "21"}) + QSet<QString>{"EMPTY"}));
    EXPECT_TRUE(table.paragraphIdentifiersInRangeOfRows(1, 0).isEmpty());
    EXPECT_EQ(table.paragraphIdentifiersInColumns({0}), paragraphs({"00", "10", "20"}));
    EXPECT_EQ(table.paragraphIdentifiersInRows({0, 2}), paragraphs({"00", "01", "20", "21"}));
    // Five cells with text and the remembered identifier of the empty one.
    EXPECT_EQ(table.allParagraphIdentifiers().size(), 6);
}

TEST_F(TableWidgetTests, EndOfEditingReachesTheHost) {
    HeadlessTableWidget &table = show(tableModel(2, 2));
    table.grid().editCell({0, 0}, TableCellTextSelection::wholeText);
    EXPECT_EQ(host.focusReports, 1);
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{0, 0}));
    table.textViewAt(0, 0).handleEndEditing();
    EXPECT_EQ(host.endEditingReports, 1);
    // Nothing was typed, yet the end of editing reports one change of its own.
    EXPECT_EQ(host.changes.size(), 1);
}
