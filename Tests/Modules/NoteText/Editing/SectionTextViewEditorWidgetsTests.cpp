/*
 * Checks how the section editor puts tables and horizontal rules into a note's text and how it
 * passes the focus to them when the caret crosses them. A widget is one attachment character in
 * the text, whose attributes carry its type, identifier and serialized model. Tests on a bare
 * editor look at the text directly after an operation, while tests on a session also commit and
 * look at the stored paragraphs. For the focus tests a recording view is registered under the
 * identifier found in the text, and the editor is then given a selection before and after a move.
 */
#include <gtest/gtest.h>
#include <QJsonObject>
#include <vector>
#include "Models/InlineMetadata.h"
#include "Modules/Library/Controllers/SectionList/HeadlessEditing.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "Modules/NoteText/Tables/Views/HeadlessTableViews.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/WidgetData.h"

using namespace sectioncontrollertest;
using platform::Range;
using Direction = TextViewWidget::SelectionTraversalDirection;

namespace {

/// The first widget character of the view text.
qsizetype widgetLocation(const HeadlessSectionTextView &view) {
    // Gives -1 when the text holds no widget, which is why callers check the result before they
    // use it as a location.
    return view.getTextStorage()->string().indexOf(QChar(platform::attachmentCharacter));
}
qsizetype widgetLocation(const Session &session) {
    return widgetLocation(*session.view);
}

TableWidgetModel shownTable(const HeadlessSectionTextView &view) {
    const qsizetype at = widgetLocation(view);
    EXPECT_GE(at, 0);
    // The expectation above doesn't end the function, so a missing widget (-1) is raised to 0 here
    // to keep the lookup from getting a negative location.
    const QVariantMap attributes = view.getTextStorage()->attributes(std::max<qsizetype>(at, 0));
    EXPECT_EQ(attributes.value(WidgetAttributeName::widgetType).toString(), "table");
    return TableWidgetModel(attributes.value(WidgetAttributeName::widgetData).toByteArray());
}
TableWidgetModel shownTable(const Session &session) {
    return shownTable(*session.view);
}

/// An editor without a controller: what an operation puts into the text,
/// before any rebuild.
struct BareEditor {
    headlessediting::HeadlessEditor editing;
    explicit BareEditor(const QString &text, Range selection) {
        // The text goes in before the selection is set, because the selection's locations refer to
        // that text.
        editing.view->getTextStorage()->replaceCharacters(Range(0, 0), text);
        editing.view->setSelectedRange(selection);
    }
    [[nodiscard]] QString text() const { return editing.view->getTextStorage()->string(); }
};

/// The table cell identifiers of the stored paragraphs, by paragraph text
/// (an empty identifier: no table metadata).
QList<std::pair<QString, QString>> storedCells(const Session &session) {
    QList<std::pair<QString, QString>> cells;
    const QString key = rawValue(InlineMetadata::AttributeKey::table);
    for (const Paragraph &paragraph : session.database->stored.value("N1").paragraphs()) {
        const platform::AttributedString text = paragraph.contentText();
        QString cell;
        // Stops at the first character with a cell identifier, so a paragraph is reported under
        // one cell even if its later characters differ. An empty paragraph never enters the loop
        // and keeps the empty identifier.
        for (qsizetype at = 0; at < text.length() && cell.isEmpty(); ++at) {
            const auto metadata =
                InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, text.attribute(key, at)));
            // Both steps can come up empty: the value may not decode to metadata, and the metadata
            // may be of another kind than a table.
            if (const auto table = metadata ? metadata->tablePayload() : std::nullopt)
                cell = table->cellIdentifier;
        }
        cells.append({text.string(), cell});
    }
    return cells;
}

/// A widget view that takes the focus and remembers from which side.
class FocusTakingWidget : public TextViewWidget {
public:
    std::vector<Direction> traversals; // not a QList: comparing empty ones trips UBSan in Qt
    bool stealFocusIfNeeded(Direction whenSelectionTraverses) override {
        // Records the direction and accepts the focus, so a test can tell both that the editor
        // asked and from which side the caret came.
        traversals.push_back(whenSelectionTraverses);
        return true;
    }
};

} // namespace

