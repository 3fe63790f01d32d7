/*
 * Follows the store manager through its whole life: registering store folders, opening and making
 * stores, recording changes, suspending, deleting, and recovering from damaged files. A write
 * normally marks its store as pending, is recorded in the manifest under the writing device, and
 * is handed to the revision manager, after which the mark is removed. Many tests break that path
 * at one point and check that the next start picks up the rest. To do so they end one library in
 * an inner scope, alter the files or defaults, and open another over the same folder. The first
 * library must be fully closed by then.
 */
#include "LibraryManager/Components/BucketManager/StoreManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/StoreError.h"
#include "LibraryManager/Components/BucketManager/StoreManagerError.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/Preferences/PreferencesLog.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreManagerTestSupport.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "Platform/ChildProcessSupport.h"
#include "Platform/Values/Value.h"

using namespace ondrix;
using namespace storemanagertests;

namespace {

// Holds no library, since many tests open several in turn on the same path and some must prepare
// the folder first.
class StoreManagerTests : public ::testing::Test {
protected:
    [[nodiscard]] QString libraryPath() const { return defaults.folder().filePath(QStringLiteral("Library")); }

    librarytests::ScratchDefaults defaults;
};

// Hidden names are included, because deleted, damaged and half-made stores are kept under names
// that start with a dot. The list is sorted, so it can be compared directly.
QStringList entryNames(const QString &path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST_F(StoreManagerTests, SetupRegistersOnlyStoreEntriesAndOpensNone) {
    TestLibrary library(libraryPath());
    const QString stores = library.storesPath();
    // Of these names just the first two are visible and carry a known store extension. The others
    // fail for an unknown extension, a leading dot or having none at all.
    for (const QString &name : {QStringLiteral("P1.ondrix-document"), QStringLiteral("Settings.ondrix-settings"),
                                QStringLiteral("notes.txt"), QStringLiteral(".hidden.ondrix-document"),
                                QStringLiteral("Folder")})
        QDir().mkpath(stores + QLatin1Char('/') + name);
    QFile(stores + QStringLiteral("/plain.ondrix-unknown")).open(QIODevice::WriteOnly);

    // Stops after setup, because the next step would make the standard stores and change what is
    // counted.
    library.manager->setup();
    const auto manager = library.stores();
    EXPECT_EQ(manager->storeIdentifiers(), (QSet<QString>{QStringLiteral("P1"), QStringLiteral("Settings")}));
    // Counts opened stores, not registered ones, so it is still zero although two stores are
    // known.
    EXPECT_EQ(manager->storeCount(), 0);
    // Each registered store without entries gets a placeholder.
    const QList<StoreManagerManifestEntry> entries = library.allEntries();
    ASSERT_EQ(entries.size(), 2);
    for (const StoreManagerManifestEntry &entry : entries)
        EXPECT_TRUE(entry.isPlaceholder());
}

TEST_F(StoreManagerTests, StoreURLsTakeTheirExtensionFromTheExactIdentifier) {
    TestLibrary library(libraryPath());
    library.manager->setup();
    const auto manager = library.stores();
    const struct {
        const char *identifier;
        const char *file;
    } cases[] = {{"Settings", "Settings.ondrix-settings"}, {"settings", "settings.ondrix-document"},
                 {"Templates", "Templates.ondrix-templates"}, {"System", "System.ondrix-system"},
                 {"General", "General.ondrix-document"},   {"A1B2", "A1B2.ondrix-document"}};
    for (const auto &c : cases)
        EXPECT_EQ(manager->storeURL(QString::fromLatin1(c.identifier)).toLocalFile(),
                  library.storesPath() + QLatin1Char('/') + QString::fromLatin1(c.file))
            << c.identifier;
    // The identifier becomes a file name, so one that contains a path separator or is empty must
    // be refused before a path is built from it.
    for (const char *unsafe : {"../escape", "a/b", ""})
        EXPECT_THROW((void)manager->storeURL(QString::fromLatin1(unsafe)), StoreError) << unsafe;
}

TEST_F(StoreManagerTests, AwakeMakesTheMissingStandardStoresOnly) {
    TestLibrary library(libraryPath());
    // An empty folder with the right name is enough to count as existing, so awake must leave this
    // one alone.
    QDir().mkpath(library.storesPath() + QStringLiteral("/Settings.ondrix-settings"));
    library.manager->setup();
    library.manager->awake();
    EXPECT_EQ(entryNames(library.storesPath()),
              (QStringList{QStringLiteral("General.ondrix-document"), QStringLiteral("Settings.ondrix-settings"),
                           QStringLiteral("System.ondrix-system"), QStringLiteral("Templates.ondrix-templates")}));
    // The three made ones were opened; the existing one was not.
    EXPECT_EQ(library.stores()->storeCount(), 3);
    EXPECT_EQ(library.stores()->storeCount(StoreType::settings), 0);
}

TEST_F(StoreManagerTests, OpeningTwiceGivesOneObjectObservedOnce) {
    TestLibrary library(libraryPath(), false);
    // Written before the library opens, so that setup finds the folder and registers P2.
    writeAsDevice(library.storesPath(), QStringLiteral("P2.ondrix-document"), QStringLiteral("OTHER"),
                  {{QStringLiteral("Document:P2:title"), QStringLiteral("x")}});
    library.open();
    const auto manager = library.stores();
    const auto unloaded = manager->store(QStringLiteral("P2"), false);
    EXPECT_FALSE(unloaded->isLoaded());
    const auto loaded = manager->store(QStringLiteral("P2"), true);
    // Asking for a loaded store must load the object handed out before, not make a second one for
    // the same files.
    EXPECT_EQ(unloaded, loaded);
    EXPECT_TRUE(loaded->isLoaded());
    // A torn-down store is loaded again by the next request, still observed once.
    loaded->tearDownNow();
    // A second subscription made by this reload would show up below as a second log line for one
    // write.
    EXPECT_EQ(manager->store(QStringLiteral("P2"), true), loaded);
    EXPECT_TRUE(loaded->isLoaded());
    EXPECT_EQ(manager->store(QStringLiteral("Unregistered"), true), nullptr);

    // While suspended each notification the manager hears leaves one line in
    // the preferences log: one write, one line.
    PreferencesLog::setIsActive(true);
    // Removes lines left from opening, so the count covers the write alone.
    PreferencesLog::clear();
    library.manager->suspend();
    loaded->setEntriesFromDictionary({{QStringLiteral("Document:P2:title"), QStringLiteral("y")}});
    const QStringList lines = PreferencesLog::retrieve().filter(QStringLiteral("P2"));
    // The switch is shared by the whole process, so it is turned off again before a check can end
    // the test.
    PreferencesLog::setIsActive(false);
    EXPECT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pendingStores(), QStringList{QStringLiteral("P2")});
}

TEST_F(StoreManagerTests, AWriteReachesTheManifestAndTheRevisionManager) {
    TestLibrary library(libraryPath());
    library.open();
    const auto store = library.stores()->make(QStringLiteral("P1"));
    // The returned value is the timestamp of the change. The manifest entry and the hand-over must
    // both carry exactly this number.
    const qint64 written = store->setEntriesFromDictionary({{QStringLiteral("Document:P1:title"), QStringLiteral("A")}});
    library.settle();

    const QList<StoreManagerManifestEntry> entries = library.entries(QStringLiteral("P1"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().deviceIdentifier(), library.deviceIdentifier());
    EXPECT_EQ(entries.first().timestamp().numberValue(), written);
    EXPECT_EQ(entries.first().storeTypeValue(), QStringLiteral("ondrix-document"));
    // The manifest is settled by now, but the hand-over travels separately and has to be waited
    // for.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return library.revisions()->handed(QStringLiteral("schedule"), QStringLiteral("P1"))
            .contains(Handed{QStringLiteral("schedule"), QStringLiteral("P1"), library.deviceIdentifier(), written});
    }));
    // The pending mark must be gone once the change is recorded; otherwise the next start would
    // record it again.
    EXPECT_FALSE(pendingStores().contains(QStringLiteral("P1")));
}

