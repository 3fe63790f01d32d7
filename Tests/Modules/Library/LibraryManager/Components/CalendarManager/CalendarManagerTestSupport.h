#pragma once
// A calendar manager over an in-memory calendar store in a scratch library,
// with the item comparisons replaced by recorders of the passes.
#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Support/Platform/MemoryCalendarStore.h"
#include "Support/TestSupport.h"

namespace calendarmanagertests {

using ondrix::CalendarManager;
using platform::CalendarAuthorizationStatus;
using platform::CalendarEntityType;

/// One comparison pass as the manager asked for it.
struct Pass {
    double days;   // length of the window
};

class CalendarLibrary {
public:
    CalendarLibrary()
        : manager(ondrix::LibraryManager::create(
              ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
              QList<ondrix::LibraryComponentType>{}, QList<ondrix::LibraryServiceType>{})),
          access(std::make_shared<platform::CalendarAccess>()),
          store(std::make_shared<platform::MemoryCalendarStore>(access)) {}

    /// A fresh component (a relaunch when one existed), set up.
    std::shared_ptr<CalendarManager> open() {
        calendars = std::make_shared<CalendarManager>(*manager, [this] {
            ++storesMade;
            return std::static_pointer_cast<platform::CalendarStore>(store);
        });
        calendars->setEventComparison([this](CalendarManager &, platform::Date start, platform::Date end,
                                             const CalendarManager::ContextPointer &) {
            std::lock_guard lock(mutex);
            eventPasses.append(Pass{(end.timeIntervalSinceReferenceDate() - start.timeIntervalSinceReferenceDate()) / 86400});
        });
        calendars->setReminderComparison([this](CalendarManager &, platform::Date, platform::Date,
                                                const CalendarManager::ContextPointer &) {
            std::lock_guard lock(mutex);
            ++reminderPasses;
        });
        calendars->setup();
        migrationDecided = calendars->requiresUIDatabaseMigration();
        // The passes of a test are the ones it asks for; the migration's own
        // pass has a test of its own.
        calendars->setRequiresUIDatabaseMigration(false);
        return calendars;
    }

    void grant(CalendarEntityType type) { access->setStatus(type, CalendarAuthorizationStatus::authorized); }

    /// Waits for the passes under way and the main-queue work they left.
    void settle() const {
        calendars->eventStoreVerificationQueue().barrier([] {});
        platform::DispatchQueue::main()->runUntilIdle();
    }

    QList<Pass> passes() {
        std::lock_guard lock(mutex);
        return eventPasses;
    }

    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<platform::CalendarAccess> access;
    std::shared_ptr<platform::MemoryCalendarStore> store;
    std::shared_ptr<CalendarManager> calendars;
    std::atomic<int> storesMade{0};
    std::mutex mutex;
    QList<Pass> eventPasses;
    int reminderPasses = 0;
    bool migrationDecided = false;
};

inline platform::StoredCalendar storedCalendar(const QString &identifier, const QString &title,
                                               platform::CalendarEntityMasks kinds = platform::CalendarEntityMask::event) {
    platform::StoredCalendar calendar;
    calendar.calendarIdentifier = identifier;
    calendar.title = title;
    calendar.allowedEntityTypes = kinds;
    calendar.source = {QStringLiteral("SOURCE"), QStringLiteral("Home")};
    return calendar;
}

} // namespace calendarmanagertests
