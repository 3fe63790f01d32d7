#pragma once
// A library with a UI database and a calendar manager over an in-memory
// calendar store, "now" pinned to Wednesday 2025-01-01 12:00 UTC and the
// current time zone pinned to UTC, and a calendar data source over it.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include "Core/ChangeContext.h"
#include "DataSources/Calendar/CalendarDataSource.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "Models/TagValue.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Dates/DateComponents.h"
#include "Modules/Library/LibraryManager/Components/CalendarManager/CalendarManagerTestSupport.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/CalendarStore/StoredEvent.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace calendardatasourcetests {

using ondrix::CalendarDataSource;
using ondrix::CalendarManager;
using ondrix::CalendarManagerEvent;
using orvex::Day;
using orvex::DayRange;
using platform::Date;
using DayViewModels = QList<CalendarDataSource::DayViewModel>;

/// 2025-01-01 12:00 UTC, a Wednesday; its week runs from Monday 2024-12-30.
inline const Date pinnedNow = Date::withTimeIntervalSinceReferenceDate(757425600);
constexpr double hour = 3600;
constexpr double day = 86400;
constexpr double week = 7 * day;

inline Date at(double offset) { return Date::withTimeInterval(offset, pinnedNow); }
inline Day dayOf(Date date) { return Day::forDate(date, platform::TimeZone::gmt()); }
inline const Day today = Day(2025, 1, 1);

/// The days of the models with the titles of their items, sorted: "2025-01-01: Lunch, Review".
inline QStringList describe(const DayViewModels &models) {
    QStringList result;
    for (const CalendarDataSource::DayViewModel &model : models) {
        QStringList titles;
        for (const ondrix::CalendarItem &item : model.items)
            titles.append(item.event() ? item.event()->title() : item.reminder()->title());
        titles.sort();
        result.append(model.day.stringValue() + QStringLiteral(": ") + titles.join(QStringLiteral(", ")));
    }
    return result;
}

inline QStringList sorted(const QSet<QString> &values) {
    QStringList result = values.values();
    result.sort();
    return result;
}

