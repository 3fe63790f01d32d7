/*
 * Checks what the editor does with text that replaces the selection or is pasted, and what it
 * reports about inline styles and metadata over a range. A paste is a callback that inserts into
 * the text storage; the editor runs it and adapts the new text to its surroundings. The last test
 * goes through the controller, which asks the view to show reminders that still need scheduling.
 * No test here commits: results are read from the view, the editor or the controller's section.
 */
#include <gtest/gtest.h>
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"
#include "Platform/TextStyles/TextAttributeName.h"

using namespace sectioncontrollertest;
using platform::Range;

namespace {

QString bodyKey() {
    return rawValue(ParagraphStyle::AttributeKey::body);
}

} // namespace

TEST(SectionTextViewEditorReplacementTests, PasteTakesTheLandingParagraphAndTypingAttributes) {
    Session session(note({"start"}));
    session.view->setSelectedRange(Range(5, 0));
    session.view->setTypingAttributes({{"italic", true}, {platform::TextAttributeName::link, "https://x.org"}});
    // The callback does the inserting itself, so the attributes checked below on the pasted text
    // are the editor's work.
    session.editor->readTextFromPasteboard([&] {
        platform::MutableAttributedString pasted(QStringLiteral("a\n\n\nb"), {{"bold", true}, {"NSColor", "red"}});
        session.view->getTextStorage()->insert(pasted, 5);
    });
    // Of the three line breaks the first two become one and the third stays, which leaves two and
    // thus an empty paragraph.
    EXPECT_EQ(session.text(), QStringLiteral("starta\n\nb")) << "one pass turns the first pair into one";
    // Position 6 is the first line break after "starta", so the pasted breaks must take on the
    // attributes as well as the letters.
    const QVariantMap attributes = session.view->getTextStorage()->attributes(6);
    EXPECT_FALSE(attributes.contains("bold"));
    EXPECT_FALSE(attributes.contains("NSColor"));
    EXPECT_TRUE(attributes.contains("italic"));
    EXPECT_FALSE(attributes.contains(platform::TextAttributeName::link)) << "the insertion point's link is not pasted";
    EXPECT_TRUE(attributes.contains(bodyKey()));
}

// There is no paragraph to land in and so no style to take over; the pasted text falls back to
// body at level 0.
TEST(SectionTextViewEditorReplacementTests, PasteIntoAnEmptyNoteGivesBodyText) {
    Session session(note({}));
    session.view->setSelectedRange(Range(0, 0));
    session.editor->readTextFromPasteboard([&] { session.view->getTextStorage()->insert(platform::AttributedString("x"), 0); });
    EXPECT_EQ(session.view->getTextStorage()->attribute(bodyKey(), 0),
              ParagraphStyle::body(0).stringAttributeValue().value());
}

// The editor is put together by hand because a Session would bring a controller. The callback must
// not even run, since it is what would change the text.
TEST(SectionTextViewEditorReplacementTests, PasteWithoutAControllerDoesNothing) {
    auto view = std::make_shared<HeadlessSectionTextView>();
    auto editor = std::make_shared<SectionTextViewEditor>(std::make_shared<GenericSectionStyleSheet>());
    editor->setSectionTextView(view);
    bool pasted = false;
    editor->readTextFromPasteboard([&] { pasted = true; });
    EXPECT_FALSE(pasted);
}

TEST(SectionTextViewEditorReplacementTests, ReplacementIsReadIntoTheNote) {
    Session session(note({"hello world", "two"}));
    session.view->setSelectedRange(Range(6, 5));
    session.editor->replaceSelection(platform::AttributedString("planet earth"));
    // Nothing is committed before this line: the replacement must reach the controller's section
    // as part of the call.
    EXPECT_EQ(texts(*session.controller->viewSection()).first(), QStringLiteral("hello planet earth"));
    EXPECT_EQ(session.text(), QStringLiteral("hello planet earth\ntwo"));
}

TEST(SectionTextViewEditorReplacementTests, StylesAndMetadataCoveringARange) {
    Session session(note({"bold text"}));
    const auto text = session.view->getTextStorage();
    text->addAttribute(rawValue(InlineStyle::bold), true, Range(0, 9));
    text->addAttribute(rawValue(InlineStyle::italic), true, Range(0, 4));
    // A style is reported if it covers the whole range. Italic ends at 4, so it is missing for the
    // nine characters but present for the first four.
    EXPECT_EQ(session.editor->inlineStyles(Range(0, 9)), QList<InlineStyle>({InlineStyle::bold}));
    EXPECT_EQ(session.editor->inlineStyles(Range(0, 4)), QList<InlineStyle>({InlineStyle::bold, InlineStyle::italic}));
    EXPECT_TRUE(session.editor->inlineStyles(Range(9, 0)).isEmpty()) << "an empty range reads nothing";

    addInlineMetadata(*text, InlineMetadata::tag("home", std::nullopt, "T1"), Range(5, 4));
    // The range lies inside the tag on "text" and covers just "ex", which is enough to find it.
    const QList<InlineMetadata> inTag = session.editor->inlineMetadata(Range(6, 2));
    QList<InlineMetadata::AttributeKey> keys;
    for (const InlineMetadata &metadata : inTag)
        keys.append(metadata.attributeKey());
    // The paragraph's identifier and priority are stored as metadata on the text too, so they come
    // along with the tag, and the order is compared as well.
    EXPECT_EQ(keys, QList<InlineMetadata::AttributeKey>({InlineMetadata::AttributeKey::paragraphIdentifier,
                                                         InlineMetadata::AttributeKey::paragraphPriority,
                                                         InlineMetadata::AttributeKey::tag}));
}

TEST(SectionTextViewEditorReplacementTests, UnscheduledRemindersAreShownWhereTheirTokensAre) {
    Session session(note({"call mum and call dad"}));
    CalendarManagerReminder unscheduled;
    unscheduled.setTitle("call");
    CalendarManagerReminder scheduled = unscheduled;
    scheduled.setTitle("dad");
    scheduled.setCalendarIdentifier(QStringLiteral("C1"));
    const auto text = session.view->getTextStorage();
    addInlineMetadata(*text, InlineMetadata::reminder(unscheduled, "R1"), Range(0, 4));
    // Both tokens hold the same reminder, so the editor has to be shown for each token and not
    // once per reminder.
    addInlineMetadata(*text, InlineMetadata::reminder(unscheduled, "R2"), Range(13, 4));
    addInlineMetadata(*text, InlineMetadata::reminder(scheduled, "R3"), Range(18, 3));
    // The first token must still give one presentation, at its start, although its text no longer
    // has uniform attributes.
    text->addAttribute("bold", true, Range(1, 1)); // splits the first token's runs

    TransformContext context;
    context.mutableResults().parsedMarkdownReminders = {unscheduled, scheduled};
    session.controller->checkForUnscheduledReminders(context);
    const QList<HeadlessSectionTextView::Presentation> expected{{"reminderEditor", 0}, {"reminderEditor", 13}};
    EXPECT_EQ(session.view->presentations(), expected);

    context.mutableBehaviorFlags().scheduleMarkdownReminders = false;
    session.controller->checkForUnscheduledReminders(context);
    // The count stays at the two from before, so the second check with the flag off has added
    // nothing.
    EXPECT_EQ(session.view->presentations().size(), 2);
}
