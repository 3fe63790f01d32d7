/*
 * Exercises toggling paragraph styles, inserting text and links over the selection, and setting
 * attributes on whole paragraphs. Toggling and insertion work on the selection held by the view,
 * so the tests set it first; insertion also draws on the typing attributes, which are refreshed
 * from the selection or set by hand. Results are read directly from the view or its text storage,
 * or from the stored note once the session is committed.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"

using namespace sectioncontrollertest;
using platform::Range;
using PS = ParagraphStyle;

namespace {

// The Session is returned as a temporary, so it is constructed directly in the caller's variable
// and need not be copyable or movable.
Session paragraphsSessionWith(const QList<std::pair<QString, PS>> &paragraphs) {
    QList<Paragraph> made;
    for (qsizetype index = 0; index < paragraphs.size(); ++index)
        made.append(styled("p" + QString::number(index), paragraphs.at(index).first, paragraphs.at(index).second,
                           float(index)));
    return Session(noteWith(made));
}

QList<PS> stylesOf(const QList<std::pair<QString, PS>> &paragraphs) {
    QList<PS> styles;
    for (const auto &paragraph : paragraphs)
        styles.append(paragraph.second);
    return styles;
}

const PS h2 = PS::heading(HeadingLevel::heading2);
const PS body = PS::body(0);

} // namespace

// A toggle goes off, to body, when all selected paragraphs already have that kind of style;
// otherwise it goes on for all of them. Level and checked state don't matter for the match, so
// numbered levels 0 and 1 both count as numbered. Levels survive either way: 0 and 1 become
// bullets at 0 and 1, or body at 0 and 1.
TEST(SectionTextViewEditorParagraphsTests, ToggleSwitchesOnOrOff) {
    const PS numbered0 = PS::list(ListStyle::numbered, 0);
    const PS numbered1 = PS::list(ListStyle::numbered, 1);
    const PS bulleted = PS::list(ListStyle::bulleted, 0);
    const struct {
        const char *name;
        QList<PS> before;
        PS toggled;
        QList<PS> expected;
    } cases[] = {
        {"all headings 2 go off", {h2, h2, h2}, h2, {body, body, body}},
        {"a mix goes on", {h2, body}, h2, {h2, h2}},
        {"numbered to bulleted", {numbered0, numbered1}, bulleted, {bulleted, PS::list(ListStyle::bulleted, 1)}},
        {"numbered off keeps levels", {numbered0, numbered1}, numbered0, {body, PS::body(1)}},
        {"checked and unchecked go off", {PS::checklist(0, true), PS::checklist(0, false)}, PS::checklist(0, false),
         {body, body}},
    };
    for (const auto &c : cases) {
        QList<std::pair<QString, PS>> paragraphs;
        for (qsizetype index = 0; index < c.before.size(); ++index)
            paragraphs.append({"t" + QString::number(index), c.before.at(index)});
        Session session = paragraphsSessionWith(paragraphs);
        session.view->setSelectedRange(Range(0, session.text().size()));
        session.editor->toggleInSelection(c.toggled);
        session.commit();
        EXPECT_EQ(stylesOf(storedParagraphs(session)), c.expected) << c.name;
    }
}

// An empty note has no paragraph text to read a style from. The heading placed in the typing
// attributes therefore counts as the current style, and toggling the same heading turns it off.
TEST(SectionTextViewEditorParagraphsTests, ToggleInAnEmptyNoteFollowsTheTypingAttributes) {
    Session session(note({}));
    session.view->setSelectedRange(Range(0, 0));
    const orvex::StringAttribute heading = PS::heading(HeadingLevel::heading1).stringAttributeValue();
    session.view->setTypingAttributes({{heading.key(), heading.value()}});
    session.editor->toggleInSelection(PS::heading(HeadingLevel::heading1));
    EXPECT_EQ(session.editor->paragraphStyleInTypingAttributes(std::nullopt), body);
}

TEST(SectionTextViewEditorParagraphsTests, InsertedTextTakesTheTypingAttributesAndKeepsItsOwn) {
    Session session(note({"Buy milk"}));
    session.view->setSelectedRange(Range(4, 4));
    session.editor->updateTypingAttributesBasedOnSelection();
    // Set after the refresh, so that this value and not one derived from the selection is in force
    // at the insertion.
    session.view->setTypingAttributes({{"bold", true}});
    // Bold is given on both sides with opposite values, and the typing attributes win. Italic is
    // known just to the inserted text and must survive.
    platform::MutableAttributedString inserted(QStringLiteral("bread"), {{"bold", false}, {"italic", true}});
    session.editor->insertReplacingSelection(inserted);
    EXPECT_EQ(session.text(), QStringLiteral("Buy bread"));
    // Position 5 is the "r" of "bread", inside the inserted text.
    EXPECT_EQ(session.view->getTextStorage()->attribute("bold", 5), QVariant(true));
    EXPECT_TRUE(session.view->getTextStorage()->attribute("italic", 5).isValid());
    session.commit();
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"Buy bread"}));
}

TEST(SectionTextViewEditorParagraphsTests, InsertedLinkReplacesTheSelection) {
    // The first range selects "milk", which the link replaces. The second is an insertion point
    // before it, so "milk" stays and follows the link.
    for (const Range selection : {Range(4, 4), Range(4, 0)}) {
        Session session(note({"Buy milk"}));
        session.view->setSelectedRange(selection);
        session.editor->updateTypingAttributesBasedOnSelection();
        session.editor->insertLinkReplacingSelection("shop", "https://example.org");
        session.commit();
        const platform::AttributedString stored = session.database->stored.value("N1").paragraphs().at(0).contentText();
        EXPECT_EQ(stored.string(), selection.length ? QStringLiteral("Buy shop") : QStringLiteral("Buy shopmilk"));
        // Position 5 is the "h" of "shop" in both results.
        EXPECT_TRUE(stored.attribute(rawValue(InlineMetadata::AttributeKey::link), 5).isValid());
    }
}

TEST(SectionTextViewEditorParagraphsTests, ParagraphAttributesCoverWholeParagraphs) {
    Session session(note({"one", "two", "three"}));
    // The text is "one\ntwo\nthree", so this range covers positions 2 to 4 and touches two
    // paragraphs without filling either.
    const Range touchingTwo(2, 3); // the end of "one" and the start of "two"
    int calls = 0;
    // The callback receives the paragraph's current value, invalid if there is none, and returns
    // the new one. A result of 1 rather than 2 shows that no paragraph was processed twice.
    session.editor->applyToParagraphs(touchingTwo, "mark", [&](const QVariant &current) {
        ++calls;
        return current.isValid() ? QVariant(current.toInt() + 1) : QVariant(1);
    });
    EXPECT_EQ(calls, 2);
    const auto text = session.view->getTextStorage();
    EXPECT_EQ(text->attribute("mark", 0), QVariant(1));
    EXPECT_EQ(text->attribute("mark", 6), QVariant(1));
    EXPECT_FALSE(text->attribute("mark", 8).isValid());
    // Changing an attribute must mark the paragraph as edited even though its characters stay the
    // same.
    EXPECT_TRUE(session.editor->editedTextStorage().editedParagraphIdentifiers().contains("p1"));
    // An empty range inside "two" still stands for the whole paragraph: the mark goes from its
    // start at 4, while "one" keeps its own.
    session.editor->removeFromParagraphs(Range(5, 0), {"mark"});
    EXPECT_FALSE(text->attribute("mark", 4).isValid());
    EXPECT_EQ(text->attribute("mark", 0), QVariant(1));
}
