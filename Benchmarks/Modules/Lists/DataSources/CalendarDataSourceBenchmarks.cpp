// A window's calendar list over a year: 5,000 events, 1,000 reminders and
// 5,000 dated notes spread over 52 weeks from 2025-01-06, 1,000 of the notes
// holding a reminder tag for one of the reminders (UTC).
//
//   CalendarItemsColdYear  a fresh calendar data source asked for the days
//                    from 2025-01-06 with a minimum no year reaches, so that
//                    the walk reads all 52 weeks, from the call until the
//                    completion handler has the list: per week the event and
//                    reminder mirror reads, the note and reminder-tag reads of
//                    the UI database, placing items on days and the two
//                    matching passes. Counters: direct_ms (the same 52 week
//                    windows' event, reminder, note and reminder-tag queries
//                    made directly, measured in the same run first) and
//                    ratio (time against them; goal at most 2).
//
// The week syncs the data source starts reach the calendar manager's
// comparison on its own queue after each week is shown; here the comparisons
// are replaced by empty ones once the mirror is filled, so that the figure
// is the data source's own work.
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <chrono>
#include "DataSources/Calendar/CalendarDataSource.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "Models/TagValue.h"
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/CalendarStore/StoredEvent.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Dates/DateComponents.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Support/Platform/MemoryCalendarStore.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Date;
constexpr int weekCount = 52;
constexpr int eventCount = 5000;
constexpr int reminderCount = 1000;
constexpr int noteCount = 5000;
constexpr double hourSeconds = 3600;
constexpr double weekSeconds = 7 * 86400;

const orvex::Day firstDay(2025, 1, 6);   // a Monday

Date firstMoment() { return firstDay.start(platform::TimeZone::gmt()); }
/// The n-th of `count` moments spread evenly over the 52 weeks, at a whole hour between 08:00 and 17:00.
Date spread(int n, int count) {
    const double weeks = double(n) * weekCount / count;
    const double dayStart = std::floor(weeks * 7) * 86400;
    return Date::withTimeInterval(dayStart + (8 + n % 10) * hourSeconds, firstMoment());
}

platform::DateComponents utcFields(Date date) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(date.timeIntervalSince1970()), QTimeZone::utc());
    platform::DateComponents components;
    components.year = time.date().year();
    components.month = time.date().month();
    components.day = time.date().day();
    components.hour = time.time().hour();
    components.minute = time.time().minute();
    components.second = time.time().second();
    components.timeZone = platform::TimeZone::gmt();
    return components;
}

platform::StoredCalendar storedCalendar(const QString &identifier, platform::CalendarEntityMasks kinds) {
    platform::StoredCalendar calendar;
    calendar.calendarIdentifier = identifier;
    calendar.title = identifier;
    calendar.allowedEntityTypes = kinds;
    calendar.source = {QStringLiteral("SOURCE"), QStringLiteral("Home")};
    return calendar;
}

/// Waits, serving the main queue, for the work queued on the queue so far.
void drain(platform::DispatchQueue &queue) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    queue.async([done] { done->store(true); });
    platform::DispatchQueue::main()->runUntil([&] { return done->load(); }, std::chrono::minutes(10));
}

