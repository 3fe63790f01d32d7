// The reminder mirror over a vdir folder of 1,000 to-dos around today, 300
// of them linked to reminder tags: a comparison that finds nothing changed,
// against the store's own fetch of the same window; and the one-time
// migration of 10,000 notes from legacy event records, pausing on a manual
// clock so that only the work is timed.
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <atomic>
#include <benchmark/benchmark.h>
#include <random>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/CalendarStore/Vdir/VdirCalendarStore.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Support/Platform/ManualClock.h"

namespace {

// Times the reminder mirror's comparison when nothing has changed, the store's bare fetch of the
// same window as its baseline, and a migration of notes that refer to legacy event records. The
// first two share a fixture that writes to-do files, mirrors them once and keeps the date window,
// so both look at the same reminders. The migration needs a library with a UI database instead,
// which it fills with events and notes while the timer is paused. Its waits go to a manual clock,
// so they do not add real time.
constexpr int passReminderCount = 1000;
// To-dos 0 to 299 carry a reminder link in their description; the other 700 have no description.
constexpr int linkedCount = 300;

QByteArray utcStamp(double secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(qint64(secondsSince1970), QTimeZone::utc())
        .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
        .toUtf8();
}

// The file is replaced as a whole on commit, so a reader finds either the old contents or the new.
void writeReminderFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.commit();
}

/// A library without services and a calendar manager over a folder of one
/// reminder list; the first pass has mirrored it.
class ReminderFolderLibrary {
public:
    ReminderFolderLibrary() {
        const double now = double(QDateTime::currentSecsSinceEpoch());
        std::mt19937 random(7);
        const QString tasks = m_calendars.filePath(QStringLiteral("tasks"));
        QDir().mkpath(tasks);
        writeReminderFile(tasks + QStringLiteral("/displayname"), "Tasks");
        for (int r = 0; r < passReminderCount; ++r) {
            // Days -6 to 29 plus up to 86,399 seconds keep each due time less than 30 days ahead,
            // inside the window set below. The int cast keeps the subtraction from wrapping in
            // unsigned arithmetic.
            const double due = now + double(int(random() % 36) - 6) * 86400.0 + double(random() % 86400);
            QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VTODO\r\nUID:todo-" +
                              QByteArray::number(r) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Task " +
                              QByteArray::number(r) + "\r\nDUE:" + utcStamp(due) + "\r\nPRIORITY:" +
                              QByteArray::number(r % 10) + "\r\n";
            // The doubled backslash puts a literal \n into the file, which is iCalendar's escape
            // for a line break inside a value. A real line break would end the property after the
            // link.
            if (r < linkedCount)
                body += "DESCRIPTION:ondrix://reminder/TAG-" + QByteArray::number(r) + "\\nBring the receipts.\r\n";
            // The closing lines are added here, after the optional description, so that it falls
            // inside the VTODO.
            writeReminderFile(tasks + QStringLiteral("/todo-%1.ics").arg(r), body + "END:VTODO\r\nEND:VCALENDAR\r\n");
        }
        const QUrl root = QUrl::fromLocalFile(m_library.path());
        manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                 QList<ondrix::LibraryComponentType>{},
                                                 QList<ondrix::LibraryServiceType>{},
                                                 ondrix::LibraryComponentRegistry::standard());
        manager->setup();
        auto access = std::make_shared<platform::CalendarAccess>();
        // Only reminders are authorised, as this fixture has no events.
        access->setStatus(platform::CalendarEntityType::reminder, platform::CalendarAuthorizationStatus::authorized);
        const QString folder = m_calendars.path();
        calendars = std::make_shared<ondrix::CalendarManager>(*manager, [access, folder] {
            platform::VdirCalendarStoreConfiguration configuration;
            configuration.roots.append(platform::VdirRoot{folder, QStringLiteral("Bench"), QStringLiteral("bench"),
                                                          platform::StoredCalendarType::local});
            configuration.floatingTimeZone = QStringLiteral("UTC");
            // The store is not told to watch its folder: the files stay as written, and the passes
            // are called directly.
            return std::static_pointer_cast<platform::CalendarStore>(
                std::make_shared<platform::VdirCalendarStore>(configuration, access));
        });
        calendars->setup();
        calendars->setRequiresUIDatabaseMigration(false);
        calendars->remindersChange.subscribe(this, [this](const auto &) { ++changes; });
        // The lists are synced before the reminders that belong to them.
        calendars->syncCalendarsWithEventStore();
        // The window is worked out once and kept, so the first pass, the timed passes and the
        // baseline fetch cover the same dates, even if the run crosses midnight.
        start = orvex::addingDays(platform::Date::now(), -7);
        end = orvex::addingDays(platform::Date::now(), 30);
        calendars->syncRemindersWithEventStore(start, end, true);
        // Delivers what the first pass posted to the main queue, so its signals are counted before
        // a benchmark takes its starting value.
        platform::DispatchQueue::main()->runUntilIdle();
    }
    ~ReminderFolderLibrary() {
        // The subscription captures this and is dropped first. Then running work is waited for,
        // and the calendar manager is released before the library manager it refers to.
        calendars->remindersChange.unsubscribe(this);
        calendars->waitUntilFinished();
        calendars.reset();
        manager.reset();
    }

