/*
 * Checks how a TagValue is read from text, written to text, compared and merged. Reading goes
 * through withStringValue, where a text that fits no special rule ends up as plain text; writing
 * goes through stringValue, and the round-trip tests feed the second into the first. Tests that
 * depend on the current day or zone build a PinnedWorld first and take their expected dates from
 * the same instant and zone. Equality carries all the other checks, so its own rules, NaN
 * included, are tested here too.
 */
#include "Models/TagValue.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include "Modules/NoteText/Models/ModelTestSupport.h"
#include "OrvexFoundation/Dates/Day.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using modeltests::PinnedWorld;

namespace {

// Used for failure messages only. An absent value has no description to ask for, so it prints as
// "none".
std::string text(const std::optional<TagValue> &value) {
    return value ? value->debugDescription().toStdString() : std::string("none");
}

} // namespace

// Expected values are optionals, so a nullopt row passes only if the reader returns nothing at
// all, not if it falls back to text.
TEST(TagValueTests, TextFormsReadBackByRule) {
    // Must be a named local: a temporary would be destroyed at the end of this statement, before
    // the first text is read.
    PinnedWorld world(modeltests::thursdayMorning());
    const struct {
        const char *text;
        std::optional<TagValue> expected;
    } cases[] = {
        {"relative-day:3", TagValue::relativeDay(3)},
        {"relative-day:-2", TagValue::relativeDay(-2)},
        {"relative-day:+2", TagValue::relativeDay(2)},
        {"relative-day:-9223372036854775808", TagValue::relativeDay(std::numeric_limits<qint64>::min())},
        // Not integers: the whole text goes on to the later rules.
        {"relative-day:x", TagValue::text("relative-day:x")},
        {"relative-day: 3", TagValue::text("relative-day: 3")},
        {"relative-day:", TagValue::text("relative-day:")},
        {"relative-day:+", TagValue::text("relative-day:+")},
        {"relative-day:9223372036854775808", TagValue::text("relative-day:9223372036854775808")},
        {"relative-day:3.0", TagValue::text("relative-day:3.0")},
        // A reminder cannot be rebuilt from its text.
        {"reminder-identifier:ABC", std::nullopt},
        {"reminder-identifier:", std::nullopt},
        {"", std::nullopt},
        {" ", TagValue::text(" ")},
        {"2.5", TagValue::number(2.5)},
        {"-2", TagValue::number(-2)},
        {"1e3", TagValue::number(1000)},
        {"0x1p4", TagValue::number(16)},
        {"inf", TagValue::number(std::numeric_limits<double>::infinity())},
        // Nothing may surround the number.
        {"2.5 ", TagValue::text("2.5 ")},
        {" 2.5", TagValue::text(" 2.5")},
        {"2,5", TagValue::text("2,5")},
        {"urgent", TagValue::text("urgent")},
    };
    // The second parse sits in the streamed message, which gtest evaluates only when the
    // comparison fails.
    for (const auto &c : cases)
        EXPECT_EQ(TagValue::withStringValue(QString::fromUtf8(c.text)), c.expected)
            << c.text << " gave " << text(TagValue::withStringValue(QString::fromUtf8(c.text)));
}

// A NaN differs from itself under ==, so TagValue equality has to treat two NaN payloads as equal;
// otherwise the last check could not hold.
TEST(TagValueTests, NotANumberTextReadsAsANumberEqualToItself) {
    const std::optional<TagValue> value = TagValue::withStringValue("nan");
    // Stops the test here if no number came back, because the lines below dereference both
    // optionals.
    ASSERT_TRUE(value && value->numberValue());
    EXPECT_TRUE(std::isnan(*value->numberValue()));
    EXPECT_EQ(*value, TagValue::number(std::nan("")));
}

// The two day words are relative to the pinned instant, while the written date names its day
// outright. "Tomorrow" with a capital letter shows that the words need not be lower case.
TEST(TagValueTests, DayWordsAndDatesReadAsNoonOfTheDay) {
    PinnedWorld world(modeltests::thursdayMorning());
    const platform::TimeZone zone = platform::TimeZone::current();
    const orvex::Day today = orvex::Day::forDate(modeltests::thursdayMorning(), zone);
    const struct {
        const char *text;
        orvex::Day day;
    } cases[] = {
        {"today", today},
        {"Tomorrow", today.addingDays(1)},
        {"2026-12-13", orvex::Day(2026, 12, 13)},
    };
    // Noon is computed in the zone that is current under the pinned world; another zone would give
    // a different instant for the same day.
    for (const auto &c : cases)
        EXPECT_EQ(TagValue::withStringValue(c.text), TagValue::date(c.day.noon(zone))) << c.text;
}

