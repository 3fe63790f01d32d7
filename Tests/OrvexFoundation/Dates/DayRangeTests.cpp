/*
 * Checks ranges of calendar days: how two moments turn into a first and a last day, how a range
 * turns back into moments, and how it is compared, stored and written for display. Both days
 * belong to the range, while its end as a moment is exclusive, the first moment of the day after.
 * Days carry no zone, so the conversions and the display texts are given one. The tests of display
 * texts also pin now and the locale, because words such as "Today" depend on both.
 */
#include "OrvexFoundation/Dates/DayRange.h"

#include "DatesTestSupport.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

using datestest::PinnedWorld;
using datestest::icuText;
using datestest::utc;
using datestest::zone;
using orvex::Day;
using orvex::DayRange;
using platform::Date;
using Style = orvex::DayRange::Style;

namespace {

// In Berlin this is 11:30 and in New York 05:30, both on the 13th; in Kiritimati it is 00:30 on
// the 14th. It takes effect only in tests that hand it to a PinnedWorld.
const Date pinnedNow = utc(2026, 12, 13, 10, 30); // Sunday; Monday in Kiritimati

} // namespace

TEST(DayRangeTests, MomentsBecomeTheDaysTheyTouch) {
    // In winter 23:00 UTC is midnight in Berlin, so an end at 23:00 on the 14th leaves the 15th
    // out, and one minute more brings it in. The Kiritimati row runs from 23:00 to 01:00 local
    // time: two hours that touch two days.
    const struct {
        const char *zone;
        Date start;
        // No end, or an end before the start, gives the single day of the start.
        std::optional<Date> end;
        Day first, last;
    } cases[] = {
        {"Europe/Berlin", utc(2026, 12, 13, 9), utc(2026, 12, 13, 10), Day(2026, 12, 13), Day(2026, 12, 13)},
        {"Europe/Berlin", utc(2026, 12, 13, 9), std::nullopt, Day(2026, 12, 13), Day(2026, 12, 13)},
        {"Europe/Berlin", utc(2026, 12, 13, 9), utc(2026, 12, 12, 9), Day(2026, 12, 13), Day(2026, 12, 13)}, // end first
        // Midnight to midnight is one day: the end does not touch the next.
        {"Europe/Berlin", utc(2026, 12, 12, 23), utc(2026, 12, 13, 23), Day(2026, 12, 13), Day(2026, 12, 13)},
        {"Europe/Berlin", utc(2026, 12, 13, 9), utc(2026, 12, 14, 23), Day(2026, 12, 13), Day(2026, 12, 14)},
        {"Europe/Berlin", utc(2026, 12, 13, 9), utc(2026, 12, 14, 23, 1), Day(2026, 12, 13), Day(2026, 12, 15)},
        {"Europe/Berlin", utc(2026, 3, 28, 23), utc(2026, 3, 29, 22), Day(2026, 3, 29), Day(2026, 3, 29)}, // 23-hour day
        {"America/New_York", utc(2026, 11, 1, 4), utc(2026, 11, 2, 5), Day(2026, 11, 1), Day(2026, 11, 1)}, // 25 hours
        {"Pacific/Kiritimati", utc(2026, 12, 13, 9), utc(2026, 12, 13, 11), Day(2026, 12, 13), Day(2026, 12, 14)},
        // A week window, from one week's start to the next, holds seven days.
        {"Europe/Berlin", utc(2026, 12, 12, 23), utc(2026, 12, 19, 23), Day(2026, 12, 13), Day(2026, 12, 19)},
    };
    for (const auto &c : cases) {
        const DayRange range = DayRange::withDates(c.start, c.end, zone(c.zone));
        EXPECT_EQ(range.start(), c.first) << c.zone << ' ' << range.description().toStdString();
        EXPECT_EQ(range.end(), c.last) << c.zone << ' ' << range.description().toStdString();
    }
}

TEST(DayRangeTests, StartAndEndDatesGiveTheSameRangeBack) {
    // Sao Paulo is here for 4 November 2018, when its clocks went forward at midnight and the day
    // began at 01:00. A start computed as a plain 00:00 would name a time that did not exist.
    for (const char *identifier : {"Europe/Berlin", "America/New_York", "Pacific/Kiritimati", "America/Sao_Paulo"}) {
        const auto z = zone(identifier);
        for (const DayRange &range : {DayRange(Day(2026, 3, 29)), DayRange(Day(2026, 3, 27), Day(2026, 3, 30)),
                                      DayRange(Day(2026, 10, 25), Day(2026, 11, 2)), DayRange(Day(2018, 11, 4)),
                                      DayRange(Day(2026, 12, 31), Day(2027, 1, 1))}) {
            // This holds only because both directions treat the end as exclusive. If endDate gave
            // a moment that withDates counted as touched, each round trip would add a day.
            EXPECT_EQ(DayRange::withDates(range.startDate(z), range.endDate(z), z), range)
                << identifier << ' ' << range.description().toStdString();
            EXPECT_TRUE(range.contains(range.startDate(z), z));
            EXPECT_FALSE(range.contains(range.endDate(z), z));
            // One second before the exclusive end is still inside, which fixes the boundary from
            // both sides.
            EXPECT_TRUE(range.contains(range.endDate(z).addingTimeInterval(-1), z));
        }
    }
    const auto berlin = zone("Europe/Berlin");
    // The two moments are 23 hours apart, as the clocks go forward that morning. Adding 24 hours
    // to the start would overshoot the end by one hour.
    EXPECT_EQ(DayRange(Day(2026, 3, 29)).startDate(berlin), utc(2026, 3, 28, 23));
    EXPECT_EQ(DayRange(Day(2026, 3, 29)).endDate(berlin), utc(2026, 3, 29, 22));
}

TEST(DayRangeTests, MembershipOverlapAndLength) {
    const DayRange week(Day(2026, 12, 13), Day(2026, 12, 19));
    EXPECT_TRUE(week.contains(Day(2026, 12, 13)));
    EXPECT_TRUE(week.contains(Day(2026, 12, 19)));
    EXPECT_FALSE(week.contains(Day(2026, 12, 20)));
    // Both end days count: 19 - 13 + 1 = 7.
    EXPECT_EQ(week.numberOfDays(), 7);
    EXPECT_FALSE(week.isSingleDay());
    EXPECT_EQ(week.days().size(), 7);
    EXPECT_EQ(week.days().last(), Day(2026, 12, 19));
    const struct {
        DayRange other;
        bool intersects;
    } cases[] = {
        {DayRange(Day(2026, 12, 19), Day(2026, 12, 25)), true},  // sharing the last day
        {DayRange(Day(2026, 12, 20), Day(2026, 12, 25)), false},
        {DayRange(Day(2026, 12, 1), Day(2026, 12, 12)), false},
        {DayRange(Day(2026, 12, 1), Day(2027, 1, 1)), true},     // around it
        {DayRange(Day(2026, 12, 15)), true},
    };
    // Overlap must not depend on which range is asked, so each pair is checked both ways. Sharing
    // one day is enough; ranges that merely adjoin, such as one ending on the 12th and one
    // starting on the 13th, do not intersect.
    for (const auto &c : cases) {
        EXPECT_EQ(week.intersects(c.other), c.intersects) << c.other.description().toStdString();
        EXPECT_EQ(c.other.intersects(week), c.intersects);
    }
    // A last day before the first is the first.
    EXPECT_EQ(DayRange(Day(2026, 12, 13), Day(2026, 12, 1)), DayRange(Day(2026, 12, 13)));
    EXPECT_TRUE(DayRange::withDay(Day(2026, 12, 13)).isSingleDay());
}

TEST(DayRangeTests, EqualityIgnoresTheName) {
    const DayRange named = DayRange::withDay(Day(2026, 12, 13), QStringLiteral("Today"));
    const DayRange plain(Day(2026, 12, 13), Day(2026, 12, 13));
    EXPECT_EQ(named, plain);
    // Equal values must have equal hashes or QHash and QSet lookups fail, so the name has to stay
    // out of the hash as it does out of the comparison.
    EXPECT_EQ(qHash(named), qHash(plain));
    EXPECT_NE(named, DayRange(Day(2026, 12, 13), Day(2026, 12, 14)));
    // With the same first day, the range that ends earlier sorts first.
    EXPECT_LT(DayRange(Day(2026, 12, 13)), DayRange(Day(2026, 12, 13), Day(2026, 12, 14)));
}

