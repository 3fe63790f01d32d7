// The calendar manager's event comparison over a vdir folder of 2,000 events
// (200 recurring) and 1,000 to-dos around today: a pass that finds nothing
// changed, and the time from an outside edit of one file to `eventsChange`.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QDateTime>
#include <QTimeZone>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "Models/CalendarManagerEvent.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/Vdir/VdirCalendarStore.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace {

using Clock = std::chrono::steady_clock;
// Times the calendar manager's comparison of its mirrored events with a folder of iCalendar files,
// once with nothing changed and once after a file is rewritten from outside. A fixture writes the
// calendars, events and to-dos, opens a file-based store over them and runs a first full pass, so
// the benchmarks start from a settled mirror. Changes are seen through a counter raised by the
// eventsChange subscription; each benchmark compares it with a value read beforehand. Main queue
// work has to be run explicitly, or completions and signals would not be delivered.
constexpr int calendarCount = 10;
constexpr int eventCount = 2000;
// The events with the lowest indexes recur, so index 200 is the first that does not; the outside
// edit uses that one.
constexpr int recurringCount = 200;
constexpr int reminderCount = 1000;

// Fractions of a second are dropped and the time is written in UTC: 0 gives 19700101T000000Z. The
// quotes in the pattern make T and Z literal.
QByteArray stamp(double secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(qint64(secondsSince1970), QTimeZone::utc())
        .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
        .toUtf8();
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a watching store does
// not read a half-written event.
void writeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.commit();
}