class CalendarLibrary {
public:
    CalendarLibrary() {
        platform::TimeZone::setDefault(platform::TimeZone::gmt());
        access->setStatus(platform::CalendarEntityType::event, platform::CalendarAuthorizationStatus::authorized);
        access->setStatus(platform::CalendarEntityType::reminder, platform::CalendarAuthorizationStatus::authorized);
        store->addCalendar(storedCalendar(QStringLiteral("WORK"), platform::CalendarEntityMask::event));
        store->addCalendar(storedCalendar(QStringLiteral("TODO"), platform::CalendarEntityMask::reminder));
        const QUrl root = QUrl::fromLocalFile(m_folder.path());
        ondrix::LibraryComponentRegistry registry = ondrix::LibraryComponentRegistry::standard();
        registry.setComponentFactory(ondrix::LibraryComponentType::calendarManager, [this](ondrix::LibraryManager &library) {
            return std::make_shared<ondrix::CalendarManager>(
                library, [this] { return std::static_pointer_cast<platform::CalendarStore>(store); });
        });
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(root, root),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager,
                                                ondrix::LibraryComponentType::calendarManager},
            QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase}, registry);
        manager->setup();
        database = manager->uiDatabase();
        calendars = manager->calendarManager();
        calendars->setRequiresUIDatabaseMigration(false);
        manager->awake();
        manager->start(false);
        calendars->syncCalendarsWithEventStore();
        drain(calendars->eventStoreVerificationQueue());

        for (int n = 0; n < eventCount; ++n) {
            platform::StoredEvent event;
            event.calendarIdentifier = QStringLiteral("WORK");
            event.title = QStringLiteral("Event %1").arg(n);
            event.startDate = spread(n, eventCount);
            event.endDate = event.startDate.addingTimeInterval(hourSeconds);
            store->saveEvent(event, platform::CalendarSpan::thisEvent);
        }
        for (int n = 0; n < reminderCount; ++n) {
            platform::StoredReminder reminder;
            reminder.calendarIdentifier = QStringLiteral("TODO");
            reminder.title = QStringLiteral("Reminder %1").arg(n);
            reminder.dueDateComponents = utcFields(spread(n, reminderCount));
            store->saveReminder(reminder);
        }
        const Date end = Date::withTimeInterval(weekCount * weekSeconds, firstMoment());
        calendars->syncEventsWithEventStore(firstMoment(), end, false);
        calendars->syncRemindersWithEventStore(firstMoment(), end, false);
        drain(calendars->eventStoreVerificationQueue());
        const QList<ondrix::CalendarManagerReminder> reminders = calendars->remindersBetween(firstMoment(), end);

        // Every fifth note holds a reminder tag, one per reminder.
        ondrix::Document project = ondrix::Document::withIdentifier(QStringLiteral("P"));
        project.setTitle(QStringLiteral("Plans"));
        QList<ondrix::Section> notes;
        for (int n = 0; n < noteCount; ++n) {
            ondrix::Section section;
            section.setIdentifier(QStringLiteral("N%1").arg(n));
            section.setStoreIdentifier(QStringLiteral("P"));
            section.setTitle(QStringLiteral("Note %1").arg(n));
            section.setStartDate(spread(n, noteCount));
            section.setEndDate(spread(n, noteCount).addingTimeInterval(hourSeconds));
            if (n % 5 == 0 && n / 5 < reminders.size()) {
                ondrix::Paragraph paragraph = ondrix::Paragraph::withIdentifier(section.identifier() + QStringLiteral("-1"), section, 0);
                ondrix::Tag tag;
                tag.setIdentifier(section.identifier() + QStringLiteral("-T"));
                tag.setName(QStringLiteral("reminder"));
                tag.setValue(ondrix::TagValue::reminder(reminders.at(n / 5)));
                tag.setStoreIdentifier(QStringLiteral("P"));
                tag.setSectionIdentifier(section.identifier());
                tag.setParentIdentifier(paragraph.identifier());
                paragraph.setTags({tag});
                section.setParagraphs({paragraph});
            }
            notes.append(section);
        }
        project.setSections(notes);
        ondrix::update(*database, project);
        database->save(ondrix::SaveContext(nullptr, {}, ondrix::ContextFlags::suppressStoreUpdates));
        platform::DispatchQueue::main()->runUntilIdle();

        // From here on a sync reaches no store: what is timed is the data source.
        const auto nothing = [](ondrix::CalendarManager &, Date, Date, const ondrix::CalendarManager::ContextPointer &) {};
        calendars->setEventComparison(nothing);
        calendars->setReminderComparison(nothing);
    }
    ~CalendarLibrary() {
        calendars->waitUntilFinished();
        manager->waitUntilFinished();
        manager->tearDown();
        platform::TimeZone::setDefault(std::nullopt);
    }

    /// The same reads the week fetches make, directly; how many rows came back.
    qsizetype directQueries() {
        qsizetype rows = 0;
        for (int week = 0; week < weekCount; ++week) {
            const Date start = Date::withTimeInterval(week * weekSeconds, firstMoment());
            const Date end = start.addingTimeInterval(weekSeconds);
            rows += calendars->eventsBetween(start, end, std::nullopt, std::nullopt, 0).size();
            rows += calendars->remindersBetween(start, end, std::nullopt, std::nullopt, 0).size();
            rows += ondrix::sections(*database, ondrix::predicateForSections(start, end, false),
                                     ondrix::defaultDateSortDescriptorsForSections(), 0, ondrix::DocumentParts::sections)
                        .size();
            rows += ondrix::reminderTagsBetween(*database, start, end).size();
        }
        return rows;
    }

    std::shared_ptr<platform::CalendarAccess> access = std::make_shared<platform::CalendarAccess>();
    std::shared_ptr<platform::MemoryCalendarStore> store = std::make_shared<platform::MemoryCalendarStore>(access);
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::UIDatabase> database;
    std::shared_ptr<ondrix::CalendarManager> calendars;

private:
    QTemporaryDir m_folder;
};

void CalendarItemsColdYear(benchmark::State &state) {
    CalendarLibrary library;
    constexpr int rounds = 3;
    qsizetype rows = 0;
    const auto directStart = Clock::now();
    for (int round = 0; round < rounds; ++round)
        rows = library.directQueries();
    const double direct = std::chrono::duration<double>(Clock::now() - directStart).count() / rounds;

    double total = 0;
    qsizetype days = 0;
    qsizetype items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dataSource = ondrix::CalendarDataSource::create(library.manager);
        state.ResumeTiming();
        std::atomic<bool> done{false};
        const auto start = Clock::now();
        dataSource->itemsFrom(firstDay, 100000, nullptr, [&](const QList<ondrix::CalendarDataSource::DayViewModel> &list, bool) {
            days = list.size();
            items = 0;
            for (const auto &model : list)
                items += model.items.size();
            done.store(true);
        });
        platform::DispatchQueue::main()->runUntil([&] { return done.load(); }, std::chrono::minutes(10));
        total += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        drain(dataSource->fetchQueue());
        drain(library.calendars->eventStoreVerificationQueue());
        dataSource.reset();
        state.ResumeTiming();
    }
    if (items != eventCount + reminderCount)
        state.SkipWithError("the year's items are not all on their days");
    const double seconds = total / double(state.iterations());
    state.counters["direct_ms"] = direct * 1000;
    state.counters["ratio"] = seconds / direct;
    state.counters["days"] = double(days);
    state.counters["direct_rows"] = double(rows);
}
BENCHMARK(CalendarItemsColdYear)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
