/*
 * Tests the edits a user makes through the calendar manager: linking a note to an event, writing
 * and removing note links in the store, and updating, creating, deleting and inspecting events.
 * Each edit touches up to three places, the store event, its mirror and the linked notes, and the
 * tests check that these agree afterwards. Store, mirror and notes are changed by the time a call
 * returns, so they are read right away. Signals are read only after settle(), because they may
 * arrive later.
 */
#include <gtest/gtest.h>
#include "CalendarEventFixture.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerAlarm.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerError.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerParticipant.h"
#include "LibraryManager/Components/CalendarManager/CalendarPreferenceKey.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/DocumentParts.h"

using namespace calendarmanagertests;
using ondrix::CalendarManagerError;
using ondrix::CalendarManagerEvent;
using platform::StoredEvent;

namespace {

/// The fixture with one mirrored event, "Lunch", and a project "P" whose
/// notes come in date order: n-early, n-lunch (linked to Lunch), n-late.
class CalendarManagerEventEditingTests : public CalendarEventFixture {
protected:
    // The order matters: the event has to be compared into the mirror before lunch can be read
    // from it, and the linked note needs lunch to record. Clearing changes at the end lets each
    // test count its own signals from zero.
    void SetUp() override {
        CalendarEventFixture::SetUp();
        lunchItem = add("Lunch", 2 * hour);
        compare();
        lunch = mirrored("Lunch");
        // Offset and priority rise together (0, 2 and 4), so the notes start out in the same order
        // by priority and by date, and a later change of order can only come from the edit under
        // test.
        auto dated = [&](const char *identifier, double offset) {
            ondrix::Section section = note(s(identifier), s("P"), s(identifier));
            section.setStartDate(at(offset));
            section.setEndDate(at(offset + hour));
            section.setPriority(float(offset / hour));
            return section;
        };
        ondrix::Section linked = dated("n-lunch", 2 * hour);
        linked.setEvent(lunch);
        write(project(s("P"), s("Plans"), {dated("n-early", 0), linked, dated("n-late", 4 * hour)}));
        commit();
        changes.clear();
    }

    // Reads the note from the database on each call, so it shows what was saved and not an object
    // held in memory. The note must exist, as the result is dereferenced unchecked.
    ondrix::Section noteNamed(const char *identifier) {
        return *ondrix::section(*database, s(identifier), ondrix::DocumentParts::sections);
    }
    // Returns the saved order of the notes in "P". The sections have to be asked for along with
    // the document, or there would be no list to read.
    QStringList order() {
        return identifiers(ondrix::document(*database, s("P"), ondrix::DocumentParts::document | ondrix::DocumentParts::sections)
                               ->sections());
    }
    // Reads the store's current state and not the copy in lunchItem. It may be called only while
    // the event is still in the store.
    std::optional<QString> storedNotes() { return store->event(lunchItem.eventIdentifier)->notes; }
    // Replaces both the notes and the address, so leaving out url clears an earlier one. This
    // keeps the table cases below independent of each other.
    void setNotes(const std::optional<QString> &notes, const std::optional<QString> &url = std::nullopt) {
        StoredEvent item = *store->event(lunchItem.eventIdentifier);
        item.notes = notes;
        item.url = url;
        store->saveEvent(item, platform::CalendarSpan::thisEvent);
    }