TEST_F(StoreManagerTests, ChangesOfManyStoresInARowAreAllRecordedAndLeaveNonePending) {
    // Marks are taken off the pending list together: none may go before its
    // store's latest change is in the manifest, and none may stay.
    TestLibrary library(libraryPath());
    library.open();
    QHash<QString, qint64> latest;
    QList<std::shared_ptr<Store>> stores;
    for (int index = 0; index < 12; ++index)
        stores.append(library.stores()->make(QStringLiteral("P%1").arg(index)));
    // Two rounds over twelve stores give 24 writes in quick succession. The second round replaces
    // each store's expected timestamp, so an entry that stopped at round 0 fails below.
    for (int round = 0; round < 2; ++round)
        for (const std::shared_ptr<Store> &store : stores)
            latest[store->identifier()] = store->setEntriesFromDictionary(
                {{QStringLiteral("Document:%1:title").arg(store->identifier()), QStringLiteral("r%1").arg(round)}});
    library.settle();

    EXPECT_TRUE(pendingStores().isEmpty());
    for (auto it = latest.cbegin(); it != latest.cend(); ++it) {
        const QList<StoreManagerManifestEntry> entries = library.entries(it.key());
        ASSERT_EQ(entries.size(), 1) << it.key().toStdString();
        EXPECT_EQ(entries.first().timestamp().numberValue(), it.value()) << it.key().toStdString();
    }
}