// The UID depends on the index alone, so writing the same index with another title edits the event
// instead of adding one. Each event lasts an hour.
QByteArray eventFile(int index, double start, bool recurs, const QByteArray &title) {
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:event-" +
                      QByteArray::number(index) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:" + title +
                      "\r\nDTSTART:" + stamp(start) + "\r\nDTEND:" + stamp(start + 3600) + "\r\n";
    // Weekly repeats put one event into the window several times: one that starts on day -6
    // returns on days 1, 8, 15, 22 and 29.
    if (recurs)
        body += "RRULE:FREQ=WEEKLY;COUNT=12\r\n";
    return body + "DESCRIPTION:Notes for the event.\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

/// A library without services and a calendar manager over a vdir folder of
/// events spread over the change pass's window (a week back, a month ahead).
class CalendarFolderLibrary {
public:
    CalendarFolderLibrary() {
        const double now = double(QDateTime::currentSecsSinceEpoch());
        std::mt19937 random(11);
        for (int c = 0; c < calendarCount; ++c) {
            const QString folder = m_calendars.filePath(QStringLiteral("calendar-%1").arg(c));
            QDir().mkpath(folder);
            writeFile(folder + QStringLiteral("/displayname"), "Calendar " + QByteArray::number(c));
        }
        const QString tasks = m_calendars.filePath(QStringLiteral("tasks"));
        QDir().mkpath(tasks);
        writeFile(tasks + QStringLiteral("/displayname"), "Tasks");
        for (int e = 0; e < eventCount; ++e) {
            // Days run from -6 to 29 and the added hours from 7 to 18, so starts lie between 5
            // days 17 hours back and 29 days 18 hours ahead, inside the window of -7 to 30 days.
            // The cast to int comes before the subtraction because the generator's unsigned result
            // would wrap below zero.
            const double start = now + double(int(random() % 36) - 6) * 86400.0 + double(7 + random() % 12) * 3600.0;
            const QString path = m_calendars.filePath(QStringLiteral("calendar-%1/event-%2.ics").arg(e % calendarCount).arg(e));
            writeFile(path, eventFile(e, start, e < recurringCount, "Event " + QByteArray::number(e)));
            // Remembers calendar-0/event-200.ics and its start, so that the later edit can repeat
            // the time and change just the title.
            if (e == recurringCount) {
                editedPath = path;
                editedStart = start;
            }
        }
        for (int r = 0; r < reminderCount; ++r) {
            const double due = now + double(int(random() % 36) - 6) * 86400.0;
            writeFile(tasks + QStringLiteral("/todo-%1.ics").arg(r),
                      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VTODO\r\nUID:todo-" +
                          QByteArray::number(r) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Task " +
                          QByteArray::number(r) + "\r\nDUE:" + stamp(due) + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        }

        const QUrl root = QUrl::fromLocalFile(m_library.path());
        manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                 QList<ondrix::LibraryComponentType>{},
                                                 QList<ondrix::LibraryServiceType>{},
                                                 ondrix::LibraryComponentRegistry::standard());
        manager->setup();
        auto access = std::make_shared<platform::CalendarAccess>();
        // Access is granted up front for both entity types, as nobody is there to answer a prompt.
        access->setStatus(platform::CalendarEntityType::event, platform::CalendarAuthorizationStatus::authorized);
        access->setStatus(platform::CalendarEntityType::reminder, platform::CalendarAuthorizationStatus::authorized);
        const QString folder = m_calendars.path();
        // The folder and the access object are captured by value, so the factory does not depend
        // on this constructor's locals when it is called.
        calendars = std::make_shared<ondrix::CalendarManager>(*manager, [access, folder] {
            platform::VdirCalendarStoreConfiguration configuration;
            configuration.roots.append(platform::VdirRoot{folder, QStringLiteral("Bench"), QStringLiteral("bench"),
                                                          platform::StoredCalendarType::local});
            configuration.floatingTimeZone = QStringLiteral("UTC");
            configuration.changeLatency = std::chrono::milliseconds(50);
            auto store = std::make_shared<platform::VdirCalendarStore>(configuration, access);
            // The outside-edit benchmark never asks for a sync, so it relies on the store noticing
            // the changed file by itself.
            store->startWatching();
            return std::static_pointer_cast<platform::CalendarStore>(store);
        });
        calendars->setup();
        calendars->setRequiresUIDatabaseMigration(false);
        // Subscribed before the first pass, so the counter may already be above zero when a
        // benchmark starts; hence they compare with an earlier reading.
        calendars->eventsChange.subscribe(this, [this](const auto &) { ++changes; });
        // The first full pass mirrors everything and starts observing the store.
        calendars->syncWithEventStore();
        // The empty block has no work of its own; it serves to wait for verification already
        // queued. The main queue is drained after it, so signals from the first pass do not leak
        // into a measurement.
        calendars->eventStoreVerificationQueue().barrier([] {});
        platform::DispatchQueue::main()->runUntilIdle();
    }
    ~CalendarFolderLibrary() {
        // The callback captures this, so it is removed before anything else is taken apart.
        calendars->eventsChange.unsubscribe(this);
        calendars->waitUntilFinished();
        calendars.reset();   // the store and its watcher go before the folders
        // The calendar manager was built on a reference to the library manager and therefore has
        // to go first.
        manager.reset();
    }

private:
    // Made first and removed last.
    QTemporaryDir m_calendars;
    QTemporaryDir m_library;

public:
    QString editedPath;
    double editedStart = 0;
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::CalendarManager> calendars;
    // Atomic so that a signal raised on another thread can be counted while the benchmark polls
    // the value.
    std::atomic<int> changes{0};
};

void BM_CalendarEventNoChangePass(benchmark::State &state) {
    CalendarFolderLibrary library;
    const platform::Date now = platform::Date::now();
    const platform::Date start = orvex::addingDays(now, -7);
    const platform::Date end = orvex::addingDays(now, 30);
    const int before = library.changes.load();
    size_t mirrored = 0;
    for (auto _ : state) {
        library.calendars->syncEventsWithEventStore(start, end, true);
        // Run inside the loop so that main queue work left by the pass belongs to its time.
        platform::DispatchQueue::main()->runUntilIdle();
    }
    mirrored = size_t(library.calendars->eventsBetween(start, end).size());
    state.counters["mirrored"] = double(mirrored);
    // Should stay at 0: a signal here means the pass found a difference where nothing was edited.
    state.counters["signals"] = double(library.changes.load() - before);
}
BENCHMARK(BM_CalendarEventNoChangePass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CalendarOutsideEditToEventsChange(benchmark::State &state) {
    CalendarFolderLibrary library;
    int edit = 0;
    for (auto _ : state) {
        const int before = library.changes.load();
        const auto begin = Clock::now();
        // The number in the title makes each rewrite differ from the one before ("Edited 1",
        // "Edited 2"), while UID and time stay the same.
        writeFile(library.editedPath, eventFile(recurringCount, library.editedStart, false,
                                                "Edited " + QByteArray::number(++edit)));
        const bool arrived = platform::DispatchQueue::main()->runUntil(
            [&] { return library.changes.load() > before; }, std::chrono::milliseconds(10000));
        const auto elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        if (!arrived) {
            state.SkipWithError("no eventsChange within 10 s");
            // SkipWithError does not leave a range-based loop, so the break is needed to stop
            // after the failure.
            break;
        }
        // With manual time this value is the result, and it is given in seconds.
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(BM_CalendarOutsideEditToEventsChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
