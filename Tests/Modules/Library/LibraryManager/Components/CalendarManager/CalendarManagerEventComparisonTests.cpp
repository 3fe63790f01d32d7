/*
 * Tests how a comparison pass brings the mirror of the calendar store up to date and what it
 * signals. The tests change events in the store, call compare(), and then read three results: the
 * batches collected in changes, the mirror through the queries on calendars, and the notes in the
 * database. Batches add up over a test, so a test either clears changes once its starting state is
 * mirrored or counts on from the earlier batches. The matching test needs no pass and hands
 * candidates straight to match(). The rollback tests swap in a note store whose saves can be made
 * to fail, to check what a pass leaves behind then.
 */
#include <gtest/gtest.h>
#include "CalendarManagerTestSupport.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/DocumentParts.h"
#include "CalendarEventFixture.h"
#include "FailingSaveNotes.h"
#include "LibraryManager/Components/CalendarManager/CalendarNoteStore.h"
#include "Models/Document.h"
#include "Platform/Core/Error.h"
#include <atomic>
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/CalendarStore/StoredEvent.h"

using namespace calendarmanagertests;
using ondrix::CalendarManagerEvent;
using platform::Date;
using platform::StoredEvent;

namespace {

using CalendarManagerEventComparisonTests = CalendarEventFixture;

// Five events and series go into the store, but only the plain event and the three occurrences of
// the series may reach the mirror.
TEST_F(CalendarManagerEventComparisonTests, aFirstPassMirrorsTheEventsAndAPassWithoutChangesWritesAndFiresNothing) {
    add("Standup", hour);
    StoredEvent weekly;
    weekly.calendarIdentifier = "WORK";
    weekly.title = "Weekly";
    weekly.startDate = at(2 * hour);
    weekly.endDate = at(3 * hour);
    // The three occurrences lie 0, 7 and 14 days out, each 2 hours into its day, so the series
    // counts as three separate entries in the batch and in the queries.
    store->addRecurringEvent(weekly, {at(2 * hour), at(7 * day + 2 * hour), at(14 * day + 2 * hour)});
    StoredEvent canceled = add("Canceled", 4 * hour);
    // add() has already put the event into the store, so the changed status counts only once the
    // copy is saved again.
    canceled.status = platform::StoredEventStatus::canceled;
    store->saveEvent(canceled, platform::CalendarSpan::thisEvent);
    StoredEvent declined = add("Declined", 5 * hour);
    platform::StoredParticipant me;
    // The declined status belongs to the current user's own attendee entry; that is what keeps the
    // event out of the mirror.
    me.isCurrentUser = true;
    me.participantStatus = platform::StoredParticipantStatus::declined;
    declined.attendees = {me};
    store->saveEvent(declined, platform::CalendarSpan::thisEvent);

    compare();
    // The size is asserted, not just expected, because changes[0] on an empty list would be an
    // invalid access.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(titles(changes[0].inserted), QStringList({"Standup", "Weekly", "Weekly", "Weekly"}));
    EXPECT_TRUE(changes[0].updated.isEmpty());
    EXPECT_TRUE(changes[0].deleted.isEmpty());
    EXPECT_TRUE(changes[0].context);
    EXPECT_EQ(titles(calendars->eventsBetween(at(-7 * day), at(30 * day))),
              QStringList({"Standup", "Weekly", "Weekly", "Weekly"}));

    // The second pass must find the mirror equal to the store. The count stays at 1, so a pass
    // without differences sends no batch at all, not an empty one.
    const QList<CalendarManagerEvent> before = calendars->eventsBetween(at(-7 * day), at(30 * day));
    compare();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(calendars->eventsBetween(at(-7 * day), at(30 * day)), before);
}

// A moved occurrence gets a new identifier, so the pass sees one event vanish and another appear.
// With one of each they can be paired as an update; with two of each the pairing is not attempted.
TEST_F(CalendarManagerEventComparisonTests, oneMovedOccurrenceIsAnUpdateTwoAreInsertionsAndDeletions) {
    StoredEvent weekly;
    weekly.calendarIdentifier = "WORK";
    weekly.title = "Weekly";
    weekly.startDate = at(0);
    weekly.endDate = at(hour);
    store->addRecurringEvent(weekly, {at(0), at(7 * day), at(14 * day)});
    compare();
    changes.clear();

    // The middle occurrence goes from day 7 to day 8. The update carries the old event first and
    // the new one second, and their differing identifiers show that the pair was not found by
    // identifier.
    moved(storeEvents("Weekly")[1], day);
    compare();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].inserted.isEmpty());
    EXPECT_TRUE(changes[0].deleted.isEmpty());
    ASSERT_EQ(changes[0].updated.size(), 1);
    EXPECT_EQ(changes[0].updated[0].first.startDate(), at(7 * day));
    EXPECT_EQ(changes[0].updated[0].second.startDate(), at(8 * day));
    EXPECT_NE(changes[0].updated[0].first.identifier(), changes[0].updated[0].second.identifier());

    // Read again because the earlier move changed the middle occurrence. Moving the first and the
    // last by two hours leaves two unmatched events on either side: two deletions, two insertions,
    // no update, and still three events in the mirror.
    const QList<StoredEvent> occurrences = storeEvents("Weekly");
    moved(occurrences[0], 2 * hour);
    moved(occurrences[2], 2 * hour);
    compare();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1].inserted.size(), 2);
    EXPECT_EQ(changes[1].deleted.size(), 2);
    EXPECT_TRUE(changes[1].updated.isEmpty());
    EXPECT_EQ(calendars->eventsBetween(at(-7 * day), at(30 * day)).size(), 3);
}

