/*
 * Checks how tags and people are added to, completed in, changed in and removed from a note's
 * text. The editor works on the view's text, where a token is a run of characters carrying tag or
 * person metadata, and commit() then writes the note to the database. storedNames reads the tokens
 * back from there, whereas viewIdentifier looks into the live view to get the identifiers that the
 * editor's person and tag methods expect.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"

using namespace sectioncontrollertest;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

/// The payload names of the key's runs in the stored paragraph, in order.
QStringList storedNames(const Session &session, Key key, int paragraph = 0) {
    // Reads the stored note, so changes in the view appear here after a commit.
    const platform::AttributedString text =
        session.database->stored.value("N1").paragraphs().at(paragraph).contentText();
    QStringList names;
    for (qsizetype at = 0; at < text.length();) {
        Range run;
        // The call also fills in the run that shares this value, which lets the loop take a token
        // of several characters as one name.
        const QVariant value = text.attribute(rawValue(key), at, &run);
        if (value.isValid())
            if (const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(rawValue(key), value))) {
                if (const auto tag = metadata->tagPayload())
                    names.append(tag->name);
                if (const auto person = metadata->personPayload())
                    names.append(person->alias);
            }
        // Moves to the end of the run, but by at least one character, so that an empty run cannot
        // keep the loop in place.
        at = std::max(run.end(), at + 1);
    }
    return names;
}

// Gives the identifier of the tag or person at a position in the view, or an empty string if that
// character carries neither. Callers use the empty result to show that a character is outside a
// token.
QString viewIdentifier(const Session &session, Key key, qsizetype at) {
    const auto metadata = InlineMetadata::withStringAttributeValue(
        orvex::StringAttribute(rawValue(key), session.view->getTextStorage()->attribute(rawValue(key), at)));
    if (const auto tag = metadata ? metadata->tagPayload() : std::nullopt)
        return tag->identifier;
    if (const auto person = metadata ? metadata->personPayload() : std::nullopt)
        return person->identifier;
    return {};
}

} // namespace

TEST(SectionTextViewEditorTagsTests, TagsAddedToAParagraph) {
    const struct {
        const char *name;
        QString tag;
        bool added;
        QStringList expected;
    } cases[] = {
        {"plain name", "errands", true, {"a", "Buy milk errands"}}, // a stored tag keeps its name, not its sign
        {"name with its sign", "#errands", false, {"a", "Buy milk"}},
        {"name that parses shorter", "shop now", false, {"a", "Buy milk"}},
    };
    for (const auto &c : cases) {
        Session session(note({"a", "Buy milk"}));
        // In "a\nBuy milk" position 4 lies in the second paragraph, and the tag is put at that
        // paragraph's end rather than at the position itself.
        EXPECT_EQ(session.editor->add(c.tag, 4, true), c.added) << c.name;
        // Refused tags are committed as well, to show that a refusal leaves the stored text as it
        // was.
        session.commit();
        EXPECT_EQ(texts(session.database->stored.value("N1")), c.expected) << c.name;
        EXPECT_EQ(storedNames(session, Key::tag, 1), c.added ? QStringList{"errands"} : QStringList{}) << c.name;
    }
}

TEST(SectionTextViewEditorTagsTests, CompletedTagAndPersonAreStored) {
    Session tag(note({"Buy #er"}));
    // The selection (5, 2) covers "er" without the sign at 4, which stays in the text.
    tag.view->setSelectedRange(Range(5, 2));
    tag.editor->replaceSelectionWithTag("errands");
    // "Buy #errands " has thirteen characters, so the insertion point ends up behind the added
    // space, ready for the next word.
    EXPECT_EQ(tag.view->selectedRange(), Range(13, 0));
    tag.commit();
    EXPECT_EQ(texts(tag.database->stored.value("N1")), QStringList({"Buy #errands "}));
    EXPECT_EQ(storedNames(tag, Key::tag), QStringList({"errands"}));

    Session person(note({"Ask @an"}));
    person.view->setSelectedRange(Range(5, 2));
    person.editor->replaceSelectionWithPerson("anna");
    person.commit();
    EXPECT_EQ(texts(person.database->stored.value("N1")), QStringList({"Ask @anna "}));
    EXPECT_EQ(storedNames(person, Key::person), QStringList({"anna"}));
}

TEST(SectionTextViewEditorTagsTests, RemovingATagTakesEveryTokenOfItFromTheParagraph) {
    Session session(note({}));
    typeScript(session, 0, "a #x b #x c #y ");
    // A tag that the paragraph does not have gives false, and the tags that are there stay.
    EXPECT_FALSE(session.editor->remove("z", 0, true));
    EXPECT_TRUE(session.editor->remove("x", 0, true));
    session.commit();
    EXPECT_EQ(storedNames(session, Key::tag), QStringList({"y"}));
    // Looking for a bare "x" is enough, because the surrounding words contain no such letter.
    EXPECT_FALSE(texts(session.database->stored.value("N1")).first().contains("x"));
}

TEST(SectionTextViewEditorTagsTests, PeopleChangedByIdentifierOnly) {
    Session session(note({}));
    typeScript(session, 0, "@anna and @bob ");
    const QString anna = viewIdentifier(session, Key::person, 1);
    // Stops here if typing made no person token, as the calls below would then run with an empty
    // identifier.
    ASSERT_FALSE(anna.isEmpty());
    // The new text is given with its sign, but the stored alias is "anne" without it. Bob has
    // another identifier and must not change.
    session.editor->updateTextForPerson(anna, "@anne");
    session.commit();
    EXPECT_EQ(storedNames(session, Key::person), QStringList({"anne", "bob"}));

    // The position is looked up in the current text rather than worked out beforehand, since an
    // edit earlier in the line may move it.
    const QString bob = viewIdentifier(session, Key::person, session.text().indexOf("bob"));
    session.editor->removeFromTextPerson(bob);
    session.commit();
    EXPECT_EQ(storedNames(session, Key::person), QStringList({"anne"}));
}

// The completion alone must mark its paragraph as edited: with the view not
// focused (a pick from a list outside the text), no selection marks it and
// the rebuild would otherwise put the old text back.
TEST(SectionTextViewEditorTagsTests, CompletedTagIsStoredWhenTheViewIsNotFocused) {
    Session session(note({"Buy #er", "Later"}));
    session.view->setSelectedRange(Range(5, 2));
    session.view->setIsFirstResponder(false);
    session.item->firstResponder = false;
    session.editor->replaceSelectionWithTag("errands");
    // The view is checked before the commit, so a failure shows whether the completion or the
    // storing went wrong.
    EXPECT_EQ(session.text().section(u'\n', 0, 0), QStringLiteral("Buy #errands "));
    session.commit();
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"Buy #errands ", "Later"}));
    EXPECT_EQ(storedNames(session, Key::tag), QStringList({"errands"}));
}

// The line break after a token that ends its paragraph is no part of it.
TEST(SectionTextViewEditorTagsTests, RemovingATokenThatEndsItsParagraphKeepsTheLineBreak) {
    Session session(note({"One", "Two"}));
    ASSERT_TRUE(session.editor->add("x", 0, true));
    // "Two" is looked up after the first token went in, because that token pushed the second
    // paragraph along.
    ASSERT_TRUE(session.editor->addPerson("anna", session.text().indexOf("Two")));
    const QString tag = viewIdentifier(session, Key::tag, session.text().indexOf("x"));
    const QString person = viewIdentifier(session, Key::person, session.text().indexOf("anna"));
    // The line break must carry no tag; if it did, removing the token would take it as well and
    // join the two paragraphs.
    EXPECT_TRUE(viewIdentifier(session, Key::tag, session.text().indexOf(u'\n')).isEmpty());
    session.editor->removeFromTextTag(tag);
    session.editor->removeFromTextPerson(person);
    session.commit();
    // The token goes but the space that separated it from the word stays, hence "One " and "Two ".
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"One ", "Two "}));
}
