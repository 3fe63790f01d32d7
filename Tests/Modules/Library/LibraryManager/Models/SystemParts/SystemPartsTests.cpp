/*
 * Checks the SystemParts option set: which words it can be read from, and the bit that stands for
 * each kind.
 */
#include "LibraryManager/Models/SystemParts/SystemParts.h"

#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(SystemPartsTests, OnlyContactsEventsAndRemindersHaveWords) {
    // Case does not matter, but the whole word must match: "reminder " with a trailing space
    // fails. Calendars and relationships exist as kinds yet have no word, so they give nullopt
    // like unknown text.
    const struct {
        const char *word;
        std::optional<SystemParts> expected;
    } cases[] = {
        {"contact", SystemParts::contact},
        {"Contact", SystemParts::contact},
        {"CalendarEvent", SystemParts::calendarEvent},
        {"calendarevent", SystemParts::calendarEvent},
        {"REMINDER", SystemParts::reminder},
        {"Calendar", std::nullopt},
        {"calendar", std::nullopt},
        {"relationship", std::nullopt},
        {"systemrelationship", std::nullopt},
        {"reminder ", std::nullopt},
        {"category", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SystemParts::fromStringValue(QString::fromUtf8(c.word)), c.expected) << c.word;
}

TEST(SystemPartsTests, RawValuesOfTheKinds) {
    EXPECT_EQ(SystemParts::contact.rawValue(), 1);
    EXPECT_EQ(SystemParts::calendar.rawValue(), 2);
    EXPECT_EQ(SystemParts::calendarEvent.rawValue(), 4);
    EXPECT_EQ(SystemParts::reminder.rawValue(), 8);
    EXPECT_EQ(SystemParts::relationship.rawValue(), 16);
    EXPECT_EQ(SystemParts::all.rawValue(), 31);
    // Kinds combine by adding their bits, 4 + 8 = 12. The five kinds together make 31, so 32 lies
    // outside the full set.
    EXPECT_EQ((SystemParts{SystemParts::calendarEvent, SystemParts::reminder}), SystemParts(12));
    EXPECT_FALSE(SystemParts::all.contains(SystemParts(32)));
}
