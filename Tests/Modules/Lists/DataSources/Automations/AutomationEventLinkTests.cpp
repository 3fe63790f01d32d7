/*
 * Checks how a note, a Section, is tied to a calendar event. linkEvent picks one day, searches the
 * calendar there, chooses an event by title and start, and then carries the event's identifier,
 * properties, zone and dates into the section. Most tests fill calendar.stored, call linkEvent,
 * and read both the changed section and the searches or writes the fake calendar recorded. The
 * decisions about the day and the title, and the texts for failed writes, are also tested
 * directly. Clock and zone are pinned, so "today" and the day boundaries are fixed.
 */
#include "DataSources/Automations/AutomationEventLink.h"
#include <gtest/gtest.h>
#include "FakeDataSourceStack.h"
#include "OrvexFoundation/Dates/DatesTestSupport.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using automationtests::FakeEventCalendar;
using datestest::utc;

namespace {

using testsupport::s;

class AutomationEventLinkTests : public ::testing::Test {
protected:
    // Noon on 10 June 2026 in Berlin.
    datestest::PinnedWorld world{utc(2026, 6, 10, 10), "Europe/Berlin", "en_US"};
    FakeEventCalendar calendar;

    // Gives a note with no event and no dates. The default title counts as not chosen by the user,
    // so a test about keeping a title has to pass its own.
    static Section note(const QString &title = Section::defaultTitle()) {
        Section section;
        section.setIdentifier(s("N"));
        section.setStoreIdentifier(s("P"));
        section.setTitle(title);
        return section;
    }
};

} // namespace

TEST_F(AutomationEventLinkTests, TheOneEventOfTheTitleIsLinkedWhateverItsStartAndLetterCase) {
    // The event builder's number is a length in hours: 13:00 UTC plus 2 gives the end of 15:00 UTC
    // expected below.
    calendar.stored = {FakeEventCalendar::event(s("E1"), s("Team Meeting"), utc(2026, 6, 10, 13), 2, s("America/New_York")),
                       FakeEventCalendar::event(s("E2"), s("Lunch"), utc(2026, 6, 10, 11))};
    Section section = note();
    // Both the letter case and the start (08:00 instead of 13:00) differ from the event. They are
    // tolerated because only one event of that day has this title.
    linkEvent(section, s("team meeting"), utc(2026, 6, 10, 8), &calendar);
    EXPECT_EQ(section.eventIdentifier(), s("E1"));
    EXPECT_EQ(section.eventProperties(), calendar.stored.first().propertyDictionary());
    EXPECT_EQ(section.timeZoneIdentifier(), s("America/New_York"));
    EXPECT_EQ(section.startDate(), utc(2026, 6, 10, 13));
    EXPECT_EQ(section.endDate(), utc(2026, 6, 10, 15));
    EXPECT_EQ(section.title(), s("Team Meeting")) << "the default title follows the event";
    // A recorded write reads action, note identifier, event identifier, so this also proves that
    // no removal was tried for a note without an earlier event.
    EXPECT_EQ(calendar.writes, QStringList{s("insert:N:E1")});
}

TEST_F(AutomationEventLinkTests, SeveralEventsOfOneTitleNeedTheExactStart) {
    const platform::Date morning = utc(2026, 6, 10, 7);
    const platform::Date afternoon = utc(2026, 6, 10, 13);
    // The titles differ only in letter case and the search uses a third spelling, so both events
    // match and only the start can tell them apart.
    calendar.stored = {FakeEventCalendar::event(s("E1"), s("Standup"), morning),
                       FakeEventCalendar::event(s("E2"), s("standup"), afternoon)};
    const struct {
        std::optional<platform::Date> start;
        std::optional<QString> linked;
    } cases[] = {
        {std::nullopt, std::nullopt},                                      // ambiguous
        {afternoon, s("E2")},
        {morning, s("E1")},
        {platform::Date::withTimeInterval(60, afternoon), std::nullopt},   // a minute off
    };
    for (const auto &c : cases) {
        Section section = note();
        // Gives the case without a start its day to search; the other cases take the day from
        // their start.
        section.setDayRange(orvex::DayRange::withDay(orvex::Day(2026, 6, 10)));
        linkEvent(section, s("STANDUP"), c.start, &calendar);
        // An ambiguous or slightly wrong start must leave the identifier unset rather than link
        // the nearest event.
        EXPECT_EQ(section.eventIdentifier(), c.linked);
    }
}