    // The store's copy from the setup. It goes stale once a test saves the event, so the tests use
    // its identifier to fetch the current one.
    StoredEvent lunchItem;
    // The mirrored counterpart of lunchItem, handed to the calls under test as the event the user
    // sees.
    CalendarManagerEvent lunch;
};

// Linking copies the event's dates into the note, which moves it within its project. The note must
// therefore belong to a project that can be found.
TEST_F(CalendarManagerEventEditingTests, linkingStampsTheNoteMovesItByItsDatesAndRefusesAMissingProject) {
    CalendarManagerEvent later = lunch;
    later.setIdentifier("OTHER");
    later.setStartDate(at(5 * hour));
    later.setEndDate(at(6 * hour));
    // n-early goes from hour 0 to hour 5 and so passes n-lunch at 2 and n-late at 4.
    calendars->link(noteNamed("n-early"), later);
    const ondrix::Section linked = noteNamed("n-early");
    EXPECT_EQ(linked.eventIdentifier(), "OTHER");
    EXPECT_EQ(linked.startDate(), at(5 * hour));
    const CalendarManagerEvent recorded = CalendarManagerEvent::withPropertyDictionary(*linked.eventProperties());
    EXPECT_EQ(recorded.deviceIdentifier(), manager->currentDeviceIdentifier());
    EXPECT_TRUE(recorded.calendarProperties());
    EXPECT_EQ(order(), QStringList({"n-lunch", "n-late", "n-early"}));
    EXPECT_FALSE(hasChanges());

    // Linked already: nothing changes, even with other dates.
    CalendarManagerEvent moved = later;
    moved.setStartDate(at(9 * hour));
    // The note already carries the identifier "OTHER", so the call stops before it looks at the
    // dates, and the start stays at hour 5 and not 9. Changed dates reach linked notes through
    // update() or a comparison pass.
    calendars->link(noteNamed("n-early"), moved);
    EXPECT_EQ(noteNamed("n-early").startDate(), at(5 * hour));

    ondrix::Section orphan = noteNamed("n-late");
    // Changed only on the copy in memory; the saved n-late stays in "P". The missing project has
    // to end in an error and not in a note linked without a place to be sorted into.
    orphan.setStoreIdentifier(s("GONE"));
    try {
        calendars->link(orphan, lunch);
        FAIL() << "linked a note without project";
    } catch (const CalendarManagerError &error) {
        EXPECT_EQ(error.errorCase(), CalendarManagerError::Case::documentNotFound);
    }
}

TEST_F(CalendarManagerEventEditingTests, theNoteLinkIsWrittenFirstOnceAndRemovedLineByLine) {
    const QString link = ondrix::noteLink("n-lunch");
    const ondrix::Section section = noteNamed("n-lunch");
    // Writing puts the link on a line of its own ahead of the existing notes. An address that
    // points to a note gives way to it, while a web address is kept. If the link is already there,
    // even in mid-line, neither field is touched.
    const struct {
        const char *name;
        std::optional<QString> notes;
        std::optional<QString> url;
        std::optional<QString> written;
        std::optional<QString> urlAfterWriting;
    } writes[] = {
        {"no notes", std::nullopt, std::nullopt, link, std::nullopt},
        {"notes before", "Agenda", "ondrix://note/x", link + "\nAgenda", std::nullopt},
        {"already there", "Agenda " + link, "ondrix://note/x", "Agenda " + link, "ondrix://note/x"},
        {"a web address stays", std::nullopt, "https://example.org", link, "https://example.org"},
    };
    for (const auto &c : writes) {
        setNotes(c.notes, c.url);
        calendars->insertLinkInCalendar(section, lunch);
        EXPECT_EQ(storedNotes(), c.written) << c.name;
        EXPECT_EQ(store->event(lunchItem.eventIdentifier)->url, c.urlAfterWriting) << c.name;
    }

    // Removal drops a whole line if it begins with the link, including the " extra" after it, and
    // a result without text becomes no notes at all. A link in mid-line is left alone, but the
    // address that points to a note is still cleared. Without notes the call ends early, so there
    // even that address survives.
    const struct {
        const char *name;
        std::optional<QString> notes;
        std::optional<QString> url;
        std::optional<QString> left;
        std::optional<QString> urlLeft;
    } removals[] = {
        {"no notes, link address kept", std::nullopt, "ondrix://note/x", std::nullopt, "ondrix://note/x"},
        {"only line", link, std::nullopt, std::nullopt, std::nullopt},
        {"line going on", link + " extra\nAgenda", std::nullopt, "Agenda", std::nullopt},
        {"link mid-line stays", "See " + link + "\nAgenda", "ondrix://x", "See " + link + "\nAgenda", std::nullopt},
    };
    for (const auto &c : removals) {
        setNotes(c.notes, c.url);
        calendars->removeLinkInCalendar(section, lunch);
        EXPECT_EQ(storedNotes(), c.left) << c.name;
        EXPECT_EQ(store->event(lunchItem.eventIdentifier)->url, c.urlLeft) << c.name;
    }
}

// Other invitees would see a link written into the notes, so it needs the preference. The current
// user's own attendee entry does not count as an invitee.
TEST_F(CalendarManagerEventEditingTests, noLinkIsWrittenIntoAnEventWithInviteesUnlessAllowed) {
    platform::StoredParticipant me;
    me.isCurrentUser = true;
    platform::StoredParticipant guest;
    guest.name = "Ada";
    const struct {
        const char *name;
        QList<platform::StoredParticipant> attendees;
        bool allowed;
        bool written;
    } cases[] = {
        {"only the user", {me}, false, true},
        {"a guest", {me, guest}, false, false},
        {"a guest, allowed", {me, guest}, true, true},
    };
    for (const auto &c : cases) {
        ondrix::Preferences::set(c.allowed, ondrix::CalendarPreferenceKey::addLinkToEventsWithInvitees);
        StoredEvent item = *store->event(lunchItem.eventIdentifier);
        item.attendees = c.attendees;
        // Removes the link an earlier case may have written; otherwise the guest case would find
        // notes and seem to have written them.
        item.notes.reset();
        store->saveEvent(item, platform::CalendarSpan::thisEvent);
        calendars->insertLinkInCalendar(noteNamed("n-lunch"), lunch);
        EXPECT_EQ(storedNotes().has_value(), c.written) << c.name;
    }
}

TEST_F(CalendarManagerEventEditingTests, updatingMovesTheStoreEventTheMirrorAndOnlyNotesWhoseDatesDiffer) {
    CalendarManagerEvent renamed = lunch;
    renamed.setTitle("Team lunch");
    const CalendarManagerEvent saved = calendars->update(lunch, renamed);
    EXPECT_EQ(store->event(lunchItem.eventIdentifier)->title, "Team lunch");
    // Read before settle(), so the mirror has to be updated by the call itself and not by a later
    // comparison.
    EXPECT_EQ(mirrored("Team lunch").identifier(), lunch.identifier());
    // Same dates: the note keeps what it recorded.
    EXPECT_EQ(CalendarManagerEvent::withPropertyDictionary(*noteNamed("n-lunch").eventProperties()).title(), "Lunch");

    // Continues from the event that update() returned, since that one matches what is now in the
    // store.
    CalendarManagerEvent later = saved;
    later.setStartDate(at(5 * hour));
    later.setEndDate(at(6 * hour));
    const CalendarManagerEvent movedEvent = calendars->update(saved, later);
    EXPECT_EQ(movedEvent.startDate(), at(5 * hour));
    EXPECT_EQ(noteNamed("n-lunch").startDate(), at(5 * hour));
    // n-lunch moves from hour 2 to hour 5 and so falls behind n-late at hour 4.
    EXPECT_EQ(order(), QStringList({"n-early", "n-late", "n-lunch"}));
    settle();
    // One batch for each update. The rename comes first, so the move is in changes[1].
    ASSERT_EQ(changes.size(), 2);
    ASSERT_EQ(changes[1].updated.size(), 1);
    EXPECT_EQ(changes[1].updated[0].second.startDate(), at(5 * hour));
}

TEST_F(CalendarManagerEventEditingTests, creatingNeedsACalendarAndIsSignalledAsAnInsertion) {
    CalendarManagerEvent fresh;
    fresh.setTitle("Dentist");
    fresh.setStartDate(at(day));
    fresh.setEndDate(at(day + hour));
    // Without an old event update() creates one, and for that it needs to know the calendar. The
    // error carries no calendar because the event named none.
    try {
        calendars->update(std::nullopt, fresh);
        FAIL() << "created an event without calendar";
    } catch (const CalendarManagerError &error) {
        EXPECT_EQ(error.errorCase(), CalendarManagerError::Case::eventKitCalendarNotFound);
        EXPECT_FALSE(error.calendar());
    }
    fresh.setCalendarIdentifier("WORK");
    // An unknown time zone does not stop the save; the store event is created without one.
    fresh.setTimeZoneIdentifier("Nowhere/Atlantis");
    const CalendarManagerEvent saved = calendars->update(std::nullopt, fresh);
    const std::optional<StoredEvent> item = store->event(saved.identifier());
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->timeZone);
    settle();
    // One batch in total, so the refused attempt above signalled nothing.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(titles(changes[0].inserted), QStringList({"Dentist"}));
}

