/*
 * Checks the index a calendar data source keeps between notes and the days, events and reminders
 * they belong to. Notes, and the events or reminders they refer to, are stored first; then the
 * data source is made anew, so it has to find them through its own matching. Asking for a range
 * reads calendar items and matches notes against them, while asking for a single day can start a
 * match without such a read. The tests query the index in both directions, from items to notes and
 * from notes to items.
 */
#include <gtest/gtest.h>
#include "CalendarDataSourceFixture.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "Models/TagValue.h"

using namespace calendardatasourcetests;
using ondrix::Section;

namespace {

/// Notes written before the data source is made, so that only its own
/// passes see them.
class CalendarDataSourceIndexTests : public CalendarDataSourceFixture {
protected:
    // Settling first lets the pending writes finish, so the new data source starts with the notes
    // in place and has not yet matched any of them.
    void recreateDataSource() {
        settle();
        dataSource = CalendarDataSource::create(manager);
    }
    static Section linkedNote(const QString &identifier, const CalendarManagerEvent &event) {
        Section section = note(identifier, QStringLiteral("P"), identifier);
        section.setEvent(event);
        return section;
    }
};

} // namespace

// Covers the ways a note can end up after one week is read: on each of its days, with its event,
// or nowhere. Time 0 falls on Wednesday 2025-01-01, so the week runs from 2024-12-30 to
// 2025-01-05.
TEST_F(CalendarDataSourceIndexTests, AWeekReadPlacesNotesOnTheirDaysOrWithTheirEvent) {
    const CalendarManagerEvent lunch = addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    CalendarManagerEvent nearly = lunch;
    nearly.setStartDate(at(0.5));   // half a second later: no fetched event starts then
    writeNotes({
        datedNote(QStringLiteral("span"), at(-2 * day), at(hour)),   // Monday to Wednesday
        datedNote(QStringLiteral("undated"), std::nullopt, std::nullopt),
        linkedNote(QStringLiteral("linked"), lunch),
        linkedNote(QStringLiteral("nearly"), nearly),
    });
    // Has the same times as the lunch event, yet must appear on no day below, because it is kept
    // under "Templates".
    writeNotes({datedNote(QStringLiteral("template"), at(0), at(hour), QStringLiteral("Templates"))},
               QStringLiteral("Templates"));
    recreateDataSource();
    answeredIn(DayRange::withDay(today));

    // The "span" note is listed on all three days it touches. "undated" is on none, and "linked"
    // is missing from 2025-01-01 because it was matched to its event instead; "nearly" found no
    // event with its start and falls back to its day.
    const struct {
        Day day;
        QStringList notes;
    } days[] = {
        {Day(2024, 12, 29), {}},   // the week before: never matched, matched now on asking
        {Day(2024, 12, 30), {"span"}},
        {Day(2024, 12, 31), {"span"}},
        {Day(2025, 1, 1), {"nearly", "span"}},
        {Day(2025, 1, 2), {}},
        {Day(2025, 1, 5), {}},
    };
    for (const auto &d : days)
        EXPECT_EQ(sorted(dataSource->sectionIdentifiers(d.day)), d.notes) << d.day.stringValue().toStdString();
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(lunch))), QStringList({"linked"}));
    // "span" has no event and adds nothing, so the answer holds one identifier for two notes asked
    // about.
    EXPECT_EQ(dataSource->eventIdentifiersForMatchedSections({QStringLiteral("linked"), QStringLiteral("span")}),
              QSet<QString>({lunch.identifier()}));
    // Being linked is not enough: "nearly" carries an event but was not matched to a fetched one,
    // so it yields no identifier.
    EXPECT_TRUE(dataSource->eventIdentifiersForMatchedSections({QStringLiteral("span"), QStringLiteral("nearly")}).isEmpty());
    EXPECT_TRUE(dataSource->eventIdentifiersForMatchedSections({}).isEmpty());
    EXPECT_EQ(dataSource->sectionIdentifiersByEventIdentifier(),
              (QHash<QString, QSet<QString>>{{lunch.identifier(), {QStringLiteral("linked")}}}));
}

