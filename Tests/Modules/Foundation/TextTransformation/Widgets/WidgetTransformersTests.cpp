/*
 * Checks how widgets replace parts of a note in the editor and turn back into stored text.
 * Horizontal rules cover the case of one character that becomes one widget, with a rule's identity
 * carried in the widget's data. The table double covers the case of several neighbouring
 * paragraphs folded into one widget: it supplies the hooks that name a cluster, build its model
 * and list its paragraphs, while the base class does the folding and expanding under test. The
 * last test places a widget without line feeds around it and follows its selection through the
 * expansion.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Support/TestSupport.h"
#include "Modules/Foundation/TextTransformation/TransformerTestSupport.h"
#include "TextTransformation/Widgets/ParagraphClusterWidgetTransformer.h"
#include "TextTransformation/Widgets/TextViewWidgetTransformer.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

QList<QString> ruleIdentifiers(const AttributedString &text) {
    QList<QString> identifiers;
    // Only ranges that carry rule metadata reach the callback, which is why the payload can be
    // dereferenced without a check.
    enumerateInlineMetadata(text, Key::horizontalRule, std::nullopt, [&](Range, const InlineMetadata &metadata) {
        identifiers.append(*metadata.horizontalRulePayload());
    });
    return identifiers;
}

// Stands in for the table transformer until tables exist: cells carry table
// metadata; a widget's data lists the cells' texts.
class TableDouble : public ParagraphClusterWidgetTransformer {
public:
    using ParagraphClusterWidgetTransformer::ParagraphClusterWidgetTransformer;
    TextViewWidgetType widgetType() const override { return TextViewWidgetType::table; }
    Key metadataAttributeKey() const override { return Key::table; }
    // The metadata must be of the table kind, as the payload is dereferenced unchecked.
    // Neighbouring paragraphs for which this returns the same string end up in one widget.
    QString clusterIdentifier(const InlineMetadata &metadata) const override { return metadata.tablePayload()->identifier; }

    class Model : public TextViewWidgetModel {
    public:
        // The model keeps nothing but the cells' texts. Its identifier is a constant, so two
        // tables differ by their data alone.
        explicit Model(QStringList cells) : m_cells(std::move(cells)) {}
        QString widgetIdentifier() const override { return "TABLE"; }
        // The cells "one" and "two" become {"value":["one","two"]}. The function paragraphs()
        // reads the same key, so the two must change together.
        QByteArray attributeWidgetData() const override {
            return QJsonDocument(QJsonObject{{"value", QJsonArray::fromStringList(m_cells)}}).toJson(QJsonDocument::Compact);
        }

    private:
        QStringList m_cells;
    };

    // Takes one text for each paragraph of the cluster. The strings go in with their line feeds,
    // so paragraphs() has to expect cells that already end in one.
    std::unique_ptr<TextViewWidgetModel> widgetModel(const QList<AttributedString> &texts) const override {
        QStringList cells;
        for (const AttributedString &text : texts)
            cells.append(text.string());
        return std::make_unique<Model>(cells);
    }
    // The opposite of widgetModel(). The data does not hold the cells' former identifiers, so each
    // paragraph is named by its index: "one" and "two" come back as "0" with "one\n" and "1" with
    // "two". Data that is not valid JSON yields an empty list.
    QList<std::pair<QString, AttributedString>> paragraphs(const QByteArray &data) const override {
        QList<std::pair<QString, AttributedString>> result;
        const QJsonArray cells = QJsonDocument::fromJson(data).object().value("value").toArray();
        for (qsizetype index = 0; index < cells.size(); ++index) {
            QString text = cells.at(index).toString();
            // A cell before the last needs a line feed to stay a paragraph of its own, and one
            // that has it gets no second. The last cell stays as stored, because what follows it
            // is for the caller to join.
            if (index + 1 < cells.size() && !text.endsWith('\n'))
                text += '\n';
            result.append({QString::number(index), AttributedString(text)});
        }
        return result;
    }
    // Counts the calls of the paragraph hook, so that a test can tell whether expansion ran it at
    // all.
    int hookCalls = 0;
    void transformParagraphFromView(MutableAttributedString &) override { ++hookCalls; }
};

AttributedString cellParagraph(const QString &text, const QString &table, const QString &paragraph) {
    MutableAttributedString cell(text);
    // Both marks cover the whole text with its line feed, so no character of the paragraph falls
    // outside the cluster.
    addInlineMetadata(cell, InlineMetadata::table({table, paragraph + "-cell", "row", "column", TableTextAlignment::left}), cell.wholeRange());
    addInlineMetadata(cell, InlineMetadata::paragraphIdentifier(paragraph), cell.wholeRange());
    return cell;
}

// Carries no table metadata, which is what separates two clusters in a note.
AttributedString plainParagraph(const QString &text, const QString &paragraph) {
    return withMetadata(text, InlineMetadata::paragraphIdentifier(paragraph));
}

} // namespace

TEST(HorizontalRuleTransformerTests, RuleMarkupOnALineOfItsOwnBecomesARule) {
    // A line counts when it holds a run of markup and nothing else but trailing spaces. An em dash
    // and one hyphen suffice where two hyphens do not, while spaces inside the run or a word
    // before it rule it out. The last case has two such lines around a plain one.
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
        // Putting the identifiers in a set drops repeats, so equal sizes mean that each new rule
        // got an identifier of its own. Only the last case, with two rules, can fail here alone.
        EXPECT_EQ(QSet<QString>(identifiers.cbegin(), identifiers.cend()).size(), c.rules) << c.typed.toStdString();
    }
    HorizontalRuleTransformer transformer(genericSheet());
    MutableAttributedString unparsed("---");
    // Neither of these two contexts lets the markup be converted: the three hyphens stay ordinary
    // text.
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
    // The stored space is replaced, not joined, by the attachment character, so the text keeps its
    // length of one.
    ASSERT_EQ(text.string(), QString(QChar(platform::attachmentCharacter)));
    const QByteArray data = text.attribute(WidgetAttributeName::widgetData, 0).toByteArray();
    const auto model = HorizontalRuleWidgetModel::withAttributeWidgetData(data);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->widgetIdentifier(), "RULE");
    EXPECT_EQ(model->height(), 14);
    // The sheet is changed after the transformer was built. The new height shows at once, so the
    // transformer asks the sheet each time and keeps no copy of the value.
    sheet->setTextSpacing(TextSpacing::extraWide);
    EXPECT_EQ(transformer.ruleHeight(), 18);
    // The view still carries the data made at height 14. Reading it back gives the same stored
    // rule, since the height is a matter of display.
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
    copy.removeAttribute(platform::TextAttributeName::attachment, copy.wholeRange());
    // The copy gets an attachment object of its own but keeps the widget data, so the text now
    // holds two distinct attachments that claim the same rule.
    copy.addAttribute(platform::TextAttributeName::attachment,
                      platform::identityValue(std::make_shared<platform::TextAttachment>()), copy.wholeRange());
    twice.append(copy);
    readBack(transformer, twice);
    EXPECT_EQ(ruleIdentifiers(twice), QList<QString>{"RULE"});
    // Each widget is one character long, so index 1 is the second. It loses the data that would
    // make it a rule with an identifier already in use, yet keeps its attachment.
    EXPECT_FALSE(twice.attribute(WidgetAttributeName::widgetData, 1).isValid());
    EXPECT_TRUE(platform::textAttachment(twice.attribute(platform::TextAttributeName::attachment, 1)));
}

TEST(ParagraphClusterWidgetTransformerTests, ClustersFoldIntoWidgetsAndExpandBack) {
    // Three cells of T1 stand together and a single one of T2 stands alone, with plain paragraphs
    // between them, so a cluster of one is covered too.
    MutableAttributedString note(plainParagraph("intro\n", "P0"));
    note.append(cellParagraph("a\n", "T1", "C1"));
    note.append(cellParagraph("b\n", "T1", "C2"));
    note.append(cellParagraph("c\n", "T1", "C3"));
    note.append(plainParagraph("middle\n", "P1"));
    note.append(cellParagraph("x\n", "T2", "D1"));
    note.append(plainParagraph("end", "P2"));

    TableDouble transformer(genericSheet());
    MutableAttributedString view(note);
    transformer.transformToView(view);
    const QString widget{QChar(platform::attachmentCharacter)};
    // Each cluster shrinks to one attachment character followed by a line feed, which keeps the
    // widget on a line of its own.
    EXPECT_EQ(view.string(), "intro\n" + widget + "\nmiddle\n" + widget + "\nend");
    // "intro\n" takes up indexes 0 to 5, so 6 is the first widget.
    const std::optional<QString> first = paragraphIdentifier(view, 6);
    ASSERT_TRUE(first);
    EXPECT_NE(*first, "C1");

    MutableAttributedString again(note);
    transformer.transformToView(again);
    EXPECT_NE(paragraphIdentifier(again, 6), first) << "a widget is a new paragraph on every rendering";

    transformer.transformFromView(view, QSet<QString>());
    // The last cell was stored as "c\n", and the line feed after the widget stays as well. That is
    // where the empty line before "middle" comes from, and "x" shows the same.
    EXPECT_EQ(view.string(), "intro\na\nb\nc\n\nmiddle\nx\n\nend");
    EXPECT_EQ(transformer.hookCalls, 0) << "an empty set names no paragraph to run the hook on";
}

TEST(ParagraphClusterWidgetTransformerTests, SelectionAndNeighbouringLineFeedsSurviveExpansion) {
    // No line feed stands between the words and the widget, so the expansion has to add one on
    // each side to keep "before" and "after" out of the cells.
    MutableAttributedString view("before");
    TableDouble::Model model({"one", "two"});
    MutableAttributedString widget = widgetAttributedString(TextViewWidgetType::table, model);
    addInlineMetadata(widget, InlineMetadata::selection(InlineMetadata::SelectionStatus::selected), widget.wholeRange());
    view.append(widget);
    view.append(AttributedString("after"));
    TableDouble transformer(genericSheet());
    transformer.transformFromView(view, std::nullopt);
    EXPECT_EQ(view.string(), "before\none\ntwo\nafter");
    // Index 6 is the line feed added after "before". The cells fill 7 to 13, and 14 is the line
    // feed added before "after". The two added characters are marked as lying beside the
    // selection, so the selected range does not grow to take them in.
    EXPECT_EQ(selectionStatus(view, 6), InlineMetadata::SelectionStatus::trailingSelection);
    EXPECT_EQ(selectionStatus(view, 7), InlineMetadata::SelectionStatus::selected);
    EXPECT_EQ(selectionStatus(view, 14), InlineMetadata::SelectionStatus::precedingSelection);
}