TEST_F(StoreManagerTests, AnEntryLeftTwiceByAnInterruptedUpdateIsMendedByTheNext) {
    TestLibrary library(libraryPath());
    library.open();
    const auto store = library.stores()->make(QStringLiteral("P1"));
    store->setEntriesFromDictionary({{QStringLiteral("Document:P1:title"), QStringLiteral("A")}});
    library.settle();
    // A process that ended between writing the new entry and removing the old one.
    library.stores()->manifest()->insert(StoreManagerManifestEntry(QStringLiteral("P1"), QStringLiteral("ondrix-document"),
                                                                   library.deviceIdentifier(), orvex::Timestamp(1), false));
    ASSERT_EQ(library.entries(QStringLiteral("P1")).size(), 2);

    const qint64 written = store->setEntriesFromDictionary({{QStringLiteral("Document:P1:title"), QStringLiteral("B")}});
    library.settle();
    const QList<StoreManagerManifestEntry> entries = library.entries(QStringLiteral("P1"));
    // The next update must remove both older entries, not just one, and leave a single entry with
    // the new timestamp.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().timestamp().numberValue(), written);
}

TEST_F(StoreManagerTests, StartResolvesPlaceholdersIntoOneEntryPerDevice) {
    TestLibrary library(libraryPath());
    // Two devices write into the same folder before the library has seen it, so the manifest has
    // no entry for the store when setup runs.
    writeAsDevice(library.storesPath(), QStringLiteral("P1.ondrix-document"), QStringLiteral("DEVICE-A"),
                  {{QStringLiteral("Document:P1:title"), QStringLiteral("a")}});
    writeAsDevice(library.storesPath(), QStringLiteral("P1.ondrix-document"), QStringLiteral("DEVICE-B"),
                  {{QStringLiteral("Document:P1:title"), QStringLiteral("b")}});
    library.open();
    library.settle();

    QStringList devices;
    // The placeholder names no real device. Start has to read the store to learn that two devices
    // wrote to it and put one entry for each in its place.
    for (const StoreManagerManifestEntry &entry : library.entries(QStringLiteral("P1")))
        devices.append(entry.deviceIdentifier());
    devices.sort();
    EXPECT_EQ(devices, (QStringList{QStringLiteral("DEVICE-A"), QStringLiteral("DEVICE-B")}));
    for (const StoreManagerManifestEntry &entry : library.allEntries())
        EXPECT_FALSE(entry.isPlaceholder()) << entry.storeIdentifier().toStdString();
    // Just the two writing devices are expected; this library's own identifier must not be among
    // them.
    EXPECT_EQ(library.stores()->foreignDeviceIdentifiers(),
              (QSet<QString>{QStringLiteral("DEVICE-A"), QStringLiteral("DEVICE-B")}));
    // One hand-over per device, so two in all, and they may arrive after settle() has returned.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return library.revisions()->handed(QStringLiteral("schedule"), QStringLiteral("P1")).size() >= 2; }));
}

TEST_F(StoreManagerTests, WithoutRevisionManagerStartDropsPlaceholdersUnopened) {
    TestLibrary library(libraryPath(), false);
    writeAsDevice(library.storesPath(), QStringLiteral("P1.ondrix-document"), QStringLiteral("DEVICE-A"),
                  {{QStringLiteral("Document:P1:title"), QStringLiteral("a")}});
    library.open();
    EXPECT_TRUE(library.entries(QStringLiteral("P1")).isEmpty());
    // Asks for the store without loading it, which shows whether start had opened it. Resolving
    // the placeholder would have needed that.
    EXPECT_EQ(library.stores()->store(QStringLiteral("P1"), false)->isLoaded(), false);
}

// Before: each start of a program without a revision manager wrote a
// placeholder for every store it had not written to, and dropped them again
// when it started: two manifest commits at every automation link.
TEST_F(StoreManagerTests, WithoutRevisionManagerSetupWritesNoPlaceholders) {
    TestLibrary library(libraryPath(), false);
    writeAsDevice(library.storesPath(), QStringLiteral("P1.ondrix-document"), QStringLiteral("DEVICE-A"),
                  {{QStringLiteral("Document:P1:title"), QStringLiteral("a")}});
    // Looks at the manifest between setup and start. After start the check would prove nothing, as
    // start drops placeholders anyway.
    library.manager->setup();
    EXPECT_TRUE(library.stores()->storeExists(QStringLiteral("P1")));
    EXPECT_TRUE(library.allEntries().isEmpty());
}

