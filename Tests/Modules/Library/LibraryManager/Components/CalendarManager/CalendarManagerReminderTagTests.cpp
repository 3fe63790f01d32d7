#include <gtest/gtest.h>
#include "CalendarReminderFixture.h"
#include "FailingSaveNotes.h"
#include "Platform/CalendarStore/StoredReminder.h"

using namespace calendarmanagertests;
using ondrix::CalendarManagerReminder;
using Priority = ondrix::CalendarManagerReminderPriority;
using platform::StoredReminder;

namespace {

using CalendarManagerReminderTagTests = CalendarReminderFixture;

TEST_F(CalendarManagerReminderTagTests, changedAndVanishedRemindersReachTheirTagsAndTokens) {
    StoredReminder renamed = addReminder("Water plants", reminderHour);
    const StoredReminder vanishing = addReminder("Buy milk", 2 * reminderHour);
    compare();
    writeTaggedNote(ondrix::reminderWithStoredReminder(renamed), "T1", "P1");
    // A second note's tag records the reminder as another device read it:
    // another identifier, the same dates and title.
    CalendarManagerReminder elsewhere = ondrix::reminderWithStoredReminder(vanishing);
    // With a foreign identifier and no external one, only the title and the dates are left to tie
    // this record to the stored reminder.
    elsewhere.setIdentifier("TODO:copied-elsewhere");
    elsewhere.setExternalIdentifier(std::nullopt);
    writeTaggedNote(elsewhere, "T2", "P2");
    changes.clear();

    // Both edits happen before one comparison, which is why a single change must carry one update
    // and one deletion.
    renamed.title = "Water the plants";
    store->saveReminder(renamed);
    store->removeReminder(vanishing);
    compare();

    const std::optional<CalendarManagerReminder> first = tagReminder("T1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), "Water the plants");
    EXPECT_EQ(first->deviceIdentifier(), manager->currentDeviceIdentifier());
    EXPECT_TRUE(first->calendarProperties());
    EXPECT_EQ(tokenReminder(*storedParagraph("P1"), "T1")->title(), "Water the plants");
    // The tag names the device that read the reminder, while the token in the paragraph's text
    // leaves it out.
    EXPECT_FALSE(tokenReminder(*storedParagraph("P1"), "T1")->deviceIdentifier());

    const std::optional<CalendarManagerReminder> second = tagReminder("T2");
    ASSERT_TRUE(second);
    // The record of a vanished reminder stays in its tag, marked by the hidden priority, rather
    // than being removed.
    EXPECT_EQ(second->priority(), Priority::hidden);
    // Long past due it reads overdue; not yet due it would read deleted.
    EXPECT_EQ(second->state(), CalendarManagerReminder::State::overdue);
    EXPECT_EQ(tokenReminder(*storedParagraph("P2"), "T2")->priority(), Priority::hidden);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].updated.size(), 1);
    EXPECT_EQ(changes[0].deleted.size(), 1);
}

TEST_F(CalendarManagerReminderTagTests, aLinkDecidesWhateverTheTagRecordedAndWithoutTagsNothingIsWritten) {
    addReminder("Unrelated", reminderHour);
    compare();
    // No tag refers to a reminder yet, so a comparison that inserts one must leave nothing waiting
    // to be saved.
    EXPECT_FALSE(hasChanges());

    // The tag records "Old plan" at three hours, while the stored reminder whose notes name T9 is
    // "New plan" at five. They share neither title nor date, so only the link can lead the
    // comparison from the tag to the new values.
    CalendarManagerReminder recorded = listed("Old plan", 3 * reminderHour);
    writeTaggedNote(recorded, "T9", "P9");
    addReminder("New plan", 5 * reminderHour, QStringLiteral("ondrix://reminder/T9\nDetails"));
    compare();
    const std::optional<CalendarManagerReminder> linked = tagReminder("T9");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->title(), "New plan");
    EXPECT_EQ(linked->dueDate(), around(5 * reminderHour));
}

