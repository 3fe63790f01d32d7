/*
 * Checks where a calendar manager made by the library itself, through the standard component
 * registry, gets its store. One test writes a calendar folder and the settings that name it, opens
 * a library, and follows an event from the first reading to an edit made directly in its file. The
 * other installs a maker, or none, and compares the store the manager ends up with. In both, the
 * settings or the maker must be in place before the library is set up, and guard objects put them
 * back once the library is gone.
 */
#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "Models/CalendarManagerEvent.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/CalendarFolderStoreMaker.h"
#include "Platform/CalendarStore/Vdir/VdirCalendarStore.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Support/Platform/MemoryCalendarStore.h"
#include "Support/TestSupport.h"

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    // QSaveFile writes to a temporary file and puts it in place on commit, so a store watching the
    // folder does not read a half-written event.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

// The UID is the same on each call, so a second file with another title is an edit of the same
// event and not a new one.
QByteArray lunchFile(const QByteArray &title) {
    // Starting an hour from now keeps the event inside the range the test asks for, on whatever
    // day it runs. The stamp drops the seconds: at 14:07:42 UTC the event runs from T150700Z to
    // T160700Z.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(3600);
    auto stamp = [](const QDateTime &time) { return time.toString(QStringLiteral("yyyyMMdd'T'HHmm'00Z'")).toUtf8(); };
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:lunch-1\r\n"
           "DTSTAMP:20240101T000000Z\r\nSUMMARY:" + title + "\r\nDTSTART:" + stamp(start) + "\r\nDTEND:" +
           stamp(start.addSecs(3600)) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

/// A library of the calendar manager alone, made as the programs make
/// theirs, set up in `folder`.
std::shared_ptr<ondrix::LibraryManager> calendarLibrary(const testsupport::ScratchFolder &folder) {
    const QUrl root = QUrl::fromLocalFile(folder.path());
    // The standard registry is what makes this manager like a program's own: no store is passed
    // in, so it has to find one itself.
    const auto library = ondrix::LibraryManager::create(
        ondrix::RootsConfiguration::custom(root, root),
        QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::calendarManager},
        QList<ondrix::LibraryServiceType>{}, ondrix::LibraryComponentRegistry::standard());
    library->setup();
    return library;
}

} // namespace

// The manager a full library makes reads the calendar folders the settings
// name, and an edit of a file there by another program reaches `eventsChange`.
TEST(CalendarManagerStandardStoreTests, theStandardManagerReadsTheConfiguredFolderAndFollowsOutsideEdits) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder calendarFolders;
    const QString work = calendarFolders.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    // In a folder of this layout, the file named displayname holds the calendar's visible name.
    writeFile(work + QStringLiteral("/displayname"), "Work");
    writeFile(work + QStringLiteral("/lunch-1.ics"), lunchFile("Lunch"));
    platform::UserDefaults &settings = platform::UserDefaults::standard();
    // Both keys are asked of the classes that own the settings, so the test does not repeat their
    // spelling.
    const QString rootsKey = platform::VdirCalendarStore::rootsSettingsKey();
    const QString accessKey = platform::CalendarAccess::settingsKey(platform::CalendarEntityType::event);
    settings.set(QStringList{calendarFolders.path()}, rootsKey);
    settings.set(qint64(3), accessKey);
    // Later tests of the process get the settings back as they were.
    struct Forget {
        platform::UserDefaults &settings;
        QStringList keys;
        // Declared before the library, so it runs after the library is released, and also when an
        // assertion leaves the test early.
        ~Forget() {
            for (const QString &key : keys)
                settings.removeObject(key);
        }
    } forget{settings, {rootsKey, accessKey}};

    testsupport::ScratchFolder libraryFolder;
    const auto library = calendarLibrary(libraryFolder);
    const std::shared_ptr<ondrix::CalendarManager> calendars = library->calendarManager();
    ASSERT_TRUE(calendars);
    // Makes sure the rest of the test runs against real files and not some other kind of store.
    ASSERT_TRUE(std::dynamic_pointer_cast<platform::VdirCalendarStore>(calendars->eventStore()));

    calendars->syncWithEventStore();
    // Lets the comparison finish and its results reach the main queue before the mirror is read.
    calendars->eventStoreVerificationQueue().barrier([] {});
    platform::DispatchQueue::main()->runUntilIdle();
    const platform::Date now = platform::Date::now();
    const QList<ondrix::CalendarManagerEvent> mirrored =
        calendars->eventsBetween(orvex::addingDays(now, -7), orvex::addingDays(now, 30));
    // Has to stop the test on failure, because first() needs a list that is not empty.
    ASSERT_EQ(mirrored.size(), 1);
    EXPECT_EQ(mirrored.first().title(), "Lunch");

    QList<std::pair<ondrix::CalendarManagerEvent, ondrix::CalendarManagerEvent>> updated;
    // Subscribed after the first reading, so the insertion of "Lunch" is not seen here. The
    // address of the list serves only as the subscriber's key, given again to unsubscribe.
    calendars->eventsChange.subscribe(&updated, [&](const auto &change) { updated += change.updated; });
    writeFile(work + QStringLiteral("/lunch-1.ics"), lunchFile("Team lunch"));
    // No synchronisation is asked for after the edit: the manager has to notice the file by itself
    // while the main queue keeps turning.
    EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return !updated.isEmpty(); }));
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated.first().first.title(), "Lunch");
    EXPECT_EQ(updated.first().second.title(), "Team lunch");
    // The callback writes into a local list that is destroyed before the library is, so it must be
    // detached first.
    calendars->eventsChange.unsubscribe(&updated);
    calendars->waitUntilFinished();
}

