/*
 * Checks how reminder tokens get into a note, change, leave it and are found under a point. Tokens
 * come from a direct call, from the selection or from typed markup, and the view records a
 * "reminderEditor" presentation when the editor asks for the reminder's information to be shown. A
 * token carries an identifier of its own next to that of its reminder, and the tests use the
 * token's to update or remove it. Most tests commit the session and then read the tokens back from
 * the stored note's metadata.
 */
#include <gtest/gtest.h>
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/FixedMetricTextLayout.h"

using namespace sectioncontrollertest;
using platform::Range;
using Key = InlineMetadata::AttributeKey;
using Presentation = HeadlessSectionTextView::Presentation;

namespace {

// One token as stored, with the index of its paragraph. The two identifiers are kept apart because
// an update may replace the reminder while the token stays the same.
struct StoredReminder {
    qsizetype paragraph;
    QString title;
    QString reminderIdentifier;
    QString tokenIdentifier;
};

/// The reminder tokens of the stored note, in text order.
QList<StoredReminder> storedReminders(const Session &session) {
    QList<StoredReminder> found;
    const QList<Paragraph> paragraphs = session.database->stored.value("N1").paragraphs();
    const QString key = rawValue(Key::reminder);
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const platform::AttributedString text = paragraphs.at(index).contentText();
        // Walks the text run by run and not by character, so a token spanning several characters,
        // such as the eight of "reminder", is listed once.
        for (qsizetype at = 0; at < text.length();) {
            Range run;
            const QVariant value = text.attribute(key, at, &run, text.wholeRange());
            // Moving on by at least one character keeps the loop finite even if the run comes back
            // empty.
            at = std::max(run.end(), at + 1);
            if (!value.isValid())
                continue;
            const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value));
            // A value that can't be read as reminder metadata is skipped, so the counts in the
            // tests cover readable tokens.
            if (const auto payload = metadata ? metadata->reminderPayload() : std::nullopt)
                found.append({index, payload->info.title(), payload->info.identifier(), payload->identifier});
        }
    }
    return found;
}

/// The token identifier of the reminder token at the location of the view.
QString viewTokenIdentifier(const Session &session, qsizetype at) {
    const QString key = rawValue(Key::reminder);
    const auto metadata = InlineMetadata::withStringAttributeValue(
        orvex::StringAttribute(key, session.view->getTextStorage()->attribute(key, at)));
    const auto payload = metadata ? metadata->reminderPayload() : std::nullopt;
    return payload ? payload->identifier : QString();
}

// Tests also search the view for this text to locate tokens, so the paragraphs they start from
// must not contain it ahead of the token.
QString reminderText() {
    return QStringLiteral("reminder"); // what the generic style sheet shows and stores
}

} // namespace

TEST(SectionTextViewEditorRemindersTests, AddedReminderGoesToTheEndOfItsParagraph) {
    CalendarManagerReminder scheduled;
    scheduled.setTitle("Pay rent");
    // The calendar identifier is what makes this reminder a scheduled one; without it the editor
    // would be expected to show the reminder's information.
    scheduled.setCalendarIdentifier(QStringLiteral("list"));
    const struct {
        const char *name;
        std::optional<CalendarManagerReminder> reminder;
        bool showsInformation;
    } cases[] = {
        {"a new reminder is unscheduled", std::nullopt, true},
        {"a scheduled reminder", scheduled, false},
    };
    for (const auto &c : cases) {
        Session session(note({"Buy milk", "Later"}));
        // Location 2 lies inside "Buy milk", yet the token must land at 8, the end of that
        // paragraph, and not where it was asked for or at the end of the note.
        EXPECT_TRUE(session.editor->addReminder(c.reminder, 2, true)) << c.name;
        const qsizetype end = QStringLiteral("Buy milk").size();
        const QList<Presentation> expected =
            c.showsInformation ? QList<Presentation>{{"reminderEditor", end}} : QList<Presentation>{};
        EXPECT_EQ(session.view->presentations(), expected) << c.name;
        session.commit();
        EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"Buy milk" + reminderText(), "Later"}))
            << c.name << ": no space is put before the token";
        const QList<StoredReminder> reminders = storedReminders(session);
        ASSERT_EQ(reminders.size(), 1) << c.name;
        EXPECT_EQ(reminders.first().paragraph, 0) << c.name;
        EXPECT_NE(reminders.first().tokenIdentifier, reminders.first().reminderIdentifier)
            << c.name << ": the token and the reminder are identified apart";
        if (c.reminder) {
            EXPECT_EQ(reminders.first().title, "Pay rent") << c.name;
        }
    }
    // Location 5 lies past the one character of this note. The call must report failure and show
    // nothing.
    Session session(note({"a"}));
    EXPECT_FALSE(session.editor->addReminder(std::nullopt, 5, true)) << "outside the text";
    EXPECT_TRUE(session.view->presentations().isEmpty());
}

