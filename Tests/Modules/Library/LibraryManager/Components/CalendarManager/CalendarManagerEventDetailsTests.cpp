/*
 * Tests the conversions between the calendar store's values and the values kept with an event:
 * embedded calendars, alarms, participants, link texts and note links. Most tests build a value in
 * memory, convert it and compare the fields, without a library or a calendar store. Alarms are
 * checked in both directions, since writing one to the store and reading it back follow different
 * rules. Only the default alarm depends on outside state, the preferences.
 */
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>
#include "LibraryManager/Components/CalendarManager/CalendarManagerAlarm.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerParticipant.h"
#include "LibraryManager/Components/CalendarManager/CalendarPreferenceKey.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/CalendarManagerEvent.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Platform/CalendarStore/StoredEvent.h"
#include "Platform/CalendarStore/StoredParticipant.h"

using ondrix::CalendarManagerAlarm;
using ondrix::CalendarManagerStructuredLocation;
using Kind = CalendarManagerAlarm::Kind;

namespace {

// Noon UTC: 1614859200 seconds are 18690.5 days of 86400 seconds.
const platform::Date detailsNoon = platform::Date::withTimeIntervalSince1970(1614859200.0);

// Builds an equal value on each call, so a test can compare a converted location with a fresh one
// and change its own copy freely.
CalendarManagerStructuredLocation office() {
    return {QStringLiteral("Office"), platform::GeoLocation{52.52, 13.40}, 50};
}

} // namespace

TEST(CalendarManagerEventDetailsTests, settingTheCalendarEmbedsItAndClearingKeepsItsName) {
    ondrix::CalendarManagerCalendar work;
    work.setIdentifier("CAL-WORK");
    work.setTitle("Work");
    ondrix::CalendarManagerEvent event;
    event.setCalendarIdentifier("CAL-OLD");
    EXPECT_FALSE(ondrix::calendar(event));   // named, never embedded

    // Setting the calendar overwrites the identifier "CAL-OLD" and embeds the properties from
    // which an equal calendar can be rebuilt.
    ondrix::setCalendar(event, work);
    EXPECT_EQ(event.calendarIdentifier(), "CAL-WORK");
    ASSERT_TRUE(ondrix::calendar(event));
    EXPECT_EQ(*ondrix::calendar(event), work);

    // Clearing removes only the embedded copy. The identifier stays, so the event still names its
    // calendar but is back in the state of being named and not embedded.
    ondrix::setCalendar(event, std::nullopt);
    EXPECT_EQ(event.calendarIdentifier(), "CAL-WORK");
    EXPECT_FALSE(ondrix::calendar(event));
    EXPECT_FALSE(event.calendarProperties());
}