TEST_F(StoreManagerTests, RecordedEntriesAreHandedOverAgainAtEveryStart) {
    {
        TestLibrary library(libraryPath());
        library.open();
        library.stores()->make(QStringLiteral("P1"))->setEntriesFromDictionary(
            {{QStringLiteral("Document:P1:title"), QStringLiteral("A")}});
        library.settle();
        // Leaves a deletion entry in the manifest, so the next start has both a change and a
        // deletion to hand over.
        library.stores()->deleteStore(QStringLiteral("General"));
    }
    TestLibrary reopened(libraryPath());
    reopened.open();
    const auto receiver = reopened.revisions();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // A change recorded in an earlier run arrives as "distribute", while a fresh write arrives
        // as "schedule". Exactly one of each kind is expected per store.
        return receiver->handed(QStringLiteral("distribute"), QStringLiteral("P1")).size() == 1
            && receiver->handed(QStringLiteral("delete"), QStringLiteral("General")).size() == 1;
    }));
    // Stores with entries are not opened at start.
    EXPECT_FALSE(reopened.stores()->store(QStringLiteral("P1"), false)->isLoaded());
}

TEST_F(StoreManagerTests, ChangesWhileSuspendedWaitOnThePendingListUntilUnsuspended) {
    TestLibrary library(libraryPath());
    library.open();
    const auto store = library.stores()->make(QStringLiteral("P1"));
    library.manager->suspend();

    // While suspended, a write goes no further than the pending list. The second write must not
    // add P1 to that list again.
    const qint64 written = store->setEntriesFromDictionary({{QStringLiteral("Document:P1:title"), QStringLiteral("A")}});
    store->setEntriesFromDictionary({{QStringLiteral("Document:P1:note"), QStringLiteral("B")}});
    library.settle();
    EXPECT_EQ(pendingStores(), QStringList{QStringLiteral("P1")});
    // Empty although the store was made and written to, so making a store adds no entry by itself.
    EXPECT_TRUE(library.entries(QStringLiteral("P1")).isEmpty());

    library.manager->unsuspend();
    library.settle();
    EXPECT_TRUE(pendingStores().isEmpty());
    ASSERT_EQ(library.entries(QStringLiteral("P1")).size(), 1);
    // Both writes end in one entry that carries the later time, which is why it is above the
    // timestamp of the first write.
    EXPECT_GT(library.entries(QStringLiteral("P1")).first().timestamp().numberValue(), written);
}

TEST_F(StoreManagerTests, PendingStoresOfAnEarlierRunAreRecordedAtStart) {
    {
        TestLibrary library(libraryPath());
        library.open();
        (void)library.stores()->make(QStringLiteral("P1"));
    }
    // Written while no library is open, so nothing marks the store as changed; the list is set by
    // hand below.
    writeAsDevice(libraryPath() + QStringLiteral("/Stores"), QStringLiteral("P1.ondrix-document"), QStringLiteral("X"),
                  {{QStringLiteral("Document:P1:title"), QStringLiteral("a")}});
    platform::UserDefaults::standard().set(QStringList{QStringLiteral("P1"), QStringLiteral("Gone")},
                                           StoreManager::storesNeedingManifestUpdateKey());
    TestLibrary library(libraryPath());
    // There is no settle() after this: the pending stores must be dealt with by the time start
    // returns.
    library.open();
    EXPECT_TRUE(pendingStores().isEmpty());   // "Gone" cannot be found and leaves the list too
    bool sawX = false;
    for (const StoreManagerManifestEntry &entry : library.entries(QStringLiteral("P1")))
        sawX = sawX || entry.deviceIdentifier() == QStringLiteral("X");
    EXPECT_TRUE(sawX);
}

TEST_F(StoreManagerTests, AStoreWhoseTimestampsCannotBeReadStaysPending) {
    {
        TestLibrary library(libraryPath());
        library.open();
        library.stores()->make(QStringLiteral("P1"))->setEntriesFromDictionary(
            {{QStringLiteral("Document:P1:title"), QStringLiteral("A")}});
        library.settle();
    }
    // The store's database is damaged while the library is closed.
    const QString folder = libraryPath() + QStringLiteral("/Stores/P1.ondrix-document");
    // Every file of the store is overwritten, so nothing is left from which its timestamps could
    // be read.
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'x'));
    }
    platform::UserDefaults::standard().set(QStringList{QStringLiteral("P1")}, StoreManager::storesNeedingManifestUpdateKey());

    TestLibrary library(libraryPath());
    // Opening must get past the unreadable store. Unlike a store that cannot be found, this one
    // keeps its mark, so a later start tries again.
    library.open();
    EXPECT_EQ(pendingStores(), QStringList{QStringLiteral("P1")});
}

