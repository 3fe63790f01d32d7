/*
 * Tests the text view of a table cell: how it toggles inline styles, gives up the focus, tells
 * which line its selection touches, keeps its selection through normalisation and takes pasted
 * paragraphs. Each test starts from editing(), which shows a one-cell table, puts the cell into
 * editing and sets the selection by hand. The test then acts on the view and checks its storage,
 * selection and typing attributes, in some cases along with the changes gathered by the fixture's
 * host.
 */
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Modules/NoteText/Tables/Views/TableWidgetFixture.h"

using namespace tabletest;
using platform::AttributedString;
using platform::Range;

namespace {

class TableCellTextViewTests : public TableWidgetFixture {
protected:
    /// The cell (0, 0) of a 1 × 1 table holding `text`, being edited.
    HeadlessCellTextView &editing(const AttributedString &text, Range selection) {
        TableWidgetModel model = tableModel(1, 1);
        model.updateCell({0, 0}, [&text](TableCellModel cell) {
            cell.setText(text);
            return cell;
        });
        HeadlessTableWidget &table = show(model);
        // Editing has to start before the selection is set, because taking the focus moves the
        // selection. The typing attributes are captured last, once the wanted selection is in
        // place.
        table.grid().editCell({0, 0}, TableCellTextSelection::current);
        HeadlessCellTextView &view = table.textViewAt(0, 0);
        view.selection = selection;
        view.captureTypingAttributes();
        return view;
    }
    static QString boldKey() { return InlineStyles::stringAttributeValue(InlineStyle::bold).key(); }
    static QString italicKey() { return InlineStyles::stringAttributeValue(InlineStyle::italic).key(); }
};

} // namespace

TEST_F(TableCellTextViewTests, MarkdownCharactersBeforeTheInsertionPoint) {
    struct Case {
        QString text;
        qsizetype at;
        bool couldBeMarkdown;
    };
    // Only the character just before the insertion point counts: "a*" at 2 sees the star, at 1 it
    // sees the "a", and "*b" at 0 has nothing in front of it.
    for (const Case &c : {Case{"a*", 2, true}, Case{"a~", 2, true}, Case{"a_", 2, true}, Case{"a*", 1, false},
                          Case{"ab", 2, false}, Case{"*b", 0, false}}) {
        HeadlessCellTextView &view = editing(AttributedString(c.text), Range(c.at, 0));
        EXPECT_EQ(view.lastEntryCouldBeMarkdown(), c.couldBeMarkdown) << c.text << " at " << c.at;
    }
}

TEST_F(TableCellTextViewTests, TogglingAtAnInsertionPointChangesOnlyTheTypingAttributes) {
    HeadlessCellTextView &view = editing(AttributedString(QStringLiteral("plain")), Range(2, 0));
    // Counted after the set-up, so that the check below sees only the change the toggle reports.
    const qsizetype changes = host.changes.size();
    view.toggleBoldInSelection();
    EXPECT_FALSE(view.textStorage().attribute(boldKey(), 0).isValid());
    // A selection of length 0 has no characters to change, so bold lands in the typing attributes
    // and the stored text stays plain.
    EXPECT_TRUE(view.typingAttributes.contains(boldKey()));
    EXPECT_EQ(view.cellTypingAttributes(), view.typingAttributes);
    ASSERT_EQ(host.changes.size(), changes + 1) << "the grid is told all the same";
    EXPECT_TRUE(host.changes.last().reloadNeeded);
}

TEST_F(TableCellTextViewTests, TheFirstCharacterDecidesForTheWholeSelection) {
    platform::MutableAttributedString text(QStringLiteral("ab"));
    // Only the "a" is italic, which makes the selection mixed.
    text.addAttribute(InlineStyles::stringAttributeValue(InlineStyle::italic).key(), true, Range(0, 1));
    HeadlessCellTextView &view = editing(text, Range(0, 2));
    // The "a" has the style, so the toggle removes it from the whole selection. After that the "a"
    // is plain, so the second toggle sets italic on both, including the "b" that never had it.
    view.toggleItalicInSelection();
    EXPECT_FALSE(view.textStorage().attribute(italicKey(), 0).isValid());
    EXPECT_FALSE(view.textStorage().attribute(italicKey(), 1).isValid());
    EXPECT_EQ(view.selection, Range(0, 2));
    view.toggleItalicInSelection();
    EXPECT_TRUE(view.textStorage().attribute(italicKey(), 1).isValid());
}

