/*
 * Checks how the text view's editor answers clicks on tokens, checkboxes and widgets. Each test
 * opens a headless session on a small note, marks characters of the text storage with attributes
 * by hand and calls the editor with a character index. The outcome is read from the returned flag,
 * from the presentations the view recorded or, for checkboxes, from the stored note after a
 * commit.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "Modules/Foundation/TextTransformation/Editing/KeystrokeScript.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

using namespace sectioncontrollertest;
using platform::Range;
using Key = InlineMetadata::AttributeKey;
using Presentation = HeadlessSectionTextView::Presentation;

TEST(SectionTextViewEditorInteractionTests, ClicksOnTokensAskForTheirPresentation) {
    const struct {
        const char *name;
        QList<Key> keys;
        // An alternative click turns an attachment's info into its preview, but changes nothing
        // for a tag.
        bool alternative;
        QString expected; // empty: not handled
    } cases[] = {
        {"attachment before tag", {Key::attachment, Key::tag}, false, "fileAttachmentInfo"},
        {"alternative attachment", {Key::attachment}, true, "fileAttachmentPreview"},
        {"alternative tag as plain", {Key::tag}, true, "tagInfo"},
        {"reminder", {Key::reminder}, false, "reminderEditor"},
        {"person", {Key::person}, false, "personInfo"},
        {"plain text", {}, false, ""},
    };
    for (const auto &c : cases) {
        Session session(note({"ab cd"}));
        // Each key marks the same two characters, "cd", so with several keys the editor's own
        // precedence decides what is shown.
        for (const Key key : c.keys)
            session.view->getTextStorage()->addAttribute(rawValue(key), 1, Range(3, 2));
        const bool handled = session.editor->handleInteractionWithToken(3, c.alternative);
        EXPECT_EQ(handled, !c.expected.isEmpty()) << c.name;
        // The presentation carries the clicked index, 3; an unhandled click must leave none
        // behind.
        const QList<Presentation> expected =
            c.expected.isEmpty() ? QList<Presentation>{} : QList<Presentation>{{c.expected, 3}};
        EXPECT_EQ(session.view->presentations(), expected) << c.name;
    }
    Session session(note({"ab"}));
    // "ab" has the indexes 0 and 1, so 2 is the first one outside.
    EXPECT_FALSE(session.editor->handleInteractionWithToken(2, false)) << "past the text";
    EXPECT_FALSE(session.editor->showInfoForFileAttachment(0));
}

TEST(SectionTextViewEditorInteractionTests, CheckboxClicksCheckAndUncheckTheItem) {
    Session session(noteWith({styled("p0", "milk", ParagraphStyle::checklist(0, false), 0)}));
    // The generic style sheet draws no checkbox: mark the first character as one.
    const qsizetype box = 0;
    session.view->getTextStorage()->addAttribute(rawValue(Key::listMarker), 0, Range(box, 1));
    EXPECT_FALSE(session.editor->toggleCheckboxTextAttachment(2)) << "the item's text is no checkbox";
    EXPECT_TRUE(session.editor->toggleCheckboxTextAttachment(box));
    // The toggle changes the view's text; the database is read only after the commit has stored
    // it.
    session.commit();
    EXPECT_EQ(session.database->stored.value("N1").paragraphs().at(0).paragraphStyle(),
              ParagraphStyle::checklist(0, true));
    // The second click needs the marker on the first character too, so it is set again after the
    // commit.
    session.view->getTextStorage()->addAttribute(rawValue(Key::listMarker), 0, Range(box, 1));
    EXPECT_TRUE(session.editor->toggleCheckboxTextAttachment(box));
    session.commit();
    EXPECT_EQ(session.database->stored.value("N1").paragraphs().at(0).paragraphStyle(),
              ParagraphStyle::checklist(0, false));
}

TEST(SectionTextViewEditorInteractionTests, WidgetClicksAreLeftToTheWidget) {
    Session session(note({"ab"}));
    // Only the "b" belongs to the widget: index 0 lies before it and 2 past the text, and both
    // stay with the editor.
    session.view->getTextStorage()->addAttribute(WidgetAttributeName::widgetType, 1, Range(1, 1));
    EXPECT_FALSE(session.editor->ignoreTextWidgetInteration(0));
    EXPECT_TRUE(session.editor->ignoreTextWidgetInteration(1));
    EXPECT_FALSE(session.editor->ignoreTextWidgetInteration(2));
}
