/*
 * Checks how the editor finds search terms in a section's text and how it marks the hits in the
 * view. makeSearchMatches returns the hits as a list, which the tests compare by range or by
 * count; highlight takes such a list and sets an attribute on the live text storage. The matches
 * must therefore be made before highlighting, from the same text.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/SearchTerm.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"

using namespace sectioncontrollertest;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

QList<Range> rangesOf(const QList<SearchMatch> &matches) {
    QList<Range> ranges;
    for (const SearchMatch &match : matches)
        ranges.append(Range(match.textRangeLocation, match.textRangeLength));
    return ranges;
}

} // namespace


TEST(SectionTextViewEditorSearchTests, TextTermsIgnoreCaseAccentsAndWidth) {
    // Expected ranges count characters of the original text, not of its folded form: "Straße"
    // folds to the seven letters of "strasse", yet the hit is (0, 6). Hits also come in text
    // order, since the lists are compared element by element.
    const struct {
        const char *name;
        QString text;
        QList<SearchTerm> terms;
        QList<Range> expected;
    } cases[] = {
        {"hits never overlap", "aaaa", {SearchTerm::text("aa")}, {Range(0, 2), Range(2, 2)}},
        {"case", "Café CAFE", {SearchTerm::text("cafe")}, {Range(0, 4), Range(5, 4)}},
        {"width", "\uFF21\uFF22 ab", {SearchTerm::text("ab")}, {Range(0, 2), Range(3, 2)}},
        {"full case folding", "Straße", {SearchTerm::text("STRASSE")}, {Range(0, 6)}},
        {"nowhere", "abc", {SearchTerm::text("x")}, {}},
        {"no terms", "abc", {}, {}},
        {"an empty term finds nothing and ends", "abc", {SearchTerm::text("")}, {}},
        {"an empty term beside a real one", "abcb", {SearchTerm::text(""), SearchTerm::text("b")}, {Range(1, 1), Range(3, 1)}},
        {"a tie goes to the later term", "abc", {SearchTerm::text("a"), SearchTerm::text("ab")}, {Range(0, 2)}},
        {"a mark alone folds to nothing", "e\u0301e", {SearchTerm::text("\u0301")}, {}},
    };
    for (const auto &c : cases) {
        Session session(note({c.text}));
        EXPECT_EQ(rangesOf(session.editor->makeSearchMatches(c.terms, {0, 3})), c.expected) << c.name;
    }
}

// Of the three words just one matches the tag term "err": the first is plain text, and "myerrands"
// has the letters in its middle.
TEST(SectionTextViewEditorSearchTests, TagTermsMatchTheStartOfTagNames) {
    Session session(note({}));
    typeScript(session, 0, "errands #errands #myerrands ");
    const QList<SearchMatch> tags = session.editor->makeSearchMatches({SearchTerm::tag("err")}, {1});
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags.first().indexPath, QList<int>({1}));
    EXPECT_TRUE(session.view->getTextStorage()->attribute(rawValue(Key::tag), tags.first().textRangeLocation).isValid());
    EXPECT_EQ(session.editor->makeSearchMatches({SearchTerm::text("errands")}, {1}).size(), 3)
        << "text terms also match the text of tokens";
}

TEST(SectionTextViewEditorSearchTests, HighlightsMarkTheMatchesAndTheSelectedOne) {
    Session session(note({"one two", "two"}));
    session.controller->setTextViewIsPopulated(true);
    const QList<SearchMatch> matches = session.editor->makeSearchMatches({SearchTerm::text("two")}, {0});
    ASSERT_EQ(matches.size(), 2);
    // A copy of a real match moved to 100, far past the eleven characters of "one two\ntwo", so
    // highlight has to cope with a range that no longer fits the text.
    SearchMatch beyond = matches.first();
    beyond.textRangeLocation = 100;
    session.editor->highlight(matches + QList<SearchMatch>{beyond}, matches.last(), false);
    const auto text = session.view->getTextStorage();
    const QString key = rawValue(Key::searchMatch);
    // The two hits start at 4 and 8. The selected one, the last, carries 1 and the other 0, so
    // both stay marked but can be told apart.
    EXPECT_EQ(text->attribute(key, 4), QVariant(qint64(0)));
    EXPECT_EQ(text->attribute(key, 8), QVariant(qint64(1)));
    EXPECT_FALSE(text->attribute(key, 0).isValid());
    EXPECT_TRUE(session.editor->hasSearchMatches);
    EXPECT_TRUE(session.editor->editedTextStorage().editedParagraphIdentifiers().contains("p1"));

    session.editor->highlight({}, std::nullopt, false);
    EXPECT_FALSE(text->attribute(key, 4).isValid());
    EXPECT_FALSE(session.editor->hasSearchMatches);

    // The flag is raised by hand first, so finding it false afterwards shows that the call lowered
    // it, even though the list of matches was not empty.
    session.controller->setTextViewIsPopulated(false);
    session.editor->hasSearchMatches = true;
    session.editor->highlight(matches, std::nullopt, false);
    EXPECT_FALSE(session.editor->hasSearchMatches);
    EXPECT_FALSE(text->attribute(key, 4).isValid()) << "an unpopulated view is not touched";
}
