/*
 * Checks the block of table cells that copy and paste hand around. A list of CellContent becomes a
 * CopiedCells, which sorts and validates it; the block can then be encoded to JSON and decoded
 * again, turned into rich text, shifted, given new identities, or passed to a TableWidgetModel as
 * a new table or a paste. Failures arrive as exceptions whose type tells the stage: DecodingError
 * for a malformed payload, CellContentError for text that does not unarchive, CopiedCellsError for
 * a block that breaks the rules on locations or size.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include "Core/DecodingError.h"
#include "Models/InlineMetadataText.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Support/TestSupport.h"
#include "Tables/CopiedCells/CopiedCells.h"
#include "Tables/CopiedCells/CopiedCellsError.h"
#include "Tables/TableWidgetModel.h"

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;

namespace {

// The identifier covers the whole text, so it can be read at index 0 later to tell which cell a
// text came from.
AttributedString identifiedText(const QString &text, const QString &paragraph) {
    MutableAttributedString result(text);
    addInlineMetadata(result, InlineMetadata::paragraphIdentifier(paragraph), result.wholeRange());
    return result;
}

// The paragraph identifier is built from the original location: a cell made at (1, 2) carries
// "P-1-2" and keeps showing its origin after the block has been moved.
CellContent content(qint64 row, qint64 column, const QString &text,
                    TableTextAlignment alignment = TableTextAlignment::left) {
    return CellContent({row, column}, identifiedText(text, QStringLiteral("P-%1-%2").arg(row).arg(column)), alignment);
}

CopiedCells block(const QList<CellContent> &contents) {
    return CopiedCells(contents);
}

// Runs the action and returns the case of the CopiedCellsError it throws. Any other exception
// passes through and fails the test in gtest.
CopiedCellsError::Case refusal(const std::function<void()> &run) {
    try {
        run();
    } catch (const CopiedCellsError &error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "not refused";
    // Only satisfies the return type. It could equal the case a caller expects, so the ADD_FAILURE
    // above is what makes the test fail.
    return CopiedCellsError::Case::noCellsFound;
}

// An empty array still makes a well-formed payload, which lets a test get past decoding and reach
// the rule against empty blocks.
QByteArray payload(const QJsonArray &contents) {
    return QJsonDocument(QJsonObject{{"cellContents", contents}}).toJson(QJsonDocument::Compact);
}

// Takes the alignment as a raw number and the text as a raw string, so that tests can also write
// values the encoder would not produce.
QJsonObject cellObject(qint64 row, qint64 column, const QString &textData, qint64 alignment = 0) {
    return {{"location", QJsonObject{{"row", row}, {"column", column}}}, {"textData", textData}, {"cellAlignment", alignment}};
}

// Accepts any QVariant, so a test can build a sound archive that holds the wrong class.
QString archivedText(const QVariant &value) {
    return QString::fromLatin1(platform::KeyedArchive::archivedData(value).toBase64());
}

// A cell's alignment lives in two places, the cell itself and the paragraph style of its text.
// This reads the second, so that tests can check that both agree.
platform::TextAlignment alignmentOfText(const TableCellModel &cell) {
    return cell.text().attribute(platform::TextAttributeName::paragraphStyle, 0).value<platform::TextParagraphStyle>().alignment;
}

} // namespace

// Cells are ordered by row, then column, whatever order they are given in. The ranges exclude
// their end: rows 0 and 1 give (0, 2). The last cell in order is C at (1, 0), so the column range
// ends at 0 + 1 = 1 although B sits in column 1.
TEST(CopiedCellsTests, SortsRowMajorAndRefusesEmptyNegativeDuplicateAndHugeBlocks) {
    const CopiedCells cells = block({content(1, 0, "C"), content(0, 1, "B"), content(0, 0, "A")});
    EXPECT_EQ(cells.locations(), (QList<TableCellLocation>{{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(cells.topLeftCellContent().text().string(), "A");
    EXPECT_EQ(cells.bottomRightCellContent().text().string(), "C");
    EXPECT_EQ(cells.rowRange(), (std::pair<qint64, qint64>(0, 2)));
    EXPECT_EQ(cells.columnRange(), (std::pair<qint64, qint64>(0, 1)));

    // Size is judged by the area the locations span, not by the number of cells: two cells at (0,
    // 0) and (200, 200) span 201 × 201 = 40,401 positions and are refused.
    const struct {
        const char *name;
        QList<CellContent> contents;
        CopiedCellsError::Case expected;
    } refused[] = {
        {"empty", {}, CopiedCellsError::Case::noCellsFound},
        {"negative row", {content(-1, 0, "A")}, CopiedCellsError::Case::invalidLocation},
        {"negative column", {content(0, 0, "A"), content(0, -3, "B")}, CopiedCellsError::Case::invalidLocation},
        {"duplicate", {content(2, 2, "A"), content(2, 2, "B")}, CopiedCellsError::Case::invalidLocation},
        {"far apart", {content(0, 0, "A"), content(200, 200, "B")}, CopiedCellsError::Case::tooLarge},
        {"one huge location", {content(0, 0, "A"), content(0, qint64(1) << 62, "B")}, CopiedCellsError::Case::tooLarge},
    };
    for (const auto &c : refused)
        EXPECT_EQ(refusal([&] { (void)CopiedCells(c.contents); }), c.expected) << c.name;
}

// Locations are written as they are, without moving the block to the origin, so the first cell
// still says row 3, column 1.
TEST(CopiedCellsTests, PasteboardFormRoundTripsThroughTheKeyedArchive) {
    const CopiedCells cells = block({content(3, 1, "A", TableTextAlignment::right), content(3, 2, "Bee\nline")});
    const QByteArray data = cells.encoded();
    const QJsonObject first = QJsonDocument::fromJson(data).object().value("cellContents").toArray().at(0).toObject();
    EXPECT_EQ(first.value("location").toObject(), (QJsonObject{{"row", 3}, {"column", 1}}));
    // Alignment is stored as a number, with 2 for right. Changing that mapping would change the
    // meaning of payloads already written.
    EXPECT_EQ(first.value("cellAlignment").toInt(), 2);
    EXPECT_TRUE(first.value("textData").isString());
    EXPECT_EQ(CopiedCells::decoded(data), cells);
    EXPECT_EQ(CopiedCells::pasteboardType(), "com.tarvelo.ondrix.tableCells");
}

TEST(CopiedCellsTests, OutsidePayloadsAreRefusedWithTheRightError) {
    const QString text = archivedText(QVariant::fromValue(AttributedString("x")));
    // Catches one exception type only. A different one escapes and fails the test, so an error of
    // the wrong kind cannot pass as a refusal.
    const auto decodingFails = [](const QByteArray &data) {
        try {
            (void)CopiedCells::decoded(data);
        } catch (const DecodingError &) {
            return true;
        }
        return false;
    };
    // Checks the error case as well as the type, since CellContentError can carry more than one
    // case.
    const auto unarchivingFails = [](const QByteArray &data) {
        try {
            (void)CopiedCells::decoded(data);
        } catch (const CellContentError &error) {
            return error.errorCase() == CellContentError::Case::failedToUnarchiveText;
        }
        return false;
    };
    EXPECT_TRUE(decodingFails("not json"));
    EXPECT_TRUE(decodingFails(R"({"cells":[]})"));
    EXPECT_TRUE(decodingFails(payload({QJsonObject{{"location", QJsonObject{{"row", 0}}}, {"textData", text}, {"cellAlignment", 0}}})));
    EXPECT_TRUE(decodingFails(payload({cellObject(0, 0, text, 3)}))) << "no such alignment";
    // JSON numbers may have fractions. A row of 0.5 must be refused, not cut down to row 0.
    EXPECT_TRUE(decodingFails(payload({QJsonObject{{"location", QJsonObject{{"row", 0.5}, {"column", 0}}}, {"textData", text}, {"cellAlignment", 0}}})));
    // A lenient base64 decoder that skips foreign characters would accept this text, so the
    // decoding has to be strict.
    EXPECT_TRUE(decodingFails(payload({cellObject(0, 0, "%%%not base64")})));
    // Valid base64 that starts like a binary property list, so it passes the payload checks and
    // fails only when the text is unarchived.
    EXPECT_TRUE(unarchivingFails(payload({cellObject(0, 0, QString::fromLatin1(QByteArray("bplist00garbage").toBase64()))})));
    EXPECT_TRUE(unarchivingFails(payload({cellObject(0, 0, archivedText(QStringLiteral("a plain string")))})))
        << "an archive of another class is no cell text";

    // From here on the payloads are well formed, and it is the block rules that refuse them:
    // decoding applies the same limits as direct construction.
    EXPECT_EQ(refusal([&] { (void)CopiedCells::decoded(payload({})); }), CopiedCellsError::Case::noCellsFound);
    EXPECT_EQ(refusal([&] { (void)CopiedCells::decoded(payload({cellObject(0, -1, text)})); }),
              CopiedCellsError::Case::invalidLocation);
    EXPECT_EQ(refusal([&] { (void)CopiedCells::decoded(payload({cellObject(1, 1, text), cellObject(1, 1, text)})); }),
              CopiedCellsError::Case::invalidLocation);
    // The row number is below 2^53, so a JSON double holds it exactly and the refusal comes from
    // the size of the block, not from reading the number.
    EXPECT_EQ(refusal([&] { (void)CopiedCells::decoded(payload({cellObject(0, 0, text), cellObject(4000000000000000, 0, text)})); }),
              CopiedCellsError::Case::tooLarge);
}

// Each cell is followed by a tab, and rows are parted by a line break. Once one cell contains a
// line break itself, the whole block uses blank lines instead, which is why the single-line "B"
// also ends in two breaks.
TEST(CopiedCellsTests, RichTextSeparatesCellsByTabsOrBlankLinesAndRowsByLineBreaks) {
    EXPECT_EQ(block({content(0, 0, "A"), content(0, 1, "B"), content(1, 0, "C"), content(1, 1, "D")}).richText().string(),
              "A\tB\t\nC\tD\t");
    EXPECT_EQ(block({content(0, 0, "A\nA"), content(0, 1, "B")}).richText().string(), "A\nA\n\nB\n\n");
    // The block starts at row 2, yet only one break is written: skipped rows are not counted.
    EXPECT_EQ(block({content(2, 0, "E"), content(2, 1, "F")}).richText().string(), "\nE\tF\t")
        << "a block below the first row starts with a line break";
    const AttributedString rich = block({content(0, 0, "A"), content(0, 1, "B")}).richText();
    EXPECT_EQ(paragraphIdentifier(rich, 0), "P-0-0") << "each cell keeps its own attributes";
    // The string is "A\tB\t", so index 1 is the first separator.
    EXPECT_TRUE(rich.attributes(1).isEmpty()) << "separators carry none";
}

// The block is moved so that its corner lands on the given location: from (4, 3) to (0, 1) is four
// rows up and two columns left, which takes (5, 4) to (1, 2).
TEST(CopiedCellsTests, ShiftMovesTheBlockCornerToTheOriginAndFitGrowsOnly) {
    const CopiedCells cells = block({content(4, 3, "A"), content(4, 4, "B"), content(5, 3, "C"), content(5, 4, "D")});
    EXPECT_EQ(cells.shifted({0, 1}).locations(), (QList<TableCellLocation>{{0, 1}, {0, 2}, {1, 1}, {1, 2}}));
    // Ten rows already cover row 5 and stay; two columns do not reach column 4, so the width
    // becomes 5.
    EXPECT_EQ(cells.tableDimensionsToFit({10, 2}), (TableDimensions{10, 5}));

    // A ragged block from another writer: (0, 5) first, (1, 0) below it.
    const CopiedCells ragged = block({content(0, 5, "A"), content(1, 0, "B")});
    // The smallest column, 0, is the reference here. Measuring from the first cell's column 5
    // would push B to column -5.
    EXPECT_EQ(ragged.shifted({0, 0}).locations(), (QList<TableCellLocation>{{0, 5}, {1, 0}})) << "never negative";
    EXPECT_EQ(refusal([&] { (void)cells.shifted({0, qint64(1) << 62}); }), CopiedCellsError::Case::tooLarge);
}

TEST(CopiedCellsTests, ReidentifiedCellsShareNoParagraphIdentity) {
    const CopiedCells cells = block({content(0, 0, "A"), content(0, 1, "B")});
    const CopiedCells once = cells.reidentified();
    const CopiedCells twice = cells.reidentified();
    // A cell without an identifier enters the set as an empty string, which the second check below
    // rules out. Two cells in three blocks must then give 2 × 3 = 6 distinct identifiers.
    QSet<QString> identities;
    for (const CopiedCells *copy : {&cells, &once, &twice})
        for (const CellContent &cell : copy->cellContents())
            identities.insert(paragraphIdentifier(cell.text(), 0).value_or(QString()));
    EXPECT_EQ(identities.size(), 6);
    EXPECT_FALSE(identities.contains(QString()));
    EXPECT_EQ(once.cellContents().at(1).text().string(), "B");
    EXPECT_EQ(once.locations(), cells.locations());
}

// A new table starts at the origin and is as large as the area the block spans, so a lone cell
// copied from (7, 9) becomes a 1 × 1 table.
TEST(CopiedCellsTests, ANewTableFromCopiedCellsKeepsTheirAlignments) {
    const TableWidgetModel single(block({content(7, 9, "only")}));
    EXPECT_EQ(single.tableDimensions(), (TableDimensions{1, 1}));
    EXPECT_EQ(single.cellModel(TableCellLocation{0, 0}).text().string(), "only");

    // Three cells spanning 2 × 2: nothing was copied for (2, 2), so the table has to fill (1, 1)
    // itself.
    const TableWidgetModel model(block({content(1, 1, "A", TableTextAlignment::right), content(1, 2, "B"),
                                        content(2, 1, "C", TableTextAlignment::center)}));
    EXPECT_EQ(model.tableDimensions(), (TableDimensions{2, 2}));
    EXPECT_EQ(model.cellModel(TableCellLocation{0, 0}).cellAlignment(), TableTextAlignment::right);
    EXPECT_EQ(alignmentOfText(model.cellModel(TableCellLocation{0, 0})), platform::TextAlignment::right);
    EXPECT_EQ(model.cellModel(TableCellLocation{1, 0}).cellAlignment(), TableTextAlignment::center);
    EXPECT_EQ(model.cellModel(TableCellLocation{1, 1}).text().string(), "") << "no content: an empty cell";
    EXPECT_EQ(paragraphIdentifier(model.cellModel(TableCellLocation{0, 1}).text(), 0), "P-1-2")
        << "the copied paragraph identities stay";
}

// A 2 × 3 block pasted at (4, 1) reaches row 5 and column 3, so the 5 × 3 table grows to 6 × 4,
// which makes 24 cells.
TEST(CopiedCellsTests, PastingGrowsTheTableAndKeepsTheTargetAlignment) {
    TableWidgetModel table;
    table.setTableDimensions({5, 3});
    // Aligns column 2 before the paste. The centred "b" lands there at (4, 2) and must take over
    // the right alignment.
    table.changeAlignment(2, TableTextAlignment::right);
    // Read before the paste, so that it can show that the cell was filled in place and not
    // replaced.
    const QString targetIdentifier = table.cellModel(TableCellLocation{4, 2}).identifier();
    const CopiedCells copied = block({content(0, 0, "a"), content(0, 1, "b", TableTextAlignment::center),
                                      content(0, 2, "c"), content(1, 0, "d"), content(1, 1, "e"), content(1, 2, "f")});
    // The returned block holds the cells at their locations in this table, hence the ranges that
    // start at row 4 and column 1.
    const CopiedCells pasted = table.paste(copied, {4, 1});
    EXPECT_EQ(table.tableDimensions(), (TableDimensions{6, 4}));
    EXPECT_EQ(pasted.rowRange(), (std::pair<qint64, qint64>(4, 6)));
    EXPECT_EQ(pasted.columnRange(), (std::pair<qint64, qint64>(1, 4)));
    EXPECT_EQ(table.cellModel(TableCellLocation{4, 1}).text().string(), "a");
    EXPECT_EQ(table.cellModel(TableCellLocation{5, 3}).text().string(), "f");
    const TableCellModel &target = table.cellModel(TableCellLocation{4, 2});
    EXPECT_EQ(target.identifier(), targetIdentifier) << "targets keep their identity";
    EXPECT_EQ(target.cellAlignment(), TableTextAlignment::right) << "the copied alignment is not applied";
    EXPECT_EQ(alignmentOfText(target), platform::TextAlignment::right);
    EXPECT_EQ(table.cellModels().size(), 24u);

    // A 100 × 100 table is still accepted. Pasting at column 100 would need a 101st column, or
    // 10,100 cells, and is refused.
    TableWidgetModel wide;
    wide.setTableDimensions({100, 100});
    const TableWidgetModel before = wide;
    EXPECT_EQ(refusal([&] { (void)wide.paste(block({content(0, 0, "x")}), {0, 100}); }), CopiedCellsError::Case::tooLarge);
    EXPECT_EQ(wide, before) << "a refused paste changes nothing";
}

// Guards the stored format: a payload kept as a file must go on decoding. ONDRIX_TEST_SOURCE_DIR
// has to name the folder that contains Fuzz, or the open fails and the assert ends the test.
TEST(CopiedCellsTests, AStoredPayloadStillReads) {
    QFile file(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + "/Fuzz/corpus/FuzzCopiedCells/two-by-two.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const CopiedCells cells = CopiedCells::decoded(file.readAll());
    EXPECT_EQ(cells.locations(), (QList<TableCellLocation>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // Compares cells, not bytes, so encoding again need not reproduce the file exactly.
    EXPECT_EQ(CopiedCells::decoded(cells.encoded()), cells);
}
