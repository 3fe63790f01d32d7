/*
 * Checks how inline styles and inline metadata are switched on and off over a selection or at an
 * insertion point. With a range selected, the change goes into the view's text storage, and
 * commit() carries it to the stored note, which styledCharacters reads back. At an insertion point
 * a style change lands in the typing attributes instead and shows once text is typed. Each test
 * sets the selection before calling the editor, because the editor's methods take no range.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

using namespace sectioncontrollertest;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

/// Which characters of the stored first paragraph carry the style, as a
/// string of '+' and '.'.
QString styledCharacters(const Session &session, InlineStyle style, int paragraph = 0) {
    // This looks at the stored note, not at the view, so a test has to commit before its edits can
    // show up here.
    const platform::AttributedString text =
        session.database->stored.value("N1").paragraphs().at(paragraph).contentText();
    QString marks;
    // A valid value of whatever kind counts as styled; the value itself is not compared. Bold on
    // the first two of six characters reads "++....".
    for (qsizetype at = 0; at < text.length(); ++at)
        marks.append(text.attribute(rawValue(style), at).isValid() ? u'+' : u'.');
    return marks;
}

// Writes the attribute straight into the text storage without going through the editor, so a test
// can prepare text whose styles don't depend on the toggling it is about to check.
void style(Session &session, InlineStyle inlineStyle, Range range) {
    session.view->getTextStorage()->addAttribute(rawValue(inlineStyle), true, range);
}

} // namespace

TEST(SectionTextViewEditorStylingTests, ToggledStyleOverASelectionIsStored) {
    using S = InlineStyle;
    // The toggle goes off if the first selected character or the typing attributes already have
    // the style, and on otherwise. In the first case bold covers 0 to 1 and the selection 0 to 3,
    // so bold is removed throughout instead of being spread to the rest. In the second, the
    // selected "abc" ends up with the typing style italic plus the new bold and loses its
    // underline, while "def" keeps it.
    const struct {
        const char *name;
        QList<std::pair<S, Range>> before; // styles in the text first
        QList<S> typing;                   // styles in the typing attributes
        Range selection;
        S toggled;
        QList<std::pair<S, QString>> expected;
    } cases[] = {
        {"first character bold switches bold off everywhere", {{S::bold, Range(0, 2)}}, {}, Range(0, 4), S::bold,
         {{S::bold, "......"}}},
        {"selection takes the typing styles", {{S::underline, Range(0, 6)}}, {S::italic}, Range(0, 3), S::bold,
         {{S::bold, "+++..."}, {S::italic, "+++..."}, {S::underline, "...+++"}}},
        {"bold in the typing attributes is switched off", {}, {S::bold}, Range(1, 2), S::bold,
         {{S::bold, "......"}}},
        {"superscript excludes subscript", {{S::subscriptStyle, Range(0, 6)}}, {S::subscriptStyle}, Range(2, 2),
         S::superscript, {{S::superscript, "..++.."}, {S::subscriptStyle, "++..++"}}},
        {"subscript excludes superscript", {{S::superscript, Range(0, 6)}}, {}, Range(0, 3), S::subscriptStyle,
         {{S::subscriptStyle, "+++..."}, {S::superscript, "...+++"}}},
    };
    for (const auto &c : cases) {
        Session session(note({"abcdef"}));
        for (const auto &[s, range] : c.before)
            style(session, s, range);
        // The selection is set before the typing attributes, so the attributes of the case are the
        // last thing put in place before the toggle reads them.
        session.view->setSelectedRange(c.selection);
        QVariantMap typing;
        for (const S s : c.typing)
            typing.insert(rawValue(s), true);
        session.view->setTypingAttributes(typing);
        session.editor->toggleInlineStyleInSelection(c.toggled);
        session.commit();
        for (const auto &[s, marks] : c.expected)
            EXPECT_EQ(styledCharacters(session, s), marks) << c.name << " / " << rawValue(s).toStdString();
        // Restyling must leave the selection where it was, so that a second toggle would work on
        // the same characters.
        EXPECT_EQ(session.view->selectedRange(), c.selection) << c.name;
    }
}

// With nothing selected, a toggle leaves the text alone and changes what the next insertion
// carries. Bold goes on before "cd" and off before "e", which gives "..++." over "abcde".
TEST(SectionTextViewEditorStylingTests, ToggleAtAnInsertionPointStylesWhatIsTypedNext) {
    Session session(note({"ab"}));
    session.view->setSelectedRange(Range(2, 0));
    // Brings the typing attributes in line with the new insertion point before the first toggle.
    session.editor->updateTypingAttributesBasedOnSelection();
    session.editor->toggleInlineStyleInSelection(InlineStyle::bold);
    EXPECT_EQ(session.text(), QStringLiteral("ab"));
    session.view->insertText("cd");
    session.editor->toggleInlineStyleInSelection(InlineStyle::bold);
    session.view->insertText("e");
    session.commit();
    EXPECT_EQ(texts(*session.controller->viewSection()), QStringList({"abcde"}));
    EXPECT_EQ(styledCharacters(session, InlineStyle::bold), QStringLiteral("..++."));
}

// Superscript and subscript exclude each other in the typing attributes as well as in selected
// text. Nothing is typed, so the view is checked directly and no commit is needed.
TEST(SectionTextViewEditorStylingTests, SuperscriptAtAnInsertionPointDropsSubscriptFromTyping) {
    Session session(note({"ab"}));
    session.view->setSelectedRange(Range(2, 0));
    session.view->setTypingAttributes({{rawValue(InlineStyle::subscriptStyle), true}});
    session.editor->toggleInlineStyleInSelection(InlineStyle::superscript);
    EXPECT_FALSE(session.view->typingAttributes().contains(rawValue(InlineStyle::subscriptStyle)));
    EXPECT_TRUE(session.view->typingAttributes().contains(rawValue(InlineStyle::superscript)));
}

TEST(SectionTextViewEditorStylingTests, RemovedStyleLeavesTheOthers) {
    Session session(note({"abcdef"}));
    style(session, InlineStyle::bold, Range(0, 6));
    style(session, InlineStyle::italic, Range(0, 6));
    session.view->setSelectedRange(Range(1, 3));
    session.editor->removeInlineStyleInSelection(InlineStyle::bold);
    session.commit();
    // Range (1, 3) covers characters 1 to 3, so bold stays on 0, 4 and 5.
    EXPECT_EQ(styledCharacters(session, InlineStyle::bold), QStringLiteral("+...++"));
    EXPECT_EQ(styledCharacters(session, InlineStyle::italic), QStringLiteral("++++++"));
    // The style has to leave the typing attributes too, or text typed next would bring it back.
    EXPECT_FALSE(session.view->typingAttributes().contains(rawValue(InlineStyle::bold)));
}

TEST(SectionTextViewEditorStylingTests, RemovingALinkAlsoRemovesTheStyleSheetsLinkAttribute) {
    // A link lives under two keys, the metadata key and the style sheet's own, and both have to go
    // together or the text would still carry half a link. Removing the tag from the same
    // characters must leave both link keys in place.
    const struct {
        Key removed;
        bool linkGone;
        bool sheetLinkGone;
        bool tagGone;
    } cases[] = {{Key::link, true, true, false}, {Key::tag, false, false, true}};
    for (const auto &c : cases) {
        Session session(note({"see here"}));
        const auto text = session.view->getTextStorage();
        const QString sheetLink = session.editor->sectionStyleSheet()->linkAttributeKey();
        const orvex::StringAttribute link = InlineMetadata::link("https://example.org").stringAttributeValue();
        const orvex::StringAttribute tag = InlineMetadata::tag("t", std::nullopt, "T1").stringAttributeValue();
        text->addAttribute(link.key(), link.value(), Range(4, 4));
        text->addAttribute(sheetLink, QStringLiteral("https://example.org"), Range(4, 4));
        text->addAttribute(tag.key(), tag.value(), Range(4, 4));
        session.view->setSelectedRange(Range(4, 4));
        session.editor->removeInlineMetadataInSelection(c.removed);
        // Position 5 lies inside the range (4, 4) that received all three attributes, so a missing
        // key there means it was removed.
        const QVariantMap at = session.view->getTextStorage()->attributes(5);
        EXPECT_EQ(!at.contains(link.key()), c.linkGone) << rawValue(c.removed).toStdString();
        EXPECT_EQ(!at.contains(sheetLink), c.sheetLinkGone) << rawValue(c.removed).toStdString();
        EXPECT_EQ(!at.contains(tag.key()), c.tagGone) << rawValue(c.removed).toStdString();
        EXPECT_FALSE(session.view->typingAttributes().contains(rawValue(c.removed)));
    }
}

// A link made in the view over the selection is stored as link metadata.
TEST(SectionTextViewEditorStylingTests, AppliedViewLinkReachesTheStoredNote) {
    Session session(note({"Buy milk"}));
    const QString sheetLink = session.editor->sectionStyleSheet()->linkAttributeKey();
    session.view->setSelectedRange(Range(4, 4));
    // The link is applied under the style sheet's key, while the checks below look for it under
    // the metadata key. The translation happens between this call and the stored note.
    session.editor->applyInlineMetadataInSelection(sheetLink, QStringLiteral("https://example.org"));
    session.commit();
    const platform::AttributedString stored = session.database->stored.value("N1").paragraphs().at(0).contentText();
    EXPECT_EQ(stored.string(), QStringLiteral("Buy milk"));
    const QString link = rawValue(Key::link);
    // Character 3 is the space before "milk"; the link must not spread beyond the selection, which
    // starts at 4.
    EXPECT_FALSE(stored.attribute(link, 3).isValid());
    // The stored value is turned back into metadata and compared in its string form, so the test
    // does not depend on how the attribute is written.
    const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(link, stored.attribute(link, 4)));
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->stringAttributeValue(), InlineMetadata::link("https://example.org").stringAttributeValue());
}

// Metadata needs characters to sit on. At an insertion point there are none, so the call must
// change neither the text, the selection nor the typing attributes.
TEST(SectionTextViewEditorStylingTests, MetadataAtAnInsertionPointKeepsTextAndTypingAttributes) {
    Session session(note({"Buy milk"}));
    session.view->setSelectedRange(Range(3, 0));
    session.editor->updateTypingAttributesBasedOnSelection();
    const QVariantMap before = session.view->typingAttributes();
    const orvex::StringAttribute link = InlineMetadata::link("https://example.org").stringAttributeValue();
    session.editor->applyInlineMetadataInSelection(link.key(), link.value());
    EXPECT_EQ(session.text(), QStringLiteral("Buy milk"));
    EXPECT_EQ(session.view->selectedRange(), Range(3, 0));
    EXPECT_EQ(session.view->typingAttributes(), before);
}

TEST(SectionTextViewEditorStylingTests, NothingHappensWithoutASelection) {
    Session session(note({"abc"}));
    // A not-found range means no selection at all, unlike an empty range, which is an insertion
    // point.
    session.view->setSelectedRange(Range::notFoundRange());
    const int before = session.delegate->willRefresh;
    session.editor->toggleInlineStyleInSelection(InlineStyle::bold);
    session.editor->removeInlineStyleInSelection(InlineStyle::bold);
    session.editor->removeInlineMetadataInSelection(Key::link);
    EXPECT_EQ(session.delegate->willRefresh, before);
    // An empty edit list shows that no paragraph was recorded as changed, which the unchanged
    // refresh count alone would not prove.
    EXPECT_TRUE(session.editor->editedTextStorage().edits().isEmpty());
}
