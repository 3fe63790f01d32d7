/*
 * Checks how the calendar data source's index of notes by day, event and reminder follows saves to
 * the library. SetUp writes three notes, builds the data source and has it read today's week, so
 * the index is filled before a test begins. A test then changes a note or tag, commits and
 * settles, and compares the number of change signals so far with the identifiers the index
 * returns. The signal count adds up within a test, so later steps expect higher totals.
 */
#include <gtest/gtest.h>
#include "CalendarDataSourceFixture.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "Platform/Notifications/NotificationCenter.h"

using namespace calendardatasourcetests;
using ondrix::Section;

namespace {

/// Today's week read with the notes: "span" (Monday to Wednesday), "linked"
/// to the event "Lunch", and "holder", whose reminder tag "T1" stands for
/// the reminder "Call" due on Thursday. Saves then change them.
class CalendarDataSourceSaveTests : public CalendarDataSourceFixture {
protected:
    void SetUp() override {
        CalendarDataSourceFixture::SetUp();
        lunch = addEvent(QStringLiteral("Lunch"), at(0), at(hour));
        call = addReminder(QStringLiteral("Call"), at(day - 3 * hour));
        Section linked = note(QStringLiteral("linked"), QStringLiteral("P"), QStringLiteral("linked"));
        linked.setEvent(lunch);
        notes = {datedNote(QStringLiteral("span"), at(-2 * day), at(hour)), linked,
                 noteWithReminderTag(QStringLiteral("holder"), QStringLiteral("T1"), call)};
        // The order matters: the notes are in the library before the data source exists, and the
        // read below then makes today's week, from Monday 2024-12-30, a matched one. A save that
        // only touches days never matched signals nothing, as the "far" note shows.
        writeNotes(notes);
        makeDataSource();
        answeredIn(DayRange::withDay(today));
        settle();
    }

    /// Writes the note into project "P" and saves.
    void save(const Section &section) {
        ondrix::update(*database, section);
        commit();
        settle();
    }
    void remove(const Section &section) {
        ondrix::deleteValue(*database, section);
        commit();
        settle();
    }
    // Returns an empty Section when nothing is stored under the identifier, so a test that changes
    // the result must name a note that is in the library.
    Section stored(const QString &identifier) {
        return ondrix::section(*database, identifier, ondrix::DocumentParts::forSections).value_or(Section());
    }

    CalendarManagerEvent lunch;
    ondrix::CalendarManagerReminder call;
    QList<Section> notes;
};

} // namespace

TEST_F(CalendarDataSourceSaveTests, TheIndexStartsWithTheWeeksNotes) {
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2024, 12, 31))), QStringList({"span"}));
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(lunch))), QStringList({"linked"}));
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(call))), QStringList({"holder"}));
    EXPECT_EQ(matchedSectionsChangeCount(), 0);
}

TEST_F(CalendarDataSourceSaveTests, AMovedNoteLeavesItsOldDaysAndIsFoundOnItsNewOnes) {
    Section span = stored(QStringLiteral("span"));
    span.setStartDate(at(day));   // Thursday
    span.setEndDate(at(day + hour));
    save(span);
    // The move takes the note off Monday to Wednesday and puts it on Thursday, yet both halves
    // together make one signal.
    EXPECT_EQ(matchedSectionsChangeCount(), 1);
    EXPECT_TRUE(dataSource->sectionIdentifiers(Day(2024, 12, 31)).isEmpty());
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 1, 2))), QStringList({"span"}));

    // To a week never read: the day is matched when asked and has it.
    span.setStartDate(at(5 * week));
    span.setEndDate(at(5 * week + hour));
    save(span);
    // Leaving Thursday is what signals here. The new day, 35 days after 1 January and so 5
    // February, was not matched before and is looked up by the query below.
    EXPECT_EQ(matchedSectionsChangeCount(), 2);
    EXPECT_TRUE(dataSource->sectionIdentifiers(Day(2025, 1, 2)).isEmpty());
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 2, 5))), QStringList({"span"}));
}

TEST_F(CalendarDataSourceSaveTests, ALinkedNoteThatIsSavedIsLinkedAgain) {
    Section linked = stored(QStringLiteral("linked"));
    linked.setTitle(QStringLiteral("Renamed"));
    save(linked);
    EXPECT_EQ(matchedSectionsChangeCount(), 1);
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(lunch))), QStringList({"linked"}));
    // The linked note is found through its event and not through the day: today's set still holds
    // just "span" after the save.
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(today)), QStringList({"span"}));
}

TEST_F(CalendarDataSourceSaveTests, ADeletedNoteLeavesEveryDayEventAndReminder) {
    for (const QString &identifier : {QStringLiteral("span"), QStringLiteral("linked"), QStringLiteral("holder")}) {
        SCOPED_TRACE(identifier.toStdString());
        // Read anew for each note because the count runs on through the loop. Each deletion has to
        // add exactly 1, whether the note was held by its days, an event or a reminder.
        const int before = matchedSectionsChangeCount();
        remove(stored(identifier));
        EXPECT_EQ(matchedSectionsChangeCount(), before + 1);
    }
    for (const Day &day : {Day(2024, 12, 30), Day(2024, 12, 31), Day(2025, 1, 1)})
        EXPECT_TRUE(dataSource->sectionIdentifiers(day).isEmpty());
    EXPECT_TRUE(dataSource->sectionIdentifiers(ondrix::CalendarItem(lunch)).isEmpty());
    EXPECT_TRUE(dataSource->sectionIdentifiers(ondrix::CalendarItem(call)).isEmpty());
}

