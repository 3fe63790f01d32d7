#include <QCryptographicHash>
#include <gtest/gtest.h>
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "Platform/CalendarStore/StoredEvent.h"

namespace {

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

    platform::StoredEvent occurrence = storedEvent(true);
    // SHA-1 of "2001-01-01T00:00:00.000Z".
    const QString digest = QStringLiteral("[R]") + QString::fromLatin1(QCryptographicHash::hash(
                               QByteArrayLiteral("2001-01-01T00:00:00.000Z"), QCryptographicHash::Sha1).toHex());
    EXPECT_EQ(ondrix::uniqueIdentifier(occurrence), QStringLiteral("CAL:UID-1") + digest);
    EXPECT_EQ(ondrix::externalIdentifier(occurrence), QStringLiteral("UID-1") + digest);
    platform::StoredEvent next = occurrence;
    next.startDate = platform::Date::withTimeIntervalSinceReferenceDate(86400);
    EXPECT_NE(ondrix::uniqueIdentifier(next), ondrix::uniqueIdentifier(occurrence));

    platform::StoredEvent unnamed = occurrence;
    unnamed.eventIdentifier.clear();
    unnamed.calendarItemExternalIdentifier.clear();
    EXPECT_EQ(ondrix::uniqueIdentifier(unnamed), ondrix::missingEventIdentifier());
    EXPECT_FALSE(ondrix::externalIdentifier(unnamed));
}

TEST(StoredEventTextTests, cleanedNotesDropInvitationBoilerplate) {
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
    EXPECT_FALSE(ondrix::cleanedNotes(storedEvent(false)));
}
