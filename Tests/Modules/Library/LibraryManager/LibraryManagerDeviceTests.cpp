/*
 * Checks how a library manager makes, stores, reloads and compares the device record that
 * identifies a program in its library. The tests work on real folders: a record is put in place or
 * left out, the manager goes through setup and awake, and its answers are compared with the file
 * read back. Setup reads the record and settles first run, upgrade and downgrade; awake writes the
 * file, mirrors it into the UI database and refuses records of a newer model. Awake also starts a
 * name lookup that ends later, so a test waits for it before it compares the saved record.
 */
#include "LibraryManager/LibraryManager.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include "LibraryManager/Components/ContactsManager/ContactsManager.h"
#include "LibraryManager/LibraryManagerError.h"
#include "LibraryManager/Models/SettingsParts/CurrentMachine.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryTestSupport.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Values/PropertyList.h"

using namespace ondrix;
using namespace librarytests;
using S = LibraryComponentState;
using C = LibraryComponentType;
using V = LibraryServiceType;

namespace {

// A file that cannot be opened reads as an empty array, the same result as an empty file.
QByteArray fileContents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Managers are locals of the test bodies, so a test's own reference is dropped before the stubs
// and the scratch folder are destroyed.
class LibraryManagerDeviceTests : public ::testing::Test {
protected:
    [[nodiscard]] QString rootPath() const { return scratch.filePath(QStringLiteral("Library")); }
    [[nodiscard]] QUrl root() const { return QUrl::fromLocalFile(rootPath()); }
    // The main application's record under this root. An auxiliary application sharing the root
    // writes a different file beside it.
    [[nodiscard]] QString recordPath() const { return deviceRecordPath(rootPath()); }

    // Passing the same root twice makes the manager a main application; an extension is made by
    // giving it a first root that differs from the second.
    std::shared_ptr<LibraryManager> makeManager(const QList<V> &services = {}) {
        return LibraryManager::create(RootsConfiguration::custom(root(), root()), QList<C>{C::contactsManager}, services,
                                      stubs.registry());
    }

    testsupport::ScratchFolder scratch;
    StubFactories stubs;
};

} // namespace

TEST_F(LibraryManagerDeviceTests, AFreshLibraryMakesAndSavesANewDevice) {
    const auto manager = makeManager();
    manager->setup();
    EXPECT_TRUE(manager->isFirstRun());
    // Making the first record does not count as updating one, so this flag stays false on a first
    // run.
    EXPECT_FALSE(manager->didUpdateCurrentDeviceInfo());
    // Copied before awake, so that the identity made during setup can be compared with the one
    // that reaches the file.
    const Device device = *manager->currentDevice();
    EXPECT_EQ(device.modelVersion(), 8);
    EXPECT_EQ(device.storeIdentifier(), QStringLiteral("Settings"));
    EXPECT_TRUE(device.libraryCreationDate());
    EXPECT_EQ(device.identifier(), device.identifier().toUpper());
    EXPECT_FALSE(QFile::exists(recordPath()));   // written only when awakened

    manager->awake();
    // The lookup ends after awake has returned. Without this wait the record could still hold the
    // earlier name when it is read below.
    settleDeviceNameRefresh(manager);
    const std::optional<Device> saved = readDeviceRecord(recordPath());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->identifier(), device.identifier());
    EXPECT_EQ(saved->modelVersion(), 8);
    EXPECT_EQ(saved->name(), refreshedDeviceName());
    EXPECT_EQ(manager->state(), S::awake);
    manager->tearDown();
}

