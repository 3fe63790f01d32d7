/*
 * Checks the transformers that turn stored note text into widget characters for the view and back
 * again. A rule is stored as a space with metadata and a table as a run of cell paragraphs; each
 * becomes one attachment character in the view. The tests follow identifiers, line breaks and
 * selection marks through both directions, since these must survive although the text changes
 * length. Typed rule markup joins on the way back from the view, where it becomes a stored rule.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Support/TestSupport.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "Tables/TableTransformer.h"
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/Widgets/ParagraphClusterWidgetTransformer.h"
#include "TextTransformation/Widgets/TextViewWidgetTransformer.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// Collects the identifiers in text order and keeps duplicates, so callers can test both the number
// of rules and whether their identifiers differ.
QList<QString> ruleIdentifiers(const AttributedString &text) {
    QList<QString> identifiers;
    enumerateInlineMetadata(text, Key::horizontalRule, std::nullopt, [&](Range, const InlineMetadata &metadata) {
        identifiers.append(*metadata.horizontalRulePayload());
    });
    return identifiers;
}

// Derives the cell and row identifiers from the paragraph's, so "C1" gives "C1-cell" and "C1-row".
// Each call therefore makes a row of its own in one shared column, and paragraphs with the same
// table identifier form one table.
AttributedString cellParagraph(const QString &text, const QString &table, const QString &paragraph) {
    MutableAttributedString cell(text);
    addInlineMetadata(cell, InlineMetadata::table({table, paragraph + "-cell", paragraph + "-row", "column", TableTextAlignment::left}), cell.wholeRange());
    addInlineMetadata(cell, InlineMetadata::paragraphIdentifier(paragraph), cell.wholeRange());
    return cell;
}

AttributedString plainParagraph(const QString &text, const QString &paragraph) {
    return withMetadata(text, InlineMetadata::paragraphIdentifier(paragraph));
}

} // namespace

TEST(HorizontalRuleTransformerTests, RuleMarkupOnALineOfItsOwnBecomesARule) {
    // Two hyphens are too few, but an em dash followed by a hyphen counts, although it also has
    // just two characters. Trailing spaces are allowed; spaces between the marks or text before
    // them are not.
    const struct {
        QString typed;
        int rules;
    } cases[] = {
        {"---", 1},         {"*****", 1},  {"===  ", 1}, {"\u2014-", 1}, {"--", 0},
        {"- - -", 0},       {"a ---", 0},  {"---\nx\n***", 2},
    };
    for (const auto &c : cases) {
        HorizontalRuleTransformer transformer(genericSheet());
        MutableAttributedString text(c.typed);
        readBack(transformer, text);
        const QList<QString> identifiers = ruleIdentifiers(text);
        EXPECT_EQ(identifiers.size(), c.rules) << c.typed.toStdString();
        // A set drops duplicates, so equal sizes prove that each rule got an identifier of its
        // own, as the two rules in the last case need.
        EXPECT_EQ(QSet<QString>(identifiers.cbegin(), identifiers.cend()).size(), c.rules) << c.typed.toStdString();
    }
    HorizontalRuleTransformer transformer(genericSheet());
    MutableAttributedString unparsed("---");
    // The same markup that became a rule above stays as typed in this context and the next, so the
    // conversion depends on the context as well as on the text.
    readBack(transformer, unparsed, context(false));
    EXPECT_EQ(unparsed.string(), "---");
    MutableAttributedString deleted("---");
    readBack(transformer, deleted, context(true, true));
    EXPECT_EQ(deleted.string(), "---");
}

TEST(HorizontalRuleTransformerTests, AStoredRuleKeepsItsIdentifierAndTakesTheSpacingsHeight) {
    const auto sheet = genericSheet();
    HorizontalRuleTransformer transformer(sheet);
    MutableAttributedString text(withMetadata(" ", InlineMetadata::horizontalRule("RULE")));
    transformer.transformToView(text, ParagraphStyle::body(0), {});
    ASSERT_EQ(text.string(), QString(QChar(platform::attachmentCharacter)));
    const QByteArray data = text.attribute(WidgetAttributeName::widgetData, 0).toByteArray();
    const auto model = HorizontalRuleWidgetModel::withAttributeWidgetData(data);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->widgetIdentifier(), "RULE");
    EXPECT_EQ(model->height(), 14);
    // The transformer shares this sheet, so a spacing set after construction changes its height
    // from 14 to 18 without a new transformer.
    sheet->setTextSpacing(TextSpacing::extraWide);
    EXPECT_EQ(transformer.ruleHeight(), 18);
    // The widget data in the text still says 14 at this point. Reading back must not depend on it
    // matching the sheet's current height.
    readBack(transformer, text);
    EXPECT_EQ(text.string(), " ");
    EXPECT_EQ(ruleIdentifiers(text), QList<QString>{"RULE"});
}

TEST(HorizontalRuleTransformerTests, ASecondWidgetWithTheSameDataLosesItsWidgetAttributes) {
    HorizontalRuleTransformer transformer(genericSheet());
    MutableAttributedString text(withMetadata(" ", InlineMetadata::horizontalRule("RULE")));
    transformer.transformToView(text, ParagraphStyle::body(0), {});
    MutableAttributedString twice(text);
    MutableAttributedString copy(text);
    // The copy gets an attachment object of its own but keeps the widget data. With the same
    // attachment, both characters would carry equal attributes and could not be told apart as two
    // widgets.
    copy.removeAttribute(platform::TextAttributeName::attachment, copy.wholeRange());
    copy.addAttribute(platform::TextAttributeName::attachment,
                      platform::identityValue(std::make_shared<platform::TextAttachment>()), copy.wholeRange());
    twice.append(copy);
    readBack(transformer, twice);
    EXPECT_EQ(ruleIdentifiers(twice), QList<QString>{"RULE"});
    // The first widget turned into a one-character space, so the duplicate is still at index 1. It
    // keeps its attachment and loses just the widget attributes, which prevents two stored rules
    // with the identifier RULE.
    EXPECT_FALSE(twice.attribute(WidgetAttributeName::widgetData, 1).isValid());
    EXPECT_TRUE(platform::textAttachment(twice.attribute(platform::TextAttributeName::attachment, 1)));
}

TEST(ParagraphClusterWidgetTransformerTests, ClustersFoldIntoWidgetsAndExpandBack) {
    MutableAttributedString note(plainParagraph("intro\n", "P0"));
    note.append(cellParagraph("a\n", "T1", "C1"));
    note.append(cellParagraph("b\n", "T1", "C2"));
    note.append(cellParagraph("c\n", "T1", "C3"));
    note.append(plainParagraph("middle\n", "P1"));
    note.append(cellParagraph("x\n", "T2", "D1"));
    // This paragraph looks like table markup but has no table metadata, so it must stay text in
    // both directions.
    note.append(plainParagraph("|||\n", "P2"));
    note.append(plainParagraph("end", "P3"));

    TableTransformer transformer(genericSheet());
    MutableAttributedString view(note);
    transformer.transformToView(view);
    const QString widget{QChar(platform::attachmentCharacter)};
    // Three neighbouring cells of T1 fold into one widget, and the single cell of T2 into another.
    // The ordinary paragraph between them is untouched.
    EXPECT_EQ(view.string(), "intro\n" + widget + "\nmiddle\n" + widget + "\n|||\nend");
    const std::optional<QString> first = paragraphIdentifier(view, 6);
    ASSERT_TRUE(first);
    EXPECT_NE(*first, "C1");

    MutableAttributedString again(note);
    transformer.transformToView(again);
    EXPECT_NE(paragraphIdentifier(again, 6), first) << "a widget is a new paragraph on every rendering";

    transformer.transformFromView(view, QSet<QString>());
    // Each widget's own line break goes with it: the note's text comes back.
    EXPECT_EQ(view.string(), "intro\na\nb\nc\nmiddle\nx\n|||\nend")
        << "an empty set names no paragraph to run the marker hook on";
    // Offsets in the expanded text: "intro" and its line break fill 0 to 5, the cells of T1 start
    // at 6, 8 and 10, "middle" starts at 12, the cell of T2 at 19 and the markup paragraph at 21.
    // Every cell has its original paragraph identifier back, not the temporary one of the widget.
    for (const auto &[at, identifier] : QList<std::pair<qsizetype, QString>>{{6, "C1"}, {8, "C2"}, {10, "C3"}, {19, "D1"}, {21, "P2"}})
        EXPECT_EQ(paragraphIdentifier(view, at), identifier);
}

TEST(ParagraphClusterWidgetTransformerTests, SelectionAndNeighbouringLineFeedsSurviveExpansion) {
    // The widget is put straight between two words with no line breaks, so expansion has to add
    // one on each side to keep the cells in paragraphs of their own.
    MutableAttributedString view("before");
    TableWidgetModel model(QStringLiteral("T"),
                           {TableCellModel("A", "T", "r0", "c", TableTextAlignment::left, {0, 0}, AttributedString("one")),
                            TableCellModel("B", "T", "r1", "c", TableTextAlignment::left, {1, 0}, AttributedString("two"))});
    MutableAttributedString widget = widgetAttributedString(TextViewWidgetType::table, model);
    addInlineMetadata(widget, InlineMetadata::selection(InlineMetadata::SelectionStatus::selected), widget.wholeRange());
    view.append(widget);
    view.append(AttributedString("after"));
    TableTransformer transformer(genericSheet());
    transformer.transformFromView(view, std::nullopt);
    // The last cell's stored line break comes before the one added towards "after".
    EXPECT_EQ(view.string(), "before\none\ntwo\n\nafter");
    // The added break at 6 lies before the selected cells and is marked as trailing into the
    // selection. The cells fill 7 to 14 and inherit the widget's selected mark. The added break at
    // 15 follows them and is marked as preceded by the selection.
    EXPECT_EQ(selectionStatus(view, 6), InlineMetadata::SelectionStatus::trailingSelection);
    EXPECT_EQ(selectionStatus(view, 7), InlineMetadata::SelectionStatus::selected);
    EXPECT_EQ(selectionStatus(view, 14), InlineMetadata::SelectionStatus::selected);
    EXPECT_EQ(selectionStatus(view, 15), InlineMetadata::SelectionStatus::precedingSelection);
}