TEST_F(StoreManagerTests, DeletingLeavesOneDeletionEntryAndSchedulesTheDeletion) {
    TestLibrary library(libraryPath());
    library.open();
    const auto manager = library.stores();
    manager->make(QStringLiteral("P1"))->setEntriesFromDictionary({{QStringLiteral("Document:P1:title"), QStringLiteral("A")}});
    // Writing behind the manager's back gives P1 a second device. The manager has to be told to
    // look, or the manifest would still hold one entry.
    writeAsDevice(library.storesPath(), QStringLiteral("P1.ondrix-document"), QStringLiteral("OTHER"),
                  {{QStringLiteral("Document:P1:title"), QStringLiteral("B")}});
    manager->checkForLocalChanges(QStringLiteral("P1"));
    library.settle();   // syncing posted a change whose update runs on the cache queue
    ASSERT_EQ(library.entries(QStringLiteral("P1")).size(), 2);

    manager->deleteStore(QStringLiteral("P1"));
    const QList<StoreManagerManifestEntry> entries = library.entries(QStringLiteral("P1"));
    // The two device entries are replaced by one deletion entry under this device, so the deletion
    // is recorded once and not per device.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries.first().isDeletedByUser());
    EXPECT_EQ(entries.first().deviceIdentifier(), library.deviceIdentifier());
    EXPECT_EQ(entries.first().storeTypeValue(), QStringLiteral("ondrix-document"));
    EXPECT_FALSE(manager->storeExists(QStringLiteral("P1")));
    // Checked without waiting: the deletion is handed over before deleteStore() returns.
    EXPECT_EQ(library.revisions()->handed(QStringLiteral("delete"), QStringLiteral("P1")).size(), 1);
}

TEST_F(StoreManagerTests, AStoreMadeAgainRightAfterItsDeletionKeepsItsContent) {
    TestLibrary library(libraryPath());
    library.open();
    const auto manager = library.stores();
    // Files are removed in the background after deleteStore() returns, so a remade store could
    // lose its new files to that removal. Several rounds give the two more chances to meet.
    for (int round = 0; round < 5; ++round) {
        manager->make(QStringLiteral("P1"))->setEntriesFromDictionary(
            {{QStringLiteral("Document:P1:title"), QStringLiteral("old")}});
        manager->deleteStore(QStringLiteral("P1"));
        const auto remade = manager->make(QStringLiteral("P1"));
        remade->setEntriesFromDictionary({{QStringLiteral("Document:P1:title"), QStringLiteral("new %1").arg(round)}});

        // Wait until the removal of the deleted files has run.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const QStringList names = entryNames(library.storesPath());
            // Files waiting for removal have names that start with a dot, so none of those left
            // means the removal is done.
            return std::none_of(names.cbegin(), names.cend(), [](const QString &n) { return n.startsWith(QLatin1Char('.')); });
        }));
        // Closing the store makes the fetch below open its files again, so it shows what is really
        // on disk.
        remade->tearDownNow();
        const QList<orvex::ChangeRecord> records = remade->fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Document:"));
        // One record means that the old title did not come back with the remade store.
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.first().propertyList(), QVariant(QStringLiteral("new %1").arg(round)));
        manager->deleteStore(QStringLiteral("P1"));
    }
}

TEST_F(StoreManagerTests, FilesOfDeletedStoresLeftByAnEndedProcessGoAtSetup) {
    TestLibrary library(libraryPath());
    // The name ends like a store's, but the leading dot keeps it from being registered as P1.
    const QString leftover = library.storesPath() + QStringLiteral("/.deleted-1234-P1.ondrix-document");
    QDir().mkpath(leftover + QStringLiteral("/blobs"));
    library.open();
    EXPECT_FALSE(library.stores()->storeExists(QStringLiteral("P1")));
    // The removal runs in the background, so it is waited for rather than checked at once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !QFileInfo::exists(leftover); }));
}

TEST_F(StoreManagerTests, StoreFilesADeadProcessLeftHalfMadeGoWhenTheLibraryOpens) {
    TestLibrary library(libraryPath());
    QDir().mkpath(library.storesPath());
    // A download that died while making a store's file ahead of its place.
    const QString leftover = library.storesPath() + QStringLiteral("/.P1.ondrix-document.new-")
                             + QUuid::createUuid().toString(QUuid::Id128);
    // A half-made store comes as two files, the new one and a companion whose name ends in
    // "-hold". Both must go.
    for (const QString &file : {leftover, leftover + QStringLiteral("-hold")}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write(QByteArray(4096, 'x'));
    }
    library.open();
    EXPECT_FALSE(library.stores()->storeExists(QStringLiteral("P1")));
    // Looked for in the background, done once the work queued at start is.
    library.stores()->waitUntilFinished();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(leftover + QStringLiteral("-hold")));
}