private:
    // Declared before the managers, so both folders are still there when those are destroyed.
    QTemporaryDir m_calendars;
    QTemporaryDir m_library;

public:
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::CalendarManager> calendars;
    std::atomic<int> changes{0};
    platform::Date start;
    platform::Date end;
};

void BM_CalendarReminderNoChangePass(benchmark::State &state) {
    ReminderFolderLibrary library;
    const int before = library.changes.load();
    for (auto _ : state) {
        library.calendars->syncRemindersWithEventStore(library.start, library.end, true);
        // Main queue work that a pass leaves behind is part of its cost, so it runs inside the
        // loop.
        platform::DispatchQueue::main()->runUntilIdle();
    }
    // The count shows that the pass really had reminders to compare; an empty mirror would also be
    // fast and raise no signals.
    state.counters["mirrored"] = double(library.calendars->remindersBetween(library.start, library.end).size());
    state.counters["signals"] = double(library.changes.load() - before);
}
BENCHMARK(BM_CalendarReminderNoChangePass)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The baseline: the store's due and completed reminders of the same window.
void BM_CalendarReminderStoreFetch(benchmark::State &state) {
    ReminderFolderLibrary library;
    size_t fetched = 0;
    for (auto _ : state) {
        // The fetch runs on the store's own queue. The call is synchronous, so writing to fetched
        // by reference is sound and the time includes the handover to the queue.
        library.calendars->eventStoreQueue().sync(
            [&] { fetched = size_t(library.calendars->eventKitReminders(library.start, library.end).size()); });
    }
    state.counters["fetched"] = double(fetched);
}
BENCHMARK(BM_CalendarReminderStoreFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

/// 10,000 notes linked to 100 legacy events in a library with a UI database;
/// the ten pauses between batches go by on a manual clock.
void BM_CalendarMigration10000Notes(benchmark::State &state) {
    for (auto _ : state) {
        // Migration changes the database it works on, so each iteration builds a fresh library,
        // with that work kept out of the time.
        state.PauseTiming();
        QTemporaryDir folder;
        const QUrl root = QUrl::fromLocalFile(folder.path());
        // Unlike the folder fixture, this library asks for the store manager and the UI database,
        // since the events and notes to migrate are kept there.
        auto manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(root, root),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
            QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase},
            ondrix::LibraryComponentRegistry::standard());
        manager->setup();
        manager->awake();
        manager->start(false);
        const std::shared_ptr<ondrix::UIDatabase> database = manager->uiDatabase();
        const platform::Date noon = platform::Date::now();
        // Waits until the events are in, so the identifiers L0 to L99 exist before the notes that
        // refer to them are written.
        database->performAndWaitThrowingError([&] {
            for (int e = 0; e < 100; ++e)
                database->upsert(ondrix::UIDatabaseModel::calendarEvent,
                                 {{"identifier", QStringLiteral("L%1").arg(e)}, {"storeIdentifier", "System"},
                                  {"localIdentifier", QStringLiteral("EK-%1").arg(e)}, {"title", "Standup"},
                                  {"startDate", orvex::propertyValue(noon)}, {"isAllDay", false}, {"isRecurrent", true}});
        });
        // Ten documents of 1,000 notes each. Notes pick their event by n % 100, so N3-257 links to
        // L57, and each event ends up with 10 notes per document, 100 in all.
        for (int p = 0; p < 10; ++p) {
            QList<ondrix::Section> notes;
            for (int n = 0; n < 1000; ++n) {
                ondrix::Section note;
                note.setIdentifier(QStringLiteral("N%1-%2").arg(p).arg(n));
                note.setTitle(QStringLiteral("Note"));
                note.setEventIdentifier(QStringLiteral("L%1").arg(n % 100));
                note.setStartDate(noon);
                notes.append(note);
            }
            ondrix::Document document = ondrix::Document::withIdentifier(QStringLiteral("D%1").arg(p));
            document.setSections(notes);
            ondrix::update(*database, document);
        }
        // Saved before the migration starts, so the timed part does not also pay for writing the
        // generated data.
        database->save(ondrix::SaveContext(nullptr, {}, ondrix::ContextFlags::suppressStoreUpdates));
        // No store factory is given: the migration reads the legacy records from the database, so
        // there is no calendar folder to open.
        auto calendars = std::make_shared<ondrix::CalendarManager>(*manager, nullptr);
        calendars->setup();
        const auto clock = std::make_shared<platform::ManualClock>();
        // The clock has to be replaced before the migration is started, or its pauses would be
        // slept through in real time.
        calendars->setClock(clock);
        state.ResumeTiming();

        calendars->migrateDataInUIDatabase();

        state.PauseTiming();
        // Reports how often the migration paused, which shows that the work was still split into
        // batches.
        state.counters["pauses"] = double(clock->sleepCount());
        // Work still running uses the database, so it is waited for and the calendar manager
        // released before the library is torn down.
        calendars->waitUntilFinished();
        calendars.reset();
        platform::DispatchQueue::main()->runUntilIdle();
        manager->tearDown();
        // The timer must be running again when the loop takes its next step, so each pause is
        // matched by a resume.
        state.ResumeTiming();
    }
}
// One iteration is enough, as each one builds and migrates 10,000 notes.
BENCHMARK(BM_CalendarMigration10000Notes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