// Covers what a pass does to linked notes: a changed date is carried into the note, a changed
// title alone is not, and a deleted event leaves the note's link in place.
TEST_F(CalendarManagerEventComparisonTests, linkedNotesFollowMovedEventsAndDeletionsLeaveNotesAlone) {
    const StoredEvent standup = add("Standup", hour);
    const StoredEvent review = add("Review", 3 * hour);
    const StoredEvent retro = add("Retro", 5 * hour);
    compare();

    // n-standup is linked by a note link in the event's notes; n-review and
    // n-retro only by the event they recorded.
    auto linkedNote = [&](const char *identifier, const QString &title, float priority) {
        ondrix::Section section = note(s(identifier), s("P"), title);
        section.setEvent(mirrored(title));
        section.setPriority(priority);
        return section;
    };
    // Not linked to an event. Starting at day + 2 hours, it is the fixed point that n-standup has
    // to pass when its event moves to the next day.
    ondrix::Section later = note(s("n-later"), s("P"), s("Later"));
    later.setPriority(3);
    later.setStartDate(at(day + 2 * hour));
    later.setEndDate(at(day + 3 * hour));
    write(project(s("P"), s("Plans"),
                  {linkedNote("n-standup", "Standup", 0), linkedNote("n-review", "Review", 1), linkedNote("n-retro", "Retro", 2),
                   later}));
    // The notes must be in the database before the passes below, which look there for the notes
    // linked to a changed event.
    commit();
    // The link stands alone on its line because the search for links reads on to the last word of
    // the line. This save is an event change too, so it is compared and cleared before the part
    // under test.
    StoredEvent linked = standup;
    linked.notes = ondrix::noteLink("n-standup") + "\nAgenda";
    store->saveEvent(linked, platform::CalendarSpan::thisEvent);
    compare();
    changes.clear();

    // Fetched again because standup was copied before the link went into the event's notes. The
    // start moves from 1 hour to day + 4 hours, behind n-later at day + 2 hours.
    moved(storeEvents("Standup").first(), day + 3 * hour);   // after n-later now
    moved(review, hour);
    StoredEvent renamed = retro;
    renamed.title = "Retrospective";
    store->saveEvent(renamed, platform::CalendarSpan::thisEvent);
    compare();
    ASSERT_EQ(changes.size(), 1);
    // The rename counts as an update as well, so there are three, though only two of them change
    // dates.
    EXPECT_EQ(changes[0].updated.size(), 3);

    const auto notes = ondrix::sections(*database, QStringList{"n-standup", "n-review", "n-retro"}, ondrix::DocumentParts::sections);
    EXPECT_EQ(notes.value("n-standup").startDate(), at(day + 4 * hour));
    EXPECT_EQ(notes.value("n-standup").eventIdentifier(), mirrored("Standup").identifier());
    // Review started at 3 hours and moved by one, so the note now runs from hour 4 to hour 5; the
    // end follows along with the start.
    EXPECT_EQ(notes.value("n-review").startDate(), at(4 * hour));
    EXPECT_EQ(notes.value("n-review").endDate(), at(5 * hour));
    // Same dates: the note keeps the event as it recorded it.
    EXPECT_EQ(CalendarManagerEvent::withPropertyDictionary(*notes.value("n-retro").eventProperties()).title(), "Retro");
    // The copy a note keeps names this device and embeds the calendar.
    const CalendarManagerEvent recorded =
        CalendarManagerEvent::withPropertyDictionary(*notes.value("n-standup").eventProperties());
    EXPECT_EQ(recorded.deviceIdentifier(), manager->currentDeviceIdentifier());
    ASSERT_TRUE(recorded.calendarProperties());
    EXPECT_EQ(recorded.calendarProperties()->value("identifier").toString(), "WORK");

    const std::optional<ondrix::Document> plans =
        ondrix::document(*database, s("P"), ondrix::DocumentParts::document | ondrix::DocumentParts::sections);
    ASSERT_TRUE(plans);
    // n-standup moved to the day after, behind n-later; the others stay on the first day.
    const QStringList order = identifiers(plans->sections());
    // The first two places are left out of the check; it only matters that n-standup comes last,
    // right after n-later.
    EXPECT_EQ(order.mid(2), QStringList({"n-later", "n-standup"})) << order.join(' ').toStdString();
    // The pass has to save the notes it moved itself; pending changes here would mean that it left
    // them to some later save.
    EXPECT_FALSE(hasChanges());

    // The deletion is signalled, yet the note still names the removed event. Only deleting through
    // calendars->deleteEvent unlinks the notes.
    store->removeEvent(storeEvents("Review").first(), platform::CalendarSpan::thisEvent);
    compare();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(titles(changes[1].deleted), QStringList({"Review"}));
    const auto afterDeletion = ondrix::section(*database, s("n-review"), ondrix::DocumentParts::sections);
    ASSERT_TRUE(afterDeletion);
    EXPECT_EQ(afterDeletion->eventIdentifier(), notes.value("n-review").eventIdentifier());
}