TEST(SectionTextViewEditorWidgetsTests, SelectedTextBecomesTheFirstCellOfANewTable) {
    const struct {
        const char *name;
        Range selection;
        QString firstCell;
        QString text; // the text around the widget character "W"
    } cases[] = {
        {"three paragraphs", Range(0, 13), "one\ntwo\nthree", "W\n\nafter"},
        {"an insertion point", Range(14, 0), "", "one\ntwo\nthree\nW\nafter"},
    };
    // "one", "two" and "three" with the line feeds between them are 3 + 1 + 3 + 1 + 5 = 13
    // characters, so Range(0, 13) stops before the line feed that ends "three". That line feed
    // stays behind the one added after the widget, hence two of them before "after". Location 14
    // is the start of "after", where a line feed already stands before the caret and only one is
    // added behind the widget.
    for (const auto &c : cases) {
        BareEditor bare("one\ntwo\nthree\nafter", c.selection);
        bare.editing.editor->changeSelectionIntoTable();
        EXPECT_EQ(bare.text(), QString(c.text).replace(u'W', QChar(platform::attachmentCharacter))) << c.name;
        const TableWidgetModel table = shownTable(*bare.editing.view);
        EXPECT_EQ(table.tableDimensions(), (TableDimensions{2, 2})) << c.name;
        EXPECT_EQ(table.cellModel(TableCellLocation{0, 0}).text().string(), c.firstCell) << c.name;
        // The selected text must go into the first cell alone; the other three cells of the two by
        // two table start empty.
        for (const TableCellLocation at : {TableCellLocation{0, 1}, TableCellLocation{1, 0}, TableCellLocation{1, 1}})
            EXPECT_TRUE(table.cellModel(at).text().string().isEmpty()) << c.name << " " << at.row << "," << at.column;
    }
}

TEST(SectionTextViewEditorWidgetsTests, ATableMadeFromTextIsStoredAsCellParagraphs) {
    Session session(note({"one", "two", "three", "after"}));
    session.view->setSelectedRange(Range(0, 13));
    session.editor->changeSelectionIntoTable();
    session.commit();
    const QList<std::pair<QString, QString>> cells = storedCells(session);
    // Four entries are the least the checks below need: three for the first cell and one for the
    // text after the table. How many paragraphs the empty cells add is left open, so the last
    // entry is found with last() and not by a fixed index.
    ASSERT_GE(cells.size(), 4);
    // The identifier is made during the operation, so it can't be written down in advance. The
    // test takes it from the first paragraph and requires the next two to share it.
    const QString first = cells.at(0).second;
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(cells.at(0), std::pair(QString("one"), first));
    EXPECT_EQ(cells.at(1), std::pair(QString("two"), first));
    EXPECT_EQ(cells.at(2), std::pair(QString("three\n"), first)) << "the cell's end is stored with it";
    EXPECT_EQ(cells.last(), std::pair(QString("after"), QString())) << "the text after the selection stays";

    // The empty cells live on only in their stored line feeds: the table
    // shown again after the save keeps its shape.
    const TableWidgetModel table = shownTable(session);
    EXPECT_EQ(table.tableDimensions(), (TableDimensions{2, 2}));
    EXPECT_EQ(table.cellModel(TableCellLocation{0, 0}).text().string(), "one\ntwo\nthree");
}

