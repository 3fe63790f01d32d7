// Reminders through the real store: a folder of to-dos in the shape todoman
// writes them, read into the mirror, changed, linked and written back, and
// read again by the next comparison without a difference.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/Vdir/VdirCalendarStore.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Support/TestSupport.h"

using ondrix::CalendarManagerReminder;
using Priority = ondrix::CalendarManagerReminderPriority;

namespace {

// Reads the fields as UTC whatever zone the machine runs in, so an expected due date names one
// fixed instant and can be compared with ==.
platform::Date utc(int year, int month, int day, int hour = 0, int minute = 0) {
    return platform::Date::withTimeIntervalSince1970(
        double(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()).toSecsSinceEpoch()));
}

// The tests edit the to-dos, so the set-up copies the fixture files into a scratch folder and
// points a real folder store at the copies. Each test then changes reminders through the manager,
// looks at the bytes on disk, and lets a comparison read them back.
class CalendarManagerReminderFolderTests : public ::testing::Test {
protected:
    void SetUp() override {
        // With the variable unset the path starts at "/Tests", where the iterator would find
        // nothing to copy. The set-up itself would still pass, and the missing fixtures would show
        // only in the count of inserted reminders.
        const QString fixtures =
            qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + QStringLiteral("/Tests/Platform/CalendarStore/Fixtures/vdir/tasks");
        QDir().mkpath(folders.filePath("tasks"));
        for (QDirIterator it(fixtures, QDir::Files); it.hasNext();) {
            const QString path = it.next();
            ASSERT_TRUE(QFile::copy(path, folders.filePath("tasks/" + it.fileName())));
        }
        const QUrl root = QUrl::fromLocalFile(library.path());
        // The library is asked for no components or services: the fixture makes its own calendar
        // manager below, over a store whose folder and access it controls.
        manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                 QList<ondrix::LibraryComponentType>{},
                                                 QList<ondrix::LibraryServiceType>{});
        manager->setup();
        access->setStatus(platform::CalendarEntityType::reminder, platform::CalendarAuthorizationStatus::authorized);
        const QString folder = folders.path();
        // Captured by value with the path, so the function that makes the store shares the access
        // object and does not depend on the fixture's members.
        const auto storeAccess = access;
        calendars = std::make_shared<ondrix::CalendarManager>(*manager, [storeAccess, folder] {
            platform::VdirCalendarStoreConfiguration configuration;
            configuration.roots.append(platform::VdirRoot{folder, QStringLiteral("todoman"), QStringLiteral("todoman"),
                                                          platform::StoredCalendarType::local});
            // A time written without a zone is read in this one, so the expected instants do not
            // shift with the zone of the machine.
            configuration.floatingTimeZone = QStringLiteral("UTC");
            return std::static_pointer_cast<platform::CalendarStore>(
                std::make_shared<platform::VdirCalendarStore>(configuration, storeAccess));
        });
        calendars->setup();
        calendars->setRequiresUIDatabaseMigration(false);
        calendars->syncCalendarsWithEventStore();
        // Subscribed before a test's first comparison, so that the reminders it inserts are
        // recorded too.
        calendars->remindersChange.subscribe(this, [this](const auto &change) { changes.append(change); });
        settle();
    }
    // The subscription goes first because its callback writes into this fixture. The manager is
    // then drained and released while the library manager it was built on, and the folder it
    // reads, still exist.
    void TearDown() override {
        calendars->remindersChange.unsubscribe(this);
        calendars->waitUntilFinished();
        calendars.reset();
    }
    // The order matters: the empty barrier lets the verification work queued so far finish, and
    // only then does the main queue run what that work may have posted to it.
    void settle() {
        calendars->eventStoreVerificationQueue().barrier([] {});
        platform::DispatchQueue::main()->runUntilIdle();
    }
    void compare() {
        calendars->syncRemindersWithEventStore(start, end, true);
        settle();
    }
    // Looks in the manager's mirror, not in the files, and takes the first match. A missing title
    // records a failure and yields a default reminder, so the test goes on to its other
    // expectations instead of stopping here.
    CalendarManagerReminder mirrored(const QString &title) {
        for (const CalendarManagerReminder &reminder : calendars->remindersBetween(start, end))
            if (reminder.title() == title)
                return reminder;
        ADD_FAILURE() << "no mirrored reminder " << title.toStdString();
        return {};
    }
    // Reads the disk directly, past store and mirror, counting on the store to name a file after
    // the external identifier. A file that cannot be opened gives empty bytes, on which the
    // contains() checks fail.
    QByteArray fileOf(const CalendarManagerReminder &reminder) {
        QFile file(folders.filePath("tasks/" + reminder.externalIdentifier().value_or(QString()) + ".ics"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are destroyed in reverse order, so the scratch defaults and folders declared here
    // outlast the managers that use them.
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folders;
    testsupport::ScratchFolder library;
    std::shared_ptr<platform::CalendarAccess> access = std::make_shared<platform::CalendarAccess>();
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::CalendarManager> calendars;
    QList<ondrix::CalendarManager::ItemsChange<CalendarManagerReminder>> changes;
    // Every due date the tests name lies inside this window, from 9 January 2024 to 2 March 2026;
    // a reminder outside it would not be found by mirrored().
    const platform::Date start = utc(2024, 1, 1);
    const platform::Date end = utc(2027, 6, 1);
};

TEST_F(CalendarManagerReminderFolderTests, toDosOfAnotherToolReadChangeAndReadBackUnchanged) {
    compare();
    ASSERT_EQ(changes.size(), 1);
    // The three to-dos must arrive together, in the one change counted above.
    EXPECT_EQ(changes[0].inserted.size(), 3);

    const CalendarManagerReminder report = mirrored("Send the report");
    EXPECT_EQ(report.priority(), Priority::high);   // PRIORITY:4 on the scale where 1 is highest
    EXPECT_TRUE(report.isCompleted());
    EXPECT_EQ(report.dueDate(), utc(2024, 1, 9, 10, 30));
    EXPECT_FALSE(report.isAllDay());
    const CalendarManagerReminder errand = mirrored("Whole-day errand");
    EXPECT_TRUE(errand.isAllDay());
    EXPECT_EQ(errand.calendarIdentifier(), report.calendarIdentifier());

    CalendarManagerReminder changed = errand;
    changed.setPriority(Priority::low);
    changed.setTitle("Whole-day errand, again");
    const CalendarManagerReminder saved = calendars->update(errand, changed);
    calendars->insertLinkInCalendar("TAG-1", saved);
    // Read after both writes, so a single file has to show the new priority, the link, and the due
    // date nobody touched. That date must stay a plain DATE, or the whole-day errand would come
    // back as a timed one.
    const QByteArray written = fileOf(saved);
    EXPECT_TRUE(written.contains("PRIORITY:9")) << written.toStdString();
    EXPECT_TRUE(written.contains("DESCRIPTION:ondrix://reminder/TAG-1")) << written.toStdString();
    EXPECT_TRUE(written.contains("DUE;VALUE=DATE:20240115")) << written.toStdString();

    // Delivers and discards what the test's own edits announced. A change recorded after this
    // point can only mean that the file reads differently from what the mirror holds.
    settle();
    changes.clear();
    compare();
    EXPECT_TRUE(changes.isEmpty()) << "a pass after the round trip found a difference";
    const CalendarManagerReminder reread = mirrored("Whole-day errand, again");
    EXPECT_EQ(reread.priority(), Priority::low);
    // The new title must not turn the errand into another reminder.
    EXPECT_EQ(reread.identifier(), errand.identifier());
}

TEST_F(CalendarManagerReminderFolderTests, aScheduledTimedReminderKeepsItsZoneAlarmAndLink) {
    // Names no list and no alarm: scheduledReminder() has to choose the list and add the alarm
    // itself.
    CalendarManagerReminder fromText;
    fromText.setTitle("Call the bank");
    fromText.setDueDate(utc(2026, 3, 2, 8, 15));
    fromText.setTimeZoneIdentifier("Europe/Berlin");
    fromText.setPriority(Priority::medium);
    const std::optional<CalendarManagerReminder> scheduled = calendars->scheduledReminder(fromText, "TAG-2");
    ASSERT_TRUE(scheduled);
    const QByteArray written = fileOf(*scheduled);
    // Berlin is one hour ahead of UTC on 2 March, before summer time starts, so 08:15 UTC is
    // written as 09:15 with the zone beside it.
    EXPECT_TRUE(written.contains("DUE;TZID=Europe/Berlin:20260302T091500")) << written.toStdString();
    EXPECT_TRUE(written.contains("PRIORITY:5")) << written.toStdString();
    EXPECT_TRUE(written.contains("BEGIN:VALARM")) << written.toStdString();
    EXPECT_TRUE(written.contains("ondrix://reminder/TAG-2")) << written.toStdString();

    compare();
    const CalendarManagerReminder reread = mirrored("Call the bank");
    // The same instant as was set, so the local time in the file was turned back through its zone.
    EXPECT_EQ(reread.dueDate(), utc(2026, 3, 2, 8, 15));
    EXPECT_EQ(reread.timeZoneIdentifier(), "Europe/Berlin");
    EXPECT_EQ(reread.priority(), Priority::medium);
    EXPECT_FALSE(reread.isAllDay());
}

} // namespace