TEST(DayRangeTests, PropertyDictionariesRoundTripThroughJson) {
    for (const DayRange &range : {DayRange(Day(2026, 12, 13)), DayRange(Day(2026, 12, 13), Day(2027, 1, 3)),
                                  DayRange::withDay(Day(2026, 12, 13), QStringLiteral("Today"))}) {
        // The dictionary is read back directly and again after passing through JSON text, which
        // keeps only JSON's own types. Values that survive just the first path could not be
        // stored.
        const QVariantMap dictionary = range.propertyDictionary();
        EXPECT_EQ(dictionary.value(QStringLiteral("start")).toString(), range.start().stringValue());
        const DayRange read = DayRange::withPropertyDictionary(dictionary);
        EXPECT_EQ(read, range);
        // Names need their own check because equality ignores them: a lost "Today" would still
        // pass the line above. The unnamed ranges check that a missing name stays missing.
        EXPECT_EQ(read.name(), range.name());
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(dictionary)).toJson(QJsonDocument::Compact);
        const DayRange fromJson = DayRange::withPropertyDictionary(QJsonDocument::fromJson(json).object().toVariantMap());
        EXPECT_EQ(fromJson, range) << json.toStdString();
        EXPECT_EQ(fromJson.name(), range.name()) << json.toStdString();
    }
}