TEST_F(CalendarManagerReminderTagTests, linksAreWrittenFirstAndRemovedByLine) {
    // Passing no previous reminder makes update() create one.
    const CalendarManagerReminder saved = calendars->update(std::nullopt, listed("Call", reminderHour));
    StoredReminder item = storeReminder("Call");
    // A foreign URL, to show that inserting the link puts it in the notes and clears the URL
    // field.
    item.url = QStringLiteral("https://example.org");
    store->saveReminder(item);

    calendars->insertLinkInCalendar("T1", saved);
    EXPECT_EQ(storeReminder("Call").notes, "ondrix://reminder/T1");
    EXPECT_FALSE(storeReminder("Call").url);
    // A second insertion must not add a second link line.
    calendars->insertLinkInCalendar("T1", saved);
    EXPECT_EQ(storeReminder("Call").notes, "ondrix://reminder/T1");

    item = storeReminder("Call");
    // One case to a line: a line that begins with the link goes whole, trailing text included, and
    // a link in the middle of a line stays. The URL field, equal to the link, is emptied in the
    // same call.
    item.notes = QStringLiteral("ondrix://reminder/T1 trailing\nkeep ondrix://reminder/T1 here\nlast");
    item.url = QStringLiteral("ondrix://reminder/T1");
    store->saveReminder(item);
    calendars->removeLinkInCalendar("T1", saved);
    EXPECT_EQ(storeReminder("Call").notes, "keep ondrix://reminder/T1 here\nlast");
    EXPECT_FALSE(storeReminder("Call").url);

    item = storeReminder("Call");
    // The notes decide: without a link line in them, a matching URL is left alone too.
    item.notes = QStringLiteral("no link");
    item.url = QStringLiteral("ondrix://reminder/T1");
    store->saveReminder(item);
    calendars->removeLinkInCalendar("T1", saved);
    EXPECT_EQ(storeReminder("Call").url, "ondrix://reminder/T1");   // nothing dropped, nothing saved

    // When the link was the only line, the notes become absent rather than an empty string.
    item.notes = QStringLiteral("ondrix://reminder/T1");
    store->saveReminder(item);
    calendars->removeLinkInCalendar("T1", saved);
    EXPECT_FALSE(storeReminder("Call").notes);
}

TEST_F(CalendarManagerReminderTagTests, schedulingFindsListsByNameAndLinksTheNewReminder) {
    EXPECT_EQ(calendars->reminderList("errands"), "TODO");
    EXPECT_FALSE(calendars->reminderList(" Errands"));
    store->addCalendar(storedCalendar("WORK", "Work"));
    // The manager has to know of the new calendar first; otherwise the lookup below would fail
    // merely because it had not been read yet.
    calendars->syncCalendarsWithEventStore();
    settle();
    EXPECT_FALSE(calendars->reminderList("Work"));

    CalendarManagerReminder fromText;
    fromText.setTitle("Pay rent");
    fromText.setDueDate(around(reminderDay));
    const std::optional<CalendarManagerReminder> scheduled = calendars->scheduledReminder(fromText, "T5");
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(scheduled->calendarIdentifier(), "TODO");
    EXPECT_EQ(storeReminder("Pay rent").notes, "ondrix://reminder/T5");

    access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::denied);
    // Without access the answer is empty, although the same text was scheduled a moment ago.
    EXPECT_FALSE(calendars->scheduledReminder(fromText, "T6"));
}

class CalendarManagerReminderTagRollbackTests : public CalendarReminderFixture {
protected:
    void SetUp() override {
        CalendarReminderFixture::SetUp();
        // Kept both to build the real store inside the failing wrapper and to put the factory back
        // afterwards.
        original = ondrix::CalendarNoteStore::factory();
        ondrix::CalendarNoteStore::setFactory(
            [this](ondrix::LibraryManager &library) { return std::make_unique<FailingSaveNotes>(original(library)); });
    }
    void TearDown() override {
        // The flag is static and would outlive this test, and the installed factory captures this
        // fixture. Both are undone before the fixture goes.
        FailingSaveNotes::failSaves = false;
        ondrix::CalendarNoteStore::setFactory(original);
        CalendarReminderFixture::TearDown();
    }
    ondrix::CalendarNoteStore::Factory original;
};

TEST_F(CalendarManagerReminderTagRollbackTests, aFailedTagWriteLeavesNothingForTheNextSaveAndStillSignals) {
    StoredReminder renamed = addReminder("Water plants", reminderHour);
    compare();
    writeTaggedNote(ondrix::reminderWithStoredReminder(renamed));
    changes.clear();
    renamed.title = "Water the plants";
    store->saveReminder(renamed);
    // Raised only now, so that the note with its tag has been saved normally and just the
    // comparison's own write fails.
    FailingSaveNotes::failSaves = true;
    compare();
    // A change left pending here would slip into the next unrelated save.
    EXPECT_FALSE(hasChanges());
    EXPECT_EQ(tagReminder()->title(), "Water plants");
    // The reminder did change in the store, so subscribers hear of it even though the tag could
    // not be updated.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].updated.size(), 1);
}

} // namespace
