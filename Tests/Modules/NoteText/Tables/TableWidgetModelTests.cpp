/*
 * Checks the table model as a plain value: the arithmetic of its grid, how cells find their places
 * and identities, how edits move them, and how a table goes to JSON and back. Tests build a model,
 * change it through its own methods and read cells back by location. The JSON tests open the
 * encoded data with the helpers below, alter one part and wrap it up again for decoding. The last
 * two tests turn to the encoder, which can hold earlier data between calls, and measure its bytes
 * against those of an encoder with no past.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include "Models/InlineMetadataText.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Support/TestSupport.h"
#include "Tables/TableWidgetDataEncoder.h"
#include "Tables/TableWidgetModel.h"

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;

namespace {

// The table identifier is fixed to TABLE while the tests name their models T, so a cell that was
// handed in can be told from one the model made itself. The row, column and location arguments are
// independent; a test has to keep them consistent.
TableCellModel cell(const QString &identifier, const QString &row, const QString &column, TableCellLocation location,
                    const QString &text = {}, TableTextAlignment alignment = TableTextAlignment::left) {
    return TableCellModel(identifier, QStringLiteral("TABLE"), row, column, alignment, location, AttributedString(text));
}

// Encodes the model afresh and steps inside the outer "value" object. The result is a copy, so
// changing it leaves the model alone; a parse failure would show up as an empty object.
QJsonObject tableObject(const TableWidgetModel &model) {
    return QJsonDocument::fromJson(model.attributeWidgetData()).object().value("value").toObject();
}

// The inverse of tableObject: puts the "value" envelope back, without which the decoder would not
// find the table.
QByteArray withTable(const QJsonObject &table) {
    return QJsonDocument(QJsonObject{{"value", table}}).toJson(QJsonDocument::Compact);
}

// Reads the paragraph style at character 0, so the cell needs some text. If the attribute is
// missing, the variant yields a default-constructed style and its alignment is what comes back.
platform::TextAlignment alignmentOfText(const TableCellModel &cell) {
    return cell.text().attribute(platform::TextAttributeName::paragraphStyle, 0).value<platform::TextParagraphStyle>().alignment;
}

} // namespace

TEST(TableDimensionsTests, NavigationWrapsAcrossRowsButNotColumns) {
    const TableDimensions dimensions{2, 3};
    EXPECT_EQ(dimensions.lastLocation(), (TableCellLocation{1, 2}));
    EXPECT_EQ(dimensions.allLocations().size(), 6);
    // Locations run row by row: with three columns, index 3 is row 1, column 0.
    EXPECT_EQ(dimensions.allLocations().at(3), (TableCellLocation{1, 0}));
    // Stepping back from the start of a row lands on the last column of the row above; the very
    // first cell has no predecessor.
    EXPECT_EQ(dimensions.locationPreceding({1, 0}), (TableCellLocation{0, 2}));
    EXPECT_FALSE(dimensions.locationPreceding({0, 0}));
    EXPECT_EQ(dimensions.locationFollowing({0, 2}), (TableCellLocation{1, 0}));
    EXPECT_FALSE(dimensions.locationFollowing({1, 2}));
    // Vertical steps do not wrap: row 0 has nothing above it and row 1, the last of two, nothing
    // below it, whatever the column.
    EXPECT_FALSE(dimensions.locationAbove({0, 1}));
    EXPECT_FALSE(dimensions.locationBelow({1, 1}));
    EXPECT_EQ(dimensions.locationBelow({0, 1}), (TableCellLocation{1, 1}));
    EXPECT_TRUE((TableDimensions{0, 3}).allLocations().isEmpty());
    // The last location is the row and column counts less one, so a table without cells gives -1,
    // -1 rather than a usable location.
    EXPECT_EQ((TableDimensions{0, 0}).lastLocation(), (TableCellLocation{-1, -1}));
    // Rows are compared before columns: 0, 5 comes before 1, 0 although its column is larger.
    EXPECT_TRUE((TableCellLocation{0, 5}) < (TableCellLocation{1, 0}));
}

TEST(TableWidgetModelTests, ANewTableHasFourEmptyCellsSharingRowAndColumnIdentities) {
    const TableWidgetModel model;
    ASSERT_EQ(model.cellModels().size(), 4u);
    const auto at = [&](qint64 row, qint64 column) { return model.cellModel(TableCellLocation{row, column}); };
    EXPECT_EQ(at(0, 0).rowIdentifier(), at(0, 1).rowIdentifier());
    EXPECT_EQ(at(0, 0).columnIdentifier(), at(1, 0).columnIdentifier());
    // Starts with five identifiers: the table, two rows and two columns. The loop adds those of
    // the four cells, and since a set drops duplicates, a size of 9 proves that no two are equal.
    QSet<QString> identifiers{model.widgetIdentifier(), at(0, 0).rowIdentifier(), at(1, 0).rowIdentifier(),
                              at(0, 0).columnIdentifier(), at(0, 1).columnIdentifier()};
    for (const auto &[location, cell] : model.cellModels()) {
        identifiers.insert(cell.identifier());
        EXPECT_EQ(cell.tableIdentifier(), model.widgetIdentifier());
        EXPECT_EQ(cell.cellAlignment(), TableTextAlignment::left);
        EXPECT_TRUE(cell.text().isEmpty());
        EXPECT_FALSE(cell.emptyTextAttributes());
        // A location is held twice, as the map's key and inside the cell, and the two have to
        // agree.
        EXPECT_EQ(cell.location(), location);
    }
    EXPECT_EQ(identifiers.size(), 9);
    EXPECT_EQ(model.widgetIdentifier().size(), 36);
    // Equal to its own upper-case form means that the identifier has no lower-case letters.
    EXPECT_EQ(model.widgetIdentifier(), model.widgetIdentifier().toUpper());
}

TEST(TableWidgetModelTests, CellsMadeFromASparseListJoinTheirRowsAndColumns) {
    // The size comes from the largest indices given: row 2 and column 1 make three rows by two
    // columns. Two of the six cells are given here and the model has to make the other four.
    const TableWidgetModel model(QStringLiteral("T"), {cell("A", "r0", "c0", {0, 0}, "a", TableTextAlignment::right),
                                                       cell("B", "r2", "c1", {2, 1}, "b", TableTextAlignment::center)});
    EXPECT_EQ(model.tableDimensions(), (TableDimensions{3, 2}));
    ASSERT_EQ(model.cellModels().size(), 6u);
    const auto at = [&](qint64 row, qint64 column) { return model.cellModel(TableCellLocation{row, column}); };
    // A made cell takes its row identity from one neighbour and its column identity from another:
    // 0, 1 gets r0 from A and c1 from B.
    EXPECT_EQ(at(0, 1).rowIdentifier(), "r0");
    EXPECT_EQ(at(0, 1).columnIdentifier(), "c1");
    EXPECT_EQ(at(1, 0).columnIdentifier(), "c0");
    // No given cell lies in row 1, so the row gets a new identity, and both of its cells must
    // share it.
    EXPECT_NE(at(1, 0).rowIdentifier(), "r0");
    EXPECT_EQ(at(1, 1).rowIdentifier(), at(1, 0).rowIdentifier());
    EXPECT_EQ(at(2, 0).rowIdentifier(), "r2");
    // Made cells also take the alignment of their column: right from A in column 0, center from B
    // in column 1.
    EXPECT_EQ(at(1, 0).cellAlignment(), TableTextAlignment::right);
    EXPECT_EQ(at(1, 1).cellAlignment(), TableTextAlignment::center);
    EXPECT_EQ(at(1, 1).tableIdentifier(), "T");
    EXPECT_EQ(at(0, 0).tableIdentifier(), "TABLE") << "given cells keep their own table identifier";

    // Two cells claim the same location and one survives. Here it is A-cell, which is listed
    // second and sorts first by identifier.
    const TableWidgetModel clash(QStringLiteral("T"), {cell("B-cell", "r", "c", {0, 0}), cell("A-cell", "r", "c", {0, 0})});
    EXPECT_EQ(clash.cellModel(TableCellLocation{0, 0}).identifier(), "A-cell");
    // An explicitly empty list gives a table of no rows and no columns, unlike the default
    // constructor, which makes two by two.
    const TableWidgetModel empty(QStringLiteral("T"), {});
    EXPECT_EQ(empty.tableDimensions(), (TableDimensions{0, 0}));
    EXPECT_TRUE(empty.cellModels().empty());
}

TEST(TableWidgetModelTests, RowsAndColumnsMoveWithTheirIdentities) {
    TableWidgetModel model(QStringLiteral("T"), {cell("A", "r0", "c0", {0, 0}, "a", TableTextAlignment::right),
                                                 cell("B", "r0", "c1", {0, 1}, "b"),
                                                 cell("C", "r1", "c0", {1, 0}, "c", TableTextAlignment::right),
                                                 cell("D", "r1", "c1", {1, 1}, "d")});
    // Inserts before row 0, so the existing rows move down by one: A goes from 0, 0 to 1, 0 and D
    // from 1, 1 to 2, 1. The location stored inside a moved cell has to change along with its key.
    model.addRow(0);
    EXPECT_EQ(model.tableDimensions(), (TableDimensions{3, 2}));
    EXPECT_EQ(model.cellModel(TableCellLocation{1, 0}).identifier(), "A");
    EXPECT_EQ(model.cellModel(TableCellLocation{2, 1}).identifier(), "D");
    EXPECT_EQ(model.cellModel(TableCellLocation{2, 1}).location(), (TableCellLocation{2, 1}));
    // The new row joins the columns that exist: its first cell carries c0 and the right alignment
    // of that column, and its two cells share one new row identity.
    const TableCellModel fresh = model.cellModel(TableCellLocation{0, 0});
    EXPECT_EQ(fresh.columnIdentifier(), "c0");
    EXPECT_EQ(fresh.cellAlignment(), TableTextAlignment::right);
    EXPECT_EQ(model.cellModel(TableCellLocation{0, 1}).rowIdentifier(), fresh.rowIdentifier());

    // Inserts before column 1, which pushes B from column 1 to column 2. The new column is left
    // aligned even though column 0 beside it is right aligned.
    model.addColumn(1);
    EXPECT_EQ(model.cellModel(TableCellLocation{1, 2}).identifier(), "B");
    EXPECT_EQ(model.cellModel(TableCellLocation{1, 1}).cellAlignment(), TableTextAlignment::left);

    // The arguments are a first index and a count: one row from index 0 leaves two of three and
    // brings A back to row 0.
    model.deleteRows(0, 1);
    EXPECT_EQ(model.tableDimensions(), (TableDimensions{2, 3}));
    EXPECT_EQ(model.cellModel(TableCellLocation{0, 0}).identifier(), "A");
    // With all three columns gone the row count stays at 2, so dimensions can be non-zero in one
    // direction while there are no cells.
    model.deleteColumns(0, 3);
    EXPECT_EQ(model.tableDimensions(), (TableDimensions{2, 0}));
    EXPECT_TRUE(model.cellModels().empty());

    // Shrinking forgets the identity of the dropped column. Growing back to two columns makes a
    // new one rather than reviving the old, and the cells of both rows share it.
    TableWidgetModel shrinking;
    const QString columnOne = shrinking.cellModel(TableCellLocation{0, 1}).columnIdentifier();
    shrinking.setTableDimensions({2, 1});
    EXPECT_EQ(shrinking.cellModels().size(), 2u);
    shrinking.setTableDimensions({2, 2});
    EXPECT_NE(shrinking.cellModel(TableCellLocation{0, 1}).columnIdentifier(), columnOne);
    EXPECT_EQ(shrinking.cellModel(TableCellLocation{0, 1}).columnIdentifier(),
              shrinking.cellModel(TableCellLocation{1, 1}).columnIdentifier());
}

TEST(TableWidgetModelTests, AlignmentsFollowTheTopCellAndRealignTexts) {
    TableWidgetModel model(QStringLiteral("T"), {cell("A", "r0", "c", {0, 0}, "a"),
                                                 cell("B", "r1", "c", {1, 0}, "b", TableTextAlignment::right),
                                                 cell("C", "r2", "c", {2, 0}, "c", TableTextAlignment::center)});
    // An independent copy: the edits below must not reach it, since it serves both as the expected
    // value and as the starting point for the second half.
    const TableWidgetModel before = model;
    // The top cell is left aligned already, so asking for left has to leave it equal to what it
    // was.
    model.changeAlignment(0, TableTextAlignment::left);
    EXPECT_EQ(model.cellModel(TableCellLocation{0, 0}), before.cellModel(TableCellLocation{0, 0}));
    model = before;
    // The three cells start as left, right and center in one column; the top one decides, so all
    // of them end up left.
    model.normalizeCellAlignments();
    for (qint64 row = 0; row < 3; ++row) {
        EXPECT_EQ(model.cellModel(TableCellLocation{row, 0}).cellAlignment(), TableTextAlignment::left);
        // Alignment is kept in the cell and again in the paragraph style of its text, and
        // normalizing has to bring both into line.
        EXPECT_EQ(alignmentOfText(model.cellModel(TableCellLocation{row, 0})), platform::TextAlignment::left);
    }
}

TEST(TableWidgetModelTests, InlineStylesToggleFromTheFirstNonEmptyCell) {
    // The first cell is empty and has no characters to judge by, so the state of the pair is
    // decided by the text in the second.
    TableWidgetModel model(QStringLiteral("T"), {cell("A", "r", "c0", {0, 0}), cell("B", "r", "c1", {0, 1}, "bold")});
    const QList<TableCellLocation> both{{0, 0}, {0, 1}};
    model.updateCell({0, 1}, [](TableCellModel cell) {
        MutableAttributedString text(cell.text());
        // Covers characters 1 to 3 of the four and leaves the first one plain, which is enough for
        // the cell not to count as bold.
        text.addAttribute(QStringLiteral("bold"), true, Range(1, 3));
        cell.setText(text);
        return cell;
    });
    EXPECT_FALSE(model.isApplied(InlineStyle::bold, both)) << "bold from the second character on";
    // The cell did not count as bold, so the toggle puts bold on the whole text, character 0
    // included. The returned true is not the new state: the second toggle, which takes bold off,
    // returns true as well, and so does one on an empty list.
    EXPECT_TRUE(model.toggle(InlineStyle::bold, both));
    EXPECT_TRUE(model.isApplied(InlineStyle::bold, both));
    EXPECT_TRUE(model.cellModel(TableCellLocation{0, 1}).text().attribute(QStringLiteral("bold"), 0).isValid());
    EXPECT_TRUE(model.cellModel(TableCellLocation{0, 0}).text().isEmpty());
    EXPECT_TRUE(model.toggle(InlineStyle::bold, both));
    // Character 2 was bold before the first toggle, so this shows that switching off also clears
    // styling that was there earlier.
    EXPECT_FALSE(model.cellModel(TableCellLocation{0, 1}).text().attribute(QStringLiteral("bold"), 2).isValid());
    EXPECT_FALSE(model.isApplied(InlineStyle::bold, {}));
    EXPECT_TRUE(model.toggle(InlineStyle::italic, {}));
}

TEST(TableWidgetModelTests, WidgetDataRoundTripsInRowMajorOrder) {
    // The cells are listed out of order, D first, so the order found in the JSON below must come
    // from their locations and not from this list.
    TableWidgetModel model(QStringLiteral("T"), {cell("D", "r1", "c1", {1, 1}, "d\nsecond line"),
                                                 cell("A", "r0", "c0", {0, 0}, "a", TableTextAlignment::center),
                                                 cell("B", "r0", "c1", {0, 1}), cell("C", "r1", "c0", {1, 0}, "c")});
    // The function gets the cell by value and the cell it returns takes the old one's place;
    // changing the parameter without returning it would have no effect.
    model.updateCell({0, 1}, [](TableCellModel cell) {
        // This cell has no text, so its priority and paragraph identifier have no characters to
        // sit on and are kept beside the text. 0.25 is exact in binary, which lets the decoded
        // float compare equal; the same goes for 0.5 below.
        cell.setEmptyTextAttributes(TableCellModel::EmptyTextAttributes{0.25f, QStringLiteral("PARA")});
        return cell;
    });
    model.updateCell({1, 1}, [](TableCellModel cell) {
        MutableAttributedString text(cell.text());
        text.addAttribute(QStringLiteral("italic"), true, Range(0, 1));
        addInlineMetadata(text, InlineMetadata::paragraphPriority(0.5f), text.wholeRange());
        cell.setText(text);
        return cell;
    });
    // D now carries a line break, a style on its first character and metadata over its whole text,
    // so equality here covers attributed text as well as the plain fields.
    const TableWidgetModel decoded = TableWidgetModel::decodeAttributeWidgetData(model.attributeWidgetData());
    EXPECT_EQ(decoded, model);
    EXPECT_EQ(decoded.attributeWidgetData(), model.attributeWidgetData()) << "the encoding is deterministic";

    const QJsonObject table = tableObject(model);
    const QJsonArray locations = table.value("cellLocations").toArray();
    ASSERT_EQ(locations.size(), 4);
    // Entry 1 is row 0, column 1 and entry 2 is row 1, column 0; writing column by column would
    // swap them.
    EXPECT_EQ(locations.at(1).toObject(), (QJsonObject{{"row", 0}, {"column", 1}}));
    EXPECT_EQ(locations.at(2).toObject(), (QJsonObject{{"row", 1}, {"column", 0}}));
    const QJsonObject first = table.value("tableCellModels").toArray().at(0).toObject();
    // Absent attributes are written as an explicit null under their key instead of being left out.
    // The decoder accepts either, as the next test shows.
    EXPECT_TRUE(first.contains("emptyTextAttributes"));
    EXPECT_TRUE(first.value("emptyTextAttributes").isNull());
    // Center is written as the number 1.
    EXPECT_EQ(first.value("cellAlignment").toInt(), 1);

    // Constructing from data has to give the same table as the static decoding function.
    const TableWidgetModel replaced(model.attributeWidgetData());
    EXPECT_EQ(replaced, model);
}

TEST(TableWidgetModelTests, DecodingIsStrictAboutMembersAndLenientAboutPairs) {
    const TableWidgetModel model;
    const QJsonObject table = tableObject(model);
    // Makes data in which one cell differs from a good table. Qt's JSON objects and arrays are
    // values, so the changed cell has to be put back into its array and the array back into the
    // table. The captured table itself stays as it was, and each call starts from sound data.
    const auto withFirstCell = [&](const std::function<void(QJsonObject &)> &change) {
        QJsonObject changed = table;
        QJsonArray cells = changed.value("tableCellModels").toArray();
        QJsonObject first = cells.at(0).toObject();
        change(first);
        cells.replace(0, first);
        changed.insert("tableCellModels", cells);
        return withTable(changed);
    };
    // A missing alignment falls back to left.
    EXPECT_EQ(TableWidgetModel::decodeAttributeWidgetData(withFirstCell([](QJsonObject &c) { c.remove("cellAlignment"); }))
                  .cellModel(TableCellLocation{0, 0})
                  .cellAlignment(),
              TableTextAlignment::left);
    // A null alignment is tolerated like a missing one, and so is the absence of the empty-text
    // attributes.
    EXPECT_NO_THROW((void)TableWidgetModel::decodeAttributeWidgetData(
        withFirstCell([](QJsonObject &c) { c.insert("cellAlignment", QJsonValue::Null); c.remove("emptyTextAttributes"); })));

    // Each entry spoils one cell in a single way: an alignment out of range, a missing or wrongly
    // typed identifier, text that is not base64, text that is base64 but holds just the header of
    // a binary property list, a negative row, and empty-text attributes with a member left out.
    const QList<std::function<void(QJsonObject &)>> faults{
        [](QJsonObject &c) { c.insert("cellAlignment", 3); },
        [](QJsonObject &c) { c.remove("identifier"); },
        [](QJsonObject &c) { c.insert("rowIdentifier", 7); },
        [](QJsonObject &c) { c.insert("text", "not base64 !"); },
        [](QJsonObject &c) { c.insert("text", QString::fromLatin1(QByteArray("bplist00").toBase64())); },
        [](QJsonObject &c) { c.insert("location", QJsonObject{{"row", -1}, {"column", 0}}); },
        [](QJsonObject &c) { c.insert("emptyTextAttributes", QJsonObject{{"paragraphIdentifier", "P"}}); },
    };
    // The lambdas have no names, so the index in the message is what points to the fault that went
    // undetected.
    for (qsizetype index = 0; index < faults.size(); ++index)
        EXPECT_THROW((void)TableWidgetModel::decodeAttributeWidgetData(withFirstCell(faults.at(index))), TableWidgetDataError)
            << "fault " << index;
    // Valid JSON, but an array at the top where an object is needed.
    EXPECT_THROW((void)TableWidgetModel::decodeAttributeWidgetData("[]"), TableWidgetDataError);

    // Leaves four locations but two cells. They are paired by index, so the surplus locations are
    // dropped without an error.
    QJsonObject shorter = table;
    QJsonArray cells = shorter.value("tableCellModels").toArray();
    cells.removeLast();
    cells.removeLast();
    shorter.insert("tableCellModels", cells);
    const TableWidgetModel paired = TableWidgetModel::decodeAttributeWidgetData(withTable(shorter));
    EXPECT_EQ(paired.cellModels().size(), 2u);
    EXPECT_EQ(paired.tableDimensions(), (TableDimensions{2, 2})) << "dimensions are taken as written";

    QJsonObject huge = table;
    // A million by a million would be 10 to the 12th cells. The size has to be refused as an
    // error, even though the data lists just four cells.
    huge.insert("tableDimensions", QJsonObject{{"numberOfRows", 1000000}, {"numberOfColumns", 1000000}});
    EXPECT_THROW((void)TableWidgetModel::decodeAttributeWidgetData(withTable(huge)), TableWidgetDataError);
    QJsonObject negative = table;
    negative.insert("tableDimensions", QJsonObject{{"numberOfRows", -2}, {"numberOfColumns", 2}});
    EXPECT_THROW((void)TableWidgetModel::decodeAttributeWidgetData(withTable(negative)), TableWidgetDataError);
}

TEST(TableWidgetModelTests, AnEncoderKeptAcrossEditsWritesWhatANewOneWrites) {
    // One encoder follows a table through a run of edits, as a table view's
    // does while typing; after each edit its data must equal a new
    // encoder's, be the JSON writer's own compact form, and decode back.
    TableWidgetModel model(QStringLiteral("T"), {cell("A", "r0", "c0", {0, 0}, "a"), cell("B", "r0", "c1", {0, 1}, "b"),
                                                 cell("C", "r1", "c0", {1, 0}, "c"), cell("D", "r1", "c1", {1, 1})});
    // Returns an edit that appends to cell 0, 0. The outer closure copies the text because the
    // argument is a temporary that is gone by the time the edit runs; the inner one can refer to
    // that copy.
    const auto typed = [](const QString &text) {
        return [text](TableWidgetModel &table) {
            table.updateCell({0, 0}, [&text](TableCellModel changed) {
                changed.setText(AttributedString(changed.text().string() + text));
                return changed;
            });
        };
    };
    // The edits build on one another, so their order matters. From two by two the shape goes to
    // 3×2, 3×3, 2×3, 3×2, 2×3, 2×2 and finally 1×1. The step from 2×3 to 3×2 keeps six cells, so a
    // cell count alone would not reveal the change.
    const std::vector<std::pair<const char *, std::function<void(TableWidgetModel &)>>> edits{
        {"nothing", [](TableWidgetModel &) {}},
        {"a character typed", typed("x")},
        {"another one", typed("y")},
        {"a quote and a non-ASCII character", typed("\"é")},
        {"styled text", [](TableWidgetModel &table) {
             table.updateCell({1, 0}, [](TableCellModel changed) {
                 MutableAttributedString text(changed.text());
                 text.addAttribute(QStringLiteral("italic"), true, Range(0, 1));
                 changed.setText(text);
                 return changed;
             });
         }},
        {"two cells at once, one shorter", [](TableWidgetModel &table) {
             // Two cells change before the next encode, the first getting shorter and the second
             // longer, so the JSON after them shifts by differing amounts.
             table.updateCell({0, 0}, [](TableCellModel changed) {
                 changed.setText(AttributedString(QStringLiteral("a")));
                 return changed;
             });
             table.updateCell({1, 1}, [](TableCellModel changed) {
                 changed.setText(AttributedString(QStringLiteral("a longer text than before")));
                 return changed;
             });
         }},
        {"the last cell after that", [](TableWidgetModel &table) {
             table.updateCell({1, 1}, [](TableCellModel changed) {
                 changed.setText(AttributedString(changed.text().string() + QStringLiteral("!")));
                 return changed;
             });
         }},
        {"empty-text attributes", [](TableWidgetModel &table) {
             table.updateCell({1, 1}, [](TableCellModel changed) {
                 changed.setEmptyTextAttributes(TableCellModel::EmptyTextAttributes{0.5f, QStringLiteral("P")});
                 return changed;
             });
         }},
        {"an alignment", [](TableWidgetModel &table) { table.changeAlignment(1, TableTextAlignment::right); }},
        {"a row added", [](TableWidgetModel &table) { table.addRow(1); }},
        {"a column added", [](TableWidgetModel &table) { table.addColumn(0); }},
        {"a row deleted", [](TableWidgetModel &table) { table.deleteRows(0, 1); }},
        {"as many cells in another shape", [](TableWidgetModel &table) { table.setTableDimensions({3, 2}); }},
        {"and the shape before", [](TableWidgetModel &table) { table.setTableDimensions({2, 3}); }},
        {"a column deleted", [](TableWidgetModel &table) { table.deleteColumns(2, 1); }},
        {"an identifier to escape", [](TableWidgetModel &table) { table.setWidgetIdentifier(QStringLiteral("T\"\\\n")); }},
        {"back to one cell", [](TableWidgetModel &table) { table.setTableDimensions({1, 1}); }},
    };
    // Lives outside the loop, so that it meets each edit with the data of the previous one behind
    // it.
    TableWidgetDataEncoder kept;
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        edit(model);
        const QByteArray data = kept.encode(model);
        EXPECT_EQ(data, TableWidgetDataEncoder().encode(model));
        // Parsing and writing again must reproduce the same bytes. That pins the order of keys,
        // the escapes and the absence of spaces to what Qt's compact writer does.
        EXPECT_EQ(data, QJsonDocument::fromJson(data).toJson(QJsonDocument::Compact));
        EXPECT_EQ(TableWidgetModel::decodeAttributeWidgetData(data), model);
    }
}

TEST(TableWidgetModelTests, AnEncoderThatAdoptsTheDataItReadWritesWhatANewOneWrites) {
    // A table view takes the data its table was read from as its encoder's
    // last data, so that the first keystroke replaces one cell's JSON; data
    // in any other form is written anew. Either way the data after an edit
    // is what a new encoder writes.
    TableWidgetModel model(QStringLiteral("T"), {cell("A", "r0", "c0", {0, 0}, "a"), cell("B", "r0", "c1", {0, 1}, "b"),
                                                 cell("C", "r1", "c0", {1, 0}, "c\"{}"), cell("D", "r1", "c1", {1, 1})});
    const QByteArray own = TableWidgetDataEncoder().encode(model);
    // The same JSON value as the encoder's own data, differing just in its white space.
    const QByteArray indented = QJsonDocument::fromJson(own).toJson(QJsonDocument::Indented);
    const struct {
        const char *name;
        QByteArray data;
        // Whether the encoder is expected to keep the data. The cell cut open ends inside the
        // first cell: from the start of the key, 15 letters and three characters of punctuation
        // leave 12 bytes of the cell's object.
        bool adopted;
    } cases[] = {
        {"the encoder's own form", own, true},
        {"indented JSON", indented, false},
        {"cut short", own.chopped(10), false},
        {"a cell cut open", own.left(own.indexOf("tableCellModels") + 30), false},
        {"empty", QByteArray(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TableWidgetDataEncoder adopting;
        adopting.adopt(c.data, model);
        // Unchanged, an adopted encoder hands back the very bytes it took.
        const QByteArray unchanged = adopting.encode(model);
        // Compares addresses, not contents. Byte arrays share their buffer when copied, so an
        // equal pointer means the adopted data came back without being written again.
        EXPECT_EQ(unchanged.constData() == c.data.constData(), c.adopted);
        // Data that was turned down must not leak into the result: the encoder then writes the
        // model in its own form.
        EXPECT_EQ(unchanged, own);
        TableWidgetModel edited = model;
        // Changes the third of four cells, so the JSON to be replaced has other cells on both
        // sides of it.
        edited.updateCell({1, 0}, [](TableCellModel changed) {
            changed.setText(AttributedString(changed.text().string() + QStringLiteral("x")));
            return changed;
        });
        const QByteArray data = adopting.encode(edited);
        EXPECT_EQ(data, TableWidgetDataEncoder().encode(edited));
        EXPECT_EQ(TableWidgetModel::decodeAttributeWidgetData(data), edited);
    }
}
