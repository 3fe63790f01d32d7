/*
 * Checks how the editor answers clicks on tokens, checkboxes and widgets. The tests put the
 * matching attribute straight on the view's text storage, click at an index, and look at the
 * returned flag together with its effect: a recorded presentation, a stored checklist state or a
 * played sound. The checkbox sound is shared by all editors and the sound preference outlives a
 * session, so both are put back or cleared after use.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Platform/Sound/InterfaceSound.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

using namespace sectioncontrollertest;
using platform::Range;
using Key = InlineMetadata::AttributeKey;
using Presentation = HeadlessSectionTextView::Presentation;

TEST(SectionTextViewEditorInteractionTests, ClicksOnTokensAskForTheirPresentation) {
    const struct {
        const char *name;
        // Put on the same two characters. When an attachment and a tag overlap, the attachment
        // decides what is shown.
        QList<Key> keys;
        // The alternative click changes the attachment's presentation from info to preview, but a
        // tag shows the same info either way.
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
        for (const Key key : c.keys)
            session.view->getTextStorage()->addAttribute(rawValue(key), 1, Range(3, 2));
        const bool handled = session.editor->handleInteractionWithToken(3, c.alternative);
        EXPECT_EQ(handled, !c.expected.isEmpty()) << c.name;
        // A handled click records exactly one presentation, at the clicked index 3; an unhandled
        // one must record none.
        const QList<Presentation> expected =
            c.expected.isEmpty() ? QList<Presentation>{} : QList<Presentation>{{c.expected, 3}};
        EXPECT_EQ(session.view->presentations(), expected) << c.name;
    }
    Session session(note({"ab"}));
    // Index 2 equals the length of "ab", so there is no character to look up and the click must be
    // declined.
    EXPECT_FALSE(session.editor->handleInteractionWithToken(2, false)) << "past the text";
    EXPECT_FALSE(session.editor->showInfoForFileAttachment(0));
}

namespace {

// Counts the plays and makes no noise, so a test can assert on the number.
class RecordingSound : public platform::InterfaceSound {
public:
    int plays = 0;
    void play() override { ++plays; }
};

/// Puts a recording checkbox sound in place for one test.
struct CheckboxSoundFixture {
    std::shared_ptr<RecordingSound> sound = std::make_shared<RecordingSound>();
    // Member initialisers run before the constructor body, so this holds the sound that was set
    // before the fixture replaced it. The destructor puts it back even when a failed assertion
    // leaves the test early.
    std::shared_ptr<platform::InterfaceSound> saved = SectionTextViewEditor::checkboxSound();
    CheckboxSoundFixture() { SectionTextViewEditor::setCheckboxSound(sound); }
    ~CheckboxSoundFixture() { SectionTextViewEditor::setCheckboxSound(saved); }
};

} // namespace

TEST(SectionTextViewEditorInteractionTests, CheckboxClicksCheckAndUncheckTheItem) {
    CheckboxSoundFixture quiet;
    Session session(noteWith({styled("p0", "milk", ParagraphStyle::checklist(0, false), 0)}));
    // The generic style sheet draws no checkbox: mark the first character as one.
    const qsizetype box = 0;
    session.view->getTextStorage()->addAttribute(rawValue(Key::listMarker), 0, Range(box, 1));
    EXPECT_FALSE(session.editor->toggleCheckboxTextAttachment(2)) << "the item's text is no checkbox";
    EXPECT_TRUE(session.editor->toggleCheckboxTextAttachment(box));
    session.commit();
    EXPECT_EQ(session.database->stored.value("N1").paragraphs().at(0).paragraphStyle(),
              ParagraphStyle::checklist(0, true));
    // Marked again so that the second click finds a checkbox whether or not the first one rewrote
    // the paragraph.
    session.view->getTextStorage()->addAttribute(rawValue(Key::listMarker), 0, Range(box, 1));
    EXPECT_TRUE(session.editor->toggleCheckboxTextAttachment(box));
    session.commit();
    EXPECT_EQ(session.database->stored.value("N1").paragraphs().at(0).paragraphStyle(),
              ParagraphStyle::checklist(0, false));
}


TEST(SectionTextViewEditorInteractionTests, CheckboxClickSoundFollowsTheSharedPreference) {
    // The second argument is the default, which is why a missing value behaves as on.
    const PreferenceKey playInterfaceSounds(QStringLiteral("playInterfaceSounds"), true);
    const struct {
        const char *name;
        // An empty optional stands for a preference that was never stored, which is a different
        // case from a stored false.
        std::optional<bool> preference;
        int plays;
    } cases[] = {
        {"no value counts as on", std::nullopt, 1},
        {"on", true, 1},
        {"off", false, 0},
    };
    for (const auto &c : cases) {
        CheckboxSoundFixture fixture;
        Session session(noteWith({styled("p0", "milk", ParagraphStyle::checklist(0, false), 0)}));
        if (c.preference)
            Preferences::set(*c.preference, playInterfaceSounds);
        else
            Preferences::remove(playInterfaceSounds);
        session.view->getTextStorage()->addAttribute(rawValue(Key::listMarker), 0, Range(0, 1));
        EXPECT_FALSE(session.editor->toggleCheckboxTextAttachment(2));
        EXPECT_EQ(fixture.sound->plays, 0) << c.name << ": no checkbox, no sound";
        EXPECT_TRUE(session.editor->toggleCheckboxTextAttachment(0));
        EXPECT_EQ(fixture.sound->plays, c.plays) << c.name;
        // Cleared so that the value does not leak into the next case or test.
        Preferences::remove(playInterfaceSounds);
    }
    CheckboxSoundFixture fixture;
    // Set after the fixture has saved the earlier sound, which therefore still comes back at the
    // end of the test.
    SectionTextViewEditor::setCheckboxSound(nullptr);
    Session session(noteWith({styled("p0", "milk", ParagraphStyle::checklist(0, false), 0)}));
    session.view->getTextStorage()->addAttribute(rawValue(Key::listMarker), 0, Range(0, 1));
    EXPECT_TRUE(session.editor->toggleCheckboxTextAttachment(0)) << "a desktop without the sound still checks";
}

TEST(SectionTextViewEditorInteractionTests, WidgetClicksAreLeftToTheWidget) {
    Session session(note({"ab"}));
    // Only the "b" carries the widget, so the index before it and the one past the text must both
    // answer false.
    session.view->getTextStorage()->addAttribute(WidgetAttributeName::widgetType, 1, Range(1, 1));
    EXPECT_FALSE(session.editor->ignoreTextWidgetInteration(0));
    EXPECT_TRUE(session.editor->ignoreTextWidgetInteration(1));
    EXPECT_FALSE(session.editor->ignoreTextWidgetInteration(2));
}
