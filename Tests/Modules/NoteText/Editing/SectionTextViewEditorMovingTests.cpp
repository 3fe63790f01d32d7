/*
 * Covers moving whole paragraphs up and down and changing their indentation or style. A test sets
 * a selection, runs the command, checks the text, selection or typing attributes in the view, and
 * then commits to compare the stored note. Moves have to deal with the last paragraph having no
 * line feed, and indentation works on levels or on leading tabs depending on the paragraph style.
 * With a mere insertion point, the attributes for the next typed character must survive the change
 * too.
 */
#include <gtest/gtest.h>
#include <functional>
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"

using namespace sectioncontrollertest;
using platform::Range;
using PS = ParagraphStyle;

namespace {

Session movingSessionWith(const QList<std::pair<QString, PS>> &paragraphs) {
    QList<Paragraph> made;
    for (qsizetype index = 0; index < paragraphs.size(); ++index)
        made.append(styled("p" + QString::number(index), paragraphs.at(index).first, paragraphs.at(index).second,
                           float(index)));
    return Session(noteWith(made));
}

} // namespace

TEST(SectionTextViewEditorMovingTests, ParagraphsMoveUpAndDown) {
    const struct {
        const char *name;
        QString letter;
        bool up;
        QStringList expected;
        // The text selected after the move, including the line feed unless the paragraph is now
        // last: "C\n" after moving up, but "B" once it has reached the end. An empty string marks
        // a move that cannot happen, and the selection is then not compared.
        QString selected;
    } cases[] = {
        {"last up", "C", true, {"A", "C", "B"}, "C\n"},
        {"first down", "A", false, {"B", "A", "C"}, "A\n"},
        {"middle down becomes last", "B", false, {"A", "C", "B"}, "B"},
        {"first up stays", "A", true, {"A", "B", "C"}, ""},
        {"last down stays", "C", false, {"A", "B", "C"}, ""},
    };
    for (const auto &c : cases) {
        Session session(note({"A", "B", "C"}));
        // An insertion point is enough, since the command works on the whole paragraph around it.
        session.view->setSelectedRange(Range(session.text().indexOf(c.letter), 0));
        if (c.up)
            session.editor->moveSelectedParagraphsUp();
        else
            session.editor->moveSelectedParagraphsDown();
        // Moving "C" up turns "A\nB\nC" into "A\nC\nB": "C" has to gain a line feed and "B" has to
        // lose its own.
        EXPECT_FALSE(session.text().endsWith(u'\n')) << c.name;
        if (!c.selected.isEmpty()) {
            const Range selection = session.view->selectedRange();
            EXPECT_EQ(session.text().mid(selection.location, selection.length), c.selected) << c.name;
        }
        session.commit();
        EXPECT_EQ(texts(session.database->stored.value("N1")), c.expected) << c.name;
    }
}

TEST(SectionTextViewEditorMovingTests, TwoSelectedParagraphsMoveAsOne) {
    Session session(note({"A", "B", "C"}));
    // Units 0 to 2 are "A\nB", so the selection touches two paragraphs. They must pass "C"
    // together and keep their order.
    session.view->setSelectedRange(Range(0, 3));
    session.editor->moveSelectedParagraphsDown();
    session.commit();
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"C", "A", "B"}));
}

TEST(SectionTextViewEditorMovingTests, IndentationChangesLevelsOrLeadingTabs) {
    const PS heading = PS::heading(HeadingLevel::heading1);
    const struct {
        const char *name;
        QString text;
        PS style;
        // Increasing raises the level of a list item but puts a tab in front of a heading, whose
        // style stays the same. Decreasing undoes either one and changes nothing when there is no
        // level or tab to take away.
        bool increase;
        QString expectedText;
        PS expectedStyle;
    } cases[] = {
        {"list item in", "x", PS::list(ListStyle::bulleted, 0), true, "x", PS::list(ListStyle::bulleted, 1)},
        {"body at level 0 stays", "x", PS::body(0), false, "x", PS::body(0)},
        {"heading in gets a tab", "x", heading, true, "\tx", heading},
        {"heading out loses its tab", "\tx", heading, false, "x", heading},
        {"heading without a tab stays", "x", heading, false, "x", heading},
    };
    for (const auto &c : cases) {
        Session session = movingSessionWith({{"top", PS::body(0)}, {c.text, c.style}});
        // Just before the final "x", and so inside the second paragraph: 4 in "top\nx", or 5 in
        // "top\n\tx", which is behind the tab.
        session.view->setSelectedRange(Range(session.text().size() - 1, 0));
        session.editor->changeIndentationOfSelection(c.increase);
        session.commit();
        const QList<Paragraph> stored = session.database->stored.value("N1").paragraphs();
        ASSERT_EQ(stored.size(), 2) << c.name;
        EXPECT_EQ(stored.at(1).contentText().string(), c.expectedText) << c.name;
        EXPECT_EQ(stored.at(1).paragraphStyle(), c.expectedStyle) << c.name;
    }
}

