/*
 * Checks the migration that moves calendar data from legacy event records in the UI database into
 * the notes that refer to them. The tests write legacy calendars, events and linked notes, run the
 * migration, and read back the notes, the remaining records, the pending flag and its marker file.
 * A manual clock counts the pauses between batches, and a wrapped note store can be told to fail
 * its saves. The factory for note stores and the failure switch are shared by the whole process,
 * so each test has to put them back.
 */
#include <gtest/gtest.h>
#include "CalendarReminderFixture.h"
#include "FailingSaveNotes.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "Models/CalendarManagerEvent.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Support/Platform/ManualClock.h"

using namespace calendarmanagertests;
using ondrix::CalendarManagerEvent;
using ondrix::Section;

namespace {

class CalendarManagerMigrationTests : public CalendarReminderFixture {
protected:
    void SetUp() override {
        CalendarReminderFixture::SetUp();
        calendars->setClock(clock);
        calendars->migrationSignal.subscribe(this, [this](bool running) { signalled.append(running); });
        // The previous factory is kept before it is replaced, because the wrapper calls it to
        // build the real note store and TearDown restores it. The installed lambda captures the
        // fixture, so it must not stay in place after the test.
        original = ondrix::CalendarNoteStore::factory();
        ondrix::CalendarNoteStore::setFactory(
            [this](ondrix::LibraryManager &library) { return std::make_unique<FailingSaveNotes>(original(library)); });
    }
    void TearDown() override {
        FailingSaveNotes::failSaves = false;
        ondrix::CalendarNoteStore::setFactory(original);
        calendars->migrationSignal.unsubscribe(this);
        CalendarReminderFixture::TearDown();
    }

