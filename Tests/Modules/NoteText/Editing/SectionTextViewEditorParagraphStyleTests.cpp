/*
 * Checks how the editor reads paragraph styles over a range or selection and how it changes them.
 * The tests build a note from pairs of text and style, open it in a Session and call the editor,
 * mostly after setting the view's selection. Tests that change a style go through commit before
 * they read note "N1" back from the session's database, so they check what was stored and not just
 * what the view holds.
 */
#include <gtest/gtest.h>
#include "Models/ParagraphStyle.h"
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"
#include "Platform/Values/AttributedString.h"

using namespace sectioncontrollertest;
using platform::Range;

namespace {

using PS = ParagraphStyle;

// The index supplies the identifiers "p0", "p1" and so on, so paragraphs with equal text or style
// are still distinct.
Section notePlain(const QList<std::pair<QString, PS>> &paragraphs) {
    QList<Paragraph> made;
    for (qsizetype index = 0; index < paragraphs.size(); ++index)
        made.append(styled("p" + QString::number(index), paragraphs.at(index).first, paragraphs.at(index).second,
                           float(index)));
    return noteWith(made);
}

// Reads the database and not the view, so callers commit the session first.
QList<PS> storedStyles(const Session &session) {
    QList<PS> styles;
    for (const Paragraph &paragraph : session.database->stored.value("N1").paragraphs())
        styles.append(paragraph.paragraphStyle());
    return styles;
}

/// The whole range of the n-th paragraph of the view text.
Range paragraphInView(const Session &session, const QString &text) {
    // The search stops at the first match, so the text must not occur earlier in the view, for
    // instance as part of another paragraph.
    const qsizetype at = session.text().indexOf(text);
    return Range(at, text.size());
}

const PS heading1 = PS::heading(HeadingLevel::heading1);

} // namespace

// Merging looks at neighbours: body, body, heading gives two styles, but body, heading, body stays
// three. Level and checked state count as differences here.
TEST(SectionTextViewEditorParagraphStyleTests, StylesOverARangeCollapseRepeats) {
    const PS bullet0 = PS::list(ListStyle::bulleted, 0);
    const PS bullet1 = PS::list(ListStyle::bulleted, 1);
    const PS numbered = PS::list(ListStyle::numbered, 0);
    const struct {
        const char *name;
        QList<PS> paragraphs;
        QList<PS> expected;
        // Covering is looser than the list of styles. Paragraphs that differ just in level or
        // checked state are covered by the first one's style, so bullets at levels 0 and 1 give
        // the bullet at level 0. Different kinds, such as bulleted and numbered, give nullopt.
        std::optional<PS> covering;
    } cases[] = {
        {"repeated body once", {PS::body(0), PS::body(0), heading1}, {PS::body(0), heading1}, std::nullopt},
        {"body apart repeats", {PS::body(0), heading1, PS::body(0)}, {PS::body(0), heading1, PS::body(0)}, std::nullopt},
        {"levels differ", {bullet0, bullet1}, {bullet0, bullet1}, bullet0},
        {"list styles differ", {bullet0, numbered}, {bullet0, numbered}, std::nullopt},
        {"checked and unchecked alike", {PS::checklist(0, true), PS::checklist(0, false)},
         {PS::checklist(0, true), PS::checklist(0, false)}, PS::checklist(0, true)},
    };
    for (const auto &c : cases) {
        QList<std::pair<QString, PS>> paragraphs;
        for (qsizetype index = 0; index < c.paragraphs.size(); ++index)
            paragraphs.append({"t" + QString::number(index), c.paragraphs.at(index)});
        Session session(notePlain(paragraphs));
        // Measured on the view's text, because list markers there can make it longer than the
        // paragraphs' own texts.
        const Range whole(0, session.text().size());
        EXPECT_EQ(session.editor->paragraphStyles(whole), c.expected) << c.name;
        session.view->setSelectedRange(whole);
        EXPECT_EQ(session.editor->paragraphStyleCoveringSelection(), c.covering) << c.name;
    }
}

TEST(SectionTextViewEditorParagraphStyleTests, ChangedStyleIsStoredWithOrWithoutTheOldLevel) {
    const struct {
        const char *name;
        PS before;
        PS requested;
        // When true, the old list level wins over the requested one: a bullet at level 2 asked to
        // become a checklist at 0 ends at 2. A heading brings no list level, so a bullet requested
        // at 3 ends at 0.
        bool preserving;
        PS expected;
    } cases[] = {
        {"bullet keeps its level as checklist", PS::list(ListStyle::bulleted, 2), PS::checklist(0, false), true,
         PS::checklist(2, false)},
        {"bullet takes the requested level", PS::list(ListStyle::bulleted, 2), PS::checklist(0, false), false,
         PS::checklist(0, false)},
        {"heading gives a list at level 0", heading1, PS::list(ListStyle::bulleted, 3), true,
         PS::list(ListStyle::bulleted, 0)},
        {"body to heading", PS::body(1), heading1, true, heading1},
    };
    for (const auto &c : cases) {
        // The body paragraphs on both sides would show a change that spills over to its
        // neighbours.
        Session session(notePlain({{"first", PS::body(0)}, {"item", c.before}, {"last", PS::body(0)}}));
        session.view->setSelectedRange(paragraphInView(session, "item"));
        session.editor->changeParagraphStyleOfSelection(c.requested, c.preserving);
        session.commit();
        EXPECT_EQ(storedStyles(session), QList<PS>({PS::body(0), c.expected, PS::body(0)})) << c.name;
        // List markers belong to the view; a change of style must not write them into the stored
        // text.
        EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"first", "item", "last"})) << c.name;
    }
}

TEST(SectionTextViewEditorParagraphStyleTests, InsertionPointStaysAndTypingTakesTheNewStyle) {
    Session session(notePlain({{"first", PS::body(0)}, {"second", PS::body(0)}}));
    // Three characters in puts the caret between "sec" and "ond", which is where the typed X must
    // land.
    const qsizetype caret = session.text().indexOf("second") + 3;
    session.view->setSelectedRange(Range(caret, 0));
    session.editor->changeParagraphStyleOfSelection(PS::list(ListStyle::numbered, 0), false);
    const qsizetype moved = session.text().indexOf("second") + 3; // a list marker may precede the text now
    EXPECT_EQ(session.view->selectedRange(), Range(moved, 0));
    EXPECT_EQ(session.editor->paragraphStyleInTypingAttributes(std::nullopt), PS::list(ListStyle::numbered, 0));
    session.view->insertText("X");
    session.commit();
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"first", "secXond"}));
    EXPECT_EQ(storedStyles(session), QList<PS>({PS::body(0), PS::list(ListStyle::numbered, 0)}));
}

// Restyling paragraphs away from the selection must still reach the note.
TEST(SectionTextViewEditorParagraphStyleTests, RestyledRangeAwayFromTheSelectionIsStored) {
    Session session(notePlain({{"first", PS::body(0)}, {"second", PS::body(0)}, {"third", PS::body(0)}}));
    session.view->setSelectedRange(Range(1, 0));
    session.editor->changeParagraphStyle(paragraphInView(session, "third"), heading1, false);
    session.commit();
    EXPECT_EQ(storedStyles(session), QList<PS>({PS::body(0), PS::body(0), heading1}));
}
