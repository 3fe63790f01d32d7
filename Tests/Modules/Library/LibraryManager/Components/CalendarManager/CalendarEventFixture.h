#pragma once
// A library with a UI database and a calendar manager over an in-memory
// calendar store, for the tests of events and the notes linked to them.
#include <gtest/gtest.h>
#include "CalendarLibraryFixture.h"
#include "CalendarManagerTestSupport.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "Models/CalendarManagerEvent.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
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
class CalendarEventFixture : public CalendarLibraryFixture {
protected:
    void prepareStore() override {
        access->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::authorized);
        store->addCalendar(storedCalendar("WORK", "Work"));
    }
    void subscribe() override {
        calendars->eventsChange.subscribe(this, [this](const CalendarManager::ItemsChange<ondrix::CalendarManagerEvent> &change) {
            changes.append(change);
        });
    }
    void unsubscribe() override { calendars->eventsChange.unsubscribe(this); }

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

    QList<CalendarManager::ItemsChange<ondrix::CalendarManagerEvent>> changes;
};

} // namespace calendarmanagertests