TEST_F(CalendarDataSourceIndexTests, ANoteLinkedToAnEventNotYetReadStandsOnItsDays) {
    // Forty days after 2025-01-01 is 2025-02-10, in a month that nothing has read yet.
    const CalendarManagerEvent review = addEvent(QStringLiteral("Review"), at(40 * day), at(40 * day + hour));
    writeNotes({linkedNote(QStringLiteral("linked"), review)});
    recreateDataSource();
    // Its month is matched on asking, before any week of it was read.
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 2, 10))), QStringList({"linked"}));
    // The event has not been fetched, so the note can't be found through it, although the note
    // itself names it.
    EXPECT_TRUE(dataSource->sectionIdentifiers(ondrix::CalendarItem(review)).isEmpty());
    // Once the week is read, a later pass leaves the note on its day.
    answeredIn(DayRange::withDay(Day(2025, 2, 10)));
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(review))), QStringList({"linked"}));
    // The note can now be found both ways. Matching it to the event adds to its earlier place and
    // does not take it off the day, unlike a note whose event was fetched before the first match.
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 2, 10))), QStringList({"linked"}));
}

// The order of the queries matters. April comes first and must not show the March note; 1 March
// then has the whole month matched, and the note must still appear on the 20th alone, not on other
// days of that month.
TEST_F(CalendarDataSourceIndexTests, ADayQueryMatchesItsWholeMonth) {
    writeNotes({datedNote(QStringLiteral("march"), at(78 * day), at(78 * day + hour))});   // 2025-03-20
    recreateDataSource();
    EXPECT_TRUE(dataSource->sectionIdentifiers(Day(2025, 4, 10)).isEmpty());
    EXPECT_TRUE(dataSource->sectionIdentifiers(Day(2025, 3, 1)).isEmpty());
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 3, 20))), QStringList({"march"}));
    EXPECT_TRUE(dataSource->sectionIdentifiers(Day(2025, 3, 31)).isEmpty());
}

TEST_F(CalendarDataSourceIndexTests, ReminderTagsStandForTheFetchedReminderTheyCarry) {
    store->addCalendar(calendarmanagertests::storedCalendar(QStringLiteral("TODO"), QStringLiteral("Errands"),
                                                            platform::CalendarEntityMask::reminder));
    // Each sync is followed by settling, so that its results are in the manager before the next
    // step builds on them.
    calendars->syncCalendarsWithEventStore();
    settleCalendarManager();
    platform::StoredReminder stored;
    stored.calendarIdentifier = QStringLiteral("TODO");
    stored.title = QStringLiteral("Call");
    // Due on 2025-01-02 at 09:00 GMT, inside the window from one day before to two days after time
    // 0 that is synced and read below. The fixed time zone keeps the date from shifting with the
    // machine's own.
    platform::DateComponents due;
    due.year = 2025;
    due.month = 1;
    due.day = 2;
    due.hour = 9;
    due.minute = 0;
    due.second = 0;
    due.timeZone = platform::TimeZone::gmt();
    stored.dueDateComponents = due;
    store->saveReminder(stored);
    calendars->syncRemindersWithEventStore(at(-day), at(2 * day), false);
    settleCalendarManager();
    const QList<ondrix::CalendarManagerReminder> mirrored = calendars->remindersBetween(at(-day), at(2 * day));
    // Must stop the test on failure, since first() is called on this list further down and needs
    // an element.
    ASSERT_EQ(mirrored.size(), 1);

    Section holder = note(QStringLiteral("holder"), QStringLiteral("P"), QStringLiteral("holder"));
    ondrix::Paragraph paragraph = ondrix::Paragraph::withIdentifier(QStringLiteral("holder-1"), holder, 0);
    // This tag carries the mirrored reminder as its value; the "urgent" tag beside it has none and
    // so must stay out of the tag index.
    ondrix::Tag carrying = tag(QStringLiteral("T1"), paragraph, QStringLiteral("reminder"));
    carrying.setValue(ondrix::TagValue::reminder(mirrored.first()));
    ondrix::Tag standard = tag(QStringLiteral("T2"), paragraph, QStringLiteral("urgent"));
    paragraph.setTags({carrying, standard});
    holder.setParagraphs({paragraph});
    writeNotes({holder});
    recreateDataSource();

    answeredIn(DayRange::withDay(Day(2025, 1, 2)));
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(mirrored.first()))), QStringList({"holder"}));
    // Only T1 is listed. An entry for T2 would mean that plain tags are taken for reminders.
    EXPECT_EQ(dataSource->sectionIdentifiersByTagIdentifier(),
              (QHash<QString, QString>{{QStringLiteral("T1"), QStringLiteral("holder")}}));
    EXPECT_EQ(describe(answeredIn(DayRange::withDay(Day(2025, 1, 2))).items), QStringList({"2025-01-02: Call"}));
}