TEST(SectionTextViewEditorMovingTests, CanDecreaseIndentation) {
    const PS heading = PS::heading(HeadingLevel::heading1);
    const struct {
        const char *name;
        QString text;
        PS style;
        // Either a leading tab or a level above 0 is enough. Body text at level 0 therefore
        // qualifies with a tab and not without one.
        bool expected;
    } cases[] = {
        {"heading with a tab", "\tx", heading, true},
        {"body at level 0", "x", PS::body(0), false},
        {"body at level 0 with a tab", "\tx", PS::body(0), true},
        {"indented item", "x", PS::checklist(1, false), true},
    };
    for (const auto &c : cases) {
        Session session = movingSessionWith({{c.text, c.style}});
        session.view->setSelectedRange(Range(session.text().size(), 0));
        EXPECT_EQ(session.editor->canDecreaseIndentationOfSelection(), c.expected) << c.name;
    }
}

// With an insertion point, style and indentation changes run inside the
// typing-attribute capture: the caret keeps its place and what the user was
// about to type keeps its inline style, now in the new paragraph style.
TEST(SectionTextViewEditorMovingTests, StyleAndIndentationChangesAtAnInsertionPointKeepTheTypingAttributes) {
    const QString bold = rawValue(InlineStyle::bold);
    const struct {
        const char *name;
        PS style;
        // A function per row lets indentation and style commands share the same checks.
        std::function<void(SectionTextViewEditor &)> change;
        PS expected;
    } cases[] = {
        {"indenting a list item", PS::list(ListStyle::bulleted, 0),
         [](SectionTextViewEditor &editor) { editor.changeIndentationOfSelection(true); },
         PS::list(ListStyle::bulleted, 1)},
        {"outdenting a list item", PS::list(ListStyle::bulleted, 1),
         [](SectionTextViewEditor &editor) { editor.changeIndentationOfSelection(false); },
         PS::list(ListStyle::bulleted, 0)},
        {"a body line made a heading", PS::body(0),
         [](SectionTextViewEditor &editor) { editor.changeParagraphStyleOfSelection(PS::heading(HeadingLevel::heading2), false); },
         PS::heading(HeadingLevel::heading2)},
        {"a list item made a checklist item", PS::list(ListStyle::numbered, 0),
         [](SectionTextViewEditor &editor) { editor.changeParagraphStyleOfSelection(PS::checklist(0, false), true); },
         PS::checklist(0, false)},
    };
    for (const auto &c : cases) {
        Session session = movingSessionWith({{"first", PS::body(0)}, {"milk", c.style}});
        // Between "i" and "l", so that a caret pushed to either end of the word would be noticed.
        const qsizetype caret = session.text().indexOf(QStringLiteral("milk")) + 2;
        session.view->setSelectedRange(Range(caret, 0));
        // Must follow the selection, whose paragraph it reads, and come before bold is added, so
        // that bold sits on top of the current paragraph style.
        session.editor->updateTypingAttributesBasedOnSelection();
        QVariantMap typing = session.view->typingAttributes();
        typing.insert(bold, true);
        // The map is a local copy, so the added bold takes effect only when it is written back.
        session.view->setTypingAttributes(typing);

        c.change(*session.editor);

        EXPECT_TRUE(session.view->typingAttributes().value(bold).toBool()) << c.name;
        const auto typedStyle = session.editor->paragraphStyleInTypingAttributes(std::nullopt);
        // Asserted before the optional is dereferenced.
        ASSERT_TRUE(typedStyle) << c.name;
        EXPECT_EQ(typedStyle->stringAttributeValue(), c.expected.stringAttributeValue()) << c.name;
        // The caret is tracked through the change by a marker text, and none of it may stay behind
        // in the note.
        EXPECT_FALSE(session.text().contains(QStringLiteral("ONDRIX-INSERTION-POINT"))) << c.name;
        const Range selection = session.view->selectedRange();
        EXPECT_EQ(selection.length, 0) << c.name;
        // The two units on either side of the caret must still spell "milk", which proves its
        // place even if the paragraph's offset has shifted.
        EXPECT_EQ(session.text().mid(selection.location - 2, 4), QStringLiteral("milk")) << c.name;

        session.commit();
        const QList<Paragraph> stored = session.database->stored.value("N1").paragraphs();
        ASSERT_EQ(stored.size(), 2) << c.name;
        // The typing attributes were checked above; this confirms that the paragraph itself was
        // stored in the new style as well.
        EXPECT_EQ(stored.at(1).paragraphStyle().stringAttributeValue(), c.expected.stringAttributeValue()) << c.name;
    }
}