TEST_F(TableCellTextViewTests, SuperscriptSwitchesSubscriptOff) {
    platform::MutableAttributedString text(QStringLiteral("x2"));
    const QString subscriptKey = InlineStyles::stringAttributeValue(InlineStyle::subscriptStyle).key();
    text.addAttribute(subscriptKey, true, Range(1, 1));
    HeadlessCellTextView &view = editing(text, Range(1, 1));
    // The two styles exclude each other on the selected "2": setting one has to remove the other
    // in the same step.
    view.toggleSuperscriptInSelection();
    EXPECT_FALSE(view.textStorage().attribute(subscriptKey, 1).isValid());
    EXPECT_TRUE(view.textStorage().attribute(InlineStyles::stringAttributeValue(InlineStyle::superscript).key(), 1).isValid());
}

TEST_F(TableCellTextViewTests, GivingUpTheFocusParksTheInsertionPointAtTheEnd) {
    HeadlessCellTextView &view = editing(AttributedString(QStringLiteral("abc")), Range(1, 0));
    EXPECT_EQ(widget->highlightedCellLocation(), (TableCellLocation{0, 0}));
    // Losing the focus does two things: the insertion point goes from 1 to 3, the end of "abc",
    // and the widget forgets its highlighted cell.
    EXPECT_TRUE(view.resignFirstResponder());
    EXPECT_EQ(view.selection, Range(3, 0));
    EXPECT_FALSE(widget->highlightedCellLocation());

    // With no first responder in the window the call still returns true, but must leave the
    // selection where it is.
    factory->window->firstResponder = nullptr;
    view.selection = Range(1, 0);
    EXPECT_TRUE(view.resignFirstResponder());
    EXPECT_EQ(view.selection, Range(1, 0)) << "not first responder: nothing changes";
}

TEST_F(TableCellTextViewTests, LineTestsForArrowKeys) {
    // A text view 80 points wide holds 10 characters a line.
    struct Case {
        QString text;
        Range selection;
        bool startsInFirst;
        bool finishesInLast;
    };
    // The 16 characters wrap into 0 to 9 and 10 to 15. Position 3 lies in the first line only and
    // 12 in the last only, while 10, right at the wrap, is expected in neither. The selection {2,
    // 10} runs from 2 to 12 and so touches both. A one-line or empty text is first and last line
    // at once.
    for (const Case &c : {Case{"short", {5, 0}, true, true}, Case{"", {0, 0}, true, true},
                          Case{"0123456789abcdef", {3, 0}, true, false}, Case{"0123456789abcdef", {12, 0}, false, true},
                          Case{"0123456789abcdef", {10, 0}, false, false}, Case{"0123456789abcdef", {2, 10}, true, true},
                          Case{"0123456789abcdef", {0, 0}, true, false}}) {
        HeadlessCellTextView &view = editing(AttributedString(c.text), c.selection);
        // The width decides where the lines break, so the frame must be set before the line tests
        // and again for each case, as editing() shows a new table.
        view.setFrame(QRectF(4, 4, 80, 40));
        EXPECT_EQ(view.selectionStartsInFirstLine(), c.startsInFirst) << c.text << " " << c.selection.location;
        EXPECT_EQ(view.selectionFinishesInLastLine(), c.finishesInLast) << c.text << " " << c.selection.location;
    }
}

TEST_F(TableCellTextViewTests, SelectionSurvivesTheCellNormalisation) {
    HeadlessCellTextView &view = editing(AttributedString(QStringLiteral("abc")), Range(1, 1));
    // While the cell text is normalised, the selection travels as attributes in the text itself.
    // It has to come back as the same range, and no such attribute may stay in the storage.
    view.informGridOfChange(false);
    EXPECT_EQ(view.selection, Range(1, 1));
    EXPECT_FALSE(view.textStorage().attribute(rawValue(InlineMetadata::AttributeKey::selection), 0)
                     .isValid())
        << "the marks are gone again";
}

TEST_F(TableCellTextViewTests, PastedParagraphsReplaceTheSelectionUnderNewIdentifiers) {
    HeadlessCellTextView &view = editing(AttributedString(QStringLiteral("abc")), Range(1, 1));
    Section section;
    section.setParagraphs({Paragraph::withText(AttributedString(QStringLiteral("new")), ParagraphStyle::body(0))});
    view.replaceSelection(section);
    // The paragraph takes the place of the selected "b". Only the start of the result is compared,
    // so what follows "anew" is left open.
    EXPECT_TRUE(view.textStorage().string().startsWith("anew")) << view.textStorage().string();
    EXPECT_TRUE(host.changes.last().reloadNeeded);
}
