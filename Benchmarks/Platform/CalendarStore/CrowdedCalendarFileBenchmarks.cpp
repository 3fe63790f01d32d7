// One calendar file holding many events, as a program that exports a whole
// calendar into one file writes it: the vdir store's first read of it (parse,
// index, a month of events) beside libical's own parse of the same file.
// Reading must grow with the file: BM_CrowdedFileLinearity reads 3,000 and
// 12,000 events and reports the ratio of the two processor times ("ratio",
// at most 4.5 for 4× the events), of the wall times ("wallRatio") and of
// libical's own parse ("libicalRatio"). Each ratio compares the fastest read
// of each size: other work on the machine only ever adds time (caches shared
// with other processes, interruptions), so the fastest of many reads is the
// steadiest measure of what the reading itself costs; "meanRatio" is the
// ratio of the means beside it.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <chrono>
#include <algorithm>
#include <ctime>
#include <limits>
#include <libical/ical.h>
#include <map>
#include <mutex>
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/Vdir/ICalendarFile.h"
#include "Platform/CalendarStore/Vdir/VdirCalendarStore.h"

using namespace platform;

namespace {

constexpr double crowdedYearStart = 1704067200.0;   // 2024-01-01 00:00 UTC

QByteArray crowdedStamp(double seconds, bool zoned) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(seconds), QTimeZone::utc());
    return time.toString(zoned ? QStringLiteral("yyyyMMdd'T'HHmmss") : QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toUtf8();
}

// Events a few an hour through the year, half of them in a zone the file
// defines, every tenth with an alarm.
QByteArray crowdedFileText(int events) {
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n"
                      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
                      "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
                      "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    const double step = 365 * 86400.0 / events;
    for (int e = 0; e < events; ++e) {
        const double start = crowdedYearStart + e * step;
        const bool zoned = e % 2 == 0;
        text += "BEGIN:VEVENT\r\nUID:crowded-" + QByteArray::number(e) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Event " +
                QByteArray::number(e) + "\r\n";
        text += zoned ? "DTSTART;TZID=Europe/Berlin:" + crowdedStamp(start, true) + "\r\nDTEND;TZID=Europe/Berlin:" +
                            crowdedStamp(start + 1800, true) + "\r\n"
                      : "DTSTART:" + crowdedStamp(start, false) + "\r\nDTEND:" + crowdedStamp(start + 1800, false) + "\r\n";
        if (e % 10 == 0)
            text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

struct CrowdedFolder {
    QTemporaryDir root;
    QByteArray text;

    explicit CrowdedFolder(int events) : text(crowdedFileText(events)) {
        const QString folder = root.filePath(QStringLiteral("exported"));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/all.ics"));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }

    // A new store's first look: every file parsed and indexed, then a month.
    qsizetype readMonth() const {
        VdirCalendarStoreConfiguration configuration;
        configuration.roots.append(
            VdirRoot{root.path(), QStringLiteral("Bench"), QStringLiteral("bench"), StoredCalendarType::local});
        configuration.floatingTimeZone = QStringLiteral("UTC");
        auto access = std::make_shared<CalendarAccess>();
        access->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::authorized);
        VdirCalendarStore store(configuration, access);
        const Date start = Date::withTimeIntervalSince1970(crowdedYearStart + 150 * 86400.0);
        return store.events({start, Date::withTimeInterval(30 * 86400.0, start), std::nullopt}).size();
    }

    void libicalParse() const {
        std::lock_guard guard(ICalendarFile::lock());
        icalcomponent *parsed = icalparser_parse_string(text.constData());
        benchmark::DoNotOptimize(parsed);
        icalcomponent_free(parsed);
    }
};

const CrowdedFolder &crowdedFolder(int events) {
    static std::map<int, std::unique_ptr<CrowdedFolder>> folders;
    auto &folder = folders[events];
    if (!folder)
        folder = std::make_unique<CrowdedFolder>(events);
    return *folder;
}

void BM_CrowdedFileStoreRead(benchmark::State &state) {
    const CrowdedFolder &folder = crowdedFolder(int(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state)
        found = folder.readMonth();
    state.counters["occurrences"] = double(found);
    state.counters["bytes"] = double(folder.text.size());
}
BENCHMARK(BM_CrowdedFileStoreRead)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);

void BM_CrowdedFileLibicalParse(benchmark::State &state) {
    const CrowdedFolder &folder = crowdedFolder(int(state.range(0)));
    for (auto _ : state)
        folder.libicalParse();
    state.counters["bytes"] = double(folder.text.size());
}
BENCHMARK(BM_CrowdedFileLibicalParse)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);

struct Spent {
    double processor = 0;   // this thread's processor time: what the work costs, whatever else runs
    double wall = 0;
    double fastestProcessor = std::numeric_limits<double>::infinity();
    double fastestWall = std::numeric_limits<double>::infinity();
};

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

template <typename Work>
void measure(Spent &spent, Work work) {
    const double processorBegin = threadSeconds();
    const auto wallBegin = std::chrono::steady_clock::now();
    work();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegin).count();
    const double processor = threadSeconds() - processorBegin;
    spent.wall += wall;
    spent.processor += processor;
    spent.fastestWall = std::min(spent.fastestWall, wall);
    spent.fastestProcessor = std::min(spent.fastestProcessor, processor);
}

// Both sizes read in every iteration, so the ratio compares times taken
// under the same conditions.
void BM_CrowdedFileLinearity(benchmark::State &state) {
    const CrowdedFolder &small = crowdedFolder(3000);
    const CrowdedFolder &large = crowdedFolder(12000);
    Spent storeSmall, storeLarge, libicalSmall, libicalLarge;
    for (auto _ : state) {
        measure(storeSmall, [&] { benchmark::DoNotOptimize(small.readMonth()); });
        measure(storeLarge, [&] { benchmark::DoNotOptimize(large.readMonth()); });
        measure(libicalSmall, [&] { small.libicalParse(); });
        measure(libicalLarge, [&] { large.libicalParse(); });
    }
    state.counters["ratio"] = storeLarge.fastestProcessor / storeSmall.fastestProcessor;
    state.counters["wallRatio"] = storeLarge.fastestWall / storeSmall.fastestWall;
    state.counters["libicalRatio"] = libicalLarge.fastestProcessor / libicalSmall.fastestProcessor;
    state.counters["meanRatio"] = storeLarge.processor / storeSmall.processor;
    state.counters["storeLargeMs"] = 1000 * storeLarge.processor / double(state.iterations());
    state.counters["libicalLargeMs"] = 1000 * libicalLarge.processor / double(state.iterations());
}
BENCHMARK(BM_CrowdedFileLinearity)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace
