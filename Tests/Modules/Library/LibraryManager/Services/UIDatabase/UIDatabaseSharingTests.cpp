// One UI database, several programs: the catch-up with changes
// that reached a store but not the database, and two stacks over one file.
#include <QDir>
#include <QFileInfo>
#include <functional>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Manifest/ManifestQuery.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Database/SQLiteLogsAtClose.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Platform/Dates/Date.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

using testsupport::s;

/// The library as the automation program opens it (no revision manager),
/// or as the application does.
std::shared_ptr<LibraryManager> openLibrary(const QString &root, bool withRevisions = false) {
    QList<LibraryComponentType> components{LibraryComponentType::storeManager};
    if (withRevisions)
        components.append(LibraryComponentType::revisionManager);
    auto manager = LibraryManager::create(RootsConfiguration::custom(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root)),
                                          components,
                                          QList<LibraryServiceType>{LibraryServiceType::uiDatabase},
                                          LibraryComponentRegistry::standard());
    manager->setup();
    manager->awake();
    manager->start(false);
    return manager;
}

/// Writes a project with one note straight into its store, as the share
/// window does (or as a program killed before its database commit left it).
void writeNoteToStoreOnly(LibraryManager &manager, const QString &noteIdentifier, const QString &title) {
    const auto stores = manager.component<StoreManager>();
    const std::shared_ptr<Store> store = stores->storeExists(s("P")) ? stores->store(s("P"), true) : stores->make(s("P"));
    Document project = Document::withIdentifier(s("P"));
    project.setTitle(s("Project"));
    store->save(project);
    Section note;
    note.setIdentifier(noteIdentifier);
    note.setTitle(title);
    note.setStoreIdentifier(s("P"));
    store->save(note);
}

QStringList mirroredNoteTitles(UIDatabase &database) {
    QStringList titles;
    database.performAndWaitThrowingError([&] {
        for (const QVariantMap &dictionary : database.propertyDictionaries(UIDatabaseModel::section, nullptr, {}, 0))
            titles.append(dictionary.value(s("title")).toString());
    });
    titles.sort();
    return titles;
}

/// Lets the revision manager hand over what it holds and the database apply it.
void processRevisions(LibraryManager &manager) {
    const auto revisions = manager.component<RevisionManager>();
    revisions->processQueuedUpdates();
    revisions->waitUntilFinished(true);
    manager.uiDatabase()->waitUntilFinished();
}

/// Writes a project of its own store with one note titled `title` into the
/// store alone, as another program does.
void writeToStoreOnly(LibraryManager &manager, const QString &storeIdentifier, const QString &title) {
    const auto stores = manager.component<StoreManager>();
    const std::shared_ptr<Store> store =
        stores->storeExists(storeIdentifier) ? stores->store(storeIdentifier, true) : stores->make(storeIdentifier);
    Document project = Document::withIdentifier(storeIdentifier);
    project.setTitle(storeIdentifier);
    store->save(project);
    Section note;
    note.setIdentifier(title);
    note.setTitle(title);
    note.setStoreIdentifier(storeIdentifier);
    store->save(note);
}

/// A library at `root` whose stores P and Q each hold one note ("In P",
/// "In Q") that reached them only, not the database.
void writeOneNoteIntoPAndQ(const QString &root) {
    ASSERT_TRUE(QDir().mkpath(root));
    const auto manager = openLibrary(root);
    writeToStoreOnly(*manager, s("P"), s("In P"));
    writeToStoreOnly(*manager, s("Q"), s("In Q"));
    manager->tearDown();
}

/// From here until it goes, the clock runs a minute ahead, so that the
/// changes made before lie behind the marks a start then records.
class ClockAMinuteAhead {
public:
    ClockAMinuteAhead() {
        platform::Date::setNowProvider([ahead = m_date] { return ahead; });
    }
    ~ClockAMinuteAhead() { platform::Date::setNowProvider({}); }
    /// The time the clock shows.
    [[nodiscard]] platform::Date date() const { return m_date; }
    ClockAMinuteAhead(const ClockAMinuteAhead &) = delete;
    ClockAMinuteAhead &operator=(const ClockAMinuteAhead &) = delete;

private:
    platform::Date m_date = platform::Date::now().addingTimeInterval(60);
};

} // namespace

