#pragma once
// A library with a UI database and a calendar manager over an in-memory
// calendar store, set up once for the event and the reminder fixtures.
#include <gtest/gtest.h>
#include "CalendarManagerTestSupport.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"

namespace calendarmanagertests {

/// A library with a UI database and a calendar manager over an in-memory
/// store; what the store holds at first and which changes are kept is the
/// derived fixture's.
class CalendarLibraryFixture : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    /// The components and services the library is made with.
    virtual ondrix::LibraryComponentRegistry registry() { return ondrix::LibraryComponentRegistry::standard(); }
    /// Grants access and adds the calendars followed, before the manager first compares.
    virtual void prepareStore() = 0;
    /// Starts and stops keeping the manager's changes.
    virtual void subscribe() = 0;
    virtual void unsubscribe() = 0;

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
        prepareStore();
        calendars = std::make_shared<CalendarManager>(*manager, [this] {
            return std::static_pointer_cast<platform::CalendarStore>(store);
        });
        calendars->setup();
        calendars->setRequiresUIDatabaseMigration(false);
        calendars->syncCalendarsWithEventStore();
        settle();
        subscribe();
    }
    void TearDown() override {
        unsubscribe();
        calendars->waitUntilFinished();
        calendars.reset();
        UIDatabaseQueryFixture::TearDown();
    }

    void settle() {
        calendars->eventStoreVerificationQueue().barrier([] {});
        platform::DispatchQueue::main()->runUntilIdle();
    }

    librarytests::ScratchDefaults defaults;
    std::shared_ptr<platform::CalendarAccess> access = std::make_shared<platform::CalendarAccess>();
    std::shared_ptr<platform::MemoryCalendarStore> store = std::make_shared<platform::MemoryCalendarStore>(access);
    std::shared_ptr<CalendarManager> calendars;
};

} // namespace calendarmanagertests
