/*
 * Checks what a backspace removes: a character, a list marker, an indentation level, a paragraph
 * break, a selection or a widget. Most tests type a keystroke script, in which ⌫ is a backspace
 * and ⏎ a return, then commit and compare the stored texts and styles. Others call the editor's
 * deletion directly, to see its return value and the selection it leaves. A randomised run checks
 * that characters made of several code units are not cut apart.
 */
#include <gtest/gtest.h>
#include <QRandomGenerator>
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

using namespace sectioncontrollertest;
using platform::Range;
using PS = ParagraphStyle;

namespace {

const PS bullet0 = PS::list(ListStyle::bulleted, 0);

} // namespace

TEST(SectionTextViewEditorDeletionTests, BackspaceScriptsAreStored) {
    const struct {
        const char *name;
        QStringList paragraphs;
        // Counted in UTF-16 units, as QString does. The emoji takes two units, so caret 3 in "a",
        // emoji, "b" is right behind it; the flag is two surrogate pairs, so its end is at 4.
        qsizetype caret;
        QString script;
        QList<std::pair<QString, PS>> expected;
    } cases[] = {
        {"joins a paragraph to the one before", {"ab", "cd"}, 3, "⌫", {{"abcd", PS::body(0)}}},
        {"nothing before the start", {"ab"}, 0, "⌫", {{"ab", PS::body(0)}}},
        {"one character", {"abc"}, 2, "⌫", {{"ac", PS::body(0)}}},
        {"an emoji whole", {"a\U0001F600b"}, 3, "⌫", {{"ab", PS::body(0)}}},
        {"a letter with its combining accent", {"e\u0301x"}, 2, "⌫", {{"x", PS::body(0)}}},
        {"a flag whole", {"\U0001F1EB\U0001F1F7!"}, 4, "⌫", {{"!", PS::body(0)}}},
    };
    for (const auto &c : cases) {
        Session session(note(c.paragraphs));
        typeScript(session, c.caret, c.script);
        session.commit();
        EXPECT_EQ(storedParagraphs(session), c.expected) << c.name;
    }
}

TEST(SectionTextViewEditorDeletionTests, BackspaceChainsAfterListMarkers) {
    const PS body = PS::body(0);
    const struct {
        const char *name;
        QList<std::pair<QString, PS>> before;
        QString script; // typed at the start of the text of the last paragraph
        // A backspace at the start of an item undoes one thing at a time. For two level 0 bullets
        // the first turns "b" into body text and the second removes the break, giving "ab" in the
        // style of "a". An indented item loses a level before its marker, and an empty paragraph
        // above goes before either: the "x" typed next lands in front of "b", which is still a
        // bullet.
        QList<std::pair<QString, PS>> expected;
    } cases[] = {
        {"marker goes, the item becomes body text", {{"a", bullet0}, {"b", bullet0}}, "⌫", {{"a", bullet0}, {"b", body}}},
        {"then the break goes", {{"a", bullet0}, {"b", bullet0}}, "⌫⌫", {{"ab", bullet0}}},
        {"an indented item moves out, keeping its marker", {{"a", bullet0}, {"b", PS::list(ListStyle::bulleted, 1)}},
         "⌫", {{"a", bullet0}, {"b", bullet0}}},
        {"an empty paragraph before the item goes first", {{"a", body}, {"", body}, {"b", bullet0}}, "⌫x",
         {{"a", body}, {"xb", bullet0}}},
    };
    for (const auto &c : cases) {
        QList<Paragraph> paragraphs;
        for (qsizetype index = 0; index < c.before.size(); ++index)
            paragraphs.append(styled("p" + QString::number(index), c.before.at(index).first, c.before.at(index).second,
                                     float(index)));
        Session session(noteWith(paragraphs));
        // The last occurrence is taken so that the caret lands at the start of the final
        // paragraph's text.
        typeScript(session, session.text().lastIndexOf(c.before.last().first), c.script);
        session.commit();
        EXPECT_EQ(storedParagraphs(session), c.expected) << c.name;
    }
}

TEST(SectionTextViewEditorDeletionTests, SelectionIsDeletedWholeAndRebuilt) {
    Session session(note({"a **b** cd"}));
    // Units 8 and 9 are "cd". What remains, "a **b** ", is 8 units long, so the caret ends at 8.
    session.view->setSelectedRange(Range(8, 2));
    EXPECT_TRUE(session.editor->deleteBackward());
    EXPECT_EQ(session.view->selectedRange(), Range(8, 0));
    EXPECT_TRUE(session.text().contains("**")) << "a deletion converts no markup it completes";
    session.commit();
    EXPECT_FALSE(texts(session.database->stored.value("N1")).first().contains("cd"));
}