TEST_F(StoreManagerTests, DeletingAStoreWhoseFilesAreGoneThrowsAndKeepsItRegistered) {
    TestLibrary library(libraryPath());
    library.open();
    const auto manager = library.stores();
    (void)manager->make(QStringLiteral("P1"));
    // Takes the files away behind the manager's back, so the store is registered but has nothing
    // left to delete.
    QDir(library.storesPath() + QStringLiteral("/P1.ondrix-document")).removeRecursively();
    try {
        manager->deleteStore(QStringLiteral("P1"));
        FAIL() << "no error";
    } catch (const StoreManagerError &error) {
        EXPECT_EQ(error.errorCase(), StoreManagerError::Case::storeNotFound);
        EXPECT_EQ(error.identifier(), QStringLiteral("P1"));
    }
    EXPECT_TRUE(manager->storeExists(QStringLiteral("P1")));
    // The failed deletion must not reach the revision manager, or a store that is still registered
    // would be announced as deleted.
    EXPECT_TRUE(library.revisions()->handed(QStringLiteral("delete"), QStringLiteral("P1")).isEmpty());

    // An unregistered identifier is only logged, and its deletion still scheduled.
    librarytests::LogCapture log;
    // An unknown identifier takes a different path from a registered store without files: it does
    // not throw.
    manager->deleteStore(QStringLiteral("Nobody"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Could not retrieve store with Identifier Nobody")));
    EXPECT_EQ(library.revisions()->handed(QStringLiteral("delete"), QStringLiteral("Nobody")).size(), 1);
}

TEST_F(StoreManagerTests, LocalChangesOfAStoreAnotherProcessMadeAreRecorded) {
    TestLibrary library(libraryPath());
    library.open();
    // Written after the library has opened, so setup could not register it. The check for local
    // changes has to find the folder itself.
    writeAsDevice(library.storesPath(), QStringLiteral("NEW.ondrix-document"), QStringLiteral("EXTENSION"),
                  {{QStringLiteral("Document:NEW:title"), QStringLiteral("shared")}});
    library.stores()->checkForLocalChanges(QStringLiteral("NEW"));
    library.settle();

    EXPECT_TRUE(library.stores()->storeExists(QStringLiteral("NEW")));
    bool recorded = false;
    for (const StoreManagerManifestEntry &entry : library.entries(QStringLiteral("NEW")))
        recorded = recorded || entry.deviceIdentifier() == QStringLiteral("EXTENSION");
    EXPECT_TRUE(recorded);

    librarytests::LogCapture log;
    // A store that cannot be found is a logged event here and not an error for the caller.
    EXPECT_NO_THROW(library.stores()->checkForLocalChanges(QStringLiteral("MISSING")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Failed to retrieve store with identifier for local changes check: MISSING")));
}

TEST_F(StoreManagerTests, AChangeAfterTearDownWaitsForTheNextLaunch) {
    // Declared outside the scope, so the store object outlives the library it came from.
    std::shared_ptr<Store> store;
    {
        TestLibrary library(libraryPath());
        library.open();
        store = library.stores()->make(QStringLiteral("P1"));
        library.manager->tearDown();
        // The manager no longer records changes at this point, but the write must still leave a
        // mark on the pending list.
        store->setEntriesFromDictionary({{QStringLiteral("Document:P1:title"), QStringLiteral("late")}});
    }
    EXPECT_EQ(pendingStores(), QStringList{QStringLiteral("P1")});
    // Releases the old object before the next library opens the same folder.
    store.reset();

    TestLibrary library(libraryPath());
    library.open();
    library.settle();
    EXPECT_TRUE(pendingStores().isEmpty());
    EXPECT_EQ(library.entries(QStringLiteral("P1")).size(), 1);
}

TEST_F(StoreManagerTests, LifecycleStepsRefuseTheWrongState) {
    TestLibrary library(libraryPath());
    library.open();
    const auto manager = library.stores();
    // The library is started but not suspended, so there is nothing to resume.
    EXPECT_THROW(manager->unsuspend(), LibraryComponentStateError);
    manager->tearDown();
    // The first teardown has ended the component's life, so a second one is refused rather than
    // ignored.
    EXPECT_THROW(manager->tearDown(), LibraryComponentStateError);
}

TEST_F(StoreManagerTests, IdentifiersStartingWithADotNameNoStore) {
    // The listing of the stores skips hidden entries, the files of deleted
    // stores among them: such a store would be lost at the next launch.
    TestLibrary library(libraryPath());
    library.open();
    const auto manager = library.stores();
    // The image lies in a folder of its own, so it cannot disturb the comparison of the stores
    // folder.
    testsupport::ScratchFolder source;
    const QString image = source.filePath(QStringLiteral("image.png"));
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    // Taken after opening, so the standard stores are part of it and any difference at the end
    // comes from the refused calls.
    const QStringList before = entryNames(library.storesPath());
    for (const QString &identifier : {QStringLiteral(".hidden"), QStringLiteral("..."), QStringLiteral(".deleted-x")}) {
        EXPECT_THROW((void)manager->storeURL(identifier), StoreError) << identifier.toStdString();
        EXPECT_THROW((void)manager->make(identifier), StoreError) << identifier.toStdString();
        // Asking whether such a store exists is allowed and answers no, while the calls that would
        // build a path or write files throw.
        EXPECT_FALSE(manager->storeExists(identifier)) << identifier.toStdString();
        EXPECT_ANY_THROW(manager->importBlob(identifier, QUrl::fromLocalFile(image), QStringLiteral("image.png")))
            << identifier.toStdString();
    }
    EXPECT_EQ(entryNames(library.storesPath()), before);
}

TEST_F(StoreManagerTests, ADamagedManifestIsSetAsideAndRebuiltFromTheStoreFolders) {
    qint64 written = 0;
    {
        TestLibrary library(libraryPath());
        library.open();
        written = library.stores()->make(QStringLiteral("P1"))->setEntriesFromDictionary(
            {{QStringLiteral("Document:P1:title"), QStringLiteral("A")}});
        // The entry must be in the manifest before the damage, so that the rebuild has something
        // to restore.
        library.settle();
        librarytests::settleDeviceNameRefresh(library.manager);   // the library, and its files, close with the scope
    }
    const QString persistentInfo = libraryPath() + QStringLiteral("/PersistentInfo");
    {
        // SQLite removes this file when the last connection closes, so its presence would mean
        // that the manifest is still in use.
        ASSERT_FALSE(QFileInfo::exists(persistentInfo + QStringLiteral("/Stores.db-wal"))) << "the manifest is still open";
        QFile manifest(persistentInfo + QStringLiteral("/Stores.db"));
        // Opening for reading and writing keeps the rest of the file. With writing alone it would
        // be cut to the new bytes.
        ASSERT_TRUE(manifest.open(QIODevice::ReadWrite));
        manifest.write(QByteArray(4096, 'x'));   // the header and more
    }

    librarytests::LogCapture log;
    TestLibrary reopened(libraryPath());
    ASSERT_NO_THROW(reopened.open());
    reopened.settle();
    const auto manager = reopened.stores();
    // The manifest is gone, so these identifiers can come just from the folders: P1 and the four
    // standard stores.
    EXPECT_EQ(manager->storeIdentifiers(),
              (QSet<QString>{QStringLiteral("P1"), QStringLiteral("General"), QStringLiteral("Settings"),
                             QStringLiteral("Templates"), QStringLiteral("System")}));
    const QList<StoreManagerManifestEntry> entries = reopened.entries(QStringLiteral("P1"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().deviceIdentifier(), reopened.deviceIdentifier());
    // The timestamp equals that of the original write, so it was read back from the store and not
    // set at the time of the rebuild.
    EXPECT_EQ(entries.first().timestamp().numberValue(), written);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // Either kind of hand-over is accepted; what counts is that the rebuilt entry reaches the
        // revision manager.
        return !reopened.revisions()->handed(QStringLiteral("distribute"), QStringLiteral("P1")).isEmpty()
            || !reopened.revisions()->handed(QStringLiteral("schedule"), QStringLiteral("P1")).isEmpty();
    }));
    // The damaged file is kept for a look, and the rebuild is logged.
    const QStringList keptAside = QDir(persistentInfo).entryList({QStringLiteral("Stores.db.damaged-*")}, QDir::Files);
    // The pattern allows no further hyphen after the mark, so it finds the database itself. A
    // companion such as "Stores.db.damaged-1-wal" would not match.
    EXPECT_FALSE(keptAside.filter(QRegularExpression(QStringLiteral("\\.damaged-[^-]+$"))).isEmpty()) << keptAside.join(' ').toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("Stores.db"))) << log.text().toStdString();
}