// The last tab-separated piece of the selection is trimmed and becomes the title if it is long
// enough; the text then stays and the token goes to the paragraph's end. A piece that is too short
// is replaced by the token, and the reminder gets the default title. In "a  \tb c" the range (3,
// 3) selects a tab, "b" and a space, which trim to one character, so the token takes their place.
TEST(SectionTextViewEditorRemindersTests, SelectionBecomesAReminder) {
    const struct {
        const char *name;
        QString text;
        Range selection;
        QString expectedText;
        QString expectedTitle; // empty: the default title
    } cases[] = {
        {"selected text is the title, the token follows the paragraph", "Call Anna now", Range(0, 9),
         "Call Anna now" + reminderText(), "Call Anna"},
        {"only the piece after the last tab", "Due\tCall Anna", Range(0, 13), "Due\tCall Anna" + reminderText(),
         "Call Anna"},
        {"two characters are replaced", "Call Anna", Range(0, 2), reminderText() + "ll Anna", ""},
        {"three characters that trim short are replaced", "a  \tb c", Range(3, 3), "a  " + reminderText() + "c", ""},
        {"an insertion point gets the token", "Call Anna", Range(4, 0), "Call" + reminderText() + " Anna", ""},
    };
    for (const auto &c : cases) {
        Session session(note({c.text, "Other"}));
        session.view->setSelectedRange(c.selection);
        session.editor->changeSelectionToReminder();
        ASSERT_EQ(session.view->presentations().size(), 1) << c.name;
        EXPECT_EQ(session.view->presentations().first().request, "reminderEditor") << c.name;
        // The location is looked up in the view before the commit, while it still refers to the
        // text the presentation was made for.
        EXPECT_FALSE(viewTokenIdentifier(session, session.view->presentations().first().location).isEmpty())
            << c.name << ": the information is shown at the token";
        session.commit();
        EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({c.expectedText, "Other"})) << c.name;
        const QList<StoredReminder> reminders = storedReminders(session);
        ASSERT_EQ(reminders.size(), 1) << c.name;
        EXPECT_EQ(reminders.first().title,
                  c.expectedTitle.isEmpty() ? CalendarManagerReminder::defaultTitle() : c.expectedTitle)
            << c.name;
    }
}

TEST(SectionTextViewEditorRemindersTests, TokensChangedAndRemovedByTokenIdentifierOnly) {
    Session session(note({"One", "Two"}));
    ASSERT_TRUE(session.editor->addReminder(std::nullopt, 0, true));
    // Adding the first token moved "Two", so its location is searched for again instead of being
    // computed from the original text.
    ASSERT_TRUE(session.editor->addReminder(std::nullopt, session.text().indexOf("Two"), true));
    const QString first = viewTokenIdentifier(session, session.text().indexOf(reminderText()));
    const QString second = viewTokenIdentifier(session, session.text().lastIndexOf(reminderText()));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(first, second);

    CalendarManagerReminder renamed;
    renamed.setTitle("Renamed");
    const qsizetype editsBefore = session.delegate->edits.size();
    session.editor->updateTextForReminderTag(first, renamed);
    // One update must reach the delegate as exactly one edit.
    EXPECT_EQ(session.delegate->edits.size(), editsBefore + 1);
    session.commit();
    QList<StoredReminder> reminders = storedReminders(session);
    ASSERT_EQ(reminders.size(), 2);
    EXPECT_EQ(reminders.at(0).title, "Renamed");
    EXPECT_EQ(reminders.at(0).tokenIdentifier, first) << "the token keeps its identifier";
    // The new reminder's identifier comes in with its title, while the token identifier checked
    // above stays. Later calls can therefore still address the token.
    EXPECT_EQ(reminders.at(0).reminderIdentifier, renamed.identifier());
    EXPECT_EQ(reminders.at(1).tokenIdentifier, second);
    EXPECT_EQ(reminders.at(1).title, CalendarManagerReminder::defaultTitle());

    // The reminder's own identifier is no token identifier: nothing goes.
    session.editor->removeFromTextReminderTag(renamed.identifier());
    session.commit();
    EXPECT_EQ(storedReminders(session).size(), 2);

    session.editor->removeFromTextReminderTag(second);
    session.commit();
    reminders = storedReminders(session);
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(reminders.first().tokenIdentifier, first);
    // Removing the second token takes its text along but leaves the paragraph "Two" and the first
    // token alone.
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"One" + reminderText(), "Two"}));
}

// Typed markup: "\\remind(…)" makes a reminder token, "#due(…)" a tag
// whose value is the date, and no reminder.
TEST(SectionTextViewEditorRemindersTests, TypedMarkupScripts) {
    // The doubled backslash is C++ escaping; the script types a single one. The date in
    // parentheses is optional, as the second case shows.
    const struct {
        const char *name;
        QString script;
        int reminders;
        QString tag; // empty: none
    } cases[] = {
        {"a reminder", "Pay \\remind(tomorrow) ", 1, ""},
        {"a reminder without a date", "Pay \\reminder ", 1, ""},
        {"a due date tag", "Pay #due(tomorrow) ", 0, "due"},
    };
    const QString tagKey = rawValue(Key::tag);
    for (const auto &c : cases) {
        Session session(note({}));
        typeScript(session, 0, c.script);
        session.commit();
        EXPECT_EQ(storedReminders(session).size(), c.reminders) << c.name;
        const platform::AttributedString stored = session.database->stored.value("N1").paragraphs().first().contentText();
        std::optional<InlineMetadata::TagPayload> tag;
        // Probes character by character and stops at the first tag, which is enough because no
        // script contains more than one.
        for (qsizetype at = 0; at < stored.length() && !tag; ++at)
            if (const auto metadata = InlineMetadata::withStringAttributeValue(
                    orvex::StringAttribute(tagKey, stored.attribute(tagKey, at))))
                tag = metadata->tagPayload();
        EXPECT_EQ(tag ? tag->name : QString(), c.tag) << c.name;
        if (tag) {
            // The exact date depends on the day of the run, so the test just requires a value that
            // is present, not empty and no longer the typed word.
            EXPECT_TRUE(tag->valueString && !tag->valueString->isEmpty() && *tag->valueString != "tomorrow")
                << c.name << ": the value is the date";
        }
    }
}

TEST(SectionTextViewEditorRemindersTests, ATypedReminderIsRemovedByItsToken) {
    Session session(note({}));
    typeScript(session, 0, "Pay \\remind(tomorrow) ");
    const qsizetype at = session.text().indexOf(reminderText());
    // Stops the test if the token is missing, since indexOf would give -1 and the lookup below
    // needs a real position.
    ASSERT_GE(at, 0) << session.text().toStdString();
    const QString token = viewTokenIdentifier(session, at);
    ASSERT_FALSE(token.isEmpty());
    session.editor->removeFromTextReminderTag(token);
    session.commit();
    EXPECT_TRUE(storedReminders(session).isEmpty());
    // Both the metadata and the visible text of the token must go; text left behind would look
    // like a reminder without being one.
    EXPECT_FALSE(texts(session.database->stored.value("N1")).first().contains(reminderText()));
}

// A click finds a reminder token only on an attachment character that
// carries reminder metadata, and only when the point lies on it.
TEST(SectionTextViewEditorRemindersTests, ReminderUnderAPoint) {
    Session session(note({"ab\uFFFCd reminder"}));
    const auto storage = session.view->getTextStorage();
    const QString key = rawValue(Key::reminder);
    storage->addAttribute(key, QVariantMap{{"identifier", "T"}}, Range(2, 1));
    storage->addAttribute(platform::TextAttributeName::attachment, 1, Range(2, 1));
    storage->addAttribute(key, QVariantMap{{"identifier", "U"}}, Range(5, 8)); // text, not an attachment
    const FixedMetricTextLayout &layout = session.view->fixedMetricLayout();
    const auto centre = [&](qsizetype at) { return layout.boundingRect(at).center(); };
    EXPECT_EQ(session.editor->reminderCharacterLocation(centre(2)), 2);
    EXPECT_EQ(session.editor->reminderCharacterLocation(centre(1)), std::nullopt) << "plain character";
    EXPECT_EQ(session.editor->reminderCharacterLocation(centre(6)), std::nullopt) << "not an attachment";
    // With false as the last argument the attachment is not required, so the same point that gave
    // nothing above now finds the metadata at 6.
    EXPECT_EQ(session.editor->characterLocation(centre(6), Key::reminder, false), 6);
    // The x coordinate is that of the token, so the point misses it by height alone. It must not
    // snap to the nearest character.
    EXPECT_EQ(session.editor->reminderCharacterLocation(QPointF(centre(2).x(), 500)), std::nullopt)
        << "below the text";
}
