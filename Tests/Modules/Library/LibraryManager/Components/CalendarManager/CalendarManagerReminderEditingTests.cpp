/*
 * Checks how reminders are written to the calendar store and how such a change reaches the mirror,
 * the tags in the database and the tokens in note text. The first two tests call the value and
 * paragraph functions directly. The others create, change, delete and look up reminders through
 * the manager, then settle so that the mirror and the signals can be compared with the store. A
 * saved reminder, its copy in a tag and its copy in a token differ slightly, and several
 * expectations depend on which of them is read.
 */
#include <gtest/gtest.h>
#include "CalendarReminderFixture.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerError.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/ParagraphStyle.h"
#include "Platform/CalendarStore/StoredAlarm.h"

using namespace calendarmanagertests;
using ondrix::CalendarManagerError;
using ondrix::CalendarManagerReminder;
using ondrix::Paragraph;
using Priority = ondrix::CalendarManagerReminderPriority;
using platform::StoredReminder;

namespace {

TEST(CalendarManagerReminderValuesTests, valuesWrittenIntoAStoreItem) {
    StoredReminder before;
    // Every field starts with a value that differs from what the tests write, so each check below
    // tells whether a field was overwritten, cleared or left alone.
    before.priority = 7;
    before.timeZone = QStringLiteral("Asia/Tokyo");
    before.alarms = {platform::StoredAlarm{}, platform::StoredAlarm{}};
    before.completionDate = around(-reminderDay);
    before.notes = QStringLiteral("kept");

    StoredReminder timed = before;
    ondrix::applyReminderValues(listed("Timed", 0, Priority::high), timed);
    EXPECT_EQ(timed.title, "Timed");
    EXPECT_EQ(timed.priority, 1);
    ASSERT_TRUE(timed.dueDateComponents);
    EXPECT_EQ(timed.dueDateComponents->hour, 13);   // noon UTC in Berlin
    EXPECT_EQ(timed.dueDateComponents->timeZone->identifier(), "Europe/Berlin");
    EXPECT_EQ(ondrix::dateOfComponents(timed.dueDateComponents), reminderNoon);
    EXPECT_EQ(timed.timeZone, "Europe/Berlin");
    // A timed reminder replaces the two existing alarms by a single one at the due moment. The
    // completion date is cleared because the reminder written is not completed, while the notes
    // are not among the values written and survive.
    ASSERT_EQ(timed.alarms.size(), 1);
    EXPECT_EQ(timed.alarms[0].absoluteDate, reminderNoon);
    EXPECT_FALSE(timed.completionDate);
    EXPECT_FALSE(timed.startDateComponents);
    EXPECT_EQ(timed.notes, "kept");

    CalendarManagerReminder wholeDay = listed("Whole day", 0, Priority::hidden);
    wholeDay.setIsAllDay(true);
    StoredReminder allDay = before;
    ondrix::applyReminderValues(wholeDay, allDay);
    EXPECT_EQ(allDay.priority, 7);   // hidden leaves the store's
    ASSERT_TRUE(allDay.dueDateComponents);
    EXPECT_EQ(allDay.dueDateComponents->day, 1);
    // A whole-day due date carries only the date, without hour or time zone. The item's own time
    // zone and its two alarms are left as they were, unlike in the timed case.
    EXPECT_FALSE(allDay.dueDateComponents->hour);
    EXPECT_FALSE(allDay.dueDateComponents->timeZone);
    EXPECT_EQ(allDay.timeZone, "Asia/Tokyo");
    EXPECT_EQ(allDay.alarms.size(), 2);

    StoredReminder undated = before;
    ondrix::applyReminderValues(listed("No due date", std::nullopt, Priority::low), undated);
    EXPECT_EQ(undated.priority, 9);
    EXPECT_FALSE(undated.dueDateComponents);
    // Without a due date there is no moment to alert at, so the alarms go together with the due
    // components.
    EXPECT_TRUE(undated.alarms.isEmpty());
}

TEST(CalendarManagerReminderValuesTests, tokensChangeFrontToBackAndChecklistsFollowTheState) {
    CalendarManagerReminder old = listed("Old", 0);
    CalendarManagerReminder done = listed("Done", 0);
    done.setCompletionDate(around(0));
    Paragraph paragraph;
    // The text holds two tokens of the same tag, with " B " between them, so the test can tell a
    // change to the first from a change to both.
    platform::MutableAttributedString text(textWithReminderToken("A ", old, "T1", " B "));
    text.append(textWithReminderToken("", old, "T1"));
    paragraph.setContentText(text);

    const std::optional<Paragraph> changed = ondrix::CalendarManager::updateParagraph(paragraph, done, "T1");
    ASSERT_TRUE(changed);
    EXPECT_EQ(tokenReminder(*changed, "T1")->title(), "Done");
    // The last character belongs to the second token. Its attribute equals the original one, so a
    // single call changed only the first token.
    const qsizetype second = changed->contentText().length() - 1;
    const QVariant last = changed->contentText().attribute(rawValue(ondrix::InlineMetadata::AttributeKey::reminder), second);
    EXPECT_EQ(last, paragraph.contentText().attribute(rawValue(ondrix::InlineMetadata::AttributeKey::reminder), second));
    // No paragraph comes back when the tag has no token in the text, which tells the caller that
    // there is nothing to save.
    EXPECT_FALSE(ondrix::CalendarManager::updateParagraph(paragraph, done, "T2"));

    const std::optional<Paragraph> removed = ondrix::CalendarManager::updateParagraphDeleting(paragraph, old, "T1");
    ASSERT_TRUE(removed);
    // Only the first token is removed. The spaces on both sides of it remain, hence the two blanks
    // between A and B.
    EXPECT_EQ(removed->contentText().string(), "A  B @remind");
    EXPECT_FALSE(ondrix::CalendarManager::updateParagraphDeleting(paragraph, old, "T2"));

    CalendarManagerReminder overdue = listed("Overdue", -365 * reminderDay);
    CalendarManagerReminder unscheduled = done;
    // The completion date stays set, but without a calendar identifier the reminder no longer
    // counts for the checklist. If it did, the unchecked item would come out checked.
    unscheduled.setCalendarIdentifier(std::nullopt);
    const struct {
        const char *name;
        CalendarManagerReminder reminder;
        bool checkedBefore;
        bool ignoreState;
        bool checkedAfter;
    } rows[] = {
        {"completed checks", done, false, false, true},
        {"overdue unchecks", overdue, true, false, false},
        {"scheduled unchecks", listed("Later", 365 * reminderDay), true, false, false},
        {"unscheduled leaves", unscheduled, false, false, false},
        {"preference leaves", done, false, true, false},
    };
    librarytests::ScratchDefaults defaults;
    const ondrix::PreferenceKey ignore(QStringLiteral("checklistIgnoresReminderState"), false);
    for (const auto &row : rows) {
        // The preference is written for every row, so none inherits the setting of the row before
        // it.
        ondrix::Preferences::set(QVariant(row.ignoreState), ignore);
        Paragraph item = paragraph;
        item.setParagraphStyle(ondrix::ParagraphStyle::checklist(2, row.checkedBefore));
        const std::optional<Paragraph> result = ondrix::CalendarManager::updateParagraph(item, row.reminder, "T1");
        ASSERT_TRUE(result) << row.name;
        EXPECT_EQ(result->paragraphStyle().checklistProperties()->isChecked, row.checkedAfter) << row.name;
        // Only the check mark may follow the reminder; the indentation of the checklist item has
        // to come through unchanged.
        EXPECT_EQ(result->paragraphStyle().checklistProperties()->indentationLevel, 2u) << row.name;
    }
}

using CalendarManagerReminderEditingTests = CalendarReminderFixture;

TEST_F(CalendarManagerReminderEditingTests, creatingWritesTheStoreTheMirrorAndSignalsAnInsertion) {
    CalendarManagerReminder unlisted = listed("Nowhere", reminderHour);
    unlisted.setCalendarIdentifier(std::nullopt);
    try {
        (void)calendars->update(std::nullopt, unlisted);
        // Reached only if no exception was thrown. An exception of another type would pass the
        // handler and fail the test as well.
        ADD_FAILURE() << "a reminder without a list was written";
    } catch (const CalendarManagerError &error) {
        EXPECT_EQ(error.errorCase(), CalendarManagerError::Case::eventKitCalendarNotFound);
        EXPECT_FALSE(error.calendar());
    }

    const CalendarManagerReminder saved = calendars->update(std::nullopt, listed("Call", reminderHour, Priority::high));
    settle();
    const StoredReminder item = storeReminder("Call");
    EXPECT_EQ(item.priority, 1);
    EXPECT_EQ(item.alarms.size(), 1);
    // The returned reminder has the identifier that the store gave the new item. It carries
    // neither device nor calendar properties, as those are added only to the copy kept in a tag.
    EXPECT_EQ(saved.identifier(), item.calendarItemIdentifier);
    EXPECT_EQ(saved.priority(), Priority::high);
    EXPECT_FALSE(saved.deviceIdentifier());
    EXPECT_FALSE(saved.calendarProperties());
    EXPECT_EQ(calendars->remindersWithIdentifiers({saved.identifier()}), QList<CalendarManagerReminder>{saved});
    // One entry in all: the attempt without a list signalled nothing.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].inserted, QList<CalendarManagerReminder>{saved});
}

TEST_F(CalendarManagerReminderEditingTests, changingRewritesEveryTagOfTheOldReminderWithAStampedCopy) {
    const CalendarManagerReminder saved = calendars->update(std::nullopt, listed("Call", reminderHour));
    writeTaggedNote(saved);
    settle();
    // Creating the reminder has signalled an insertion already. Clearing it leaves only the update
    // to be counted below.
    changes.clear();

    CalendarManagerReminder renamed = saved;
    renamed.setTitle("Call the bank");
    const CalendarManagerReminder after = calendars->update(saved, renamed);
    settle();
    // The identifier is unchanged, so the existing item was rewritten and not replaced by a new
    // one.
    EXPECT_EQ(storeReminder("Call the bank").calendarItemIdentifier, saved.identifier());
    const std::optional<CalendarManagerReminder> inTag = tagReminder();
    ASSERT_TRUE(inTag);
    EXPECT_EQ(inTag->title(), "Call the bank");
    // The tag's copy is stamped with the current device and the calendar's properties, here the
    // title "Errands". The token in the paragraph gets the new title too, but no device stamp.
    EXPECT_EQ(inTag->deviceIdentifier(), manager->currentDeviceIdentifier());
    ASSERT_TRUE(inTag->calendarProperties());
    EXPECT_EQ(inTag->calendarProperties()->value("title"), "Errands");
    const std::optional<Paragraph> paragraph = storedParagraph();
    ASSERT_TRUE(paragraph);
    ASSERT_TRUE(tokenReminder(*paragraph, "T1"));
    EXPECT_EQ(tokenReminder(*paragraph, "T1")->title(), "Call the bank");
    EXPECT_FALSE(tokenReminder(*paragraph, "T1")->deviceIdentifier());
    ASSERT_EQ(changes.size(), 1);
    ASSERT_EQ(changes[0].updated.size(), 1);
    EXPECT_EQ(changes[0].updated[0].second, after);
}

TEST_F(CalendarManagerReminderEditingTests, deletingRemovesTheItemTheTagsAndTheirTokensButNeverALookAlike) {
    const CalendarManagerReminder saved = calendars->update(std::nullopt, listed("Call", reminderHour));
    writeTaggedNote(saved);
    const CalendarManagerReminder removed = calendars->deleteReminder(saved);
    settle();
    EXPECT_EQ(removed.identifier(), saved.identifier());
    EXPECT_TRUE(calendars->remindersWithIdentifiers({saved.identifier()}).isEmpty());
    EXPECT_FALSE(ondrix::tag(*database, "T1"));
    ASSERT_TRUE(storedParagraph());
    // Removing the token leaves the spaces on either side of it, so two remain between the words.
    EXPECT_EQ(storedParagraph()->contentText().string(), "Call  soon");
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().deleted, QList<CalendarManagerReminder>{removed});