namespace {

/// Makes one store, and remembers the access it was handed.
class CalendarManagerStandardStoreTestsMaker final : public platform::CalendarFolderStoreMaker {
public:
    std::shared_ptr<platform::CalendarStore> makeStore(const platform::UserDefaults &,
                                                       std::shared_ptr<platform::CalendarAccess> access) const override {
        // Stays null until a store is asked for, which lets the test tell that the manager really
        // came through this maker.
        handedAccess = access;
        return store;
    }
    // Made once and returned on each call, so the test can compare pointers instead of contents.
    std::shared_ptr<platform::CalendarStore> store = std::make_shared<platform::MemoryCalendarStore>();
    // Mutable because makeStore() is const but has to record its argument.
    mutable std::shared_ptr<platform::CalendarAccess> handedAccess;
};

} // namespace

// The standard manager takes its store from the installed maker (the calendar
// folders' library, loaded on first use); where there is none, as when that
// library is missing, the manager sets up without a store and reports no
// access instead of failing the library.
TEST(CalendarManagerStandardStoreTests, theStandardManagerTakesItsStoreFromTheInstalledMaker) {
    librarytests::ScratchDefaults defaults;
    const auto standIn = std::make_shared<CalendarManagerStandardStoreTestsMaker>();
    struct Case {
        const char *name;
        std::shared_ptr<const platform::CalendarFolderStoreMaker> maker;
        std::shared_ptr<platform::CalendarStore> expectedStore;
    };
    const Case cases[] = {
        {"no maker", nullptr, nullptr},
        {"a stand-in maker", standIn, standIn->store},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // install() returns the maker it replaces, which the guard below puts back at the end of
        // each round, after that round's library is released.
        const std::shared_ptr<const platform::CalendarFolderStoreMaker> before =
            platform::CalendarFolderStoreMaker::install(test.maker);
        struct Restore {
            std::shared_ptr<const platform::CalendarFolderStoreMaker> maker;
            ~Restore() { (void)platform::CalendarFolderStoreMaker::install(maker); }
        } restore{before};

        testsupport::ScratchFolder libraryFolder;
        const auto library = calendarLibrary(libraryFolder);
        const std::shared_ptr<ondrix::CalendarManager> calendars = library->calendarManager();
        // Holds in both cases: a missing store must not cost the library its calendar manager.
        ASSERT_TRUE(calendars);
        // Compares the pointers, so without a maker both sides are null.
        EXPECT_EQ(calendars->eventStore(), test.expectedStore);
        if (!test.expectedStore)
            EXPECT_EQ(calendars->eventAuthorizationStatus(), platform::CalendarAuthorizationStatus::notDetermined);
        else
            EXPECT_TRUE(standIn->handedAccess);
        calendars->waitUntilFinished();
    }
}