TEST_F(StoreManagerTests, AStoreWhoseDatabaseIsEmptyOrNoDatabaseIsSetAsideAndReported) {
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {{"empty", QByteArray()}, {"no database", QByteArray(8192, 'x')}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own library folder, so nothing set aside in one is counted in the
        // other.
        const QString path = defaults.folder().filePath(QStringLiteral("Library-") + QString::fromLatin1(c.name));
        {
            TestLibrary library(path);
            library.open();
            library.stores()->make(QStringLiteral("P1"))->setEntriesFromDictionary({{QStringLiteral("Document:P1:title"), 1}});
            library.stores()->make(QStringLiteral("P2"))->setEntriesFromDictionary({{QStringLiteral("Document:P2:title"), 2}});
            library.settle();
            librarytests::settleDeviceNameRefresh(library.manager);   // the library, and its files, close with the scope
        }
        // P3 arrives from another process and is new to the manifest: start opens it.
        writeAsDevice(path + QStringLiteral("/Stores"), QStringLiteral("P3.ondrix-document"), QStringLiteral("OTHER"),
                      {{QStringLiteral("Document:P3:title"), 3}});
        // The two stores meet the damage by different routes: P1 is known to the manifest and is
        // opened on request, while P3 is new and is opened by start.
        for (const QString &damaged : {QStringLiteral("P1"), QStringLiteral("P3")}) {
            const QString database = path + QStringLiteral("/Stores/") + damaged + QStringLiteral(".ondrix-document/")
                + orvex::ChangeLogStore::databaseFileName();
            ASSERT_FALSE(QFileInfo::exists(database + QStringLiteral("-wal"))) << "the store is still open";
            QFile file(database);
            // Truncating leaves exactly the content of the case, which is compared again once the
            // store has been set aside.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.content);
        }

        librarytests::LogCapture log;
        TestLibrary reopened(path);
        // P3 is already found damaged here, and that must not keep the library from opening.
        ASSERT_NO_THROW(reopened.open());
        reopened.settle();
        const auto manager = reopened.stores();
        try {
            (void)manager->store(QStringLiteral("P1"), true);
            ADD_FAILURE() << "no error";
        } catch (const orvex::ChangeLogStoreError &error) {
            EXPECT_EQ(error.errorCase(), orvex::ChangeLogStoreError::Case::damagedDatabase) << error.description().toStdString();
        }
        for (const QString &damaged : {QStringLiteral("P1"), QStringLiteral("P3")}) {
            EXPECT_FALSE(manager->storeExists(damaged)) << damaged.toStdString();
            const QString entry = damaged + QStringLiteral(".ondrix-document");
            const QStringList names = entryNames(reopened.storesPath());
            EXPECT_FALSE(names.contains(entry));
            // Kept aside, out of the listing, as it was.
            const QStringList aside = names.filter(QRegularExpression(QStringLiteral("^\\.damaged-.*-") + entry + QLatin1Char('$')));
            ASSERT_EQ(aside.size(), 1) << names.join(' ').toStdString();
            QFile kept(reopened.storesPath() + QLatin1Char('/') + aside.first() + QLatin1Char('/')
                       + orvex::ChangeLogStore::databaseFileName());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            // The damaged bytes must be unchanged, since they are all that is left of the store.
            EXPECT_EQ(kept.readAll(), c.content);
            EXPECT_TRUE(log.text().contains(damaged)) << log.text().toStdString();
        }
        // The other stores are untouched.
        const std::shared_ptr<Store> intact = manager->store(QStringLiteral("P2"), true);
        ASSERT_TRUE(intact);
        const QList<orvex::ChangeRecord> records = intact->fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Document:"));
        ASSERT_EQ(records.size(), 1);
        EXPECT_TRUE(platform::valuesEqual(records.first().propertyList(), 2));
    }
}

