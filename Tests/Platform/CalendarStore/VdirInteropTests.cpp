// Calendar folders written by other programs of the desktop (khal for
// events, todoman for to-dos, as Debian ships them) read with the right
// fields. The fixtures were made once with those programs.
#include <QDirIterator>
#include <gtest/gtest.h>
#include "CalendarStoreHarness.h"

using namespace calendarstoretests;

namespace {

// Rebuilds the tree under the target by relative path. QFile::copy makes no folders, so a folder
// must exist before its files are copied. Hidden entries are left out because the filter does not
// ask for them, and an existing target file would not be overwritten.
void copyFolder(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// Expected values are built from UTC alone, so the machine's own zone has no influence. For
// example, utc(2024, 1, 10, 8) is 1704873600 seconds after 1970.
Date utc(int year, int month, int day, int hour = 0, int minute = 0) {
    return Date::withTimeIntervalSince1970(
        double(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()).toSecsSinceEpoch()));
}

// Works on a copy of the fixtures, so whatever the store writes stays out of the source tree. The
// folder is declared before the store and therefore outlives it on destruction.
// ONDRIX_TEST_SOURCE_DIR has to be set, or the fixtures are looked for under /Tests.
struct InteropStore {
    QTemporaryDir root;
    std::unique_ptr<VdirCalendarStore> store;
    InteropStore() {
        copyFolder(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + QStringLiteral("/Tests/Platform/CalendarStore/Fixtures/vdir"),
                   root.path());
        VdirCalendarStoreConfiguration configuration;
        configuration.roots.append(VdirRoot{root.path(), QStringLiteral("khal"), QStringLiteral("khal"), StoredCalendarType::local});
        configuration.floatingTimeZone = QStringLiteral("UTC");
        auto access = std::make_shared<CalendarAccess>();
        // Access is set directly for both kinds, so no prompt is needed before reading.
        access->setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::authorized);
        access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::authorized);
        store = std::make_unique<VdirCalendarStore>(configuration, access);
    }
};

TEST(VdirInteropTests, EventsMadeByKhalReadWithTheirFields) {
    InteropStore s;
    const QList<StoredCalendar> calendars = s.store->calendars(CalendarEntityType::event);
    ASSERT_EQ(calendars.size(), 1);
    EXPECT_EQ(calendars[0].title, QStringLiteral("Work"));
    const QList<StoredEvent> events = s.store->events({utc(2024, 1, 1), utc(2024, 3, 1), std::nullopt});
    // Returns every match instead of the first, so a missing event and a doubled one both show in
    // the size.
    const auto find = [&](const QString &title) {
        QList<StoredEvent> found;
        for (const StoredEvent &event : events)
            if (event.title == title)
                found.append(event);
        return found;
    };
    // Local times turned into UTC by their January offsets: Berlin 09:00 to 10:30 is 08:00 to
    // 09:30, and New York 08:00 is 13:00. The 09:00 in the third title is only part of the text.
    // The holiday ends at the midnight after its single day.
    const struct {
        const char *title;
        Date start, end;
        std::optional<QString> zone;
        bool allDay;
    } cases[] = {
        {"Planning meeting", utc(2024, 1, 10, 8), utc(2024, 1, 10, 9, 30), QStringLiteral("Europe/Berlin"), false},
        {"Company holiday", utc(2024, 1, 12), utc(2024, 1, 13), std::nullopt, true},
        {"09:00 Call with New York", utc(2024, 1, 11, 13), utc(2024, 1, 11, 14), QStringLiteral("America/New_York"), false},
    };
    for (const auto &c : cases) {
        const QList<StoredEvent> found = find(QString::fromUtf8(c.title));
        ASSERT_EQ(found.size(), 1) << c.title;
        EXPECT_EQ(found[0].startDate, c.start) << c.title;
        EXPECT_EQ(found[0].endDate, c.end) << c.title;
        EXPECT_EQ(found[0].timeZone, c.zone) << c.title;
        EXPECT_EQ(found[0].isAllDay, c.allDay) << c.title;
        EXPECT_FALSE(found[0].hasRecurrenceRules) << c.title;
    }
    EXPECT_EQ(find(QStringLiteral("Planning meeting"))[0].notes, QStringLiteral("Agenda text"));
    const StoredEvent call = find(QStringLiteral("09:00 Call with New York"))[0];
    EXPECT_EQ(call.location, QStringLiteral("Room 4"));
    ASSERT_EQ(call.alarms.size(), 1);
    EXPECT_EQ(call.alarms[0].relativeOffset, -900);

    // Weekly at 14:00 Berlin time until the end of February 27 (UTC).
    const QList<StoredEvent> weekly = find(QStringLiteral("Weekly sync"));
    // Mondays 8, 15, 22 and 29 January and 5, 12, 19 and 26 February make eight.
    ASSERT_EQ(weekly.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // A step of 7 * 86400 seconds keeps 14:00 in Berlin, 13:00 UTC, only because no clock
        // change falls between the first and the last date. The index also relies on the store
        // returning occurrences in order of time.
        EXPECT_EQ(weekly[i].startDate, Date::withTimeInterval(i * 7 * 86400.0, utc(2024, 1, 8, 13)));
        EXPECT_TRUE(weekly[i].hasRecurrenceRules);
    }
}

TEST(VdirInteropTests, ToDosMadeByTodomanReadWithTheirFields) {
    InteropStore s;
    const QList<StoredCalendar> lists = s.store->calendars(CalendarEntityType::reminder);
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0].title, QStringLiteral("Tasks"));
    QList<StoredReminder> reminders = s.store->reminders({ReminderQuery::Kind::incomplete, std::nullopt, std::nullopt, std::nullopt});
    // Open and completed to-dos are fetched by two queries and joined. The total of three shows
    // that none is missing and none is returned by both.
    reminders.append(s.store->reminders({ReminderQuery::Kind::completed, std::nullopt, std::nullopt, std::nullopt}));
    ASSERT_EQ(reminders.size(), 3);
    // Sorted by title to give the checks by index a fixed order: N, S, W.
    std::sort(reminders.begin(), reminders.end(), [](const auto &a, const auto &b) { return a.title < b.title; });
    EXPECT_EQ(reminders[0].title, QStringLiteral("No date at all"));
    EXPECT_FALSE(reminders[0].isCompleted());
    EXPECT_EQ(reminders[1].title, QStringLiteral("Send the report"));
    EXPECT_TRUE(reminders[1].isCompleted());
    EXPECT_EQ(reminders[1].priority, 4);
    ASSERT_TRUE(reminders[1].dueDateComponents);
    EXPECT_EQ(reminders[1].dueDateComponents->hour, 10);
    EXPECT_EQ(reminders[1].dueDateComponents->minute, 30);
    EXPECT_EQ(reminders[1].dueDateComponents->timeZone, TimeZone::gmt());
    EXPECT_EQ(reminders[2].title, QStringLiteral("Whole-day errand"));
    ASSERT_TRUE(reminders[2].dueDateComponents);
    EXPECT_EQ(reminders[2].dueDateComponents->day, 15);
    // A due date without a time keeps its day but leaves the hour unset, so it cannot be mistaken
    // for midnight.
    EXPECT_FALSE(reminders[2].dueDateComponents->hour);
}

} // namespace