// Editing must find the store event by its identifiers. Falling back to title and start, as
// match() may do, could change or delete an event that belongs to someone else.
TEST_F(CalendarManagerEventEditingTests, anEventGoneElsewhereIsNotReplacedByOneWithItsTitleAndStart) {
    // No comparison follows, so lunch is still the event the user sees although the store has lost
    // it.
    store->removeEvent(lunchItem, platform::CalendarSpan::thisEvent);
    const StoredEvent lookalike = add("Lunch", 2 * hour);   // someone else's, same title and start
    try {
        calendars->deleteEvent(lunch);
        FAIL() << "deleted an event found by title";
    } catch (const CalendarManagerError &error) {
        EXPECT_EQ(error.errorCase(), CalendarManagerError::Case::eventKitEventNotFound);
    }
    EXPECT_TRUE(store->event(lookalike.eventIdentifier));
    CalendarManagerEvent renamed = lunch;
    renamed.setTitle("Changed");
    // The result is not checked here; what counts is that the lookalike keeps the title "Lunch".
    calendars->update(lunch, renamed);
    EXPECT_EQ(store->event(lookalike.eventIdentifier)->title, "Lunch");
}

TEST_F(CalendarManagerEventEditingTests, deletingRemovesTheOccurrenceUnlinksNotesAndSignalsIt) {
    const CalendarManagerEvent removed = calendars->deleteEvent(lunch);
    EXPECT_EQ(removed.identifier(), lunch.identifier());
    EXPECT_FALSE(store->event(lunchItem.eventIdentifier));
    EXPECT_TRUE(calendars->eventsWithIdentifiers({lunch.identifier()}).isEmpty());
    // The note itself remains and loses both the identifier and the recorded copy. This differs
    // from a deletion found by a comparison pass, after which the note keeps its link.
    const ondrix::Section unlinked = noteNamed("n-lunch");
    EXPECT_FALSE(unlinked.eventIdentifier());
    EXPECT_FALSE(unlinked.eventProperties());
    settle();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(titles(changes[0].deleted), QStringList({"Lunch"}));
}