// An alarm fills only the store fields its kind needs: a date or an offset, plus proximity and
// place for the location kinds. The others must keep their neutral values, so the table states all
// of them.
TEST(CalendarManagerEventDetailsTests, alarmsBecomeStoreAlarmsWithTheDefaultSound) {
    const struct {
        const char *name;
        CalendarManagerAlarm alarm;
        std::optional<platform::Date> absoluteDate;
        double offset;
        platform::StoredAlarmProximity proximity;
        bool hasLocation;
    } cases[] = {
        {"absolute", CalendarManagerAlarm::absolute(detailsNoon), detailsNoon, 0, platform::StoredAlarmProximity::none, false},
        {"relative", CalendarManagerAlarm::relative(-900), std::nullopt, -900, platform::StoredAlarmProximity::none, false},
        {"entering at a time", CalendarManagerAlarm::entering(office(), detailsNoon), detailsNoon, 0,
         platform::StoredAlarmProximity::enter, true},
        {"leaving without a time", CalendarManagerAlarm::leaving(office(), std::nullopt), std::nullopt, 0,
         platform::StoredAlarmProximity::leave, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::StoredAlarm stored = c.alarm.ekAlarm();
        EXPECT_EQ(stored.absoluteDate, c.absoluteDate);
        EXPECT_EQ(stored.relativeOffset, c.offset);
        EXPECT_EQ(stored.proximity, c.proximity);
        EXPECT_EQ(stored.structuredLocation.has_value(), c.hasLocation);
        // The place may only be read where one is expected; dereferencing an empty optional is
        // undefined.
        if (c.hasLocation) {
            EXPECT_EQ(*stored.structuredLocation, office().ekStructuredLocation());
        }
        EXPECT_EQ(stored.soundName, "Basso");
    }
}

// Reading back takes the first rule that fits: proximity, which counts only together with a place,
// then the date, then the offset. A half-filled store alarm therefore still becomes a usable
// alarm.
TEST(CalendarManagerEventDetailsTests, storeAlarmsReadBackByProximityThenDateThenOffset) {
    platform::StoredAlarm enterWithoutPlace;
    enterWithoutPlace.proximity = platform::StoredAlarmProximity::enter;
    enterWithoutPlace.absoluteDate = detailsNoon;
    platform::StoredAlarm leaveAtPlace;
    leaveAtPlace.proximity = platform::StoredAlarmProximity::leave;
    leaveAtPlace.structuredLocation = platform::StoredLocation{};   // untitled
    platform::StoredAlarm offset;
    offset.relativeOffset = -600;
    // Copied from the alarm without a place and then stripped of its date, so nothing but the
    // default offset is left and it reads as relative.
    platform::StoredAlarm enterWithoutDate = enterWithoutPlace;
    enterWithoutDate.absoluteDate.reset();

    EXPECT_EQ(CalendarManagerAlarm::withStoredAlarm(enterWithoutPlace).kind(), Kind::absolute);
    EXPECT_EQ(CalendarManagerAlarm::withStoredAlarm(enterWithoutDate).kind(), Kind::relative);
    const CalendarManagerAlarm leaving = CalendarManagerAlarm::withStoredAlarm(leaveAtPlace);
    EXPECT_EQ(leaving.kind(), Kind::leaving);
    ASSERT_TRUE(leaving.location());
    EXPECT_EQ(leaving.location()->title, "Unknown Location");
    EXPECT_EQ(CalendarManagerAlarm::withStoredAlarm(offset), CalendarManagerAlarm::relative(-600));
}

TEST(CalendarManagerEventDetailsTests, onlyTimeAlarmsCompareEqual) {
    EXPECT_EQ(CalendarManagerAlarm::relative(-300), CalendarManagerAlarm::relative(-300));
    EXPECT_EQ(CalendarManagerAlarm::absolute(detailsNoon), CalendarManagerAlarm::absolute(detailsNoon));
    EXPECT_FALSE(CalendarManagerAlarm::relative(0) == CalendarManagerAlarm::absolute(detailsNoon));
    const CalendarManagerAlarm entering = CalendarManagerAlarm::entering(office(), detailsNoon);
    // Location alarms are unequal even to themselves, so searching a list for one with == will not
    // find it. The test calls == directly because EXPECT_NE would use the != operator.
    EXPECT_FALSE(entering == entering);
    EXPECT_FALSE(CalendarManagerAlarm::leaving(office(), std::nullopt) == CalendarManagerAlarm::leaving(office(), std::nullopt));

    // Places do compare by value, so the inequality above comes from the alarm's own rule. A
    // missing coordinate is enough to make two places differ.
    CalendarManagerStructuredLocation elsewhere = office();
    EXPECT_EQ(elsewhere, office());
    elsewhere.geoLocation.reset();
    EXPECT_NE(elsewhere, office());
}

// The first check needs the preference to be unset and expects -300 seconds, five minutes before.
// The second shows that the preference is read on each call, since the new -1800 takes effect at
// once.
TEST(CalendarManagerEventDetailsTests, theDefaultAlarmIsThePreferredOffsetOrFiveMinutesBefore) {
    librarytests::ScratchDefaults defaults;
    EXPECT_EQ(CalendarManagerAlarm::defaultAlarm(), CalendarManagerAlarm::relative(-300));
    ondrix::Preferences::set(QVariant(-1800.0), ondrix::CalendarPreferenceKey::preferredEventAlarm);
    EXPECT_EQ(CalendarManagerAlarm::defaultAlarm(), CalendarManagerAlarm::relative(-1800));
}

TEST(CalendarManagerEventDetailsTests, participantsTakeTheStoreFieldsAndANameWhenAnonymous) {
    platform::StoredParticipant stored;
    stored.url = "mailto:ada@example.org";
    stored.participantType = platform::StoredParticipantType::person;
    stored.participantStatus = platform::StoredParticipantStatus::accepted;
    const auto anonymous = ondrix::CalendarManagerParticipant::withStoredParticipant(stored);
    EXPECT_EQ(anonymous.name, "Anonymous");
    EXPECT_EQ(anonymous.url, stored.url);
    EXPECT_EQ(anonymous.status, platform::StoredParticipantStatus::accepted);

    // The same store participant is used again with a name, so the name is the only thing that
    // changes. A differing status alone then makes two participants unequal.
    stored.name = "Ada";
    auto named = ondrix::CalendarManagerParticipant::withStoredParticipant(stored);
    EXPECT_EQ(named.name, "Ada");
    auto declined = named;
    declined.status = platform::StoredParticipantStatus::declined;
    EXPECT_NE(named, declined);
}

// The scheme picks the visible text: a fixed phrase for messages and contacts, the address for
// mail, host and path for web links. A URL without a scheme is its own text.
TEST(CalendarManagerEventDetailsTests, linkTextsFollowTheLowerCasedScheme) {
    const struct {
        const char *url;
        const char *text;
    } cases[] = {
        // Schemes are written in lower case, as the link stores them.
        {"MESSAGE:%3Cabc@example.org%3E", "[Open Message](message:%3Cabc@example.org%3E)"},
        {"addressbook:A-1", "[Open Contact](addressbook:A-1)"},
        {"MailTo:ada@example.org", "[Email ada@example.org](mailto:ada@example.org)"},
        {"https://example.org/a%20b/", "[example.org/a b](https://example.org/a%20b/)"},
        {"no-scheme", "[no-scheme](no-scheme)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ondrix::markdownLinkText(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.text)) << c.url;
}

// Only the start of the notes is searched, counted in the UTF-16 units of QString, so a link must
// stand near the top to be found.
TEST(CalendarManagerEventDetailsTests, noteLinksAreFoundInTheFirst250UnitsOfTheNotes) {
    const QString id = "8A1D2C3B-0000-4000-8000-00000000ABCD";
    const struct {
        const char *name;
        std::optional<QString> notes;
        QStringList identifiers;
    } cases[] = {
        {"no notes", std::nullopt, {}},
        {"first line", ondrix::noteLink(id) + "\nAgenda", {id}},
        {"greedy to the last word of its line", ondrix::noteLink(id) + " see you!\nx", {id + " see you"}},
        {"two links, duplicates kept", ondrix::noteLink(id) + "\n" + ondrix::noteLink(id) + "\n", {id, id}},
        {"a link cut at 250", QString(220, 'x') + "\n" + ondrix::noteLink(id), {id.left(250 - 221 - 14)}},
        {"a link past 250", QString(240, 'x') + "\n" + ondrix::noteLink(id), {}},
    };
    for (const auto &c : cases) {
        platform::StoredEvent event;
        event.notes = c.notes;
        EXPECT_EQ(ondrix::linkedSectionIdentifiers(event), c.identifiers) << c.name;
    }
    // Checked separately because an invalid expression matches nothing, and the cases that expect
    // an empty list would still pass.
    EXPECT_TRUE(ondrix::noteLinkExpression().isValid());
}