// Before: a library with a revision manager took a change of its own device
// to a store it had saved to as one already in the database, and marked it
// processed; written by another program of the device (the share window, a
// program killed before its database commit), it stayed missing for good.
TEST(UIDatabaseSharingTests, AChangeOnlyInAStoreReachesTheDatabaseOfALibraryWithRevisionsAtTheNextOpen) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QString root = folder.filePath(s("library"));
    ASSERT_TRUE(QDir().mkpath(root));
    {
        const auto manager = openLibrary(root, true);
        const auto database = manager->uiDatabase();
        database->performAndWaitThrowingError([&] {
            database->upsert(UIDatabaseModel::document, {{s("identifier"), s("P")}, {s("storeIdentifier"), s("P")},
                                                         {s("title"), s("Project")}});
            database->upsert(UIDatabaseModel::section, {{s("identifier"), s("N1")}, {s("storeIdentifier"), s("P")},
                                                        {s("documentIdentifier"), s("P")}, {s("title"), s("Saved here")}});
        });
        database->save(SaveContext());
        processRevisions(*manager);
        // Another program of this device writes the store alone.
        writeNoteToStoreOnly(*manager, s("N2"), s("Written elsewhere"));
        processRevisions(*manager);
        manager->tearDown();
    }
    const auto manager = openLibrary(root, true);
    manager->uiDatabase()->waitUntilFinished();
    EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), QStringList({s("Saved here"), s("Written elsewhere")}));
    // Handed over again by the revision manager, each note stays one.
    processRevisions(*manager);
    EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), QStringList({s("Saved here"), s("Written elsewhere")}));
    manager->tearDown();
}

// Before: a change in the store's log that never reached the database
// stayed missing for good when no revision manager ran (every automation
// program), and later links answered "Target was not found".
TEST(UIDatabaseSharingTests, AChangeOnlyInAStoreReachesTheDatabaseAtTheNextOpen) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QString root = folder.filePath(s("library"));
    ASSERT_TRUE(QDir().mkpath(root));
    {
        const auto manager = openLibrary(root);
        writeNoteToStoreOnly(*manager, s("N1"), s("First"));
        EXPECT_TRUE(mirroredNoteTitles(*manager->uiDatabase()).isEmpty());
        manager->tearDown();
    }
    {
        const auto manager = openLibrary(root);
        EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), QStringList({s("First")}));
        // A later change of the same store, after the database caught up.
        writeNoteToStoreOnly(*manager, s("N2"), s("Second"));
        manager->tearDown();
    }
    const auto manager = openLibrary(root);
    // Each once, however often the changes were read again.
    EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), QStringList({s("First"), s("Second")}));
    manager->tearDown();
}

// The catch-up at each start asks a store's file whether it holds anything
// new before opening the store: opening every store of the library was a
// fifth of an automation link's time. The clock runs a minute ahead from
// the second open, so that the changes made before lie behind the marks.
TEST(UIDatabaseSharingTests, AStartOpensOnlyTheStoresWithChangesSinceTheLastCatchUp) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QString root = folder.filePath(s("library"));
    ASSERT_NO_FATAL_FAILURE(writeOneNoteIntoPAndQ(root));
    const ClockAMinuteAhead ahead;
    {
        // Reads both stores, and marks the database as far as the minute ahead.
        const auto manager = openLibrary(root);
        EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), QStringList({s("In P"), s("In Q")}));
        manager->tearDown();
    }
    {
        const auto manager = openLibrary(root);
        const auto stores = manager->component<StoreManager>();
        EXPECT_FALSE(stores->isStoreOpen(s("P")));
        EXPECT_FALSE(stores->isStoreOpen(s("Q")));
        EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), QStringList({s("In P"), s("In Q")}));
        // Another program writes one store alone.
        writeToStoreOnly(*manager, s("Q"), s("Again in Q"));
        manager->tearDown();
    }
    const auto manager = openLibrary(root);
    const auto stores = manager->component<StoreManager>();
    EXPECT_FALSE(stores->isStoreOpen(s("P")));
    EXPECT_TRUE(stores->isStoreOpen(s("Q")));
    EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), QStringList({s("Again in Q"), s("In P"), s("In Q")}));
    manager->tearDown();
}

// The stores' files are all looked at before any store is read: with many
// stores, each of those another program wrote in between, and only those,
// is read and reaches the database.
TEST(UIDatabaseSharingTests, AStartReadsEveryStoreAnotherProgramWroteAmongManyUnchangedOnes) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QString root = folder.filePath(s("library"));
    ASSERT_TRUE(QDir().mkpath(root));
    QStringList projects;
    for (int index = 0; index < 8; ++index)
        projects.append(s("P%1").arg(index));
    QStringList titles;
    {
        const auto manager = openLibrary(root);
        for (const QString &project : std::as_const(projects)) {
            writeToStoreOnly(*manager, project, s("In ") + project);
            titles.append(s("In ") + project);
        }
        manager->tearDown();
    }
    const ClockAMinuteAhead ahead;
    {
        const auto manager = openLibrary(root);
        titles.sort();
        EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), titles);
        // Another program writes every other store alone.
        for (qsizetype index = 1; index < projects.size(); index += 2) {
            writeToStoreOnly(*manager, projects[index], s("Again in ") + projects[index]);
            titles.append(s("Again in ") + projects[index]);
        }
        manager->tearDown();
    }
    const auto manager = openLibrary(root);
    const auto stores = manager->component<StoreManager>();
    for (qsizetype index = 0; index < projects.size(); ++index)
        EXPECT_EQ(stores->isStoreOpen(projects[index]), index % 2 == 1) << projects[index].toStdString();
    titles.sort();
    EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), titles);
    manager->tearDown();
}

// A start passes over a store whose write mark is the one its database
// recorded at the last catch-up. Here another program's write into P is
// under way while a start catches up: that start's look sees nothing of it,
// so it must not take P's mark as covering it, or the write, committed
// right after, would be passed over at every later start.
TEST(UIDatabaseSharingTests, AWriteUnderWayDuringACatchUpIsReadAtTheNextStart) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QString root = folder.filePath(s("library"));
    ASSERT_NO_FATAL_FAILURE(writeOneNoteIntoPAndQ(root));
    const ClockAMinuteAhead ahead;
    {
        // Reads both stores and records their marks.
        const auto writer = openLibrary(root);
        EXPECT_EQ(mirroredNoteTitles(*writer->uiDatabase()), QStringList({s("In P"), s("In Q")}));
        const std::shared_ptr<Store> store = writer->component<StoreManager>()->store(s("P"), true);
        {
            orvex::ChangeLogStore::Batch batch(*store);
            Section note;
            note.setIdentifier(s("During"));
            note.setTitle(s("Written during a start"));
            note.setStoreIdentifier(s("P"));
            store->save(note);
            const auto reader = openLibrary(root);
            EXPECT_EQ(mirroredNoteTitles(*reader->uiDatabase()), QStringList({s("In P"), s("In Q")}));
            reader->tearDown();
            batch.commit();
        }
        writer->tearDown();
    }
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const auto manager = openLibrary(root);
        EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()),
                  QStringList({s("In P"), s("In Q"), s("Written during a start")}));
        // Q, unchanged, is not opened at either start.
        EXPECT_FALSE(manager->component<StoreManager>()->isStoreOpen(s("Q")));
        manager->tearDown();
    }
}

// A catch-up reads again the changes stamped in the few seconds before the
// last one only if they were written after it (a write under way then, a
// device whose clock is behind): the ones it read are not applied again at
// every start. Here another device's change, stamped before the last
// catch-up began, arrives after it.
TEST(UIDatabaseSharingTests, AChangeStampedBeforeTheLastCatchUpButWrittenAfterItReachesTheDatabase) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QString root = folder.filePath(s("library"));
    ASSERT_TRUE(QDir().mkpath(root));
    {
        const auto manager = openLibrary(root);
        writeNoteToStoreOnly(*manager, s("N1"), s("First"));
        manager->tearDown();
    }
    const ClockAMinuteAhead ahead;
    QString titleKey;
    {
        const auto manager = openLibrary(root);
        EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), QStringList({s("First")}));
        const std::shared_ptr<Store> store = manager->component<StoreManager>()->store(s("P"), true);
        for (const orvex::ChangeRecord &record : store->fetchChangesSinceTimestamp(orvex::Timestamp::distantPast().numberValue()))
            if (record.key().startsWith(s("Section:N1:")) && record.key().endsWith(s(":title")))
                titleKey = record.key();
        ASSERT_FALSE(titleKey.isEmpty());
        // Stamped two seconds before this start's catch-up, written after it.
        const qint64 stamped = orvex::Timestamp(ahead.date()).numberValue() - 2'000'000;
        store->appendChanges({orvex::ChangeRecord(titleKey, s("Renamed elsewhere"), stamped)}, s("OTHER-DEVICE"));
        manager->tearDown();
    }
    const auto manager = openLibrary(root);
    EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), QStringList({s("Renamed elsewhere")}));
    manager->tearDown();
}

