/*
 * Tests copying selected cells and pasting them into another table. The selection of a source
 * table is encoded to bytes, and paste() puts them into a target, starting at the first cell of
 * its current selection. The checks cover the new shape, texts, alignment, selection and reported
 * identifiers, and also the cases in which the model must stay exactly as it was. Bad payloads are
 * mostly made from a good one by rewriting its JSON.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "Modules/NoteText/Tables/Views/TableWidgetFixture.h"
#include "Tables/CopiedCells/CopiedCells.h"

using namespace tabletest;
using Selection = TableWidget::Selection;

namespace {

class TableWidgetCopyingTests : public TableWidgetFixture {
protected:
    /// A payload of copied cells with their locations replaced.
    static QByteArray withLocations(const QByteArray &payload, const QList<TableCellLocation> &locations) {
        // Qt's JSON objects and arrays are values, so a changed cell has to be put back into the
        // array and the array back into the root. Locations are matched by position; when the
        // lists differ in length, the surplus cells keep their own.
        QJsonObject root = QJsonDocument::fromJson(payload).object();
        QJsonArray contents = root.value("cellContents").toArray();
        for (qsizetype index = 0; index < contents.size() && index < locations.size(); ++index) {
            QJsonObject content = contents.at(index).toObject();
            content.insert("location", QJsonObject{{"row", locations.at(index).row},
                                                   {"column", locations.at(index).column}});
            contents[index] = content;
        }
        root.insert("cellContents", contents);
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    }
};

} // namespace

TEST_F(TableWidgetCopyingTests, CopiedCellsKeepTheirPlacesAndReadAsTabbedText) {
    HeadlessTableWidget &table = show(tableModel(3, 3));
    EXPECT_FALSE(table.copiedCellsForCurrentSelection()) << "nothing selected";
    table.setCurrentSelection(Selection::grid({1, 3}, {1, 3}));
    const auto copied = table.copiedCellsForCurrentSelection();
    ASSERT_TRUE(copied);
    // The locations are those in the source table, row by row, and don't start again at (0, 0).
    EXPECT_EQ(copied->locations(), (QList<TableCellLocation>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    // Each row begins with a line break and each cell ends with a tab, including the last one in a
    // row.
    EXPECT_EQ(copied->richText().string(), "\n11\t12\t\n21\t22\t");
}

TEST_F(TableWidgetCopyingTests, PastingGrowsTheTableAndSelectsThePastedBlock) {
    HeadlessTableWidget &source = show(tableModel(2, 3));
    source.setCurrentSelection(Selection::grid({0, 2}, {0, 3}));
    const QByteArray payload = source.copiedCellsForCurrentSelection()->encoded();

    HeadlessTableWidget &table = show(tableModel(5, 3));
    // Column 2 will receive the source's column 1, so it shows whose alignment wins.
    table.changeAlignment({2}, TableTextAlignment::right);
    // Cleared so that the count below covers the paste alone.
    host.changes.clear();
    table.setCurrentSelection(Selection::grid({4, 5}, {1, 2}));
    table.paste(payload);
    // Two rows and three columns pasted from (4, 1) reach row 5 and column 3, so the 5 × 3 table
    // grows by one row and one column. The source's (1, 2) ends up at (5, 3).
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{6, 4}));
    EXPECT_EQ(table.model().cellModel(TableCellLocation{4, 1}).text().string(), "00");
    EXPECT_EQ(table.model().cellModel(TableCellLocation{5, 3}).text().string(), "12");
    EXPECT_EQ(table.model().cellModel(TableCellLocation{4, 2}).cellAlignment(), TableTextAlignment::right)
        << "the target's alignment stays";
    // The selection grows from the one target cell to the whole block, with both ends exclusive.
    EXPECT_EQ(table.currentSelection(), Selection::grid({4, 6}, {1, 4}));
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_TRUE(host.changes.first().reloadNeeded);
    const QSet<QString> pasted = table.paragraphIdentifiers(TableCellLocation{4, 1});
    EXPECT_EQ(pasted.size(), 1);
    EXPECT_FALSE(pasted.contains("P00")) << "pasted paragraphs get new identifiers";
    EXPECT_TRUE(host.changes.first().paragraphIdentifiers.contains(pasted));
    EXPECT_TRUE(host.changes.first().paragraphIdentifiers.contains("P30")) << "every cell of the table is reported";
    EXPECT_EQ(table.grid().model(), table.model());
}

TEST_F(TableWidgetCopyingTests, HostilePayloadsChangeNothing) {
    HeadlessTableWidget &source = show(tableModel(2, 2));
    source.setCurrentSelection(Selection::grid({0, 2}, {0, 2}));
    const QByteArray payload = source.copiedCellsForCurrentSelection()->encoded();
    // The location cases rewrite the four copied cells. The huge row still fits into 64 bits but
    // lies close to the limit, where adding to it can overflow. Row 100000 is a valid number, yet
    // the block around the four cells would span 100001 rows and two columns. The last case works
    // on a copy, as replace() changes its object, and keeps the JSON well-formed while spoiling
    // each cell's text data.
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"not JSON", "{"},
        {"no cells", R"({"cellContents":[]})"},
        {"negative location", withLocations(payload, {{0, 5}, {1, -1}, {1, 0}, {1, 1}})},
        {"repeated location", withLocations(payload, {{0, 0}, {0, 0}, {1, 0}, {1, 1}})},
        {"huge location", withLocations(payload, {{0, 0}, {0, 1}, {1, 0}, {Q_INT64_C(9000000000000000000), 1}})},
        {"block too large", withLocations(payload, {{0, 0}, {0, 1}, {1, 0}, {100000, 1}})},
        {"text not an archive", QByteArray(payload).replace("\"textData\":\"", "\"textData\":\"AAAA")},
    };
    for (const auto &c : cases) {
        HeadlessTableWidget &table = show(tableModel(2, 2));
        // A selection is needed here, because without one paste() does nothing and every case
        // would pass whatever the payload.
        table.setCurrentSelection(Selection::row(1));
        const TableWidgetModel before = table.model();
        table.paste(c.data);
        EXPECT_EQ(table.model(), before) << c.name;
        EXPECT_TRUE(host.changes.isEmpty()) << c.name;
        host.changes.clear();
    }
}

TEST_F(TableWidgetCopyingTests, PastingNeedsAPlacedWidgetAndASelection) {
    HeadlessTableWidget &source = show(tableModel(1, 1));
    source.setCurrentSelection(Selection::row(0));
    const QByteArray payload = source.copiedCellsForCurrentSelection()->encoded();
    HeadlessTableWidget &table = show(tableModel(2, 2));
    const TableWidgetModel before = table.model();
    // The payload is good in both halves, and each lacks one condition: this table is placed but
    // has no selection, the next has a selection but is not placed.
    table.paste(payload);
    EXPECT_EQ(table.model(), before);
    HeadlessTableWidget &unplaced = show(tableModel(2, 2), false);
    unplaced.setCurrentSelection(Selection::row(0));
    const TableWidgetModel unplacedBefore = unplaced.model();
    unplaced.paste(payload);
    EXPECT_EQ(unplaced.model(), unplacedBefore);
}