// Whole numbers keep a decimal part, so 2 is written "2.0". Very large and very small numbers
// switch to an exponent of at least two digits, as in "1e-05". Plain text is written untouched,
// trailing space included.
TEST(TagValueTests, WrittenTextsByCase) {
    PinnedWorld world(modeltests::thursdayMorning());
    CalendarManagerReminder reminder;
    reminder.setIdentifier("R-1");
    const struct {
        TagValue value;
        const char *expected;
    } cases[] = {
        {TagValue::text("as typed "), "as typed "},
        {TagValue::number(2), "2.0"},
        {TagValue::number(2.5), "2.5"},
        {TagValue::number(-1), "-1.0"},
        {TagValue::number(0.1), "0.1"},
        {TagValue::number(1e16), "1e+16"},
        {TagValue::number(1e-5), "1e-05"},
        {TagValue::relativeDay(-1), "relative-day:-1"},
        {TagValue::relativeDay(2), "relative-day:2"},
        {TagValue::reminder(reminder), "reminder-identifier:R-1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value.stringValue(), QString::fromUtf8(c.expected));
}

// The numbers probe precision: 0.1 has no exact binary form, 5e-324 is the smallest positive
// double and 1.7976931348623157e308 the largest finite one. The text must hold enough digits to
// give back the same double.
TEST(TagValueTests, NumbersAndRelativeDaysSurviveTheirTextForm) {
    PinnedWorld world(modeltests::thursdayMorning());
    const TagValue values[] = {
        TagValue::number(2),    TagValue::number(0.1),         TagValue::number(-123456.789),
        TagValue::number(1e16), TagValue::number(5e-324),      TagValue::number(1.7976931348623157e308),
        TagValue::relativeDay(0), TagValue::relativeDay(-30),
    };
    for (const TagValue &value : values)
        EXPECT_EQ(TagValue::withStringValue(value.stringValue()), value) << value.stringValue().toStdString();
}

// Writing a date keeps its day but not its time: a value 13 hours after the pinned morning comes
// back as noon of the day it fell on. The zones lie far enough apart that one instant can belong
// to different calendar days.
TEST(TagValueTests, DateTextReadsBackAsNoonOfItsDayInSeveralZones) {
    for (const char *zoneName : {"Europe/Berlin", "America/Los_Angeles", "Pacific/Kiritimati"}) {
        // Built anew in each pass, so one zone's world is gone before the next is set up.
        PinnedWorld world(modeltests::thursdayMorning(), zoneName);
        // Read after the world is in place, so that this is the pinned zone.
        const platform::TimeZone zone = platform::TimeZone::current();
        const platform::Date lateEvening = modeltests::thursdayMorning().addingTimeInterval(13 * 3600);
        const TagValue value = TagValue::date(lateEvening);
        const orvex::Day day = orvex::Day::forDate(lateEvening, zone);
        EXPECT_EQ(TagValue::withStringValue(value.stringValue()), TagValue::date(day.noon(zone)))
            << zoneName << ": " << value.stringValue().toStdString();
    }
}

TEST(TagValueTests, EqualityNeedsTheSameCaseAndPayload) {
    CalendarManagerReminder reminder;
    CalendarManagerReminder renamed = reminder;
    // The copy differs from the original in its title alone, so the inequality below shows that
    // reminders are compared by more than their identifier.
    renamed.setTitle("Other");
    EXPECT_EQ(TagValue::number(1), TagValue::number(1));
    EXPECT_NE(TagValue::number(1), TagValue::relativeDay(1));
    EXPECT_NE(TagValue::text("1"), TagValue::number(1));
    EXPECT_EQ(TagValue::reminder(reminder), TagValue::reminder(reminder));
    EXPECT_NE(TagValue::reminder(reminder), TagValue::reminder(renamed));
    EXPECT_NE(TagValue::number(std::nan("")), TagValue::number(0));
}

// A three-way merge: the receiver is one side, the first argument the other, the second the common
// ancestor. When both sides changed, as with 3 and 2 from 1, the receiver wins.
TEST(TagValueTests, MergeKeepsTheSideThatChanged) {
    const TagValue ancestor = TagValue::number(1);
    EXPECT_EQ(ancestor.merged(TagValue::number(2), ancestor), TagValue::number(2));
    EXPECT_EQ(TagValue::number(3).merged(ancestor, ancestor), TagValue::number(3));
    EXPECT_EQ(TagValue::number(3).merged(TagValue::number(2), ancestor), TagValue::number(3));
    // A NaN that stayed NaN did not change, so the other side's edit survives.
    const TagValue notANumber = TagValue::number(std::nan(""));
    // If NaN counted as different from the ancestor's NaN, the receiver would look changed and
    // "edited" would be lost.
    EXPECT_EQ(notANumber.merged(TagValue::text("edited"), notANumber), TagValue::text("edited"));
}
