/*
 * Checks Reminder values: defaults, the completed state, what the property dictionary keeps, time
 * zones and sorting. Completion is derived from the completion date, so setting or clearing that
 * date drives both isCompleted and the description. Priority is the exception among the fields: it
 * lives in the value but takes no part in equality or the dictionary, so a round trip resets it.
 */
#include "LibraryManager/Models/SystemParts/Reminder.h"

#include <gtest/gtest.h>
#include <QUrl>
#include <algorithm>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/TimeZone.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

TEST(ReminderTests, NewReminderIsOpenWithTheDefaultTitle) {
    const Reminder reminder;
    EXPECT_EQ(reminder.storeIdentifier(), QStringLiteral("System"));
    // Looked up like the default itself, so a changed translation does not break the test.
    EXPECT_EQ(reminder.title(),
              orvex::localized(QStringLiteral("calendarManager.defaultReminderTitle"), foundationBundle()));
    EXPECT_EQ(reminder.startDate(), std::nullopt);
    EXPECT_EQ(reminder.dueDate(), std::nullopt);
    EXPECT_EQ(reminder.completionDate(), std::nullopt);
    EXPECT_EQ(reminder.priority(), 0);
    EXPECT_FALSE(reminder.isHidden() || reminder.markedDeleted() || reminder.isCompleted());
}

// There is no separate flag to keep in step: a date, whatever its moment, means completed, and
// removing it opens the reminder again.
TEST(ReminderTests, CompletionDateDecidesCompletedAndTheDescription) {
    Reminder reminder(QStringLiteral("R"), QStringLiteral("Call"));
    EXPECT_EQ(reminder.description(), QStringLiteral("Reminder - R: 'Call' - open."));
    reminder.setCompletionDate(platform::Date::withTimeIntervalSinceReferenceDate(10));
    EXPECT_TRUE(reminder.isCompleted());
    EXPECT_EQ(reminder.description(), QStringLiteral("Reminder - R: 'Call' - completed."));
    reminder.setCompletionDate(std::nullopt);
    EXPECT_FALSE(reminder.isCompleted());
    EXPECT_EQ(reminder.description(), QStringLiteral("Reminder - R: 'Call' - open."));
}

TEST(ReminderTests, PriorityLivesOnlyInTheValue) {
    Reminder a(QStringLiteral("R"), QStringLiteral("Call"));
    Reminder b = a;
    // The copy now has priority 5 and the original 0, yet they must compare equal.
    b.setPriority(5);
    EXPECT_EQ(a, b);
    const QVariantMap dictionary = b.propertyDictionary();
    // The key is absent altogether, so the 5 cannot come back, and reading the dictionary yields
    // the default 0 below.
    EXPECT_FALSE(dictionary.contains(QStringLiteral("priority")));
    EXPECT_EQ(dictionary.value(QStringLiteral("isHidden")), QVariant(false));
    EXPECT_EQ(dictionary.value(QStringLiteral("markedDeleted")), QVariant(false));
    // A stored property that is added or removed changes this count, so it has to be updated
    // together with the dictionary.
    EXPECT_EQ(dictionary.size(), 15);
    EXPECT_EQ(Reminder::withPropertyDictionary(dictionary).priority(), 0);
}

TEST(ReminderTests, RoundTripsThroughItsPropertyDictionary) {
    // Priority is not set here, because equality ignores it and the comparison below would not
    // notice its loss.
    Reminder reminder(QStringLiteral("R"), QStringLiteral("Call"));
    reminder.setCalendarIdentifier(QStringLiteral("C"));
    reminder.setDeviceIdentifier(QStringLiteral("D"));
    reminder.setLocalIdentifier(QStringLiteral("L"));
    reminder.setExternalIdentifier(QStringLiteral("X"));
    reminder.setStartDate(platform::Date::withTimeIntervalSinceReferenceDate(1));
    reminder.setDueDate(platform::Date::withTimeIntervalSinceReferenceDate(2));
    reminder.setCompletionDate(platform::Date::withTimeIntervalSinceReferenceDate(3));
    reminder.setTimeZoneIdentifier(QStringLiteral("Europe/Paris"));
    reminder.setLocation(QStringLiteral("Home"));
    reminder.setUrl(QUrl(QStringLiteral("https://example.org")));
    reminder.setIsHidden(true);
    reminder.setMarkedDeleted(true);
    // The untouched reminder covers absent optionals and the filled one covers present values, so
    // both must survive writing and reading.
    for (const Reminder &r : {Reminder(), reminder})
        EXPECT_EQ(Reminder::withPropertyDictionary(r.propertyDictionary()), r) << r.description().toStdString();
}

TEST(ReminderTests, TimeZoneOfUnknownIdentifierIsAbsentAndClearingWorks) {
    Reminder reminder;
    // Setting an unknown name is accepted; the missing zone shows when timeZone is read.
    reminder.setTimeZoneIdentifier(QStringLiteral("Nowhere/Special"));
    EXPECT_EQ(reminder.timeZone(), std::nullopt);
    // The lookup result is handed on as an optional, so an unknown name here would clear the zone
    // instead of setting one.
    reminder.setTimeZone(platform::TimeZone::withIdentifier(QStringLiteral("Europe/Paris")));
    EXPECT_EQ(reminder.timeZoneIdentifier(), QStringLiteral("Europe/Paris"));
    reminder.setTimeZone(std::nullopt);
    EXPECT_EQ(reminder.timeZoneIdentifier(), std::nullopt);
}

TEST(ReminderTests, SortsByTitleWithNumbersByValueThenIdentifier) {
    const testsupport::EnglishLocale english;
    // Identifier "a" occurs under two titles. "Task 2/b" must still precede "Task 10/a", which
    // shows that the title, with numbers taken by value, outranks the identifier. Between the two
    // "Same" entries the identifier decides.
    QList<Reminder> list{Reminder(QStringLiteral("a"), QStringLiteral("Task 10")),
                         Reminder(QStringLiteral("c"), QStringLiteral("Same")),
                         Reminder(QStringLiteral("b"), QStringLiteral("Task 2")),
                         Reminder(QStringLiteral("a"), QStringLiteral("Same"))};
    std::sort(list.begin(), list.end());
    // Title and identifier are joined into one string, so a failure prints the whole order at
    // once.
    QStringList order;
    for (const Reminder &r : list)
        order.append(r.title() + QLatin1Char('/') + r.identifier());
    EXPECT_EQ(order, (QStringList{"Same/a", "Same/c", "Task 2/b", "Task 10/a"}));
}