// A rule stands in a paragraph of its own: a line feed goes before it unless
// a paragraph ends there, and after it unless one starts after the location.
TEST(SectionTextViewEditorWidgetsTests, RulesGetTheLineBreaksTheyNeed) {
    const struct {
        const char *name;
        qsizetype caret;
        QString expected;
    } cases[] = {
        {"at the start of the text", 0, "\uFFFC\nab\ncd"},
        {"at the end of the text", 5, "ab\ncd\n\uFFFC\n"},
        {"at the start of a paragraph", 3, "ab\n\uFFFC\ncd"},
    };
    // In "ab", line feed, "cd" the caret at 0 has nothing before it and gets one line feed after
    // the rule. At 5 it stands behind "cd", so the rule needs a line feed on both sides. At 3 the
    // earlier line feed already ends "ab", and only the one that separates the rule from "cd" is
    // added.
    for (const auto &c : cases) {
        BareEditor bare("ab\ncd", Range(c.caret, 0));
        bare.editing.editor->changeSelectionIntoHorizontalRule();
        EXPECT_EQ(bare.text(), c.expected) << c.name;

        const QVariantMap attributes = bare.editing.view->getTextStorage()->attributes(widgetLocation(*bare.editing.view));
        EXPECT_EQ(attributes.value(WidgetAttributeName::widgetType).toString(), "horizontalRule") << c.name;
        const auto model = modelInWidgetData(attributes.value(WidgetAttributeName::widgetData).toByteArray());
        ASSERT_TRUE(model) << c.name;
        EXPECT_EQ(model->value("height").toDouble(), 20.0) << c.name;
        // The colour is compared with that of a default model, so the expectation follows the
        // default if it changes.
        EXPECT_EQ(HorizontalRuleWidgetModel::withAttributeWidgetData(attributes.value(WidgetAttributeName::widgetData).toByteArray())
                      ->colorHexString(),
                  HorizontalRuleWidgetModel().colorHexString())
            << c.name << ": black";
        // The identifier is held twice, inside the serialized model and as an attribute of its
        // own. The two must agree, since a view is registered under one and may be looked up by
        // the other.
        EXPECT_EQ(model->value("widgetIdentifier").toString(),
                  attributes.value(WidgetAttributeName::widgetIdentifier).toString())
            << c.name;
        EXPECT_FALSE(attributes.value(WidgetAttributeName::widgetIdentifier).toString().isEmpty()) << c.name;
    }

    // Stored, the rule is a paragraph of its own between the others.
    Session session(note({"ab", "cd"}));
    session.view->setSelectedRange(Range(3, 0));
    session.editor->changeSelectionIntoHorizontalRule();
    session.commit();
    const QList<Paragraph> stored = session.database->stored.value("N1").paragraphs();
    // Must hold before the indexed reads below: "ab", the rule and "cd" make three paragraphs.
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.at(0).contentText().string(), "ab");
    EXPECT_TRUE(stored.at(1).contentText().attribute(rawValue(InlineMetadata::AttributeKey::horizontalRule), 0).isValid());
    EXPECT_EQ(stored.at(2).contentText().string(), "cd");
}

/// The shared table factory for the life of a test.
struct RegisteredTableFactory {
    // The factory is shared by the whole process. Clearing it in the destructor also covers a test
    // that returns early from a failed ASSERT, so no later test finds a factory it didn't
    // register.
    RegisteredTableFactory() { TableWidgetFactory::setShared(std::make_shared<tabletest::HeadlessTableFactory>()); }
    ~RegisteredTableFactory() { TableWidgetFactory::setShared(nullptr); }
    // Copying is ruled out because the copy's destructor would clear the factory while the first
    // object is still in use.
    RegisteredTableFactory(const RegisteredTableFactory &) = delete;
    RegisteredTableFactory &operator=(const RegisteredTableFactory &) = delete;
};