TEST_F(AutomationEventLinkTests, TheSearchedDayIsTheStartsElseTheNotesElseToday) {
    const platform::TimeZone berlin = datestest::zone("Europe/Berlin");
    Section dated = note();
    dated.setDayRange(orvex::DayRange(orvex::Day(2026, 7, 1), orvex::Day(2026, 7, 3)));
    // 23:00 UTC on 1 August is 01:00 on 2 August in Berlin, so taking the UTC day would search the
    // wrong date.
    EXPECT_EQ(eventSearchDay(dated, utc(2026, 8, 1, 23)), orvex::Day(2026, 8, 2)) << "the start's day in the current zone";
    // Of a range of several days only the first is searched, here 1 July of 1 to 3 July.
    EXPECT_EQ(eventSearchDay(dated, std::nullopt), orvex::Day(2026, 7, 1));
    EXPECT_EQ(eventSearchDay(note(), std::nullopt), orvex::Day(2026, 6, 10));

    Section undated = note();
    linkEvent(undated, s("Anything"), std::nullopt, &calendar);
    ASSERT_EQ(calendar.searches.size(), 1);
    // The window runs from midnight to the next midnight in Berlin, that is from 22:00 UTC on 9
    // June to 22:00 UTC on 10 June. The search is recorded although the calendar holds no event.
    EXPECT_EQ(calendar.searches.first().first, orvex::Day(2026, 6, 10).start(berlin));
    EXPECT_EQ(calendar.searches.first().second, orvex::Day(2026, 6, 11).start(berlin));
}

TEST_F(AutomationEventLinkTests, AStartOnAnotherDaySearchesThatDayAndTheNoteTakesTheEventsDates) {
    calendar.stored = {FakeEventCalendar::event(s("E1"), s("Review"), utc(2026, 6, 20, 9))};
    Section section = note(s("My notes"));
    // The note lies on 12 June and the event on 20 June, so the event is found only if the given
    // start outranks the note's own day.
    section.setDayRange(orvex::DayRange::withDay(orvex::Day(2026, 6, 12)));
    linkEvent(section, s("Review"), utc(2026, 6, 20, 9), &calendar);
    EXPECT_EQ(section.eventIdentifier(), s("E1"));
    EXPECT_EQ(section.startDate(), utc(2026, 6, 20, 9));
    EXPECT_EQ(section.title(), s("My notes")) << "a title the user chose stays";
    EXPECT_EQ(section.timeZoneIdentifier(), s("Europe/Berlin")) << "an event without a zone takes the current one";
}

TEST_F(AutomationEventLinkTests, LinkingTheLinkedEventAgainChangesNothing) {
    calendar.stored = {FakeEventCalendar::event(s("E1"), s("Review"), utc(2026, 6, 10, 9))};
    Section section = note(s("Kept"));
    // Only the identifier is set, no event properties, so the identifier alone must be enough to
    // recognise the event as already linked.
    section.setEventIdentifier(s("E1"));
    const Section before = section;
    linkEvent(section, s("Review"), std::nullopt, &calendar);
    EXPECT_EQ(section.propertyDictionary(), before.propertyDictionary());
    EXPECT_TRUE(calendar.writes.isEmpty());
}

TEST_F(AutomationEventLinkTests, MovingTheLinkRemovesItFromThePreviousEventAndTheTitleFollows) {
    const auto previous = FakeEventCalendar::event(s("A"), s("Planning"), utc(2026, 6, 9, 9));
    // The previous event is not among the stored ones. It is known only through the properties
    // kept in the note, and the removal has to work from those.
    calendar.stored = {FakeEventCalendar::event(s("B"), s("Retro"), utc(2026, 6, 10, 14))};
    Section section = note(s("Planning"));
    section.setEventIdentifier(s("A"));
    section.setEventProperties(previous.propertyDictionary());
    linkEvent(section, s("Retro"), std::nullopt, &calendar);
    // The order counts: the old event loses its link before the new one gets it.
    EXPECT_EQ(calendar.writes, (QStringList{s("remove:N:A"), s("insert:N:B")}));
    EXPECT_EQ(section.eventIdentifier(), s("B"));
    // "Planning" was the previous event's title, so it counts as taken over from an event and not
    // as the user's choice.
    EXPECT_EQ(section.title(), s("Retro"));
}

