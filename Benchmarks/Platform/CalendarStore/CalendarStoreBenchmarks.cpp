// The vdir calendar store over a year of a busy user's calendars: 20
// calendars, 5,000 events of which 200 recur, fetched week by week as the
// calendar views fetch them, cold (a new store parses every file) and warm
// (parsed files kept, the folders watched). The baseline is libical's own
// loop over the same files: parse each, expand each event over the year
// with icalcomponent_foreach_recurrence.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QDateTime>
#include <thread>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <libical/ical.h>
#include <mutex>
#include <random>
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/Vdir/ICalendarFile.h"
#include "Platform/CalendarStore/Vdir/VdirCalendarStore.h"
#include "Platform/Notifications/NotificationCenter.h"

using namespace platform;

namespace {

// Measures how long a folder-based calendar store takes to answer event queries and to report a
// changed file, with a plain libical loop for comparison. Library writes the calendar folders once
// into a temporary directory, and the benchmarks share them through library(), each building its
// own stores with makeStore. The yearly benchmarks report the number of occurrences found beside
// the time, which shows how much each one expanded. The outside-change benchmark adds a file to
// the shared folders and removes it at the end, so that the other benchmarks keep reading the same
// set.
constexpr int calendarCount = 20;
constexpr int eventCount = 5000;
constexpr int recurringCount = 200;
constexpr double yearStart = 1704067200.0;   // 2024-01-01 00:00 UTC

// Writes an iCalendar date-time. The zoned form has no Z and keeps the UTC digits unchanged, so
// the caller must name the zone beside it: 07:00 UTC becomes 070000, which under
// TZID=Europe/Berlin means 07:00 in Berlin, or 06:00 UTC in winter.
QByteArray stamp(double seconds, bool zoned) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(seconds), QTimeZone::utc());
    return zoned ? time.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toUtf8()
                 : time.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toUtf8();
}

// Owns the files on disk: the temporary directory is deleted along with this object, so it has to
// outlive the stores that read it. The files list holds only the event files, for the libical
// loop, and leaves out the displayname files.
struct Library {
    QTemporaryDir root;
    QStringList files;

    Library() {
        // A fixed seed keeps the generated calendars the same from run to run, so timings can be
        // compared.
        std::mt19937 random(7);
        for (int c = 0; c < calendarCount; ++c) {
            const QString folder = root.filePath(QStringLiteral("calendar-%1").arg(c));
            QDir().mkpath(folder);
            QFile name(folder + QStringLiteral("/displayname"));
            name.open(QIODevice::WriteOnly);
            name.write(QByteArray("Calendar ") + QByteArray::number(c));
        }
        for (int e = 0; e < eventCount; ++e) {
            // The first 200 events recur and even numbers are zoned, so half of the recurring
            // events are zoned as well.
            const bool recurs = e < recurringCount;
            const bool zoned = e % 2 == 0;
            // Picks a day from 0 to 364 and a full hour from 7 to 18. With a length of one hour,
            // no event reaches midnight in UTC, whether it is zoned or not.
            const double start = yearStart + double(random() % 365) * 86400.0 + double(7 + random() % 12) * 3600.0;
            QByteArray body = "BEGIN:VEVENT\r\nUID:event-" + QByteArray::number(e) +
                              "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Event " + QByteArray::number(e) + "\r\n";
            body += zoned ? "DTSTART;TZID=Europe/Berlin:" + stamp(start, true) +
                                "\r\nDTEND;TZID=Europe/Berlin:" + stamp(start + 3600, true) + "\r\n"
                          : "DTSTART:" + stamp(start, false) + "\r\nDTEND:" + stamp(start + 3600, false) + "\r\n";
            // Recurring events divisible by three stop after 30 days. The others have neither
            // COUNT nor UNTIL, so only the queried range limits their expansion.
            if (recurs)
                body += e % 3 == 0 ? "RRULE:FREQ=DAILY;COUNT=30\r\n" : "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n";
            body += "DESCRIPTION:Notes for the event, a line or two of text.\r\nLOCATION:Room 1\r\n"
                    "BEGIN:VALARM\r\nTRIGGER:-PT15M\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nEND:VALARM\r\n"
                    "END:VEVENT\r\n";
            // The remainder spreads the events evenly, 250 to a calendar: event 25 goes to
            // calendar-5/event-25.ics.
            const QString path = root.filePath(QStringLiteral("calendar-%1/event-%2.ics").arg(e % calendarCount).arg(e));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            // The wrapper holds no VTIMEZONE, so a zoned event gives only the name of its zone and
            // the reader must get the rules elsewhere.
            file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n" + body + "END:VCALENDAR\r\n");
            files.append(path);
        }
    }