TEST(SectionTextViewEditorWidgetsTests, ArrowKeysOverAWidgetHandItTheFocus) {
    // The widget's character names its view through a fresh widget, which
    // the shared factory makes for a table.
    const RegisteredTableFactory factory;
    Session session(note({"ab", "cd"}));
    // The caret is at the start of "cd", so the table character lands at 3 with plain text before
    // it. The cases below need that room, as they go back to widget - 2.
    session.view->setSelectedRange(Range(3, 0));
    session.editor->changeSelectionIntoTable();
    const qsizetype widget = widgetLocation(session);
    ASSERT_GT(widget, 0);
    auto view = std::make_shared<FocusTakingWidget>();
    // Puts the recording view in place under the table's own identifier, so that a focus request
    // for the table reaches it.
    session.view->setWidgetView(shownTable(session).widgetIdentifier(), view);

    const struct {
        const char *name;
        Range from;
        Range to;
        std::optional<Direction> expected;
    } cases[] = {
        {"forward onto the character after it", Range(widget, 0), Range(widget + 1, 0), Direction::forward},
        {"backward over it", Range(widget + 1, 0), Range(widget, 0), Direction::backward},
        {"from a selection ending before it", Range(widget - 2, 2), Range(widget + 1, 0), Direction::forward},
        {"a move by two", Range(widget - 1, 0), Range(widget + 1, 0), std::nullopt},
        {"a change that selects text", Range(widget, 0), Range(widget, 1), std::nullopt},
        {"over a plain character", Range(0, 0), Range(1, 0), std::nullopt},
        {"no selection before", Range::notFoundRange(), Range(widget + 1, 0), std::nullopt},
    };
    // With the widget at 3, the selection Range(1, 2) ends at 3, and going on to 4 counts as a
    // forward step over the widget. A caret going from 2 to 4 crosses two characters and leaves
    // the widget alone.
    for (const auto &c : cases) {
        // The view is shared by all the cases, so what an earlier one recorded has to go first.
        view->traversals.clear();
        EXPECT_EQ(session.editor->moveSelectionToTextWidgetIfNeeded(c.from, c.to), c.expected.has_value()) << c.name;
        // Comparing the whole list also catches a view that is asked twice, or asked although the
        // editor reports that nothing took the focus.
        EXPECT_EQ(view->traversals,
                  c.expected ? std::vector<Direction>{*c.expected} : std::vector<Direction>{})
            << c.name;
    }

    // The widget's character is still in the text, but no view is registered for it now, so there
    // is nothing to hand the focus to.
    session.view->setWidgetView(shownTable(session).widgetIdentifier(), nullptr);
    EXPECT_FALSE(session.editor->moveSelectionToTextWidgetIfNeeded(Range(widget, 0), Range(widget + 1, 0)))
        << "a widget that is not shown";
}

TEST(SectionTextViewEditorWidgetsTests, WithoutATableFactoryOnlyRulesTakeTheFocus) {
    Session session(note({"ab", "cd", "ef"}));
    session.view->setSelectedRange(Range(3, 0));
    session.editor->changeSelectionIntoTable();
    const qsizetype table = widgetLocation(session);
    ASSERT_GT(table, 0);
    auto tableView = std::make_shared<FocusTakingWidget>();
    session.view->setWidgetView(shownTable(session).widgetIdentifier(), tableView);
    // The table's view is registered and would accept, yet it isn't even asked: without a factory
    // no widget can be made for the table's character, and that widget is what leads to the view.
    EXPECT_FALSE(session.editor->moveSelectionToTextWidgetIfNeeded(Range(table, 0), Range(table + 1, 0)));
    EXPECT_TRUE(tableView->traversals.empty());

    const qsizetype end = session.view->getTextStorage()->length();
    session.view->setSelectedRange(Range(end, 0));
    session.editor->changeSelectionIntoHorizontalRule();
    // Searches from the end, because the table's attachment character comes earlier in the same
    // text.
    const qsizetype rule = session.view->getTextStorage()->string().lastIndexOf(QChar(platform::attachmentCharacter));
    ASSERT_GT(rule, table);
    // The fallback names the table type, so missing attributes fail the next assertion and an
    // empty optional is never dereferenced.
    const auto identifier =
        widgetTypeAndIdentifier(session.view->getTextStorage()->attributes(rule)).value_or(std::pair(TextViewWidgetType::table, QString()));
    ASSERT_EQ(identifier.first, TextViewWidgetType::horizontalRule);
    auto ruleView = std::make_shared<FocusTakingWidget>();
    session.view->setWidgetView(identifier.second, ruleView);
    EXPECT_TRUE(session.editor->moveSelectionToTextWidgetIfNeeded(Range(rule + 1, 0), Range(rule, 0)));
    EXPECT_EQ(ruleView->traversals, std::vector<Direction>{Direction::backward});
}

TEST(SectionTextViewEditorWidgetsTests, AnAttachmentWithoutWidgetAttributesTakesNoFocus) {
    Session session(note({"a", "b"}));
    // Inserts a bare attachment character behind "a". The move from 1 to 2 crosses the same kind
    // of character a widget uses, but no type or identifier goes with it.
    session.view->getTextStorage()->replaceCharacters(
        Range(1, 0), platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>()));
    EXPECT_FALSE(session.editor->moveSelectionToTextWidgetIfNeeded(Range(1, 0), Range(2, 0)));
}