// A save puts the stores it writes on the pending-update list while it
// writes them; once their manifest is updated they leave it, and the
// manifest holds the write.
TEST(UIDatabaseSharingTests, ASavesStoresLeaveThePendingListOnceTheirManifestIsUpdated) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QString root = folder.filePath(s("library"));
    ASSERT_TRUE(QDir().mkpath(root));
    const auto manager = openLibrary(root);
    const auto stores = manager->component<StoreManager>();
    const auto database = manager->uiDatabase();
    database->performAndWaitThrowingError([&] {
        database->upsert(UIDatabaseModel::document, {{s("identifier"), s("P")}, {s("storeIdentifier"), s("P")},
                                                     {s("title"), s("Project")}});
        database->upsert(UIDatabaseModel::section, {{s("identifier"), s("N1")}, {s("storeIdentifier"), s("P")},
                                                    {s("documentIdentifier"), s("P")}, {s("title"), s("Saved")}});
    });
    const qint64 before = orvex::Timestamp::now().numberValue();
    database->save(SaveContext());
    stores->waitUntilFinished();
    EXPECT_EQ(platform::UserDefaults::standard().stringArray(StoreManager::storesNeedingManifestUpdateKey()).value_or(QStringList()),
              QStringList());
    const QList<StoreManagerManifestEntry> entries =
        stores->manifest()->entries(ManifestQuery().require(s("P"), s("storeIdentifier")));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_GE(entries.first().timestamp().numberValue(), before);
    EXPECT_EQ(mirroredNoteTitles(*database), QStringList({s("Saved")}));
    manager->tearDown();
}

TEST(UIDatabaseSharingTests, TwoLibrariesOverOneDatabaseBothSaveTheirNotes) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QString root = folder.filePath(s("library"));
    ASSERT_TRUE(QDir().mkpath(root));
    const auto first = openLibrary(root);
    const auto second = openLibrary(root);
    const auto upsertNote = [](UIDatabase &database, const QString &identifier, const QString &title) {
        database.performAndWaitThrowingError([&] {
            database.upsert(UIDatabaseModel::section,
                            {{s("identifier"), identifier}, {s("storeIdentifier"), s("P")}, {s("title"), title}});
        });
        database.save(SaveContext());
    };
    for (int round = 0; round < 3; ++round) {
        ASSERT_NO_THROW(upsertNote(*first->uiDatabase(), s("A%1").arg(round), s("a%1").arg(round)));
        ASSERT_NO_THROW(upsertNote(*second->uiDatabase(), s("B%1").arg(round), s("b%1").arg(round)));
    }
    EXPECT_EQ(mirroredNoteTitles(*second->uiDatabase()),
              QStringList({s("a0"), s("a1"), s("a2"), s("b0"), s("b1"), s("b2")}));
    EXPECT_TRUE(QFileInfo::exists(first->uiDatabase()->writeLockPath()));
    first->tearDown();
    second->tearDown();
}

