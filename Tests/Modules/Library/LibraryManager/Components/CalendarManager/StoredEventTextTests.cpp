/*
 * Checks how an event from the calendar store is turned into the manager's own texts and event
 * value. The tests share one small builder and then change single fields of its result, so a
 * difference in the outcome can be traced to that field. They cover the identifiers, which depend
 * on whether the event recurs, the cleaning of notes, and the conversion that combines these with
 * the optional device and calendar arguments.
 */
#include <QCryptographicHash>
#include <gtest/gtest.h>
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "Models/CalendarManagerEvent.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/CalendarStore/StoredEvent.h"

namespace {

// The start is the reference date, 2001-01-01 00:00 UTC, which is why the identifier test can
// spell out the digested text. Title, notes, zone and end are left for each test to fill in.
platform::StoredEvent storedEvent(bool recurring) {
    platform::StoredEvent event;
    event.eventIdentifier = QStringLiteral("CAL:UID-1");
    event.calendarItemExternalIdentifier = QStringLiteral("UID-1");
    event.startDate = platform::Date::withTimeIntervalSinceReferenceDate(0);
    event.hasRecurrenceRules = recurring;
    return event;
}

} // namespace

TEST(StoredEventTextTests, occurrencesOfARecurringEventCarryTheDigestOfTheirStart) {
    const platform::StoredEvent single = storedEvent(false);
    EXPECT_EQ(ondrix::uniqueIdentifier(single), QStringLiteral("CAL:UID-1"));
    EXPECT_EQ(ondrix::externalIdentifier(single), QStringLiteral("UID-1"));

    // Occurrences of a series share the store's identifiers, so the start has to tell them apart.
    // Both identifiers get the same suffix: "[R]" and the hex SHA-1 of the start, written in UTC
    // with milliseconds.
    platform::StoredEvent occurrence = storedEvent(true);
    // SHA-1 of "2001-01-01T00:00:00.000Z".
    const QString digest = QStringLiteral("[R]") + QString::fromLatin1(QCryptographicHash::hash(
                               QByteArrayLiteral("2001-01-01T00:00:00.000Z"), QCryptographicHash::Sha1).toHex());
    EXPECT_EQ(ondrix::uniqueIdentifier(occurrence), QStringLiteral("CAL:UID-1") + digest);
    EXPECT_EQ(ondrix::externalIdentifier(occurrence), QStringLiteral("UID-1") + digest);
    platform::StoredEvent next = occurrence;
    // One day later, 86400 seconds, with everything else equal: only the digest can make the two
    // identifiers differ.
    next.startDate = platform::Date::withTimeIntervalSinceReferenceDate(86400);
    EXPECT_NE(ondrix::uniqueIdentifier(next), ondrix::uniqueIdentifier(occurrence));

    // Still recurring, but without identifiers to build on. The unique identifier falls back to
    // the bare placeholder with no digest added, while the external one has no value at all.
    platform::StoredEvent unnamed = occurrence;
    unnamed.eventIdentifier.clear();
    unnamed.calendarItemExternalIdentifier.clear();
    EXPECT_EQ(ondrix::uniqueIdentifier(unnamed), ondrix::missingEventIdentifier());
    EXPECT_FALSE(ondrix::externalIdentifier(unnamed));
}

TEST(StoredEventTextTests, cleanedNotesDropInvitationBoilerplate) {
    // The separator line and the Zoom heading cut off everything from there on, and the match on
    // the heading is case-sensitive, so the last row survives whole. Outer blanks are trimmed.
    // Each pair of line breaks becomes one in a single pass: two breaks leave one, and three leave
    // two, because the third has no partner.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("Agenda\n\n\n-::~:~::~:~:~:~\nJoin by phone"), QStringLiteral("Agenda")},
        {QStringLiteral("Disclaimer: confidential"), QString()},
        {QStringLiteral("  Plain\n\nnotes  "), QStringLiteral("Plain\nnotes")},
        {QStringLiteral("a\n\n\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("Talk first.\nJoin Zoom Meeting\nhttps://example.invalid/j/1"), QStringLiteral("Talk first.")},
        {QStringLiteral("join zoom meeting stays"), QStringLiteral("join zoom meeting stays")},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(ondrix::cleanedNotes(testCase.first), testCase.second) << testCase.first.toStdString();
    // The overload that takes an event gives no value, rather than an empty text, when the event
    // has no notes.
    EXPECT_FALSE(ondrix::cleanedNotes(storedEvent(false)));
}

TEST(StoredEventTextTests, aStoreEventBecomesTheManagersEventWithTheCalendarOnlyWhenAsked) {
    platform::StoredEvent stored = storedEvent(true);
    stored.calendarIdentifier = QStringLiteral("CAL");
    stored.title = QStringLiteral("Stand-up");
    stored.endDate = platform::Date::withTimeIntervalSinceReferenceDate(900);
    stored.timeZone = QStringLiteral("Europe/Berlin");
    // Without the optional arguments the event carries only the calendar's identifier; the device
    // identifier and the embedded calendar properties stay unset.
    const ondrix::CalendarManagerEvent event = ondrix::eventWithStoredEvent(stored);
    EXPECT_EQ(event.identifier(), ondrix::uniqueIdentifier(stored));
    EXPECT_EQ(event.externalIdentifier(), ondrix::externalIdentifier(stored));
    EXPECT_EQ(event.calendarIdentifier(), QStringLiteral("CAL"));
    EXPECT_EQ(event.title(), QStringLiteral("Stand-up"));
    EXPECT_EQ(event.startDate(), stored.startDate);
    EXPECT_EQ(event.endDate(), stored.endDate);
    EXPECT_EQ(event.timeZoneIdentifier(), QStringLiteral("Europe/Berlin"));
    EXPECT_TRUE(event.isRecurrent());
    EXPECT_TRUE(event.recurrenceIdentifier());
    EXPECT_FALSE(event.deviceIdentifier());
    EXPECT_FALSE(event.calendarProperties());

    platform::StoredCalendar calendar;
    calendar.calendarIdentifier = QStringLiteral("CAL");
    calendar.title = QStringLiteral("Work");
    stored.title.clear();
    // The calendar passed below still has the identifier "CAL", yet the result must have none: the
    // identifier is read from the event and is not filled in from the calendar.
    stored.calendarIdentifier.clear();
    const ondrix::CalendarManagerEvent kept = ondrix::eventWithStoredEvent(stored, QStringLiteral("DEVICE"), &calendar);
    EXPECT_EQ(kept.title(), ondrix::CalendarManagerEvent::defaultTitle());
    EXPECT_FALSE(kept.calendarIdentifier());
    EXPECT_EQ(kept.deviceIdentifier(), QStringLiteral("DEVICE"));
    // Stops the test here if the properties are missing, because the next line dereferences them.
    ASSERT_TRUE(kept.calendarProperties());
    EXPECT_EQ(kept.calendarProperties()->value(QStringLiteral("title")).toString(), QStringLiteral("Work"));
}