// Review is added while access is about to be denied, so it is the one difference that must stay
// unseen until access is back and a pass runs unsuspended.
TEST_F(CalendarManagerEventComparisonTests, withoutAccessOrWhileSuspendedNothingIsAnsweredOrCompared) {
    add("Standup", hour);
    compare();
    ASSERT_EQ(changes.size(), 1);

    add("Review", 2 * hour);
    access->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::denied);
    // With access denied the queries return empty lists even though Standup was mirrored before.
    // The mirror itself is kept, as the later query shows.
    EXPECT_TRUE(calendars->eventsBetween(at(-7 * day), at(30 * day)).isEmpty());
    EXPECT_TRUE(calendars->eventsAfter(at(-7 * day)).isEmpty());
    compare();
    EXPECT_EQ(changes.size(), 1);

    // A range asked for while suspended is dropped, also after unsuspension.
    access->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::authorized);
    calendars->awake();
    calendars->start(false);
    calendars->suspend();
    compare();
    calendars->unsuspend();
    // Gives a wrongly postponed pass the chance to run before the count is checked.
    settle();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(titles(calendars->eventsBetween(at(-7 * day), at(30 * day))), QStringList({"Standup"}));
    // Only Review is inserted. Had the mirror been emptied by the denial or the suspension,
    // Standup would be inserted a second time here.
    compare();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(titles(changes[1].inserted), QStringList({"Review"}));
}