// The stored version is measured against this program's model version, 8. A stored 6 is lower, so
// the device becomes 8 in memory during setup and in the file during awake. A stored 8 changes
// nothing. A stored 9 is higher: it stays 9, is flagged as a downgrade, and awake throws.
TEST_F(LibraryManagerDeviceTests, ModelVersionsOfTheStoredRecordDecideUpgradeAndDowngrade) {
    const struct {
        qint64 stored;
        qint64 current;
        bool upgraded;
        bool downgrade;
    } cases[] = {
        {6, 8, true, false},
        {7, 8, true, false},
        {8, 8, false, false},
        {9, 9, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        testsupport::ScratchFolder folder;
        const QUrl libraryRoot = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Library")));
        const QString record = deviceRecordPath(folder.filePath(QStringLiteral("Library")));
        // The record has to be in place before setup, which is the step that reads it.
        writeDeviceRecord(record, storedDevice(c.stored));
        // New factories for each case keep the journal free of the visits made by earlier cases.
        StubFactories factories;
        const auto manager = LibraryManager::create(RootsConfiguration::custom(libraryRoot, libraryRoot),
                                                    QList<C>{C::contactsManager}, QList<V>{}, factories.registry());
        manager->setup();
        EXPECT_FALSE(manager->isFirstRun());
        EXPECT_EQ(manager->hasPerformedUpgrade(), c.upgraded);
        EXPECT_EQ(manager->isAttemptingDowngrade(), c.downgrade);
        EXPECT_EQ(manager->didUpdateCurrentDeviceInfo(), c.upgraded);
        EXPECT_EQ(manager->currentDevice()->modelVersion(), c.current);

        if (c.downgrade) {
            // Caught by hand rather than with EXPECT_THROW, because the device carried by the
            // error is examined too.
            try {
                manager->awake();
                ADD_FAILURE() << "a record of a newer model was accepted";
            } catch (const LibraryManagerError &error) {
                EXPECT_EQ(error.errorCase(), LibraryManagerError::Case::incompatibleDevice);
                EXPECT_EQ(error.device().modelVersion(), 9);
            }
            // The exception leaves the manager in the state of the unfinished step; it does not
            // fall back to set up.
            EXPECT_EQ(manager->state(), S::awaking);
            // The components were awakened before the check.
            EXPECT_EQ(factories.journal->names(QStringLiteral("awake")), QStringList{QStringLiteral("contactsManager")});
            // The newer program's record is left as it wrote it.
            EXPECT_EQ(readDeviceRecord(record)->modelVersion(), 9);
        } else {
            manager->awake();
            settleDeviceNameRefresh(manager);
            EXPECT_EQ(manager->state(), S::awake);
            EXPECT_EQ(readDeviceRecord(record)->modelVersion(), 8);
        }
        // Runs for the refused record as well: tear-down is accepted from the awaking state, not
        // just from awake.
        manager->tearDown();
    }
}

TEST_F(LibraryManagerDeviceTests, AnUnchangedRecordIsNotWrittenAgain) {
    // Written as XML: a save would write the binary form.
    writeDeviceRecord(recordPath(), storedDevice(8), platform::PropertyListFormat::xml);
    const QByteArray written = fileContents(recordPath());
    const auto manager = makeManager();
    manager->setup();
    EXPECT_FALSE(manager->didUpdateCurrentDeviceInfo());
    manager->awake();
    // Waiting also covers a write that the name refresh might make after awake has returned;
    // comparing earlier could miss it.
    settleDeviceNameRefresh(manager);
    EXPECT_EQ(fileContents(recordPath()), written);
    manager->tearDown();
}

// The file says General as its store identifier, but the loaded device says Settings: setup
// replaces that field and keeps the stored identifier.
TEST_F(LibraryManagerDeviceTests, ARecordReadsBackWithTheSettingsStore) {
    Device device = storedDevice(8);
    device.setStoreIdentifier(QStringLiteral("General"));
    writeDeviceRecord(recordPath(), device);
    const auto manager = makeManager();
    manager->setup();
    EXPECT_EQ(manager->currentDevice()->storeIdentifier(), QStringLiteral("Settings"));
    EXPECT_EQ(manager->currentDeviceIdentifier(), device.identifier());
    // The local copy still says General while the manager's device says Settings, so the match
    // cannot depend on all fields being equal.
    EXPECT_TRUE(manager->isCurrent(device));
    EXPECT_TRUE(manager->isMainApplication(device));
    EXPECT_FALSE(manager->isCurrent(Device(QStringLiteral("other"))));
}

// The cases fail at successive depths: the bytes do not parse, the top level is not a dictionary,
// the identifier is absent, or it has the wrong type. In each of them setup must throw, since
// replacing the record would give the library a second identity.
TEST_F(LibraryManagerDeviceTests, UnreadableRecordsFailSetUpInsteadOfMakingANewIdentity) {
    const struct { const char *label; QByteArray contents; } cases[] = {
        {"not a property list", QByteArray("garbage")},
        {"an array", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")},
        {"no identifier", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>name</key><string>Mac</string></dict></plist>")},
        {"a number as identifier",
         QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>identifier</key><integer>3</integer></dict></plist>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::ScratchFolder folder;
        const QUrl libraryRoot = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Library")));
        // QFile does not create missing directories, and setup has not run yet to make them.
        QDir().mkpath(folder.filePath(QStringLiteral("Library/PersistentInfo")));
        QFile file(folder.filePath(QStringLiteral("Library/PersistentInfo/Info.plist")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
        // Closing flushes the buffered bytes, so the manager reads the full contents during setup.
        file.close();
        const auto manager = LibraryManager::create(RootsConfiguration::custom(libraryRoot, libraryRoot), QList<C>{},
                                                    QList<V>{}, stubs.registry());
        try {
            manager->setup();
            ADD_FAILURE() << "set up over an unreadable record";
        } catch (const platform::Error &error) {
            // Just the start is compared, because the rest of the text holds the scratch path and
            // the cause.
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("Could not set up the Ondrix library at path ")));
            EXPECT_TRUE(error.underlyingError());
        }
        EXPECT_EQ(manager->state(), S::settingUp);
        // A record that is present but unreadable must not pass for a missing one, which would
        // make this true.
        EXPECT_FALSE(manager->isFirstRun());
    }
}

// Two managers open the same root in turn. The first shows when the record reaches the UI database
// and whether undo is suppressed during that save; the second shows that awake also compares the
// devices already stored in the database, not just the program's own record.
TEST_F(LibraryManagerDeviceTests, TheUIDatabaseGetsTheRecordAndADeviceTooNewForThisProgramStopsAwakening) {
    const auto first = makeManager({V::uiDatabase, V::undoService});
    first->setup();
    first->awake();
    settleDeviceNameRefresh(first);
    ASSERT_EQ(stubs.uiDatabase->devices().size(), 1);
    EXPECT_EQ(stubs.uiDatabase->devices().first().identifier(), first->currentDeviceIdentifier());
    // The undo service was not starting yet, so nothing was suppressed.
    EXPECT_EQ(stubs.uiDatabase->undoDisableCountsAtUpsert.first(), 0);
    // The source is held weakly, so it is locked first; comparing addresses shows that the save
    // names this very manager.
    EXPECT_EQ(stubs.uiDatabase->lastSaveSource.lock().get(), static_cast<const void *>(first.get()));
    // From here on the undo service counts as starting, which is the condition for suppressing
    // undo registration during a save.
    first->start(false);
    // Changing the owner saves at once and adds another upsert, so last() below refers to this
    // save while first() was the one made by awake.
    first->setLibraryOwner(QStringLiteral("Ada"));
    EXPECT_EQ(stubs.uiDatabase->undoDisableCountsAtUpsert.last(), 1);   // saved with undo suppressed
    first->tearDown();

    // The same library opened again, with a UI database that knows a device
    // written by a newer program.
    StubFactories again;
    // The record left by the first manager is of version 8 and passes, so the error below can come
    // only from the database's devices.
    const auto second = LibraryManager::create(RootsConfiguration::custom(root(), root()), QList<C>{},
                                               QList<V>{V::uiDatabase}, again.registry());
    second->setup();
    Device newer(QStringLiteral("NEWER"));
    newer.setModelVersion(9);
    // Set between the two steps: the stub database exists once setup has created it, and awake is
    // what reads its devices.
    again.uiDatabase->storedDevices = {Device(QStringLiteral("OLDER")), newer};
    try {
        second->awake();
        ADD_FAILURE() << "no error";
    } catch (const LibraryManagerError &error) {
        // The error carries the device that is too new, neither the current one nor the first in
        // the list.
        EXPECT_EQ(error.device().identifier(), QStringLiteral("NEWER"));
    }
    EXPECT_EQ(second->state(), S::awaking);
}

// The file is the record that counts and the database holds a copy. A refused copy therefore ends
// as a log message, and awake still completes.
TEST_F(LibraryManagerDeviceTests, AFailedMirrorIntoTheUIDatabaseIsLoggedAndTheFileStaysWritten) {
    const auto manager = makeManager({V::uiDatabase});
    manager->setup();
    stubs.uiDatabase->failSaves = true;
    // In place before awake, the step in which the failed save is logged.
    LogCapture log;
    manager->awake();
    settleDeviceNameRefresh(manager);
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("Failed to save device info into the UIDatabase due to error: The stand-in refuses to save.")));
    EXPECT_TRUE(readDeviceRecord(recordPath()));
    EXPECT_EQ(manager->state(), S::awake);
}

TEST_F(LibraryManagerDeviceTests, OwnerIsSavedOnEveryWriteAndFallsBackToTheUsersName) {
    Device device = storedDevice(8);
    device.setLibraryOwner(std::nullopt);
    const auto manager = makeManager();
    manager->setup();
    manager->setCurrentDevice(device);
    // With no owner in the record the machine's full user name stands in, or an empty string where
    // the machine has none; the test therefore passes on both kinds of machine.
    EXPECT_EQ(manager->libraryOwner(), CurrentMachine::fullUserName().value_or(QString()));
    manager->setLibraryOwner(QStringLiteral("Grace"));
    EXPECT_EQ(manager->libraryOwner(), QStringLiteral("Grace"));
    // The manager was set up but not awakened, so setting the owner writes the file without
    // waiting for awake.
    EXPECT_EQ(readDeviceRecord(recordPath())->libraryOwner(), QStringLiteral("Grace"));
    // Saving an equal value would leave the file looking the same. Removing it first makes the
    // second save visible.
    QFile::remove(recordPath());
    manager->setLibraryOwner(QStringLiteral("Grace"));   // the same value is saved again
    EXPECT_TRUE(QFile::exists(recordPath()));
}

TEST_F(LibraryManagerDeviceTests, AnExtensionFindsTheApplicationDeviceOnceItExists) {
    // The extension's own root comes first in the configuration and the application's root second;
    // their difference is what makes this an extension.
    const QUrl extensionRoot = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Extensions/Sharing")));
    const auto extension = LibraryManager::create(RootsConfiguration::custom(extensionRoot, root()), QList<C>{},
                                                  QList<V>{}, stubs.registry());
    EXPECT_TRUE(extension->isExtension());
    EXPECT_FALSE(extension->isMainApplication());
    extension->setup();
    // This missing result is not remembered: the same manager finds the record below once the file
    // has been written.
    EXPECT_EQ(extension->applicationDevice(), std::nullopt);   // the application never ran

    const Device application = storedDevice(8);
    writeDeviceRecord(recordPath(), application);
    ASSERT_TRUE(extension->applicationDevice());
    EXPECT_EQ(extension->applicationDeviceIdentifier(), application.identifier());
    EXPECT_NE(extension->currentDeviceIdentifier(), application.identifier());
    // The extension's own record lies under its own root.
    extension->awake();
    settleDeviceNameRefresh(extension);
    EXPECT_TRUE(QFile::exists(scratch.filePath(QStringLiteral("Extensions/Sharing/PersistentInfo/Info.plist"))));
    // Read once, then kept.
    QFile::remove(recordPath());
    EXPECT_EQ(extension->applicationDeviceIdentifier(), application.identifier());

    // The application's record was removed above, so this manager makes a new identity. For a main
    // application the application device is its own current device.
    const auto main = makeManager();
    EXPECT_TRUE(main->isMainApplication());
    EXPECT_FALSE(main->isExtension());
    main->setup();
    EXPECT_EQ(main->applicationDevice()->identifier(), main->currentDeviceIdentifier());
}

TEST_F(LibraryManagerDeviceTests, AnAuxiliaryApplicationKeepsARecordFileOfItsOwn) {
    const QString bundleRoot = scratch.filePath(QStringLiteral("Mini.app"));
    QDir().mkpath(bundleRoot);
    platform::writePropertyListFile(bundleRoot + QStringLiteral("/Info.plist"),
                                    QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.tarvelo.ondrix.mini")},
                                                {QStringLiteral("OndrixAuxiliaryApplication"), true}},
                                    platform::PropertyListFormat::xml);
    // The main bundle is shared by the whole process. The guard reads it before the replacement is
    // installed and puts it back when the scope ends, including when an ASSERT returns early;
    // otherwise later tests would run as the auxiliary application.
    struct MainBundleGuard {
        platform::Bundle previous = platform::Bundle::main();
        ~MainBundleGuard() { platform::Bundle::setMain(previous); }
    } guard;
    platform::Bundle::setMain(platform::Bundle::withResourcePrefix(bundleRoot));
    ASSERT_TRUE(LibraryManager::isAuxiliaryApplication());

    writeDeviceRecord(recordPath(), storedDevice(8));   // the main application's own record
    const auto manager = makeManager();
    manager->setup();
    EXPECT_TRUE(manager->isFirstRun());   // the application's record is not this program's
    // The auxiliary flag does not turn the program into an extension: both roots are equal, and
    // that decides this answer.
    EXPECT_TRUE(manager->isMainApplication());
    manager->awake();
    settleDeviceNameRefresh(manager);
    const std::optional<Device> own = readDeviceRecord(rootPath() + QStringLiteral("/PersistentInfo/mini-Info.plist"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->identifier(), manager->currentDeviceIdentifier());
    // Making and saving the auxiliary record must leave the main application's file with the
    // identifier it had.
    EXPECT_EQ(readDeviceRecord(recordPath())->identifier(), storedDevice(8).identifier());
}

TEST_F(LibraryManagerDeviceTests, ALibraryLivesThroughItsWholeLifeAndOpensAgainWithTheSameDevice) {
    // Has to exist before the directory is asked for, or the library would not lie in the
    // temporary container.
    ScratchDefaults defaults;   // a temporary app-group container
    const QUrl library = LibraryManager::directoryInAppGroup(QStringLiteral("Application"));
    EXPECT_TRUE(library.toLocalFile().startsWith(defaults.folder().path()));

    // Kept outside the block so that it outlives the first manager, which is released before the
    // library is opened again.
    QString identifier;
    {
        // No registry is passed, so the contacts manager is made by the standard table instead of
        // a stub factory.
        const auto manager = LibraryManager::create(RootsConfiguration::custom(library, library),
                                                    QList<C>{C::contactsManager}, QList<V>{});
        manager->setup();
        manager->awake();
        settleDeviceNameRefresh(manager);
        manager->start(false);
        EXPECT_EQ(manager->state(), S::started);
        manager->suspend();
        EXPECT_EQ(manager->contactsManager()->state(), S::suspended);
        manager->unsuspend();
        manager->waitUntilFinished();
        manager->tearDown();
        EXPECT_EQ(manager->state(), S::tornDown);
        identifier = manager->currentDeviceIdentifier();
    }
    // These folders were made during the first life and must outlast its tear-down. A plain file
    // of the same name would fail isDir().
    for (const char *folder : {"Stores", "PersistentInfo", "DerivedInfo", "DerivedInfo/Full Text Search", "Widgets",
                               "DerivedInfo/CachedAttachments"})
        EXPECT_TRUE(QFileInfo(library.toLocalFile() + QLatin1Char('/') + QLatin1String(folder)).isDir()) << folder;

    const auto reopened = LibraryManager::create(RootsConfiguration::custom(library, library), QList<C>{C::contactsManager},
                                                 QList<V>{});
    reopened->setup();
    EXPECT_FALSE(reopened->isFirstRun());
    EXPECT_EQ(reopened->currentDeviceIdentifier(), identifier);
    reopened->awake();
    settleDeviceNameRefresh(reopened);
    // Starting in the suspended state goes straight to suspended, so unsuspend is a valid next
    // step.
    reopened->start(true);
    EXPECT_EQ(reopened->state(), S::suspended);
    reopened->unsuspend();
    reopened->tearDown();
}

// A test or a program that lets go of its library right after waking it must
// not find it still alive later, writing its device record into a folder that
// may be gone by then and ending on a worker thread.
TEST_F(LibraryManagerDeviceTests, ALibraryReleasedWhileItsNameIsLookedUpEndsAtOnceAndWritesNothingMore) {
    auto manager = makeManager();
    manager->setup();
    // There is deliberately no settleDeviceNameRefresh here: the lookup has to be unfinished when
    // the library is let go.
    manager->awake();
    // Leaves the name lookup on the worker time to finish and reach for the
    // main thread, which is the moment the library used to be held from.
    QThread::msleep(100);
    const std::weak_ptr<LibraryManager> released = manager;
    manager->tearDown();
    // Drops the test's last reference. The weak pointer expires at once only if the pending lookup
    // holds no strong reference of its own.
    manager.reset();
    EXPECT_TRUE(released.expired());

    // Asserting the removal proves that awake had written the file, so a file found later must be
    // a new write.
    ASSERT_TRUE(QFile::remove(recordPath()));
    // Runs what the lookup queued for the main thread, giving a late write its chance to happen
    // before the check.
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_FALSE(QFile::exists(recordPath()));
}
