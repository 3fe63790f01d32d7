/*
 * Checks where a calendar data source puts notes: under the days their dates cover, or with a
 * fetched event or reminder they are linked to. A test first mirrors the calendar items it needs
 * and writes its notes, then calls makeDataSource, so the new object starts without matches. From
 * there, either reading a week through answeredIn or asking for the notes of a day triggers the
 * matching. The assertions use the lookups by day, by item and by event or tag identifier.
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
    // No start or end date is set here, so any day such a note stands on comes from its event.
    static Section linkedNote(const QString &identifier, const CalendarManagerEvent &event) {
        Section section = note(identifier, QStringLiteral("P"), identifier);
        section.setEvent(event);
        return section;
    }
};

} // namespace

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
    // Dated today but written to a second project, Templates: it would show on 2025-01-01 if notes
    // there were matched.
    writeNotes({datedNote(QStringLiteral("template"), at(0), at(hour), QStringLiteral("Templates"))},
               QStringLiteral("Templates"));
    makeDataSource();
    answeredIn(DayRange::withDay(today));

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
    // The note linked to Lunch itself is missing from 2025-01-01 because its event was fetched;
    // the undated one stands on no day.
    for (const auto &d : days)
        EXPECT_EQ(sorted(dataSource->sectionIdentifiers(d.day)), d.notes) << d.day.stringValue().toStdString();
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(lunch))), QStringList({"linked"}));
    // The span note has no event and adds nothing, so the one identifier comes from the linked
    // note.
    EXPECT_EQ(dataSource->eventIdentifiersForMatchedSections({QStringLiteral("linked"), QStringLiteral("span")}),
              QSet<QString>({lunch.identifier()}));
    EXPECT_TRUE(dataSource->eventIdentifiersForMatchedSections({QStringLiteral("span"), QStringLiteral("nearly")}).isEmpty());
    EXPECT_TRUE(dataSource->eventIdentifiersForMatchedSections({}).isEmpty());
    EXPECT_EQ(dataSource->sectionIdentifiersByEventIdentifier(),
              (QHash<QString, QSet<QString>>{{lunch.identifier(), {QStringLiteral("linked")}}}));
}

TEST_F(CalendarDataSourceIndexTests, ANoteLinkedToAnEventNotYetReadStandsOnItsDays) {
    const CalendarManagerEvent review = addEvent(QStringLiteral("Review"), at(40 * day), at(40 * day + hour));
    writeNotes({linkedNote(QStringLiteral("linked"), review)});
    makeDataSource();
    // Its month is matched on asking, before any week of it was read.
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 2, 10))), QStringList({"linked"}));
    // The lookup by item stays empty until the event's week is read, although the note already
    // stands on its day.
    EXPECT_TRUE(dataSource->sectionIdentifiers(ondrix::CalendarItem(review)).isEmpty());
    // Once the week is read, a later pass leaves the note on its day.
    answeredIn(DayRange::withDay(Day(2025, 2, 10)));
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(review))), QStringList({"linked"}));
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 2, 10))), QStringList({"linked"}));
}

TEST_F(CalendarDataSourceIndexTests, ADayQueryMatchesItsWholeMonth) {
    writeNotes({datedNote(QStringLiteral("march"), at(78 * day), at(78 * day + hour))});   // 2025-03-20
    makeDataSource();
    EXPECT_TRUE(dataSource->sectionIdentifiers(Day(2025, 4, 10)).isEmpty());
    // This empty day is the first of March to be asked and matches the whole month; the note must
    // still turn up when the 20th is asked afterwards.
    EXPECT_TRUE(dataSource->sectionIdentifiers(Day(2025, 3, 1)).isEmpty());
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 3, 20))), QStringList({"march"}));
    EXPECT_TRUE(dataSource->sectionIdentifiers(Day(2025, 3, 31)).isEmpty());
}

TEST_F(CalendarDataSourceIndexTests, ReminderTagsStandForTheFetchedReminderTheyCarry) {
    const ondrix::CalendarManagerReminder call = addReminder(QStringLiteral("Call"), at(day - 3 * hour));   // 2025-01-02 09:00
    writeNotes({noteWithReminderTag(QStringLiteral("holder"), QStringLiteral("T1"), call)});
    makeDataSource();

    answeredIn(DayRange::withDay(Day(2025, 1, 2)));
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(call))), QStringList({"holder"}));
    // Only the reminder tag is indexed; T1-standard in the same paragraph gets no entry.
    EXPECT_EQ(dataSource->sectionIdentifiersByTagIdentifier(),
              (QHash<QString, QString>{{QStringLiteral("T1"), QStringLiteral("holder")}}));
    // The note adds no second item: the day still lists Call once.
    EXPECT_EQ(describe(answeredIn(DayRange::withDay(Day(2025, 1, 2))).items), QStringList({"2025-01-02: Call"}));
}
