/*
 * Checks how a calendar manager finds the store item that belongs to an event value. Each test
 * builds a small library with one calendar and one stored event, then runs lookups on the event
 * store queue with values that match it in different ways. The table test also reads the mirror
 * manifest and the change signal, to tell a lookup that only reads from one that writes its
 * finding back. The remaining tests cover an occurrence of a series and a library without calendar
 * access.
 */
#include <gtest/gtest.h>
#include "CalendarManagerTestSupport.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "Models/CalendarManagerEvent.h"

using namespace calendarmanagertests;
using ondrix::CalendarManagerEvent;
using platform::StoredEvent;

namespace {

const platform::Date lookupNoon = platform::Date::withTimeIntervalSinceReferenceDate(757425600);   // 2025-01-01 12:00 UTC

// The store is filled before open(), so the manager opens with Lunch already in it. lunch keeps
// what saveEvent() returned, because the tests compare identifiers that the local event never had
// set.
struct LookupLibrary : CalendarLibrary {
    LookupLibrary() {
        grant(CalendarEntityType::event);
        store->addCalendar(storedCalendar(QStringLiteral("WORK"), QStringLiteral("Work")));
        StoredEvent event;
        event.calendarIdentifier = QStringLiteral("WORK");
        event.title = QStringLiteral("Lunch");
        event.startDate = lookupNoon;
        event.endDate = platform::Date::withTimeInterval(3600, lookupNoon);
        lunch = store->saveEvent(event, platform::CalendarSpan::thisEvent);
        open();
    }
    // The call waits for the queue, so the references captured by the lambda outlive it. fuzzy
    // admits matches beyond the identifier; byTitle can still rule out the match by title and
    // start.
    std::optional<StoredEvent> lookUp(const CalendarManagerEvent &event, bool fuzzy = true, bool byTitle = true) {
        return calendars->eventStoreQueue().sync([&] { return calendars->eventKitEvent(event, fuzzy, byTitle); });
    }
    StoredEvent lunch;
};

} // namespace

TEST(CalendarManagerEventLookupTests, eachPhaseFindsTheItemAndOnlyIdentifierHitsRefreshTheMirror) {
    LookupLibrary library;
    const CalendarManagerEvent current = ondrix::eventWithStoredEvent(library.lunch);
    CalendarManagerEvent stale = current;
    stale.setTitle(QStringLiteral("Lunch (old)"));
    // Each copy gives up one more handle than the one before: first the identifier, then the
    // external identifier, then the title. The start date stays that of Lunch, so the last copy
    // shows that an equal start alone is no match.
    CalendarManagerEvent byExternal = current;
    byExternal.setIdentifier(QStringLiteral("WORK:GONE"));
    CalendarManagerEvent byTitle = byExternal;
    byTitle.setExternalIdentifier(QStringLiteral("GONE"));
    CalendarManagerEvent nothing = byTitle;
    nothing.setTitle(QStringLiteral("Dinner"));

    struct Case {
        const char *name;
        CalendarManagerEvent event;
        bool fuzzy;
        bool titleMatching;
        bool found;
        bool mirrorRefreshed;
    };
    const QList<Case> cases = {
        {"identifier, stale copy", stale, false, true, true, true},
        {"identifier, same copy", current, true, true, true, false},
        {"external identifier", byExternal, true, true, true, true},
        {"external identifier without fuzzy matching", byExternal, false, true, false, false},
        {"title and start", byTitle, true, true, true, false},
        {"title and start refused for a change", byTitle, true, false, false, false},
        {"nothing alike", nothing, true, true, false, false},
    };
    for (const Case &testCase : cases) {
        int updates = 0;
        library.calendars->eventsChange.subscribe(&updates, [&](const auto &change) {
            updates += int(change.updated.size());
        });
        // With the item taken out of the mirror, its presence afterwards can only come from this
        // lookup. The unchanged copy is found yet does not bring it back, so what counts is a
        // difference between the value passed in and the store item, not a gap in the mirror.
        library.calendars->eventManifestQueue().sync(
            [&] { ondrix::deleteItems(*library.calendars->eventManifest(), {current.identifier()}); });
        const std::optional<StoredEvent> found = library.lookUp(testCase.event, testCase.fuzzy, testCase.titleMatching);
        library.settle();
        EXPECT_EQ(found.has_value(), testCase.found) << testCase.name;
        if (found) {
            EXPECT_EQ(found->eventIdentifier, library.lunch.eventIdentifier) << testCase.name;
        }
        const QList<CalendarManagerEvent> mirrored = library.calendars->eventManifestQueue().sync(
            [&] { return ondrix::items(*library.calendars->eventManifest(), QStringList{current.identifier()}); });
        EXPECT_EQ(mirrored.size(), testCase.mirrorRefreshed ? 1 : 0) << testCase.name;
        EXPECT_EQ(updates, testCase.mirrorRefreshed ? 1 : 0) << testCase.name;
        // The callback writes to updates, which ends with this pass of the loop, so the
        // subscription has to end here too.
        library.calendars->eventsChange.unsubscribe(&updates);
    }
}

TEST(CalendarManagerEventLookupTests, anOccurrenceIsFoundAmongTheSeriesAtItsStart) {
    LookupLibrary library;
    StoredEvent series;
    series.calendarIdentifier = QStringLiteral("WORK");
    series.title = QStringLiteral("Stand-up");
    series.startDate = lookupNoon;
    series.endDate = platform::Date::withTimeInterval(900, lookupNoon);
    const platform::Date tomorrow = platform::Date::withTimeInterval(86400, lookupNoon);
    const StoredEvent stored = library.store->addRecurringEvent(series, {lookupNoon, tomorrow});
    platform::EventRangeQuery query;
    query.startDate = tomorrow;
    // The window from 12:00 to 12:15 on 2 January holds the second occurrence alone; Lunch and the
    // first occurrence are a day earlier.
    query.endDate = platform::Date::withTimeInterval(900, tomorrow);
    const QList<StoredEvent> occurrences = library.store->events(query);
    ASSERT_EQ(occurrences.size(), 1);
    const CalendarManagerEvent occurrence = ondrix::eventWithStoredEvent(occurrences.first());
    ASSERT_TRUE(occurrence.isRecurrent());
    const std::optional<StoredEvent> found = library.lookUp(occurrence);
    ASSERT_TRUE(found);
    // The external identifier belongs to the whole series, so the start date is what proves that
    // the right occurrence was picked.
    EXPECT_EQ(found->startDate, tomorrow);
    EXPECT_EQ(found->calendarItemExternalIdentifier, stored.calendarItemExternalIdentifier);
}

TEST(CalendarManagerEventLookupTests, withoutAccessNothingIsLookedUp) {
    LookupLibrary library;
    // Lunch is still stored and every kind of matching is left on, so the missing access alone
    // explains the empty result.
    library.access->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::denied);
    EXPECT_FALSE(library.lookUp(ondrix::eventWithStoredEvent(library.lunch)));
}