TEST_F(StoreManagerTests, AStoreWhoseDatabaseWentMissingAfterItsChangesWereRecordedIsNotStartedAfresh) {
    {
        TestLibrary library(libraryPath());
        library.open();
        library.stores()->make(QStringLiteral("P1"))->setEntriesFromDictionary({{QStringLiteral("Document:P1:title"), 1}});
        // Puts the change into the manifest, which is what later tells a store that lost its
        // database from one that is new.
        library.settle();
        librarytests::settleDeviceNameRefresh(library.manager);
    }
    const QString folder = libraryPath() + QStringLiteral("/Stores/P1.ondrix-document");
    // Makes sure that the folder still has something in it, so it looks like a store in use and
    // just the database is gone.
    QDir().mkpath(folder + QStringLiteral("/blobs"));
    // Taking the file away differs from damaging it: there is nothing to read, and opening could
    // simply make a new database.
    ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + orvex::ChangeLogStore::databaseFileName()));

    librarytests::LogCapture log;
    TestLibrary reopened(libraryPath());
    reopened.open();
    const auto manager = reopened.stores();
    try {
        (void)manager->store(QStringLiteral("P1"), true);
        // Reached when the store opens after all, which would pass off an empty store as the one
        // whose changes were recorded.
        ADD_FAILURE() << "an empty store was made in its place";
    } catch (const orvex::ChangeLogStoreError &error) {
        EXPECT_EQ(error.errorCase(), orvex::ChangeLogStoreError::Case::damagedDatabase) << error.description().toStdString();
    }
    EXPECT_FALSE(manager->storeExists(QStringLiteral("P1")));
    // The folder is moved as a whole, so the remaining blobs do not stay behind under the old
    // name.
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The hyphen before P1 occurs in the set-aside name but not in a live store's, so exactly one
    // match means that it was kept once.
    EXPECT_EQ(entryNames(reopened.storesPath()).filter(QStringLiteral("-P1.ondrix-document")).size(), 1);
    EXPECT_TRUE(log.text().contains(QStringLiteral("P1"))) << log.text().toStdString();
}