// Each case puts a weaker or misleading candidate beside the expected one, so the order of the
// rules decides the result and not the order of the list.
TEST_F(CalendarManagerEventComparisonTests, matchingPrefersIdentifiersThenDatesAndTitleThenTheRecordedCalendar) {
    CalendarManagerEvent recorded;
    recorded.setIdentifier("OLD");
    recorded.setExternalIdentifier("UID-9");
    recorded.setTitle("Lunch");
    recorded.setStartDate(at(0));
    recorded.setEndDate(at(hour));
    recorded.setCalendarIdentifier("WORK");
    // Candidates copy the recorded dates but drop the external identifier, so they can match by
    // identifier or by dates and title. The optional calendar goes into the embedded properties,
    // which is what tells two equal titles apart.
    auto candidate = [&](const char *identifier, const char *title, const std::optional<QString> &calendar = std::nullopt) {
        CalendarManagerEvent event = recorded;
        event.setIdentifier(s(identifier));
        event.setExternalIdentifier(std::nullopt);
        event.setTitle(s(title));
        if (calendar) {
            ondrix::CalendarManagerCalendar embedded;
            embedded.setIdentifier(*calendar);
            event.setCalendarProperties(embedded.propertyDictionary());
        }
        return event;
    };
    CalendarManagerEvent byExternal = candidate("X", "Other");
    byExternal.setExternalIdentifier("UID-9");
    // Without an end the dates cannot be compared, so a candidate with the right title and start
    // must still be refused.
    CalendarManagerEvent withoutEnd = recorded;
    withoutEnd.setEndDate(std::nullopt);
    withoutEnd.setExternalIdentifier(std::nullopt);

    // In the identifier case "OLD" wins despite its other title, although "A" comes first and fits
    // by dates and title. With two fitting titles the embedded "WORK" picks "B"; with "HOME" and
    // "GYM" nothing is picked, so a tie is never settled by guessing.
    const struct {
        const char *name;
        CalendarManagerEvent event;
        QList<CalendarManagerEvent> candidates;
        std::optional<QString> found;
    } cases[] = {
        {"no candidates", recorded, {}, std::nullopt},
        {"identifier", recorded, {candidate("A", "Lunch"), candidate("OLD", "Renamed")}, "OLD"},
        {"external identifier", recorded, {candidate("A", "Other"), byExternal}, "X"},
        {"one title match", recorded, {candidate("A", "Other"), candidate("B", "Lunch")}, "B"},
        {"no end: identifiers only", withoutEnd, {candidate("B", "Lunch")}, std::nullopt},
        {"several: the recorded calendar", recorded,
         {candidate("A", "Lunch", "HOME"), candidate("B", "Lunch", "WORK")}, "B"},
        {"several, none of that calendar", recorded,
         {candidate("A", "Lunch", "HOME"), candidate("B", "Lunch", "GYM")}, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<CalendarManagerEvent> found = calendars->match(c.event, c.candidates);
        EXPECT_EQ(found ? std::optional<QString>(found->identifier()) : std::nullopt, c.found) << c.name;
    }
}

// Wraps the regular note store in one that fails on demand, so everything but the save runs as
// usual. The factory is shared by all users of CalendarNoteStore and has to be put back after each
// test.
class CalendarManagerEventRollbackTests : public CalendarEventFixture {
protected:
    void SetUp() override {
        CalendarEventFixture::SetUp();
        original = ondrix::CalendarNoteStore::factory();
        ondrix::CalendarNoteStore::setFactory([this](ondrix::LibraryManager &library) {
            return std::make_unique<FailingSaveNotes>(original(library));
        });
    }
    void TearDown() override {
        // The flag is static and outlives the test. A test that stops at a failed assertion may
        // not have reset it, so it is cleared here before the base class tears down.
        FailingSaveNotes::failSaves = false;
        ondrix::CalendarNoteStore::setFactory(original);
        CalendarEventFixture::TearDown();
    }
    ondrix::CalendarNoteStore::Factory original;
};

// After a failed save the note's new dates must not stay pending, or the next unrelated save would
// write them.
TEST_F(CalendarManagerEventRollbackTests, aFailedSaveOfMovedNotesLeavesNothingForTheNextSave) {
    const StoredEvent standup = add("Standup", hour);
    compare();
    ondrix::Section linked = note(s("n-standup"), s("P"), s("Standup"));
    linked.setEvent(mirrored("Standup"));
    write(project(s("P"), s("Plans"), {linked}));
    commit();
    changes.clear();

    // Only the pass runs with failing saves; the setup above has to succeed, and the checks below
    // should see an ordinary store.
    FailingSaveNotes::failSaves = true;
    moved(standup, day);
    compare();
    FailingSaveNotes::failSaves = false;
    // The comparison still records and signals the move.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].updated.size(), 1);
    EXPECT_FALSE(hasChanges());
    // The note still starts at 1 hour although its event moved by a day, so mirror and note now
    // differ; the failure costs the note its update but not the listeners their signal.
    EXPECT_EQ(ondrix::section(*database, s("n-standup"), ondrix::DocumentParts::sections)->startDate(), at(hour));
}

} // namespace