TEST_F(CalendarDataSourceSaveTests, SavesThatTouchNothingTheIndexKnowsSignalNothing) {
    const struct {
        const char *name;
        std::function<void()> save;
    } cases[] = {
        {"a new note without dates", [this] { save(datedNote(QStringLiteral("undated"), std::nullopt, std::nullopt)); }},
        {"a new note's standard tag", [this] {
             Section tagged = datedNote(QStringLiteral("tagged"), std::nullopt, std::nullopt);
             ondrix::Paragraph paragraph = ondrix::Paragraph::withIdentifier(QStringLiteral("tagged-1"), tagged, 0);
             paragraph.setTags({tag(QStringLiteral("T9"), paragraph, QStringLiteral("urgent"))});
             tagged.setParagraphs({paragraph});
             save(tagged);
         }},
        {"a new note on days never matched", [this] { save(datedNote(QStringLiteral("far"), at(20 * week), at(20 * week))); }},
    };
    // The cases run in turn on the same library and count, so a 0 after the third also covers the
    // first two. The third note lies 140 days after 1 January, on 21 May, far outside the week
    // that was read.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.save();
        EXPECT_EQ(matchedSectionsChangeCount(), 0);
    }
    // The far note is found once its day is asked for.
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 5, 21))), QStringList({"far"}));
}

TEST_F(CalendarDataSourceSaveTests, ANewNoteOnMatchedDaysJoinsThemAndSignals) {
    save(datedNote(QStringLiteral("new"), at(-day), at(-day + hour)));   // Tuesday
    EXPECT_EQ(matchedSectionsChangeCount(), 1);
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2024, 12, 31))), QStringList({"new", "span"}));
}

TEST_F(CalendarDataSourceSaveTests, ANoteSavedBeforeItsMonthIsMatchedDoesNotHideTheDaysOtherNotes) {
    // "older" is in the library before the data source exists; "newer" is
    // saved on the same day of a month nobody asked for yet.
    writeNotes({datedNote(QStringLiteral("older"), at(78 * day), at(78 * day + hour))});   // 2025-03-20
    makeDataSource();
    // If this save entered "newer" for 20 March and the day then passed for matched, the query
    // below would return it alone. The day still has to be read from the library for "older" to
    // turn up.
    save(datedNote(QStringLiteral("newer"), at(78 * day), at(78 * day + 2 * hour)));
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2025, 3, 20))), QStringList({"newer", "older"}));
}

TEST_F(CalendarDataSourceSaveTests, AChangedReminderTagIsMatchedAgain) {
    // Its reminder's title changed: out of the reminder's set, then back in.
    ondrix::Tag reminderTag = ondrix::tag(*database, QStringLiteral("T1")).value();
    ondrix::CalendarManagerReminder renamed = call;
    renamed.setTitle(QStringLiteral("Call back"));
    reminderTag.setValue(ondrix::TagValue::reminder(renamed));
    ondrix::update(*database, reminderTag);
    commit();
    settle();
    // Going out of the set and back in counts as one change. The lookup below uses the reminder
    // with its old title and still finds the note, so the title plays no part in the match.
    EXPECT_EQ(matchedSectionsChangeCount(), 1);
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(ondrix::CalendarItem(call))), QStringList({"holder"}));

    // Now standing for a reminder due at another time, which nothing fetched has.
    ondrix::CalendarManagerReminder later = call;
    // Three hours after the original due time, at(day - 3 * hour), with the title left as it was.
    later.setDueDate(at(day));
    reminderTag.setValue(ondrix::TagValue::reminder(later));
    ondrix::update(*database, reminderTag);
    commit();
    settle();
    EXPECT_EQ(matchedSectionsChangeCount(), 2);
    EXPECT_TRUE(dataSource->sectionIdentifiers(ondrix::CalendarItem(call)).isEmpty());
    // The note still contains the tag, so the map from tag to note keeps its entry even though no
    // fetched reminder matches.
    EXPECT_EQ(dataSource->sectionIdentifiersByTagIdentifier().value(QStringLiteral("T1")), QStringLiteral("holder"));
}

TEST_F(CalendarDataSourceSaveTests, ASaveNotificationWithoutSaveInformationIsIgnored) {
    platform::NotificationCenter::defaultCenter().post(ondrix::UIDatabase::didSaveNotification, nullptr, {});
    // The key is present this time but holds a string, so finding the key is not enough to take
    // the value for a save.
    platform::NotificationCenter::defaultCenter().post(ondrix::UIDatabase::didSaveNotification, nullptr,
                                                       {{ondrix::saveInfoKey(), QStringLiteral("not a save")}});
    settle();
    EXPECT_EQ(matchedSectionsChangeCount(), 0);
    EXPECT_EQ(sorted(dataSource->sectionIdentifiers(Day(2024, 12, 31))), QStringList({"span"}));
}

TEST_F(CalendarDataSourceSaveTests, TheSignalCarriesTheSavesOwnContext) {
    Section span = stored(QStringLiteral("span"));
    span.setTitle(QStringLiteral("Renamed"));
    ondrix::update(*database, span);
    auto source = std::make_shared<int>(0);
    // Saved directly instead of through commit(), because the context with its source has to be
    // passed in.
    database->save(ondrix::SaveContext(source, {}, ondrix::ContextFlags::suppressStoreUpdates));
    settle();
    ASSERT_EQ(matchedSectionsChangeCount(), 1);
    EXPECT_EQ(matchedSectionsChanges.first()->source(), std::static_pointer_cast<const void>(source));
}
