/*
 * Writes tags, people and attachments straight into a fixture database and checks what the child
 * queries give back: by name, value, date range, project and parent. The writers go through
 * ondrix::update and return the object, so a test can pass the same tag or person on to the parent
 * lookups. Results are compared by identifier, as sorted lists where the order is not the point
 * and as exact lists where it is. Tests that depend on today, the zone or the locale pin them
 * first, and the pin has to live until the last query. The final test works on blob files inside a
 * store rather than on rows alone.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include <QFile>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"
#include "Models/Attachment.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/Person.h"
#include "Models/TagValue.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/Dates/DatesTestSupport.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "UIDatabaseQueryTestSupport.h"

using namespace ondrix;
using datestest::utc;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

class UIDatabaseChildQueriesTests : public UIDatabaseQueryFixture {
protected:
    // The defaults place the tag under paragraph "P1" of note "N1" in store "D1". None of these
    // has to exist for the row to be written, so value queries can be tested without a project.
    Tag writeTag(const char *identifier, const char *name, const std::optional<TagValue> &value,
                 const char *parent = "P1", const char *store = "D1") {
        Tag result(s(identifier), s(name), value, s(parent), s("N1"));
        result.setStoreIdentifier(s(store));
        ondrix::update(*database, result);
        return result;
    }
    Person writePerson(const char *identifier, const char *alias, const char *store = "D1") {
        Person result(s(identifier), s(alias), std::nullopt, s("P1"), s("N1"));
        result.setStoreIdentifier(s(store));
        ondrix::update(*database, result);
        return result;
    }
    // Sorted here because the tests using it ask which tags match, not in what order. Expected
    // lists must therefore be in plain string order, such as "Text" before "TextCase".
    QStringList named(const char *name, const std::optional<TagValue> &value) {
        QStringList result = identifiers(tagsNamed(*database, s(name), value));
        result.sort();
        return result;
    }
};

} // namespace

TEST_F(UIDatabaseChildQueriesTests, TagsByNameAndValue) {
    CalendarManagerReminder reminder;
    reminder.setIdentifier(s("R1"));
    writeTag("Plain", "status", std::nullopt);
    writeTag("Text", "status", TagValue::text(s("Done")));
    writeTag("TextCase", "status", TagValue::text(s("done")));
    writeTag("Number", "status", TagValue::number(2));
    writeTag("Reminder", "status", TagValue::reminder(reminder));
    writeTag("Other", "priority", TagValue::text(s("Done")));
    // No value means any value: all five "status" tags match, the one without a value too, and
    // only "Other" is left out by its name.
    EXPECT_EQ(named("status", std::nullopt),
              (QStringList{s("Number"), s("Plain"), s("Reminder"), s("Text"), s("TextCase")}));
    EXPECT_EQ(named("status", TagValue::text(s("Done"))), QStringList{s("Text")});   // exact, case-sensitive
    EXPECT_EQ(named("status", TagValue::number(2)), QStringList{s("Number")});
    EXPECT_EQ(named("status", TagValue::reminder(reminder)), QStringList{s("Reminder")});
    // This lookup goes by the reminder alone. The tag it finds is named "status", so the name
    // plays no part.
    EXPECT_EQ(identifiers(reminderTagsFor(*database, reminder)), QStringList{s("Reminder")});
}

// The day of a date tag is the calendar day in the current zone, whatever
// its length: 25 hours in Berlin on 25 October 2026, 23 on 29 March.
TEST_F(UIDatabaseChildQueriesTests, DateValuesMatchTheWholeLocalDayAcrossDaylightSavingChanges) {
    // Fixes both the clock and the zone. relativeDay(0) is resolved against this instant, noon in
    // Berlin on 29 March, so the pin must stay in scope for the queries below.
    const datestest::PinnedWorld world(utc(2026, 3, 29, 10), "Europe/Berlin");
    writeTag("AutumnEarly", "due", TagValue::date(utc(2026, 10, 24, 22, 30)));   // 00:30 CEST on the 25th
    writeTag("AutumnLate", "due", TagValue::date(utc(2026, 10, 25, 22, 30)));    // 23:30 CET on the 25th
    writeTag("AutumnNext", "due", TagValue::date(utc(2026, 10, 25, 23, 30)));    // 00:30 on the 26th
    writeTag("SpringLate", "due", TagValue::date(utc(2026, 3, 29, 21, 30)));     // 23:30 CEST on the 29th
    writeTag("SpringNext", "due", TagValue::date(utc(2026, 3, 29, 22, 30)));     // 00:30 on the 30th
    // The value given is noon in Berlin and stands for its whole day, which runs from 22:00 UTC on
    // the 24th to 23:00 UTC on the 25th. 22:30 UTC on either date is inside, 23:30 on the 25th is
    // not.
    EXPECT_EQ(named("due", TagValue::date(utc(2026, 10, 25, 11))), (QStringList{s("AutumnEarly"), s("AutumnLate")}));
    EXPECT_EQ(named("due", TagValue::relativeDay(0)), QStringList{s("SpringLate")});   // today is 29 March
    EXPECT_EQ(named("due", TagValue::relativeDay(1)), QStringList{s("SpringNext")});
}

TEST_F(UIDatabaseChildQueriesTests, ReminderTagsAreThoseNamedReminderInTheRange) {
    const datestest::PinnedWorld world(utc(2026, 5, 1), "UTC");
    writeTag("InRange", "reminder", TagValue::date(utc(2026, 5, 10, 9)));
    writeTag("AtEnd", "reminder", TagValue::date(utc(2026, 5, 11)));
    writeTag("OtherName", "Reminder", TagValue::date(utc(2026, 5, 10, 9)));
    // The end is exclusive: "AtEnd" lies exactly on 11 May 00:00 and stays out. "OtherName" has a
    // matching date but a capital R, so the name is compared with case.
    EXPECT_EQ(identifiers(reminderTagsBetween(*database, utc(2026, 5, 10), utc(2026, 5, 11))), QStringList{s("InRange")});
    // The same midnight is the inclusive start of 11 May, so a tag on the boundary belongs to
    // exactly one of two adjoining days.
    EXPECT_EQ(identifiers(reminderTagsIn(*database, orvex::DayRange::withDay(orvex::Day(2026, 5, 11)))), QStringList{s("AtEnd")});
}

TEST_F(UIDatabaseChildQueriesTests, ChildrenOfAProjectAreSortedWithNumbersReadByValue) {
    const datestest::PinnedWorld world(utc(2026, 5, 1), "UTC", "en_US");
    // "Ann 10" is written first and must come out last: read as numbers 2 precedes 10, while a
    // comparison by characters would put "10" ahead of "2".
    writePerson("U3", "Ann 10");
    writePerson("U2", "ann 2");
    writePerson("U1", "Ann 2");
    // Kept in another store so that the list for "D1" must leave it out, while the alias queries,
    // which take no store, must still find it.
    writePerson("U9", "Bob", "D2");
    writeTag("T2", "tag 10", std::nullopt);
    writeTag("T1", "Tag 9", std::nullopt);
    // Attachments come in plain character order, unlike people and tags: "A10" precedes "A2"
    // because '1' sorts before '2'.
    for (const char *identifier : {"A2", "A10", "A1"}) {
        Attachment attachment(s(identifier), s("blob"), s("P1"), s("N1"));
        attachment.setStoreIdentifier(s("D1"));
        ondrix::update(*database, attachment);
    }
    // Aliases that differ only in case tie at first; the full comparison
    // then decides, before the identifier would.
    EXPECT_EQ(identifiers(peopleOfDocument(*database, s("D1"))), (QStringList{s("U2"), s("U1"), s("U3")}));
    EXPECT_EQ(identifiers(tagsOfDocument(*database, s("D1"))), (QStringList{s("T1"), s("T2")}));
    EXPECT_EQ(identifiers(attachmentsOfDocument(*database, s("D1"))), (QStringList{s("A1"), s("A10"), s("A2")}));
    EXPECT_EQ(identifiers(peopleWithAlias(*database, s("Bob"))), QStringList{s("U9")});
    // The set keeps spellings apart, so "ann 2" and "Ann 2" are two aliases although they tie in
    // the first step of the sort.
    EXPECT_EQ(uniquePeopleAliases(*database), (QSet<QString>{s("Ann 10"), s("ann 2"), s("Ann 2"), s("Bob")}));
}

TEST_F(UIDatabaseChildQueriesTests, ParentsOfChildren) {
    EXPECT_TRUE(uniqueTagNames(*database).isEmpty());
    write(project(s("D1"), s("One"), {noteWithParagraphs(s("N1"), s("D1"), 0, 1)}));
    // Three kinds of parent: a paragraph that exists, the note itself, and, for the person below,
    // the default "P1" that was never written.
    const Tag ofParagraph = writeTag("T1", "a", std::nullopt, "N1-P0");
    const Tag ofNote = writeTag("T2", "b", std::nullopt, "N1");
    const Person person = writePerson("U1", "Ann");
    EXPECT_EQ(uniqueTagNames(*database), (QSet<QString>{s("a"), s("b")}));
    EXPECT_EQ(paragraphOf(*database, ofParagraph, DocumentParts::paragraphs)->identifier(), s("N1-P0"));
    EXPECT_FALSE(paragraphOf(*database, ofNote, DocumentParts::paragraphs));   // belongs to the note itself
    EXPECT_FALSE(paragraphOf(*database, person, DocumentParts::paragraphs));   // "P1" does not exist
    EXPECT_EQ(sectionOf(*database, ofNote, DocumentParts::sections)->identifier(), s("N1"));
    EXPECT_EQ(documentOf(*database, person, DocumentParts::document)->identifier(), s("D1"));
    // An unknown identifier gets no entry at all, so the result may be smaller than the list
    // passed in.
    EXPECT_EQ(parentIdentifiersOfTags(*database, {s("T1"), s("T2"), s("Missing")}),
              (QHash<QString, QString>{{s("T1"), s("N1-P0")}, {s("T2"), s("N1")}}));
    EXPECT_EQ(parentIdentifiersOfPeople(*database, {s("U1")}), (QHash<QString, QString>{{s("U1"), s("P1")}}));

    // Deletion uses the same update call as writing: an object marked deleted takes its row out of
    // reach of later lookups.
    Tag deleted = ofNote;
    deleted.setMarkedDeleted(true);
    ondrix::update(*database, deleted);
    EXPECT_FALSE(ondrix::tag(*database, s("T2")));
}

TEST_F(UIDatabaseChildQueriesTests, DeletingAnAttachmentsFileStaysInsideItsStore) {
    const std::shared_ptr<Store> store = database->store(s("D1"), true);
    ASSERT_TRUE(store);
    const QString source = scratch.filePath(s("B1.txt"));
    {
        // The inner scope closes the file, which flushes its contents to disk before addBlob reads
        // it.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("attached");
    }
    const auto repository = database->makeBlobRepository(s("D1"));
    // The blob identifier is the file name without its extension, "B1" for "B1.txt". The
    // attachment below must carry the same one to reach the file.
    ASSERT_EQ(repository->addBlob(QUrl::fromLocalFile(source)), s("B1"));
    ASSERT_TRUE(repository->fileURL(s("B1")));

    Attachment attachment(s("A1"), s("B1"), s("P1"), s("N1"));
    attachment.setOriginalFilename(s("notes.txt"));
    attachment.setStoreIdentifier(s("D1"));
    deleteBlob(*database, attachment);
    EXPECT_FALSE(repository->fileURL(s("B1")));

    // A blob name from another device that climbs out of the folder is refused.
    Attachment climbing = attachment;
    climbing.setBlobIdentifier(s("../../escape"));
    EXPECT_THROW(deleteBlob(*database, climbing), std::exception);

    // Without a store there is nothing to delete: logged, no error.
    librarytests::LogCapture log;
    // Only the store identifier differs from the first attachment, so the logged failure comes
    // from the store lookup and not from the blob name.
    Attachment homeless = attachment;
    homeless.setStoreIdentifier(s("NoSuchStore"));
    EXPECT_NO_THROW(deleteBlob(*database, homeless));
    EXPECT_TRUE(log.text().contains(s("Failed to retrieve store for attachment: ")));
}