class CalendarDataSourceFixture : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        platform::TimeZone::setDefault(platform::TimeZone::gmt());
        Date::setNowProvider([this] { return Date::withTimeInterval(m_secondsLater.load(), pinnedNow); });
        ASSERT_TRUE(scratch.isValid());
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        ondrix::LibraryComponentRegistry registry = ondrix::LibraryComponentRegistry::standard();
        registry.setComponentFactory(ondrix::LibraryComponentType::calendarManager, [this](ondrix::LibraryManager &library) {
            return std::make_shared<CalendarManager>(
                library, [this] { return std::static_pointer_cast<platform::CalendarStore>(store); });
        });
        access->setStatus(platform::CalendarEntityType::event, platform::CalendarAuthorizationStatus::authorized);
        access->setStatus(platform::CalendarEntityType::reminder, platform::CalendarAuthorizationStatus::authorized);
        store->addCalendar(calendarmanagertests::storedCalendar(QStringLiteral("WORK"), QStringLiteral("Work")));
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(root, root),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager,
                                                ondrix::LibraryComponentType::calendarManager},
            QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase}, registry);
        manager->setup();
        database = manager->uiDatabase();
        calendars = manager->calendarManager();
        ASSERT_TRUE(database);
        ASSERT_TRUE(calendars);
        calendars->setRequiresUIDatabaseMigration(false);
        prepareCalendarManager();
        manager->awake();
        manager->start(false);
        calendars->syncCalendarsWithEventStore();
        settleCalendarManager();
        makeDataSource();
    }

    /// A fresh data source whose signals are recorded (the old one's work settled first).
    void makeDataSource() {
        if (dataSource)
            settle();
        dataSource = CalendarDataSource::create(manager);
        dataSource->itemsChange.subscribe(this, [this](const CalendarDataSource::ContextPointer &context) {
            std::lock_guard lock(m_mutex);
            itemsChanges.append(context);
        });
        dataSource->matchedSectionsChange.subscribe(this, [this](const CalendarDataSource::ContextPointer &context) {
            std::lock_guard lock(m_mutex);
            matchedSectionsChanges.append(context);
        });
        std::lock_guard lock(m_mutex);
        itemsChanges.clear();
        matchedSectionsChanges.clear();
    }

    void TearDown() override {
        if (dataSource) {
            settle();
            dataSource.reset();
        }
        if (calendars)
            calendars->waitUntilFinished();
        calendars.reset();
        UIDatabaseQueryFixture::TearDown();
        Date::setNowProvider(nullptr);
        platform::TimeZone::setDefault(std::nullopt);
    }

    /// Before the library awakes: a fixture may replace the comparisons.
    virtual void prepareCalendarManager() {}

    /// Moves "now" forward.
    void advance(double seconds) { m_secondsLater.store(m_secondsLater.load() + seconds); }

    /// Waits, serving the main queue, until the work queued so far on the
    /// queue has run: the queues' blocks may wait for the main queue (the UI
    /// database's context lives there), so the main thread never blocks on them.
    static void drain(platform::DispatchQueue &queue) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        queue.async([done] { done->store(true); });
        ASSERT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return done->load(); }));
        platform::DispatchQueue::main()->runUntilIdle();
    }
    void settleCalendarManager() { drain(calendars->eventStoreVerificationQueue()); }
    /// The data source's queued work, the syncs it started, and what they left on the main queue.
    void settle() {
        drain(dataSource->fetchQueue());
        settleCalendarManager();
        drain(dataSource->fetchQueue());
    }

    /// What a query returned at once, and what its handler received.
    struct Answer {
        DayViewModels immediate;
        DayViewModels items;
        bool fetched = false;
    };
    /// Runs the query while the fetch queue is held, so that its immediate
    /// answer is what the caches held before, then waits for the handler.
    template <typename Query>
    Answer answered(Query &&query) {
        auto gate = std::make_shared<std::promise<void>>();
        dataSource->fetchQueue().async([opened = gate->get_future().share()] { opened.wait(); });
        auto received = std::make_shared<std::optional<std::pair<DayViewModels, bool>>>();
        Answer answer;
        answer.immediate = query([received](const DayViewModels &items, bool fetched) { *received = std::pair(items, fetched); });
        gate->set_value();
        EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return received->has_value(); }));
        if (*received) {
            answer.items = (*received)->first;
            answer.fetched = (*received)->second;
        }
        return answer;
    }
    Answer answeredFrom(const Day &from, qsizetype minimumCount) {
        return answered([&](auto handler) { return dataSource->itemsFrom(from, minimumCount, nullptr, handler); });
    }
    Answer answeredBefore(const Day &before, qsizetype minimumCount) {
        return answered([&](auto handler) { return dataSource->itemsBefore(before, minimumCount, nullptr, handler); });
    }
    Answer answeredIn(const DayRange &range) {
        return answered([&](auto handler) { return dataSource->itemsIn(range, nullptr, handler); });
    }
    /// Whether the week of the day was read and is still valid (asking reads it when it was not).
    bool weekIsFetched(const Day &ofDay) { return !answeredIn(DayRange::withDay(ofDay)).fetched; }

    /// An event in the store, mirrored by the calendar manager.
    CalendarManagerEvent addEvent(const QString &title, Date start, Date end) {
        platform::StoredEvent event;
        event.calendarIdentifier = QStringLiteral("WORK");
        event.title = title;
        event.startDate = start;
        event.endDate = end;
        store->saveEvent(event, platform::CalendarSpan::thisEvent);
        return mirror(title, start, end);
    }
    /// Brings the mirror in line with the store around the dates; the mirrored event of that title.
    CalendarManagerEvent mirror(const QString &title, Date start, Date end) {
        // Not synchronously: a comparison that moves linked notes needs the
        // main queue, which this thread keeps serving while it waits.
        calendars->syncEventsWithEventStore(Date::withTimeInterval(-day, start), Date::withTimeInterval(day, end), false);
        settleCalendarManager();
        for (const CalendarManagerEvent &event : calendars->eventsBetween(start, end))
            if (event.title() == title)
                return event;
        ADD_FAILURE() << "no mirrored event " << title.toStdString();
        return {};
    }

    /// A reminder of the list "TODO" due at the moment (UTC fields), mirrored.
    ondrix::CalendarManagerReminder addReminder(const QString &title, Date due) {
        if (!store->calendar(QStringLiteral("TODO"))) {
            store->addCalendar(calendarmanagertests::storedCalendar(QStringLiteral("TODO"), QStringLiteral("Errands"),
                                                                    platform::CalendarEntityMask::reminder));
            calendars->syncCalendarsWithEventStore();
            settleCalendarManager();
        }
        const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(due.timeIntervalSince1970()), QTimeZone::utc());
        platform::DateComponents components;
        components.year = time.date().year();
        components.month = time.date().month();
        components.day = time.date().day();
        components.hour = time.time().hour();
        components.minute = time.time().minute();
        components.second = time.time().second();
        components.timeZone = platform::TimeZone::gmt();
        platform::StoredReminder stored;
        stored.calendarIdentifier = QStringLiteral("TODO");
        stored.title = title;
        stored.dueDateComponents = components;
        store->saveReminder(stored);
        calendars->syncRemindersWithEventStore(Date::withTimeInterval(-day, due), Date::withTimeInterval(day, due), false);
        settleCalendarManager();
        for (const ondrix::CalendarManagerReminder &reminder :
             calendars->remindersBetween(Date::withTimeInterval(-day, due), Date::withTimeInterval(day, due)))
            if (reminder.title() == title)
                return reminder;
        ADD_FAILURE() << "no mirrored reminder " << title.toStdString();
        return {};
    }
    /// A note of project "P" whose one paragraph holds a reminder tag for the
    /// reminder and a standard tag "urgent" ("<tag>-standard").
    static ondrix::Section noteWithReminderTag(const QString &identifier, const QString &tagIdentifier,
                                               const ondrix::CalendarManagerReminder &reminder) {
        ondrix::Section holder = note(identifier, QStringLiteral("P"), identifier);
        ondrix::Paragraph paragraph = ondrix::Paragraph::withIdentifier(identifier + QStringLiteral("-1"), holder, 0);
        ondrix::Tag carrying = tag(tagIdentifier, paragraph, QStringLiteral("reminder"));
        carrying.setValue(ondrix::TagValue::reminder(reminder));
        paragraph.setTags({carrying, tag(tagIdentifier + QStringLiteral("-standard"), paragraph, QStringLiteral("urgent"))});
        holder.setParagraphs({paragraph});
        return holder;
    }

    /// A note of project "P" with the dates.
    static ondrix::Section datedNote(const QString &identifier, std::optional<Date> start, std::optional<Date> end,
                                     const QString &store = QStringLiteral("P")) {
        ondrix::Section section = note(identifier, store, identifier);
        section.setStartDate(start);
        section.setEndDate(end);
        return section;
    }
    void writeNotes(const QList<ondrix::Section> &notes, const QString &store = QStringLiteral("P")) {
        write(project(store, store, notes));
        commit();
    }

    [[nodiscard]] int itemsChangeCount() {
        std::lock_guard lock(m_mutex);
        return int(itemsChanges.size());
    }
    [[nodiscard]] int matchedSectionsChangeCount() {
        std::lock_guard lock(m_mutex);
        return int(matchedSectionsChanges.size());
    }

    librarytests::ScratchDefaults defaults;
    std::shared_ptr<platform::CalendarAccess> access = std::make_shared<platform::CalendarAccess>();
    std::shared_ptr<platform::MemoryCalendarStore> store = std::make_shared<platform::MemoryCalendarStore>(access);
    std::shared_ptr<CalendarManager> calendars;
    std::shared_ptr<CalendarDataSource> dataSource;
    std::mutex m_mutex;
    QList<CalendarDataSource::ContextPointer> itemsChanges;
    QList<CalendarDataSource::ContextPointer> matchedSectionsChanges;

private:
    std::atomic<double> m_secondsLater{0};
};

} // namespace calendardatasourcetests
