#pragma once
// A library with a UI database and a calendar manager over an in-memory
// calendar store with one followed reminder list, for the tests of
// reminders and the reminder tags that stand for them.
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include "CalendarManagerTestSupport.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "Models/CalendarManagerReminder.h"
#include "Modules/Foundation/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Dates/DateComponents.h"
#include "Platform/Dates/TimeZone.h"

namespace calendarmanagertests {

inline const platform::Date reminderNoon = platform::Date::withTimeIntervalSinceReferenceDate(757425600);   // 2025-01-01 12:00 UTC
constexpr double reminderHour = 3600;
constexpr double reminderDay = 86400;

inline platform::Date around(double offset) { return platform::Date::withTimeInterval(offset, reminderNoon); }

/// Calendar fields of a moment in UTC; whole-day fields without the time.
inline platform::DateComponents utcComponents(platform::Date date, bool wholeDay = false) {
    const qint64 seconds = qint64(date.timeIntervalSince1970());
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    platform::DateComponents components;
    components.year = time.date().year();
    components.month = time.date().month();
    components.day = time.date().day();
    if (!wholeDay) {
        components.hour = time.time().hour();
        components.minute = time.time().minute();
        components.second = time.time().second();
        components.timeZone = platform::TimeZone::gmt();
    }
    return components;
}

inline QStringList reminderTitles(const QList<ondrix::CalendarManagerReminder> &reminders) {
    QStringList result;
    for (const ondrix::CalendarManagerReminder &reminder : reminders)
        result.append(reminder.title());
    result.sort();
    return result;
}

class CalendarReminderFixture : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(root, root),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
            QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase});
        manager->setup();
        database = manager->uiDatabase();
        ASSERT_TRUE(database);
        manager->awake();
        manager->start(false);
        access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::authorized);
        store->addCalendar(storedCalendar("TODO", "Errands", platform::CalendarEntityMask::reminder));
        calendars = std::make_shared<CalendarManager>(*manager, [this] {
            return std::static_pointer_cast<platform::CalendarStore>(store);
        });
        calendars->setup();
        calendars->setRequiresUIDatabaseMigration(false);
        calendars->syncCalendarsWithEventStore();
        settle();
        calendars->remindersChange.subscribe(
            this, [this](const CalendarManager::ItemsChange<ondrix::CalendarManagerReminder> &change) {
                changes.append(change);
            });
    }
    void TearDown() override {
        calendars->remindersChange.unsubscribe(this);
        calendars->waitUntilFinished();
        calendars.reset();
        UIDatabaseQueryFixture::TearDown();
    }

    void settle() {
        calendars->eventStoreVerificationQueue().barrier([] {});
        platform::DispatchQueue::main()->runUntilIdle();
    }
    /// One comparison of the week before to the month after noon.
    void compare() {
        calendars->syncRemindersWithEventStore(around(-7 * reminderDay), around(30 * reminderDay), true);
        settle();
    }

    /// A reminder of the list due at noon plus `offset` (UTC fields).
    platform::StoredReminder addReminder(const QString &title, std::optional<double> dueOffset,
                                         const std::optional<QString> &notes = std::nullopt) {
        platform::StoredReminder reminder;
        reminder.calendarIdentifier = "TODO";
        reminder.title = title;
        reminder.notes = notes;
        if (dueOffset)
            reminder.dueDateComponents = utcComponents(around(*dueOffset));
        return store->saveReminder(reminder);
    }
    QList<ondrix::CalendarManagerReminder> mirroredReminders() {
        return calendars->remindersBetween(around(-7 * reminderDay), around(30 * reminderDay));
    }

    librarytests::ScratchDefaults defaults;
    std::shared_ptr<platform::CalendarAccess> access = std::make_shared<platform::CalendarAccess>();
    std::shared_ptr<platform::MemoryCalendarStore> store = std::make_shared<platform::MemoryCalendarStore>(access);
    std::shared_ptr<CalendarManager> calendars;
    QList<CalendarManager::ItemsChange<ondrix::CalendarManagerReminder>> changes;
};

} // namespace calendarmanagertests