    // Each call returns a separate store over the same folders. The latency is how long changes
    // may settle before they are reported, and the outside-change benchmark shortens it.
    std::unique_ptr<VdirCalendarStore> makeStore(std::chrono::milliseconds latency = std::chrono::milliseconds(300)) {
        VdirCalendarStoreConfiguration configuration;
        configuration.roots.append(VdirRoot{root.path(), QStringLiteral("Bench"), QStringLiteral("bench"),
                                            StoredCalendarType::local});
        configuration.floatingTimeZone = QStringLiteral("UTC");
        configuration.changeLatency = latency;
        auto access = std::make_shared<CalendarAccess>();
        access->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::authorized);
        access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::authorized);
        return std::make_unique<VdirCalendarStore>(configuration, access);
    }
};

Library &library() {
    // Built on the first call and kept until the program exits. Benchmarks call library() before
    // their loops, so writing the files is not timed.
    static Library shared;
    return shared;
}

// Adds up the occurrences of 52 separate week queries. The weeks meet at midnight UTC, which no
// generated event crosses, so none belongs to two weeks. They cover 364 days, up to the start of
// 30 December.
size_t yearByWeek(const CalendarStore &store) {
    size_t found = 0;
    for (int week = 0; week < 52; ++week) {
        const Date start = Date::withTimeIntervalSince1970(yearStart + week * 7 * 86400.0);
        found += size_t(store.events({start, Date::withTimeInterval(7 * 86400.0, start), std::nullopt}).size());
    }
    return found;
}

void BM_YearByWeekCold(benchmark::State &state) {
    Library &shared = library();
    size_t found = 0;
    for (auto _ : state) {
        // Creating the store, starting the watch and destroying the store all fall inside the
        // loop, so the cold figure includes them.
        auto store = shared.makeStore();
        store->startWatching();
        found = yearByWeek(*store);
    }
    state.counters["occurrences"] = double(found);
}
BENCHMARK(BM_YearByWeekCold)->Unit(benchmark::kMillisecond);

void BM_YearByWeekWarm(benchmark::State &state) {
    Library &shared = library();
    auto store = shared.makeStore();
    store->startWatching();
    // This untimed pass reads the files first, leaving the loop to measure repeated queries only.
    size_t found = yearByWeek(*store);
    for (auto _ : state)
        found = yearByWeek(*store);
    state.counters["occurrences"] = double(found);
}
BENCHMARK(BM_YearByWeekWarm)->Unit(benchmark::kMillisecond);

// A comparison pass's read when nothing changed: the window from a week
// back to a month ahead on a warm, watched store.
void BM_NoChangePassWindow(benchmark::State &state) {
    Library &shared = library();
    auto store = shared.makeStore();
    store->startWatching();
    // Day 180 is 29 June 2024, which makes the window run from 22 June to 29 July. The query
    // before the loop does the first read, so it isn't timed.
    const Date now = Date::withTimeIntervalSince1970(yearStart + 180 * 86400.0);
    const EventRangeQuery window{Date::withTimeInterval(-7 * 86400.0, now), Date::withTimeInterval(30 * 86400.0, now),
                                 std::nullopt};
    (void)store->events(window);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->events(window));
}
BENCHMARK(BM_NoChangePassWindow)->Unit(benchmark::kMillisecond);

