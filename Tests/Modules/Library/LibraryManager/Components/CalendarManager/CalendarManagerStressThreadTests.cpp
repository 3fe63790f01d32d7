/*
 * Runs five threads against one calendar manager while the test's own thread keeps the main queue
 * turning, and fails if they have not all finished within two minutes. Each thread enters the
 * manager by another way, so that its queues are waited for in different orders at the same time.
 * What the lookups return is ignored; only finishing counts, and at the end the set of calendars
 * must be intact.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "CalendarManagerTestSupport.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemQuery.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerEventManifestEntry.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "Models/CalendarManagerEvent.h"

using namespace calendarmanagertests;

// Lookups on the event-store queue wait for the calendar queue while the
// calendar synchronisation, default-calendar getters, enabled-state changes,
// view queries and change notifications run at the same time: none of them
// may wait for another for ever.
TEST(CalendarManagerStressThreadTests, lookupsQueriesNotificationsAndEditsTogetherNeverDeadlock) {
    CalendarLibrary library;
    library.grant(CalendarEntityType::event);
    library.grant(CalendarEntityType::reminder);
    for (int i = 0; i < 6; ++i)
        library.store->addCalendar(storedCalendar(QStringLiteral("CAL-%1").arg(i), QStringLiteral("Calendar %1").arg(i)));
    const auto calendars = library.open();
    // The event comparison stands for the real one: it reads the mirror on
    // its queue, as the views do.
    calendars->setEventComparison([](CalendarManager &manager, platform::Date start, platform::Date end,
                                     const CalendarManager::ContextPointer &) {
        // Gives the synchronisation a wait on the manifest queue, the same queue the last thread
        // below keeps busy.
        manager.eventManifestQueue().sync([&] {
            (void)ondrix::items(*manager.eventManifest(), ondrix::CalendarItemQuery::range(start, end, std::nullopt));
        });
    });
    calendars->awake();
    calendars->start(false);
    calendars->syncWithEventStore();
    library.settle();

    constexpr int rounds = 150;
    // Raised by each thread as its last step and read by the main thread, hence atomic.
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            (void)calendars->defaultEventCalendar();
        ++finished;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            // The lookups run while this block holds the event-store queue, so a wait for the
            // calendar queue happens with the first one still occupied.
            calendars->eventStoreQueue().sync([&] {
                (void)calendars->eventKitCalendar(*calendars->calendar(QStringLiteral("CAL-1")), true);
                (void)calendars->enabledEventKitCalendars(CalendarEntityType::event);
            });
        }
        ++finished;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            calendars->syncCalendarsWithEventStore();
            // Sets off the store's change notification on top of the direct synchronisation, so
            // the two overlap.
            library.store->announceChange();
        }
        ++finished;
    });
    // Even rounds enable the calendar and odd ones disable it, so the state keeps flipping instead
    // of settling.
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            calendars->setEnabledState(*calendars->calendar(QStringLiteral("CAL-2")), i % 2 == 0);
        ++finished;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            // The calendars are asked for inside the block, with the manifest queue held, and the
            // range has no real bounds, so the query covers the whole mirror.
            calendars->eventManifestQueue().sync([&] {
                (void)ondrix::items(*calendars->eventManifest(),
                                    ondrix::CalendarItemQuery::range(platform::Date::distantPast(),
                                                                     platform::Date::distantFuture(),
                                                                     calendars->eventCalendars()));
            });
        }
        ++finished;
    });
    const int count = int(threads.size());
    // The main queue keeps turning, as the application's would.
    const bool done = platform::DispatchQueue::main()->runUntil([&] { return finished.load() == count; },
                                                               std::chrono::minutes(2));
    // Checked before the joins, since joining a stuck thread would block without any message.
    ASSERT_TRUE(done) << "the threads are still waiting: a deadlock";
    for (std::thread &thread : threads)
        thread.join();
    calendars->waitUntilFinished();
    library.settle();
    // Repeated synchronisation and switching must neither lose nor double one of the six
    // calendars.
    EXPECT_EQ(calendars->calendars().size(), 6);
}