TEST_F(AutomationEventLinkTests, TheTitleFollowsTheEventOnlyWhenItStillNamesTheDefaultAnEventOrTheDays) {
    const platform::TimeZone berlin = datestest::zone("Europe/Berlin");
    const auto previous = FakeEventCalendar::event(s("A"), s("Old event"), utc(2026, 6, 9, 9));
    const orvex::Day day(2026, 6, 10);
    const orvex::DayRange span(day, orvex::Day(2026, 6, 12));
    const QString dayText = day.stringValue(orvex::Day::Style::mediumStyle, berlin);
    const QString spanText = span.rangeString(orvex::Day::Style::mediumStyle, berlin, false, false);
    // A title follows if it equals the default, the previous event's title or the text of the
    // note's days. "Old event" therefore follows only when the previous event is passed along, and
    // a single day's text does not match a note that spans 10 to 12 June.
    const struct {
        QString title;
        std::optional<orvex::DayRange> days;
        bool withPrevious;
        bool follows;
    } cases[] = {
        {Section::defaultTitle(), std::nullopt, false, true},
        {s("Old event"), std::nullopt, true, true},
        {s("Old event"), std::nullopt, false, false},
        {dayText, orvex::DayRange::withDay(day), false, true},
        {spanText, span, false, true},
        {dayText, span, false, false},
        {dayText, std::nullopt, false, false},   // no days to compare with
        {s("Chosen"), orvex::DayRange::withDay(day), true, false},
    };
    for (const auto &c : cases) {
        Section section = note(c.title);
        section.setDayRange(c.days);
        EXPECT_EQ(titleFollowsEvent(section, c.withPrevious ? std::optional(previous) : std::nullopt), c.follows)
            << c.title.toStdString();
    }
}

TEST_F(AutomationEventLinkTests, ANoteTitledWithItsDayTakesTheEventsTitle) {
    const platform::TimeZone berlin = datestest::zone("Europe/Berlin");
    calendar.stored = {FakeEventCalendar::event(s("E1"), s("Dentist"), utc(2026, 6, 10, 8))};
    // The note has this title but no days, and the table above shows that a day title without days
    // does not follow. linkEvent must therefore give the note its day, 10 June, before it judges
    // the title.
    Section section = note(orvex::Day(2026, 6, 10).stringValue(orvex::Day::Style::mediumStyle, berlin));
    linkEvent(section, s("Dentist"), std::nullopt, &calendar);
    EXPECT_EQ(section.title(), s("Dentist"));
}

TEST_F(AutomationEventLinkTests, FailedLinkWritesAreLoggedAndTheNoteIsLinkedAllTheSame) {
    const auto previous = FakeEventCalendar::event(s("A"), s("Planning"), utc(2026, 6, 9, 9));
    calendar.stored = {FakeEventCalendar::event(s("B"), s("Retro"), utc(2026, 6, 10, 14))};
    calendar.failWrites = true;
    Section section = note();
    // No identifier is set here; the properties alone are enough for the removal from event A to
    // be tried.
    section.setEventProperties(previous.propertyDictionary());
    linkEvent(section, s("Retro"), std::nullopt, &calendar);
    // Writes are recorded even when they fail, so this shows that the failed removal does not keep
    // the insertion from being tried.
    EXPECT_EQ(calendar.writes, (QStringList{s("remove:N:A"), s("insert:N:B")}));
    EXPECT_EQ(section.eventIdentifier(), s("B"));
    EXPECT_EQ(linkRemovalFailureMessage(section, previous),
              s("Failed to remove link to section ") + section.description() + s(" for event ") + previous.description());
    EXPECT_EQ(linkInsertionFailureMessage(section, calendar.stored.first()),
              s("Failed to insert link to section ") + section.description() + s(" into event ") +
                  calendar.stored.first().description());
}

// Both ways of finding nothing, a null calendar and an empty one, must leave the whole property
// dictionary as it was, not just the event fields.
TEST_F(AutomationEventLinkTests, WithoutACalendarOrAMatchingEventTheNoteStaysAsItIs) {
    Section section = note();
    const Section before = section;
    linkEvent(section, s("Retro"), std::nullopt, nullptr);
    EXPECT_EQ(section.propertyDictionary(), before.propertyDictionary());
    linkEvent(section, s("Retro"), std::nullopt, &calendar);   // no events: as without access
    EXPECT_EQ(section.propertyDictionary(), before.propertyDictionary());
}
