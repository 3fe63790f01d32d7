/*
 * Checks how time zones are found by identifier, abbreviation or fixed offset, and what offset,
 * daylight saving state and short name they report for a moment. A lookup that fails gives an
 * empty optional. Moments are built in UTC so that they can sit exactly on either side of a clock
 * change. The last test alters the default zone, which the whole process shares, and clears it
 * again.
 */
#include "Platform/Dates/TimeZone.h"

#include "Support/TestSupport.h"

#include <QDateTime>
#include <QTimeZone>

using platform::Date;
using platform::TimeZone;

namespace {

Date zoneUtc(int year, int month, int day, int hour = 0, int minute = 0) {
    return *Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()));
}

} // namespace

TEST(TimeZoneTests, IdentifiersNameZonesAndUnknownOnesNameNone) {
    EXPECT_EQ(TimeZone::withIdentifier(QStringLiteral("Europe/Berlin"))->identifier(), QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(TimeZone::withIdentifier(QStringLiteral("Pacific/Kiritimati"))->identifier(), QStringLiteral("Pacific/Kiritimati"));
    // Covers an empty name, an unknown city, a name cut off after its slash, the placeholder zone
    // and an offset out of range.
    for (const char *bad : {"", "Nowhere/Atlantis", "Europe/", "Etc/Unknown", "GMT+99"})
        EXPECT_EQ(TimeZone::withIdentifier(QString::fromLatin1(bad)), std::nullopt) << bad;
    // Identifiers survive a round trip, which is how notes record their zone.
    const TimeZone custom = *TimeZone::withIdentifier(QStringLiteral("GMT+0130"));
    EXPECT_EQ(TimeZone::withIdentifier(custom.identifier()), custom);
    // One hour and thirty minutes is 3600 + 1800 = 5400 seconds.
    EXPECT_EQ(custom.secondsFromGMT(zoneUtc(2026, 1, 1)), 5400);
}

TEST(TimeZoneTests, OffsetsAndDaylightSavingFollowTheZoneRules) {
    // Berlin changes at 01:00 UTC on 29 March 2026 and New York at 07:00 UTC on 8 March, so each
    // pair lies one minute apart across the change. The November row is the first moment back on
    // standard time.
    const struct {
        const char *zone;
        Date date;
        int seconds;
        bool daylight;
        const char *abbreviation;
    } cases[] = {
        {"Europe/Berlin", zoneUtc(2026, 3, 29, 0, 59), 3600, false, "GMT+1"},
        {"Europe/Berlin", zoneUtc(2026, 3, 29, 1, 0), 7200, true, "GMT+2"},
        {"America/New_York", zoneUtc(2026, 3, 8, 6, 59), -18000, false, "EST"},
        {"America/New_York", zoneUtc(2026, 3, 8, 7, 0), -14400, true, "EDT"},
        {"America/New_York", zoneUtc(2026, 11, 1, 6, 0), -18000, false, "EST"},
        {"Pacific/Kiritimati", zoneUtc(2026, 6, 1), 50400, false, "GMT+14"},
        {"Asia/Kolkata", zoneUtc(2026, 6, 1), 19800, false, "GMT+5:30"},
        {"UTC", zoneUtc(2026, 6, 1), 0, false, "UTC"},
    };
    for (const auto &c : cases) {
        const TimeZone zone = *TimeZone::withIdentifier(QString::fromLatin1(c.zone));
        EXPECT_EQ(zone.secondsFromGMT(c.date), c.seconds) << c.zone << ' ' << c.date.description().toStdString();
        EXPECT_EQ(zone.isDaylightSavingTime(c.date), c.daylight) << c.zone;
        // The rows with daylight saving are all in zones that shift by one hour, hence 3600 or
        // nothing.
        EXPECT_DOUBLE_EQ(zone.daylightSavingTimeOffset(c.date), c.daylight ? 3600.0 : 0.0) << c.zone;
        EXPECT_EQ(zone.abbreviation(c.date), QString::fromLatin1(c.abbreviation)) << c.zone;
    }
}

TEST(TimeZoneTests, AbbreviationsNameTheirUsualZone) {
    // Several zones share CET or EST, yet each abbreviation must lead to one fixed identifier. The
    // lower-case row shows that case is ignored.
    const struct {
        const char *abbreviation;
        const char *identifier;
    } cases[] = {
        {"CET", "Europe/Paris"},
        {"EST", "America/New_York"},
        {"pst", "America/Los_Angeles"},
        {"GMT", "GMT"},
        {"UTC", "UTC"},
        {"JST", "Asia/Tokyo"},
    };
    for (const auto &c : cases) {
        const auto zone = TimeZone::withAbbreviation(QString::fromLatin1(c.abbreviation));
        ASSERT_TRUE(zone) << c.abbreviation;
        EXPECT_EQ(zone->identifier(), QString::fromLatin1(c.identifier)) << c.abbreviation;
    }
    EXPECT_EQ(TimeZone::withAbbreviation(QStringLiteral("XYZ")), std::nullopt);
    EXPECT_EQ(TimeZone::withAbbreviation(QString()), std::nullopt);
}

TEST(TimeZoneTests, FixedOffsetsAreNamedByTheirOffsetWithinEighteenHours) {
    const struct {
        int seconds;
        // Even an offset of zero is written with four digits. -36000 seconds is ten hours west, so
        // the name ends in -1000.
        const char *identifier;
    } cases[] = {{0, "GMT+0000"}, {5400, "GMT+0130"}, {-36000, "GMT-1000"}, {50400, "GMT+1400"}, {64800, "GMT+1800"}};
    for (const auto &c : cases) {
        const auto zone = TimeZone::withSecondsFromGMT(c.seconds);
        ASSERT_TRUE(zone) << c.seconds;
        EXPECT_EQ(zone->identifier(), QString::fromLatin1(c.identifier));
        EXPECT_EQ(zone->secondsFromGMT(zoneUtc(2026, 7, 1)), c.seconds);
        EXPECT_FALSE(zone->isDaylightSavingTime(zoneUtc(2026, 7, 1)));
    }
    // Eighteen hours is 64800 seconds, which is accepted above; one second more is refused in
    // either direction.
    EXPECT_EQ(TimeZone::withSecondsFromGMT(64801), std::nullopt);
    EXPECT_EQ(TimeZone::withSecondsFromGMT(-64801), std::nullopt);
}

TEST(TimeZoneTests, DefaultOverridesCurrentUntilCleared) {
    // Taken before the override, so that the last comparison can prove that clearing brings the
    // same zone back.
    const TimeZone system = TimeZone::current();
    const TimeZone kiritimati = *TimeZone::withIdentifier(QStringLiteral("Pacific/Kiritimati"));
    TimeZone::setDefault(kiritimati);
    EXPECT_EQ(TimeZone::current(), kiritimati);
    // Without this, later tests in the process would still see Kiritimati as the current zone.
    TimeZone::setDefault(std::nullopt);
    EXPECT_EQ(TimeZone::current(), system);
    EXPECT_EQ(TimeZone(), TimeZone::gmt());
}