TEST(DayRangeTests, UnreadableEntriesLeaveTheRangeSound) {
    // Each entry falls back by itself. An unreadable end, or one before the start, becomes the
    // start, and "2026-13-40" is refused rather than rolled over into 2027. A start given as a
    // number is not read as a day and becomes the default 1 January 2001, while the valid end
    // beside it is kept.
    const struct {
        QVariantMap dictionary;
        DayRange expected;
    } cases[] = {
        {{{"start", "2026-12-13"}}, DayRange(Day(2026, 12, 13))},                    // no end: one day
        {{{"start", "2026-12-13"}, {"end", "2026-12-01"}}, DayRange(Day(2026, 12, 13))}, // end first
        {{{"start", "2026-12-13"}, {"end", "2026-13-40"}}, DayRange(Day(2026, 12, 13))},
        {{{"start", 20261213}, {"end", "2026-12-15"}}, DayRange(Day(2001, 1, 1), Day(2026, 12, 15))},
        {{}, DayRange()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DayRange::withPropertyDictionary(c.dictionary), c.expected) << c.expected.description().toStdString();
    DayRange named = DayRange::withDay(Day(2026, 12, 13), QStringLiteral("Today"));
    // The placeholder stands for an explicit nil inside a map and clears the name that was set
    // before.
    named.setPropertyValues({{"name", orvex::nilPlaceholder()}});
    EXPECT_EQ(named.name(), std::nullopt);
}

TEST(DayRangeTests, RangeTextsUseWordsNearTodayAndSpansElsewhere) {
    const PinnedWorld world(pinnedNow);
    const auto berlin = zone("Europe/Berlin");
    const Day today(2026, 12, 13);
    // Once either end is yesterday, today or tomorrow, the two ends are written separately and
    // joined by the dash. Otherwise the span may drop shared parts, as in "Dec 20 – 22, 2026", but
    // asking for weekdays brings the month back on both sides. Lowercase changes the words only:
    // "today" next to "Dec 20, 2026".
    const struct {
        DayRange range;
        Style style;
        bool weekday;
        bool lowercase;
        const char *expected;
    } cases[] = {
        {DayRange(today), Style::mediumStyle, false, false, "Today"},
        {DayRange(today), Style::mediumStyle, true, true, "today"},
        {DayRange(today.addingDays(1)), Style::mediumStyle, true, false, "Tomorrow"},
        {DayRange(Day(2026, 12, 24)), Style::mediumStyle, true, false, "Thu, Dec 24, 2026"},
        {DayRange(Day(2026, 12, 24)), Style::mediumStyle, false, false, "Dec 24, 2026"},
        {DayRange(Day(2026, 12, 20), Day(2026, 12, 22)), Style::mediumStyle, false, false, "Dec 20~–~22, 2026"},
        {DayRange(Day(2026, 12, 20), Day(2026, 12, 22)), Style::mediumStyle, true, false, "Sun, Dec 20~–~Tue, Dec 22, 2026"},
        {DayRange(Day(2026, 12, 30), Day(2027, 1, 2)), Style::mediumStyle, false, false, "Dec 30, 2026~–~Jan 2, 2027"},
        {DayRange(Day(2026, 12, 20), Day(2026, 12, 22)), Style::shortStyle, false, false, "12/20/26~–~12/22/26"},
        {DayRange(Day(2026, 12, 20), Day(2026, 12, 22)), Style::longStyle, false, false, "December 20~–~22, 2026"},
        {DayRange(today, today.addingDays(1)), Style::mediumStyle, false, false, "Today~–~Tomorrow"},
        {DayRange(today, Day(2026, 12, 20)), Style::mediumStyle, false, true, "today~–~Dec 20, 2026"},
        {DayRange(Day(2026, 12, 1), today.addingDays(-1)), Style::mediumStyle, true, false, "Tue, Dec 1, 2026~–~Yesterday"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.range.rangeString(c.style, berlin, c.weekday, c.lowercase), icuText(c.expected)) << c.expected;
    }
}

TEST(DayRangeTests, AbsoluteTextsNeverUseWords) {
    const PinnedWorld world(pinnedNow);
    const auto berlin = zone("Europe/Berlin");
    const Day today(2026, 12, 13);
    EXPECT_EQ(DayRange(today).absoluteRangeString(Style::mediumStyle, berlin, false), QStringLiteral("Dec 13, 2026"));
    EXPECT_EQ(DayRange(today, today.addingDays(2)).absoluteRangeString(Style::mediumStyle, berlin, true),
              icuText("Dec 13~–~15, 2026"));
    // Here the weekdays come from the full style itself, which spells them out on both sides.
    EXPECT_EQ(DayRange(today, today.addingDays(2)).absoluteRangeString(Style::fullStyle, berlin, false),
              icuText("Sunday, December 13~–~Tuesday, December 15, 2026"));
    // QString compares null and empty as equal, so this accepts either form of no text.
    EXPECT_EQ(DayRange(today).absoluteRangeString(Style::noStyle, berlin, false), QString());
}

TEST(DayRangeTests, TodayInWordsIsTodayOfTheZoneAsked) {
    const PinnedWorld world(pinnedNow);
    const DayRange monday(Day(2026, 12, 14));
    // At the pinned moment Kiritimati is already on the 14th while New York is still on the 13th,
    // so the same range reads differently by the zone passed in, not by the pinned default, which
    // is Berlin.
    EXPECT_EQ(monday.rangeString(Style::mediumStyle, zone("Pacific/Kiritimati"), false, false), QStringLiteral("Today"));
    EXPECT_EQ(monday.rangeString(Style::mediumStyle, zone("America/New_York"), false, false), QStringLiteral("Tomorrow"));
    // The days themselves do not move with the zone.
    EXPECT_EQ(monday.absoluteRangeString(Style::mediumStyle, zone("Pacific/Kiritimati"), false),
              monday.absoluteRangeString(Style::mediumStyle, zone("America/New_York"), false));
}

TEST(DayRangeTests, GermanSpansLookLikeGermanDays) {
    const PinnedWorld world(pinnedNow, "Europe/Berlin", "de_DE");
    const auto berlin = zone("Europe/Berlin");
    // The German span has no thin spaces around its dash, so the expected text is written out
    // directly instead of going through icuText. The shared month and year appear once, after the
    // second day.
    EXPECT_EQ(DayRange(Day(2026, 12, 20), Day(2026, 12, 22)).rangeString(Style::mediumStyle, berlin, false, false),
              QStringLiteral("20.–22.12.2026"));
    EXPECT_EQ(DayRange(Day(2026, 12, 24)).rangeString(Style::mediumStyle, berlin, true, false), QStringLiteral("Do., 24.12.2026"));
}
