/*
 * Runs the editor's checklist commands on a session built from a small note and checks the
 * outcome. A test lays out styled paragraphs, sets a selection or insertion point, sorts or
 * toggles, then commits and reads the note "N1" back from the session's database. The commit has
 * to come before that read, because the expectations are about the stored note and not the text in
 * the view.
 */
#include <gtest/gtest.h>
#include "Models/ParagraphStyle.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "Platform/Values/AttributedString.h"

using namespace sectioncontrollertest;
using platform::Range;
using PS = ParagraphStyle;

namespace {

PS item(bool checked, quint64 level = 0) {
    return PS::checklist(level, checked);
}

Session sessionWith(const QList<std::pair<QString, PS>> &paragraphs) {
    // Identifiers follow the starting order ("p0", "p1" and so on), so a test can tell after a
    // sort which paragraph went where.
    QList<Paragraph> made;
    for (qsizetype index = 0; index < paragraphs.size(); ++index)
        made.append(styled("p" + QString::number(index), paragraphs.at(index).first, paragraphs.at(index).second,
                           float(index)));
    return Session(noteWith(made));
}

QStringList storedTexts(const Session &session) {
    return texts(session.database->stored.value("N1"));
}

/// The range from the start of one paragraph's text to the end of another's.
Range spanning(const Session &session, const QString &from, const QString &to) {
    // Both texts are found by their first occurrence, so they must be unique in the note, and
    // `from` must come before `to`. In "a\nb\nc\nd", from "a" to "b" gives start 0 and length 2 +
    // 1 - 0 = 3.
    const qsizetype start = session.text().indexOf(from);
    return Range(start, session.text().indexOf(to) + to.size() - start);
}

} // namespace

TEST(SectionTextViewEditorChecklistTests, CheckedItemsSortBelow) {
    // Sorting is stable: with the caret in "b" the unchecked b, d keep their order and the checked
    // a, c follow in theirs. With only "a" to "b" selected, "a" drops below the whole list, past
    // "d", while the checked "c" stays put.
    const QList<std::pair<QString, PS>> list{{"a", item(true)}, {"b", item(false)}, {"c", item(true)}, {"d", item(false)}};
    const struct {
        const char *name;
        QList<std::pair<QString, PS>> paragraphs;
        QString from;
        QString to; // empty: insertion point in `from`
        QStringList expected;
    } cases[] = {
        {"insertion point sorts the whole list", list, "b", "", {"b", "d", "a", "c"}},
        {"selection moves only its own checked items", list, "a", "b", {"b", "c", "d", "a"}},
        {"nested lines move with their item",
         {{"a", item(true)}, {"a1", PS::body(1)}, {"a2", item(false, 1)}, {"b", item(false)}},
         "b", "", {"b", "a", "a1", "a2"}},
        {"body text above and below ends the list",
         {{"top", PS::body(0)}, {"a", item(true)}, {"b", item(false)}, {"end", PS::heading(HeadingLevel::heading1)}},
         "a", "", {"top", "b", "a", "end"}},
        {"no items: unchanged", {{"x", PS::body(0)}, {"y", PS::body(0)}}, "x", "y", {"x", "y"}},
    };
    for (const auto &c : cases) {
        Session session = sessionWith(c.paragraphs);
        session.view->setSelectedRange(c.to.isEmpty() ? Range(session.text().indexOf(c.from), 0)
                                                      : spanning(session, c.from, c.to));
        session.editor->sortCheckedItemsBelowInSelection();
        session.commit();
        EXPECT_EQ(storedTexts(session), c.expected) << c.name;
        // A sort can put another paragraph last, as when "c" replaces "d", so the line breaks have
        // to be redistributed and not just carried along.
        EXPECT_FALSE(session.text().endsWith(u'\n')) << c.name << ": the note still ends without a line feed";
    }
}

TEST(SectionTextViewEditorChecklistTests, ItemsKeepTheirIdentityWhenSorted) {
    Session session = sessionWith({{"a", item(true)}, {"b", item(false)}});
    session.view->setSelectedRange(Range(session.text().indexOf("b"), 0));
    session.editor->sortCheckedItemsBelowInSelection();
    session.commit();
    const QList<Paragraph> stored = session.database->stored.value("N1").paragraphs();
    ASSERT_EQ(stored.size(), 2);
    // The identifiers swap along with the texts, which shows that paragraphs are moved and not
    // rewritten in place.
    EXPECT_EQ(stored.at(0).identifier(), "p1");
    EXPECT_EQ(stored.at(1).identifier(), "p0");
    EXPECT_EQ(stored.at(1).paragraphStyle(), item(true));
}

TEST(SectionTextViewEditorChecklistTests, ToggleChecksAllThenUnchecksAll) {
    Session session = sessionWith({{"a", item(true, 1)}, {"b", item(false)}, {"c", PS::body(0)}});
    session.view->setSelectedRange(Range(0, session.text().size()));
    // One checked and one unchecked item give "not all checked" and "contains checked" together;
    // the body line "c" counts for neither.
    EXPECT_FALSE(session.editor->allChecklistItemsInSelectionAreChecked());
    EXPECT_TRUE(session.editor->selectionContainsCheckedItems());
    // A mixed selection is checked as a whole. The next toggle then finds everything checked and
    // unchecks it, and "a" keeps its level 1 throughout.
    session.editor->toggleCheckedItemsInSelection();
    EXPECT_TRUE(session.editor->allChecklistItemsInSectionAreChecked());
    session.editor->toggleCheckedItemsInSection();
    session.commit();
    QList<PS> styles;
    for (const Paragraph &paragraph : session.database->stored.value("N1").paragraphs())
        styles.append(paragraph.paragraphStyle());
    EXPECT_EQ(styles, QList<PS>({item(false, 1), item(false), PS::body(0)}));
}

TEST(SectionTextViewEditorChecklistTests, NoteWithoutItemsIsNeverAllChecked) {
    Session session(note({"a", "b"}));
    // With no items, "all checked" must be false and not true by default, and the toggle must not
    // turn body text into items.
    EXPECT_FALSE(session.editor->allChecklistItemsInSectionAreChecked());
    session.editor->toggleCheckedItemsInSection();
    session.commit();
    EXPECT_EQ(storedTexts(session), QStringList({"a", "b"}));
    EXPECT_EQ(session.database->stored.value("N1").paragraphs().at(0).paragraphStyle(), PS::body(0));
}