    // The dictionary is taken by value, so the store identifier can be added here without touching
    // the caller's copy.
    void writeRecord(const QString &entity, QVariantMap dictionary) {
        dictionary.insert("storeIdentifier", "System");
        database->performAndWaitThrowingError([&] { database->upsert(entity, dictionary); });
    }
    QVariantMap legacyEvent(const QString &identifier, const std::optional<QString> &localIdentifier,
                            const std::optional<QString> &calendar) {
        QVariantMap event{{"identifier", identifier}, {"title", "Standup " + identifier},
                          {"startDate", orvex::propertyValue(around(0))}, {"isAllDay", false}, {"isRecurrent", true}};
        // An absent value leaves its key out of the record altogether, which is how the tests
        // describe an event without a local identifier or without a calendar.
        if (localIdentifier)
            event.insert("localIdentifier", *localIdentifier);
        if (calendar)
            event.insert("calendarIdentifier", *calendar);
        return event;
    }
    /// Notes of project "D1" linked to the legacy event.
    void writeLinkedNotes(const QString &prefix, int count, const QString &eventIdentifier, bool markedDeleted = false) {
        QList<Section> notes;
        // Identifiers are the prefix followed by the index, so "N" with 2500 notes gives N0 to
        // N2499. Repeated calls write the same project again with other notes; those of earlier
        // calls stay readable.
        for (int index = 0; index < count; ++index) {
            Section note = uidatabasetests::UIDatabaseQueryFixture::note(prefix + QString::number(index), "D1", "Note");
            note.setEventIdentifier(eventIdentifier);
            note.setStartDate(around(0));
            note.setMarkedDeleted(markedDeleted);
            notes.append(note);
        }
        write(project("D1", "Project", notes));
        commit();
    }
    std::optional<Section> storedNote(const QString &identifier) {
        return ondrix::section(*database, identifier, ondrix::DocumentParts::sections);
    }
    QStringList legacyEventIdentifiers() {
        QStringList result;
        database->performAndWaitThrowingError([&] {
            for (const QVariantMap &event : database->propertyDictionaries(ondrix::UIDatabaseModel::calendarEvent, nullptr, {}, 0))
                result.append(event.value("identifier").toString());
        });
        result.sort();
        return result;
    }
    // Running the main queue until it is idle delivers what the migration left there, so the
    // signals are complete before a test looks at them.
    void migrate() {
        calendars->migrateDataInUIDatabase();
        platform::DispatchQueue::main()->runUntilIdle();
    }
    // The marker file goes together with the pending flag: both are gone after a successful run,
    // and both remain after a failed one.
    bool markerExists() const { return QFile::exists(scratch.path() + "/DerivedInfo/CachedInfo/CalendarMigrationPending"); }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    QList<bool> signalled;
    ondrix::CalendarNoteStore::Factory original;
};

TEST_F(CalendarManagerMigrationTests, notesMoveInBatchesOfAThousandWithAPauseAfterEach) {
    writeRecord(ondrix::UIDatabaseModel::calendar, {{"identifier", "C1"}, {"localIdentifier", "EK-CAL"}, {"title", "Work"},
                                                    {"isEnabled", true}, {"isEditable", true}});
    writeRecord(ondrix::UIDatabaseModel::calendarEvent, legacyEvent("L1", "EK-1", "C1"));
    writeLinkedNotes("N", 2500, "L1");
    calendars->setRequiresUIDatabaseMigration(true);
    const auto before = clock->now();

    migrate();
    // 2500 notes make batches of 1000, 1000 and 500. Each is followed by a pause of 100 ms, the
    // last one included, which gives three sleeps and 300 ms on the manual clock.
    EXPECT_EQ(clock->sleepCount(), 3u);
    EXPECT_EQ(clock->now() - before, std::chrono::milliseconds(300));
    EXPECT_EQ(signalled, QList<bool>({true, false}));
    EXPECT_FALSE(calendars->requiresUIDatabaseMigration());
    EXPECT_FALSE(markerExists());
    for (const char *identifier : {"N0", "N999", "N1000", "N2499"}) {
        const std::optional<Section> note = storedNote(identifier);
        ASSERT_TRUE(note) << identifier;
        // The note now refers to the event by its local identifier, EK-1, and carries a copy of
        // the event in its own properties. The title still reads "Standup L1" because it was built
        // from the legacy identifier and is copied unchanged.
        EXPECT_EQ(note->eventIdentifier(), "EK-1") << identifier;
        ASSERT_TRUE(note->eventProperties()) << identifier;
        const CalendarManagerEvent event = CalendarManagerEvent::withPropertyDictionary(*note->eventProperties());
        EXPECT_EQ(event.identifier(), "EK-1");
        EXPECT_EQ(event.title(), "Standup L1");
        EXPECT_TRUE(event.isRecurrent());
        // The calendar is embedded in the event copy, likewise under its local identifier: C1
        // becomes EK-CAL.
        const QVariantMap calendar = note->eventProperties()->value("calendarProperties").toMap();
        EXPECT_EQ(calendar.value("identifier"), "EK-CAL");
        EXPECT_EQ(calendar.value("type"), 0);
        EXPECT_EQ(calendar.value("allowsReminderModification"), false);
        EXPECT_FALSE(calendar.contains("canContainEvents"));
    }
    EXPECT_EQ(legacyEventIdentifiers(), QStringList({"L1"}));   // referred to: it stays
}

TEST_F(CalendarManagerMigrationTests, unreferencedAndMalformedRecordsAndDeletedNotes) {
    writeRecord(ondrix::UIDatabaseModel::calendarEvent, legacyEvent("L1", std::nullopt, "NO-SUCH-CALENDAR"));
    writeRecord(ondrix::UIDatabaseModel::calendarEvent, legacyEvent("L2", "EK-2", std::nullopt));
    QVariantMap malformed = legacyEvent("L3", "EK-3", std::nullopt);
    // Without a start date the record cannot be turned into an event, although its local
    // identifier is present.
    malformed.remove("startDate");
    writeRecord(ondrix::UIDatabaseModel::calendarEvent, malformed);
    writeLinkedNotes("A", 1, "L1");
    writeLinkedNotes("B", 1, "L3");
    writeLinkedNotes("C", 1, "UNKNOWN");
    writeLinkedNotes("D", 1, "L1", true);

    migrate();
    EXPECT_EQ(storedNote("A0")->eventIdentifier(), "L1");   // no local identifier: the legacy one
    // The calendar named by L1 has no record, so the event is still copied into the note, only
    // without calendar properties.
    EXPECT_FALSE(CalendarManagerEvent::withPropertyDictionary(*storedNote("A0")->eventProperties()).calendarProperties());
    EXPECT_EQ(storedNote("B0")->eventIdentifier(), "L3");    // malformed record: note left as it was
    EXPECT_FALSE(storedNote("B0")->eventProperties());
    EXPECT_EQ(storedNote("C0")->eventIdentifier(), "UNKNOWN");
    EXPECT_FALSE(storedNote("D0"));
    // L2 is the one record no note refers to, and it is removed. L3 stays despite being malformed,
    // because B0 still points to it.
    EXPECT_EQ(legacyEventIdentifiers(), QStringList({"L1", "L3"}));
    EXPECT_EQ(clock->sleepCount(), 2u);   // one note batch, one deletion batch
}

TEST_F(CalendarManagerMigrationTests, aFailedBatchLeavesNothingPendingAndTheMigrationComesBack) {
    writeRecord(ondrix::UIDatabaseModel::calendarEvent, legacyEvent("L1", "EK-1", std::nullopt));
    writeLinkedNotes("N", 3, "L1");
    calendars->setRequiresUIDatabaseMigration(true);
    FailingSaveNotes::failSaves = true;
    migrate();
    // A failed save must not leave half-changed notes in the database context, where a later save
    // by someone else would write them.
    EXPECT_FALSE(hasChanges());
    EXPECT_EQ(storedNote("N0")->eventIdentifier(), "L1");
    // The closing false is signalled after a failure too, so a listener that shows progress is not
    // left waiting.
    EXPECT_EQ(signalled, QList<bool>({true, false}));
    EXPECT_TRUE(calendars->requiresUIDatabaseMigration());
    EXPECT_TRUE(markerExists());

    // The first manager finishes its work before a second one is made on the same library and
    // store. The flag is then read from the new manager after setup(), which stands for a new
    // launch.
    calendars->waitUntilFinished();
    const auto relaunched = std::make_shared<ondrix::CalendarManager>(*manager, [this] {
        return std::static_pointer_cast<platform::CalendarStore>(store);
    });
    relaunched->setup();
    EXPECT_TRUE(relaunched->requiresUIDatabaseMigration());

    // The wrapped factory is still installed, so the new manager's saves would fail as well if the
    // switch stayed on. It also needs the manual clock handed to it, as it shares no state with
    // the first manager's clock setting.
    FailingSaveNotes::failSaves = false;
    relaunched->setClock(clock);
    relaunched->migrateDataInUIDatabase();
    EXPECT_EQ(storedNote("N0")->eventIdentifier(), "EK-1");
    EXPECT_FALSE(relaunched->requiresUIDatabaseMigration());
    EXPECT_FALSE(markerExists());
}

TEST_F(CalendarManagerMigrationTests, withoutLegacyRecordsNothingIsSignalled) {
    calendars->setRequiresUIDatabaseMigration(true);
    migrate();
    // With nothing to move, neither true nor false is signalled and no pause is taken, yet the
    // requirement is cleared, so the empty run is not repeated.
    EXPECT_TRUE(signalled.isEmpty());
    EXPECT_FALSE(calendars->requiresUIDatabaseMigration());
    EXPECT_EQ(clock->sleepCount(), 0u);
}

} // namespace
