// Lookups, range queries, edits, outside edits and change notifications on
// one watched vdir store from several threads at once: every call returns
// and the store ends in the state the edits left.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "CalendarStoreHarness.h"
#include "Platform/CalendarStore/CalendarStoreError.h"
#include "Platform/Notifications/NotificationCenter.h"

using namespace calendarstoretests;

TEST(CalendarStoreStressThreadTests, ConcurrentUseNeverDeadlocksOrLosesEdits) {
    VdirHarness h;
    h.grantAll();
    const StoredCalendar work = h.addCalendar(QStringLiteral("Work"), CalendarEntityMask::event);
    h.addDailySeries(work, QStringLiteral("Standup"), at(0, 9), 900, 30);
    ASSERT_TRUE(h.vdir().startWatching());
    std::atomic<int> notifications{0};
    const auto token = NotificationCenter::defaultCenter().addObserver(
        CalendarStore::changedNotification, &h.store(), [&](const Notification &) {
            // A listener that reads back inside the notification, as the
            // calendar manager's change pass does.
            (void)h.store().events({at(0), at(7), std::nullopt});
            ++notifications;
        });

    constexpr int editsPerWriter = 15;
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer) {
        threads.emplace_back([&, writer] {
            for (int i = 0; i < editsPerWriter; ++i) {
                StoredEvent event;
                event.calendarIdentifier = work.calendarIdentifier;
                event.title = QStringLiteral("w%1-%2").arg(writer).arg(i);
                event.startDate = at(i % 7, 12);
                event.endDate = at(i % 7, 13);
                try {
                    const StoredEvent saved = h.store().saveEvent(event, CalendarSpan::thisEvent);
                    if (i % 3 == 0)
                        h.store().removeEvent(saved, CalendarSpan::thisEvent);
                } catch (const CalendarStoreError &error) {
                    ADD_FAILURE() << error.what();
                    failed = true;
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 10; ++i)
            writeFile(h.folderOf(work) + QStringLiteral("/outside-%1.ics").arg(i),
                      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:outside-" +
                          QByteArray::number(i) + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240109T080000Z\r\n"
                          "SUMMARY:outside\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    });
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                const QList<StoredEvent> events = h.store().events({at(0), at(7), std::nullopt});
                for (const StoredEvent &event : events.mid(0, 3))
                    (void)h.store().event(event.eventIdentifier);
                (void)h.store().calendars(CalendarEntityType::event);
                (void)h.store().calendarItems(QStringLiteral("outside-1"));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    NotificationCenter::defaultCenter().removeObserver(token);
    h.vdir().stopWatching();
    EXPECT_FALSE(failed);
    EXPECT_GT(notifications.load(), 0);

    const QList<StoredEvent> events = h.store().events({at(0), at(7), std::nullopt});
    const auto count = [&](const QString &prefix) {
        return std::count_if(events.begin(), events.end(),
                             [&](const StoredEvent &event) { return event.title.startsWith(prefix); });
    };
    EXPECT_EQ(count(QStringLiteral("w0-")), editsPerWriter - 5);
    EXPECT_EQ(count(QStringLiteral("w1-")), editsPerWriter - 5);
    EXPECT_EQ(count(QStringLiteral("outside")), 10);
    EXPECT_EQ(count(QStringLiteral("Standup")), 7);
}