// The details are read from the store and not from the mirror: they are set on the store event, no
// comparison runs, and they still appear.
TEST_F(CalendarManagerEventEditingTests, detailsComeFromTheStoreAndAreEmptyForAMissingEvent) {
    StoredEvent item = *store->event(lunchItem.eventIdentifier);
    item.location = "Canteen";
    platform::StoredAlarm alarm;
    alarm.relativeOffset = -600;
    item.alarms = {alarm};
    platform::StoredParticipant guest;
    guest.participantType = platform::StoredParticipantType::person;
    item.attendees = {guest};
    store->saveEvent(item, platform::CalendarSpan::thisEvent);

    const QVariantMap info = calendars->additionalInfo(lunch);
    using Info = CalendarManager::AdditionalInfo;
    EXPECT_EQ(info.value(CalendarManager::rawValue(Info::location)).toString(), "Canteen");
    // Values the event lacks have no key at all, so callers can test with contains(). Status and
    // availability are present even when nobody set them.
    EXPECT_FALSE(info.contains(CalendarManager::rawValue(Info::url)));
    EXPECT_FALSE(info.contains(CalendarManager::rawValue(Info::notes)));
    EXPECT_TRUE(info.contains(CalendarManager::rawValue(Info::status)));
    EXPECT_TRUE(info.contains(CalendarManager::rawValue(Info::availability)));
    const auto alarms = info.value(CalendarManager::rawValue(Info::alarms)).value<QList<ondrix::CalendarManagerAlarm>>();
    // value() returns an empty list if the stored type differs, so the size has to be asserted
    // before the first element is read.
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_EQ(alarms[0], ondrix::CalendarManagerAlarm::relative(-600));
    const auto attendees =
        info.value(CalendarManager::rawValue(Info::attendees)).value<QList<ondrix::CalendarManagerParticipant>>();
    ASSERT_EQ(attendees.size(), 1);
    EXPECT_EQ(attendees[0].name, "Anonymous");

    // An event that is gone gives an empty map and no error, unlike deleteEvent(), which throws.
    store->removeEvent(*store->event(lunchItem.eventIdentifier), platform::CalendarSpan::thisEvent);
    EXPECT_TRUE(calendars->additionalInfo(lunch).isEmpty());
}

} // namespace