TEST(SectionTextViewEditorDeletionTests, BackspaceAtAnIndentedStartOutdents) {
    const struct {
        const char *name;
        PS style;
        PS expected;
    } cases[] = {
        {"indented body", PS::body(1), PS::body(0)},
        {"indented item keeps its marker", PS::list(ListStyle::bulleted, 2), PS::list(ListStyle::bulleted, 1)},
    };
    for (const auto &c : cases) {
        Session session(noteWith({styled("p0", "first", PS::body(0), 0), styled("p1", "second", c.style, 1)}));
        // One backspace takes off one level, so the item at level 2 is expected at level 1 and not
        // at the margin.
        typeScript(session, session.text().indexOf("second"), "⌫");
        session.commit();
        EXPECT_EQ(storedParagraphs(session), (QList<std::pair<QString, PS>>{{"first", PS::body(0)}, {"second", c.expected}}))
            << c.name;
    }
}

TEST(SectionTextViewEditorDeletionTests, BackspaceAfterAWidgetSelectsItFirst) {
    Session session(note({"ab", "cd"}));
    // The attribute alone makes "ab" count as a widget here. The caret at 3 is at the start of
    // "cd", just behind the break.
    session.view->getTextStorage()->addAttribute(WidgetAttributeName::widgetType, 1, Range(0, 2));
    session.view->setSelectedRange(Range(3, 0));
    // The result is false although the selection changed: the text is left as it was, and the
    // break at 2 is not removed.
    EXPECT_FALSE(session.editor->deleteBackward());
    EXPECT_EQ(session.view->selectedRange(), Range(0, 2));
    EXPECT_EQ(session.text(), QStringLiteral("ab\ncd"));
}

// Random typing and backspacing over emoji, combining marks and astral
// characters never leaves half a character in the text or the note.
TEST(SectionTextViewEditorDeletionTests, RandomTypingAndDeletingKeepsValidText) {
    // Many pieces span several code units, such as surrogate pairs, joined emoji and a letter with
    // its accent, so removing a single unit could leave a lone surrogate. The backspace is listed
    // three times to make it come up in 3 of 13 draws.
    const QStringList pieces{"a", "Z", " ", "\U0001F600", "\U0001F469\u200D\U0001F4BB", "e\u0301", "\U00010348",
                             "\U0001F1EB\U0001F1F7", "\u0915\u094D\u0937", "⏎", "⌫", "⌫", "⌫"};
    // The fixed seed makes a failure repeatable. The generator lives outside the loop, so the four
    // rounds draw different sequences.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 4; ++round) {
        Session session(note({"start"}));
        // The empty script types nothing and just starts the round at 5, the end of "start".
        typeScript(session, 5, "");
        for (int step = 0; step < 120; ++step) {
            const QString piece = pieces.at(random.bounded(int(pieces.size())));
            // Typing resumes from wherever the previous piece left the caret, since pieces differ
            // in length and backspaces move it back.
            typeScript(session, session.view->selectedRange().location, piece);
            // Checked after each step, so a failure names the round and step that first broke the
            // text.
            ASSERT_TRUE(session.text().isValidUtf16()) << "round " << round << " step " << step;
        }
        session.commit();
        for (const QString &text : texts(session.database->stored.value("N1")))
            EXPECT_TRUE(text.isValidUtf16()) << "round " << round;
    }
}

// The empty item a return leaves at the end of the note is only its marker:
// a backspace takes the marker and leaves the caret on an empty body line.
TEST(SectionTextViewEditorDeletionTests, BackspaceInAnEmptyLastItemKeepsTheLine) {
    const PS body = PS::body(0);
    const PS numbered = PS::list(ListStyle::numbered, 0);
    const struct {
        const char *name;
        PS style;
        QString script; // typed at the end of the note
        QList<std::pair<QString, PS>> expected;
    } cases[] = {
        {"bulleted item", bullet0, "⏎⌫b", {{"a", bullet0}, {"b", body}}},
        {"numbered item", numbered, "⏎⌫b", {{"a", numbered}, {"b", body}}},
        {"a second backspace joins the line to the item", bullet0, "⏎⌫⌫b", {{"ab", bullet0}}},
    };
    for (const auto &c : cases) {
        Session session(noteWith({styled("p0", "a", c.style, 0)}));
        typeScript(session, session.text().size(), c.script);
        session.commit();
        EXPECT_EQ(storedParagraphs(session), c.expected) << c.name;
    }

    Session session(noteWith({styled("p0", "a", bullet0, 0)}));
    typeScript(session, session.text().size(), "⏎⌫");
    // The emptied line is still there, as the position behind the final line feed.
    EXPECT_TRUE(session.text().endsWith(u'\n'));
    EXPECT_EQ(session.view->selectedRange(), Range(session.text().size(), 0));
    // An empty last line has no character to carry a style, so the body style has to be in the
    // typing attributes for the next letter to pick up.
    EXPECT_EQ(ParagraphStyle::extractParagraphStyle(session.view->typingAttributes()), body);
}
