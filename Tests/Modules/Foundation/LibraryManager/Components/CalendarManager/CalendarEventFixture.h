#pragma once
// A library with a UI database and a calendar manager over an in-memory
// calendar store, for the tests of events and the notes linked to them.
#include <gtest/gtest.h>
#include "CalendarManagerTestSupport.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "Models/CalendarManagerEvent.h"
#include "Modules/Foundation/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "Platform/CalendarStore/StoredEvent.h"

namespace calendarmanagertests {

inline const platform::Date noon = platform::Date::withTimeIntervalSinceReferenceDate(757425600);   // 2025-01-01 12:00 UTC
constexpr double hour = 3600;
constexpr double day = 86400;

inline platform::Date at(double offset) { return platform::Date::withTimeInterval(offset, noon); }

inline QStringList titles(const QList<ondrix::CalendarManagerEvent> &events) {
    QStringList result;
    for (const ondrix::CalendarManagerEvent &event : events)
        result.append(event.title());
    result.sort();
    return result;
}

/// A library with a UI database and a calendar manager over an in-memory
/// store with one followed calendar; what `eventsChange` told is kept.
class CalendarEventFixture : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    /// The components and services the library is made with.
    virtual ondrix::LibraryComponentRegistry registry() { return ondrix::LibraryComponentRegistry::standard(); }

    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(root, root),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
            QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase}, registry());
        manager->setup();
        database = manager->uiDatabase();
        ASSERT_TRUE(database);
        manager->awake();
        manager->start(false);
        access->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::authorized);
        store->addCalendar(storedCalendar("WORK", "Work"));
        calendars = std::make_shared<CalendarManager>(*manager, [this] {
            return std::static_pointer_cast<platform::CalendarStore>(store);
        });
        calendars->setup();
        calendars->setRequiresUIDatabaseMigration(false);
        calendars->syncCalendarsWithEventStore();
        settle();
        calendars->eventsChange.subscribe(this, [this](const CalendarManager::ItemsChange<ondrix::CalendarManagerEvent> &change) {
            changes.append(change);
        });
    }
    void TearDown() override {
        calendars->eventsChange.unsubscribe(this);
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
        calendars->syncEventsWithEventStore(at(-7 * day), at(30 * day), true);
        settle();
    }

    platform::StoredEvent add(const QString &title, double offset, double length = hour) {
        platform::StoredEvent event;
        event.calendarIdentifier = "WORK";
        event.title = title;
        event.startDate = at(offset);
        event.endDate = at(offset + length);
        return store->saveEvent(event, platform::CalendarSpan::thisEvent);
    }
    platform::StoredEvent moved(platform::StoredEvent event, double by) {
        event.startDate = platform::Date::withTimeInterval(by, event.startDate);
        event.endDate = platform::Date::withTimeInterval(by, event.endDate);
        return store->saveEvent(event, platform::CalendarSpan::thisEvent);
    }
    QList<platform::StoredEvent> storeEvents(const QString &title) {
        platform::EventRangeQuery query{at(-7 * day), at(30 * day), std::nullopt};
        QList<platform::StoredEvent> result = store->events(query);
        result.removeIf([&](const platform::StoredEvent &event) { return event.title != title; });
        return result;
    }
    ondrix::CalendarManagerEvent mirrored(const QString &title) {
        for (const ondrix::CalendarManagerEvent &event : calendars->eventsBetween(at(-7 * day), at(30 * day)))
            if (event.title() == title)
                return event;
        ADD_FAILURE() << "no mirrored event " << title.toStdString();
        return {};
    }

    librarytests::ScratchDefaults defaults;
    std::shared_ptr<platform::CalendarAccess> access = std::make_shared<platform::CalendarAccess>();
    std::shared_ptr<platform::MemoryCalendarStore> store = std::make_shared<platform::MemoryCalendarStore>(access);
    std::shared_ptr<CalendarManager> calendars;
    QList<CalendarManager::ItemsChange<ondrix::CalendarManagerEvent>> changes;
};

} // namespace calendarmanagertests
