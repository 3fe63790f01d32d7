/*
 * Checks the conversion between table paragraphs in a note and the table widget. widgetModel
 * gathers stored paragraphs by the row and column identifiers in their metadata into a
 * TableWidgetModel; the model's attributeWidgetData goes to paragraphs, which gives back pairs of
 * identifier and text. The other way in is a typed marker line, which transformParagraphFromView
 * replaces with a new table, subject to a transform context that must be set beforehand. Clusters
 * that are too large and data that cannot be decoded have to be turned down without losing text.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadataText.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Support/TestSupport.h"
#include "Tables/TableTransformer.h"
#include "Tables/TableWidgetModel.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// One stored cell paragraph: its text, then a removed-in-view newline
// unless it is a middle line of its cell.
AttributedString storedParagraph(const QString &text, const QString &row, const QString &column,
                                 const QString &paragraph, bool lastOfCell = true,
                                 TableTextAlignment alignment = TableTextAlignment::left) {
    MutableAttributedString stored(text);
    // A middle line brings its own line break in the text, as "b\n" does. That break belongs to
    // the cell and must not be marked as removed in view.
    if (lastOfCell) {
        MutableAttributedString newline(QStringLiteral("\n"));
        addInlineMetadata(newline, InlineMetadata::removedInView(), newline.wholeRange());
        stored.append(newline);
    }
    // Added after the newline, so that the metadata covers it too. The cell identifier joins row
    // and column: "r1" and "c0" give "r1c0".
    addInlineMetadata(stored, InlineMetadata::table({"TABLE", row + column, row, column, alignment}), stored.wholeRange());
    addInlineMetadata(stored, InlineMetadata::paragraphIdentifier(paragraph), stored.wholeRange());
    return stored;
}

// Ownership passes from the base pointer to the concrete one. A null model stays null, so callers
// assert before using the result.
std::unique_ptr<TableWidgetModel> modelOf(const TableTransformer &transformer, const QList<AttributedString> &paragraphs) {
    std::unique_ptr<TextViewWidgetModel> model = transformer.widgetModel(paragraphs);
    return std::unique_ptr<TableWidgetModel>(dynamic_cast<TableWidgetModel *>(model.release()));
}

} // namespace

// Cell (0, 1) consists of two paragraphs, P2 and P3. In the model they form one text, "b\nsecond",
// without the closing newline; on the way back they must be two paragraphs again, each with its
// old identifier.
TEST(TableTransformerTests, CellParagraphsRoundTripThroughTheModel) {
    const TableTransformer transformer(genericSheet());
    const QList<AttributedString> stored{storedParagraph("a", "r0", "c0", "P1"),
                                         storedParagraph("b\n", "r0", "c1", "P2", false),
                                         storedParagraph("second", "r0", "c1", "P3"),
                                         storedParagraph("c", "r1", "c0", "P4"), storedParagraph("d", "r1", "c1", "P5")};
    const std::unique_ptr<TableWidgetModel> model = modelOf(transformer, stored);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->widgetIdentifier(), "TABLE");
    EXPECT_EQ(model->tableDimensions(), (TableDimensions{2, 2}));
    EXPECT_EQ(model->cellModel(TableCellLocation{0, 1}).text().string(), "b\nsecond");
    EXPECT_EQ(model->cellModel(TableCellLocation{1, 0}).identifier(), "r1c0");

    // Four cells give five paragraphs, in row order, because the text of one cell is split at its
    // line break.
    const auto paragraphs = transformer.paragraphs(model->attributeWidgetData());
    ASSERT_EQ(paragraphs.size(), 5);
    QStringList texts;
    QStringList identifiers;
    for (const auto &[identifier, text] : paragraphs) {
        texts.append(text.string());
        identifiers.append(identifier);
        EXPECT_EQ(paragraphIdentifier(text, 0), identifier);
        const std::optional<InlineMetadata> table = inlineMetadata(text, Key::table, 0);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->tablePayload()->identifier, "TABLE");
    }
    EXPECT_EQ(texts, (QStringList{"a\n", "b\n", "second\n", "c\n", "d\n"}));
    EXPECT_EQ(identifiers, (QStringList{"P1", "P2", "P3", "P4", "P5"}));
    const AttributedString &middle = paragraphs.at(1).second;
    EXPECT_FALSE(inlineMetadata(middle, Key::removedInView, 1)) << "a line break of the cell's own stays";
    // "second" has six characters, so index 6 is the closing newline that was added again.
    EXPECT_TRUE(inlineMetadata(paragraphs.at(2).second, Key::removedInView, 6));

    // Feeds the written paragraphs back in. An equal model shows that the stored form loses
    // nothing.
    QList<AttributedString> back;
    for (const auto &pair : paragraphs)
        back.append(pair.second);
    EXPECT_EQ(*modelOf(transformer, back), *model);
}

// An empty cell is stored as a lone newline that is removed in view, so its text has no characters
// left to carry attributes. Identifier and priority are kept in emptyTextAttributes instead and
// must return when the paragraphs are written.
TEST(TableTransformerTests, EmptyCellsKeepTheirParagraphIdentity) {
    const TableTransformer transformer(genericSheet());
    MutableAttributedString empty(QStringLiteral("\n"));
    addInlineMetadata(empty, InlineMetadata::removedInView(), empty.wholeRange());
    addInlineMetadata(empty, InlineMetadata::paragraphPriority(0.75f), empty.wholeRange());
    addInlineMetadata(empty, InlineMetadata::paragraphIdentifier(QStringLiteral("EMPTY")), empty.wholeRange());
    addInlineMetadata(empty, InlineMetadata::table({"TABLE", "E", "r0", "c0", TableTextAlignment::left}), empty.wholeRange());
    // Only (r0, c0) and (r1, c1) are stored. Two rows and two columns still make a 2 × 2 table, so
    // two cells are filled in and four paragraphs come out.
    const std::unique_ptr<TableWidgetModel> model = modelOf(transformer, {empty, storedParagraph("x", "r1", "c1", "P")});
    ASSERT_TRUE(model);
    const TableCellModel cell = model->cellModel(TableCellLocation{0, 0});
    ASSERT_TRUE(cell.emptyTextAttributes());
    EXPECT_EQ(cell.emptyTextAttributes()->paragraphIdentifier, "EMPTY");
    EXPECT_FLOAT_EQ(cell.emptyTextAttributes()->paragraphPriority, 0.75f);
    EXPECT_TRUE(model->cellModel(TableCellLocation{0, 1}).text().isEmpty()) << "a missing cell is filled";

    const auto paragraphs = transformer.paragraphs(model->attributeWidgetData());
    ASSERT_EQ(paragraphs.size(), 4);
    EXPECT_EQ(paragraphs.at(0).first, "EMPTY");
    EXPECT_EQ(paragraphs.at(0).second.string(), "\n");
    EXPECT_EQ(inlineMetadata(paragraphs.at(0).second, Key::paragraphPriority, 0), InlineMetadata::paragraphPriority(0.75f));
    // 36 characters is the length of a UUID written without braces.
    EXPECT_EQ(paragraphs.at(1).first.size(), 36) << "an empty cell without stored identity gets a new identifier";
}

// "r2" is met first and becomes row 0, and "r1" becomes row 1; the identifiers are not sorted.
// "more" joins the cell begun by "two", with no break between them because both closing newlines
// are dropped. The empty paragraph and the one without metadata are passed over.
TEST(TableTransformerTests, RowsAreNumberedByFirstAppearance) {
    const TableTransformer transformer(genericSheet());
    const std::unique_ptr<TableWidgetModel> model = modelOf(
        transformer, {storedParagraph("two", "r2", "c", "P1"), storedParagraph("one", "r1", "c", "P2"),
                      storedParagraph("more", "r2", "c", "P3"), AttributedString(), AttributedString("no metadata\n")});
    ASSERT_TRUE(model);
    EXPECT_EQ(model->cellModel(TableCellLocation{0, 0}).text().string(), "twomore");
    EXPECT_EQ(model->cellModel(TableCellLocation{1, 0}).rowIdentifier(), "r1");

    // Nothing here names a cell, so the result is a fresh table with four cells instead of null.
    const std::unique_ptr<TableWidgetModel> fallback = modelOf(transformer, {AttributedString("plain\n")});
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->cellModels().size(), 4u) << "a cluster without usable paragraphs is a new table";
}

// Every paragraph opens a new row and a new column, so a mere 200 paragraphs ask for a full grid.
// The limit applies to the grid, not to the number of paragraphs.
TEST(TableTransformerTests, AClusterBeyondTheCapStaysAsParagraphs) {
    const TableTransformer transformer(genericSheet());
    QList<AttributedString> diagonal;
    for (int index = 0; index < 200; ++index)
        diagonal.append(storedParagraph(QString::number(index), QString("r%1").arg(index), QString("c%1").arg(index),
                                        QString("P%1").arg(index)));
    EXPECT_FALSE(transformer.widgetModel(diagonal)) << "200 rows × 200 columns would be 40,000 cells";

    MutableAttributedString note;
    for (const AttributedString &paragraph : diagonal)
        note.append(paragraph);
    // Copied first, because transformToView edits the note in place. The comparison shows that a
    // refused cluster keeps its text and attributes.
    const AttributedString before = note;
    TableTransformer folding(genericSheet());
    folding.transformToView(note);
    EXPECT_EQ(AttributedString(note), before);
}

// Covers JSON of the wrong shape and text that is not JSON at all. Both give an empty list instead
// of an exception.
TEST(TableTransformerTests, UndecodableWidgetDataGivesNoParagraphs) {
    const TableTransformer transformer(genericSheet());
    EXPECT_TRUE(transformer.paragraphs("{\"value\": 3}").isEmpty());
    EXPECT_TRUE(transformer.paragraphs("garbage").isEmpty());
}

TEST(TableTransformerTests, ATypedMarkerLineBecomesATable) {
    struct Case {
        QString text;
        bool parseMarkdown;
        bool textWasDeleted;
        bool becomesTable;
    };
    // Three or five bars make a table and two do not; trailing spaces are allowed, other text
    // before or after is not. The last two rows repeat a good marker with Markdown parsing off and
    // after a deletion, so deleting down to a bare marker creates no table.
    const QList<Case> cases{
        {"|||\n", true, false, true},     {"|||||   \n", true, false, true}, {"||\n", true, false, false},
        {"||| a\n", true, false, false},  {"a|||\n", true, false, false},    {"|||\n", false, false, false},
        {"|||\n", true, true, false},
    };
    for (const Case &c : cases) {
        TableTransformer transformer(genericSheet());
        transformer.setTransformContext(context(c.parseMarkdown, c.textWasDeleted));
        MutableAttributedString paragraph(c.text);
        addInlineMetadata(paragraph, InlineMetadata::paragraphIdentifier(QStringLiteral("P")), paragraph.wholeRange());
        transformer.transformParagraphFromView(paragraph);
        // A converted line shrinks to a single character that carries the widget type and data.
        // Requiring length 1 also shows that the bars and the newline are gone.
        const bool isTable = paragraph.length() == 1 &&
                             paragraph.attribute(WidgetAttributeName::widgetType, 0).toString() == "table";
        EXPECT_EQ(isTable, c.becomesTable) << c.text.toStdString();
        if (isTable) {
            // The new table takes over the identifier of the line it replaces.
            EXPECT_EQ(paragraphIdentifier(paragraph, 0), "P");
            EXPECT_NO_THROW((void)TableWidgetModel::decodeAttributeWidgetData(
                paragraph.attribute(WidgetAttributeName::widgetData, 0).toByteArray()));
        }
    }

    // A marker line that carries link metadata is left as ordinary text.
    TableTransformer transformer(genericSheet());
    transformer.setTransformContext(context());
    MutableAttributedString linked(QStringLiteral("|||\n"));
    addInlineMetadata(linked, InlineMetadata::link(QStringLiteral("https://example.org")), linked.wholeRange());
    transformer.transformParagraphFromView(linked);
    EXPECT_EQ(linked.string(), "|||\n");
}

TEST(TableTransformerTests, TheDefaultClusterTransformerIsTheTableTransformer) {
    const auto transformers = ParagraphClusterWidgetTransformer::defaultClusterTransformers(genericSheet());
    // Must hold before the next line, since constFirst needs a list that is not empty.
    ASSERT_EQ(transformers.size(), 1);
    EXPECT_TRUE(dynamic_cast<TableTransformer *>(transformers.constFirst().get()));
}