    // Gone from the store already: an item with the same title and due date
    // is someone else's and stays.
    addReminder("Call", reminderHour);
    try {
        (void)calendars->deleteReminder(saved);
        ADD_FAILURE() << "a look-alike was removed";
    } catch (const CalendarManagerError &error) {
        EXPECT_EQ(error.errorCase(), CalendarManagerError::Case::eventKitReminderNotFound);
    }
    EXPECT_EQ(storeReminder("Call").title, "Call");
}

TEST_F(CalendarManagerReminderEditingTests, lookupsByIdentifierRefreshTheMirrorAndTitleHitsOnlyRead) {
    const StoredReminder item = addReminder("Pay rent", reminderHour);
    compare();
    changes.clear();
    CalendarManagerReminder recorded = ondrix::reminderWithStoredReminder(item);
    const CalendarManagerReminder tagCopy = calendars->stampedForTag(recorded);

    calendars->eventStoreQueue().sync([&] {
        CalendarManagerReminder suffixed = tagCopy;
        // A suffix starting with "[R]" does not prevent the identifier from being found, even with
        // the wider matching switched off.
        suffixed.setIdentifier(tagCopy.identifier() + "[R]abc");
        EXPECT_TRUE(calendars->eventKitReminder(suffixed, false));
    });
    settle();
    ASSERT_EQ(changes.size(), 1);   // the tag's copy differs from the store's
    EXPECT_EQ(changes[0].updated.size(), 1);

    CalendarManagerReminder stranger = recorded;
    // Both identifiers are made useless here, which leaves title and due date as the only way to
    // the item. The second argument permits that way, and a third one of false closes it again.
    stranger.setIdentifier("TODO:unknown");
    stranger.setExternalIdentifier(std::nullopt);
    calendars->eventStoreQueue().sync([&] {
        EXPECT_FALSE(calendars->eventKitReminder(stranger, false));
        EXPECT_TRUE(calendars->eventKitReminder(stranger, true));
        EXPECT_FALSE(calendars->eventKitReminder(stranger, true, false));
        CalendarManagerReminder later = stranger;
        // The due dates must agree closely: sixty seconds of difference are already too much.
        // Without a due date the title alone finds nothing.
        later.setDueDate(around(reminderHour + 60));
        EXPECT_FALSE(calendars->eventKitReminder(later, true));
        CalendarManagerReminder undated = stranger;
        undated.setDueDate(std::nullopt);
        EXPECT_FALSE(calendars->eventKitReminder(undated, true));
    });
    // The recorded reminder still has its true identifier, so the empty result comes from the
    // denied access and not from a failed match.
    access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::denied);
    calendars->eventStoreQueue().sync([&] { EXPECT_FALSE(calendars->eventKitReminder(recorded, true)); });
}

} // namespace