namespace {

/// Another writer of store P, and when it writes: before the save (after
/// this start's catch-up), or between the save's store write and its
/// database commit.
struct UIDatabaseSharingOtherWriteCase {
    const char *name;
    std::function<void(LibraryManager &)> write;
    bool betweenStoreWriteAndCommit;
    QStringList titlesAtNextStart;
};

void uiDatabaseSharingRenameFirstFromAnotherDevice(LibraryManager &manager) {
    const std::shared_ptr<Store> store = manager.component<StoreManager>()->store(s("P"), true);
    QString titleKey;
    for (const orvex::ChangeRecord &record : store->fetchChangesSinceTimestamp(orvex::Timestamp::distantPast().numberValue()))
        if (record.key().startsWith(s("Section:N1:")) && record.key().endsWith(s(":title")))
            titleKey = record.key();
    ASSERT_FALSE(titleKey.isEmpty());
    // Stamped before the save's write, written after it.
    const qint64 stamped = orvex::Timestamp::now().numberValue() - 2'000'000;
    store->appendChanges({orvex::ChangeRecord(titleKey, s("Renamed elsewhere"), stamped)}, s("OTHER-DEVICE"));
}

} // namespace

// A save writes its note into the store and the database: the next start
// neither opens that store nor applies the note again (an automation link
// used to apply the last link's note at every start). A change another
// writer put into the store before the save's write, or after it but before
// the database committed, still reaches the database at the next start.
TEST(UIDatabaseSharingTests, ASavesOwnWriteIsNotReadAgainButAnotherWritersChangeIs) {
    const auto writeSecond = [](LibraryManager &manager) { writeNoteToStoreOnly(manager, s("N2"), s("Written elsewhere")); };
    const UIDatabaseSharingOtherWriteCase cases[] = {
        {"nobody else", nullptr, false, {s("First"), s("Saved here")}},
        {"before the save", writeSecond, false, {s("First"), s("Saved here"), s("Written elsewhere")}},
        {"between store write and commit", writeSecond, true, {s("First"), s("Saved here"), s("Written elsewhere")}},
        {"stamped earlier, between store write and commit", uiDatabaseSharingRenameFirstFromAnotherDevice, true,
         {s("Renamed elsewhere"), s("Saved here")}},
    };
    // Ended as the application ends, or as an automation link does: leaving
    // the logs for the next program, so the files look as the save left them.
    for (const bool leavingLogs : {false, true}) {
        for (const UIDatabaseSharingOtherWriteCase &testCase : cases) {
            SCOPED_TRACE(testCase.name);
            SCOPED_TRACE(leavingLogs ? "leaving the logs" : "folding the logs in");
            librarytests::ScratchDefaults defaults;
            testsupport::ScratchFolder folder;
            const QString root = folder.filePath(s("library"));
            ASSERT_TRUE(QDir().mkpath(root));
            {
                const auto manager = openLibrary(root);
                writeNoteToStoreOnly(*manager, s("N1"), s("First"));
                manager->tearDown();
            }
            {
                // The catch-up marks the store; then the save.
                const auto manager = openLibrary(root);
                const auto database = manager->uiDatabase();
                ASSERT_EQ(mirroredNoteTitles(*database), QStringList({s("First")}));
                if (testCase.write && !testCase.betweenStoreWriteAndCommit)
                    testCase.write(*manager);
                platform::NotificationToken token;
                if (testCase.write && testCase.betweenStoreWriteAndCommit)
                    token = platform::NotificationCenter::defaultCenter().addObserver(
                        UIDatabase::didUpdateTULStoresNotification, database.get(),
                        [&](const platform::Notification &) { testCase.write(*manager); });
                database->performAndWaitThrowingError([&] {
                    database->upsert(UIDatabaseModel::section,
                                     {{s("identifier"), s("N3")}, {s("storeIdentifier"), s("P")},
                                      {s("documentIdentifier"), s("P")}, {s("title"), s("Saved here")}});
                });
                database->save(SaveContext());
                platform::NotificationCenter::defaultCenter().removeObserver(token);
                // As an automation program ends: the store's manifest entry is
                // written, so the next start has no reason of its own to open P.
                manager->waitUntilFinished();
                if (leavingLogs)
                    orvex::leaveLogsOfOpenDatabasesAtClose();
                manager->tearDown();
            }
            const auto manager = openLibrary(root);
            EXPECT_EQ(manager->component<StoreManager>()->isStoreOpen(s("P")), testCase.write != nullptr);
            EXPECT_EQ(mirroredNoteTitles(*manager->uiDatabase()), testCase.titlesAtNextStart);
            manager->tearDown();
        }
    }
}