int countOccurrence(icalcomponent *, struct icaltime_span *, void *data) {
    // The comma operator increments the counter behind data first and then returns 0.
    return ++*static_cast<int *>(data), 0;
}

void BM_LibicalParseAndExpandYear(benchmark::State &state) {
    Library &shared = library();
    int found = 0;
    for (auto _ : state) {
        // Reset on each pass so that the counter reports one year's occurrences, not the sum over
        // the iterations.
        found = 0;
        // Held for the whole pass, so it is taken once and not once per file.
        std::lock_guard guard(ICalendarFile::lock());
        for (const QString &path : shared.files) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray data = file.readAll();
            icalcomponent *root = icalparser_parse_string(data.constData());
            icaltimetype start = icaltime_from_timet_with_zone(time_t(yearStart), 0, icaltimezone_get_utc_timezone());
            // 364 days match the 52 weeks that yearByWeek asks for, so both sides expand the same
            // span.
            icaltimetype end =
                icaltime_from_timet_with_zone(time_t(yearStart + 364 * 86400.0), 0, icaltimezone_get_utc_timezone());
            // The recurrence callback is a plain function pointer and can't capture anything, so
            // the address of found travels through the data argument.
            for (icalcomponent *event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
                 event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
                icalcomponent_foreach_recurrence(event, start, end, [](icalcomponent *c, struct icaltime_span *s, void *d) {
                    countOccurrence(c, s, d);
                }, &found);
            // Frees the parsed tree together with its events, so no event pointer may be used
            // after this. Without it, each pass would leak one tree per file.
            icalcomponent_free(root);
        }
    }
    state.counters["occurrences"] = double(found);
}
BENCHMARK(BM_LibicalParseAndExpandYear)->Unit(benchmark::kMillisecond);

// From an outside program's write of one file to the store's change
// notification, with the folders watched and a 10 ms settle time.
void BM_OutsideChangeToNotification(benchmark::State &state) {
    Library &shared = library();
    auto store = shared.makeStore(std::chrono::milliseconds(10));
    store->startWatching();
    (void)store->events({Date::withTimeIntervalSince1970(yearStart), Date::withTimeIntervalSince1970(yearStart + 86400),
                         std::nullopt});
    std::mutex mutex;
    std::condition_variable changed;
    int notifications = 0;
    // The callback holds references to the local mutex, condition variable and counter, so it must
    // be removed before they go out of scope.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        CalendarStore::changedNotification, store.get(), [&](const Notification &) {
            std::lock_guard lock(mutex);
            ++notifications;
            changed.notify_all();
        });
    const QString path = shared.root.filePath(QStringLiteral("calendar-0/outside.ics"));
    int round = 0;
    for (auto _ : state) {
        int before = 0;
        {
            // The count is read before the file is written. A notification that arrives before the
            // wait begins still makes the count greater than before, so it isn't missed.
            std::lock_guard lock(mutex);
            before = notifications;
        }
        const auto begin = std::chrono::steady_clock::now();
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The round number in the summary gives the file different content each time.
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:outside\r\n"
                   "DTSTAMP:20240101T000000Z\r\nDTSTART:20240102T090000Z\r\nSUMMARY:Round " +
                   QByteArray::number(++round) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        // Closing flushes the buffered text to disk. It has to happen before the wait, or the
        // watcher might see an empty file.
        file.close();
        std::unique_lock lock(mutex);
        // The wait gives up after five seconds, and such a round is recorded with about that time.
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return notifications > before; });
        // Taken before the sleep, so the reported time covers the write and the wait but not the
        // settling pause.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        // The observer needs this mutex, so it is released before sleeping. A late notification
        // can then be counted before the next round reads its starting value.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));   // let the batch settle
    }
    NotificationCenter::defaultCenter().removeObserver(token);
    QFile::remove(path);
}
BENCHMARK(BM_OutsideChangeToNotification)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
