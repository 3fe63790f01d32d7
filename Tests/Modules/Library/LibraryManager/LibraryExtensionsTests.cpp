/*
 * Tests how the main application learns which stores its app extensions have altered. An extension
 * notes store identifiers in a list in the shared defaults, under a key made from its folder name;
 * the application scans the Extensions folder for device records, has the listed stores examined
 * and then removes what it has taken over. The first tests cover the key, the list and the scan,
 * the next ones the hand-over through a library manager. The last pair runs the extension in a
 * child process, so that defaults, store files and notifications really cross a process boundary.
 */
#include "LibraryManager/LibraryExtensions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Extension.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryTestSupport.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreManagerTestSupport.h"
#include "Platform/ChildProcessSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/DistributedNotificationCenter.h"

using namespace ondrix;
using namespace storemanagertests;

namespace {

// Opens the same suite through a new object on each call, so tests look at the stored values
// without going through Extension.
platform::UserDefaults suite() { return platform::UserDefaults(Preferences::sharedSuiteName()); }

// Reads the stored value itself. An invalid QVariant means that the key is gone, which
// checkForChanges cannot tell from an empty list, as it returns no identifiers for either.
QVariant listOf(const QString &extensionName) {
    return suite().object(Extension::alteredStoresKey(extensionName).key());
}

/// An app extension's private root with its device record, as its own
/// library writes it.
void installExtension(const QString &extensionsPath, const QString &name, const QString &deviceIdentifier) {
    // The folder name becomes the extension's name, and the record in Info.plist supplies its
    // device identifier. The scan needs both.
    const QString info = extensionsPath + QLatin1Char('/') + name + QStringLiteral("/PersistentInfo");
    QDir().mkpath(info);
    QFile file(info + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Device(deviceIdentifier).propertyList().value_or(QByteArray()));
}

// Lays out a container with Application and Extensions side by side. The scan is handed the
// application's path and has to find the extensions in the neighbouring folder.
class LibraryExtensionsTests : public ::testing::Test {
protected:
    [[nodiscard]] QString containerPath() const { return defaults.folder().filePath(QStringLiteral("Release")); }
    [[nodiscard]] QString applicationPath() const { return containerPath() + QStringLiteral("/Application"); }
    [[nodiscard]] QString extensionsPath() const { return containerPath() + QStringLiteral("/Extensions"); }

    librarytests::ScratchDefaults defaults;
};

} // namespace

TEST_F(LibraryExtensionsTests, TheKeyCapitalisesOnlyTheFirstLetterOfTheFolderName) {
    const struct {
        const char *folder;
        const char *key;
    } cases[] = {{"Sharing", "storesAlteredBySharing"},
                 {"sharing", "storesAlteredBySharing"},
                 {"shareExtension", "storesAlteredByShareExtension"},
                 {"éclair", "storesAlteredByÉclair"}};
    // The rest of the name keeps its capitals, so shareExtension becomes ShareExtension. The last
    // row shows that a first letter outside ASCII is raised as well.
    for (const auto &c : cases) {
        const PreferenceKey key = Extension::alteredStoresKey(QString::fromUtf8(c.folder));
        EXPECT_EQ(key.key(), QString::fromUtf8(c.key)) << c.folder;
        EXPECT_TRUE(key.isShared());
    }
}

TEST_F(LibraryExtensionsTests, WriterAndReaderMeetUnderOneKey) {
    const Extension extension(QStringLiteral("sharing"), QStringLiteral("D"), QUrl::fromLocalFile(extensionsPath() + QStringLiteral("/sharing")));
    // The writer knows only its root folder, the reader only its name. Both must arrive at
    // storesAlteredBySharing, or the application would never see the note.
    const QUrl writerRoot = QUrl::fromLocalFile(extensionsPath() + QStringLiteral("/sharing"));
    EXPECT_TRUE(Extension::noteAlteredStore(QStringLiteral("P1"), writerRoot));
    // A repeated identifier is not added again and the call reports false, so the list below holds
    // P1 once and keeps the order of the notes.
    EXPECT_FALSE(Extension::noteAlteredStore(QStringLiteral("P1"), writerRoot));
    EXPECT_TRUE(Extension::noteAlteredStore(QStringLiteral("P2"), writerRoot));
    EXPECT_EQ(extension.checkForChanges(), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
}

TEST_F(LibraryExtensionsTests, AnIdentifierAddedDuringTheHandOverSurvivesIt) {
    const Extension extension(QStringLiteral("Sharing"), QStringLiteral("D"), {});
    const QUrl writerRoot = QUrl::fromLocalFile(extensionsPath() + QStringLiteral("/Sharing"));
    Extension::noteAlteredStore(QStringLiteral("P1"), writerRoot);
    // The application works on this snapshot and later hands the same list back, so that only what
    // it has seen is removed.
    const QStringList taken = extension.checkForChanges();
    Extension::noteAlteredStore(QStringLiteral("P2"), writerRoot);   // the extension saves meanwhile
    // The stored list is now P1, P2 and the snapshot is P1, so P2 must remain. Clearing the whole
    // list here would lose the later save.
    extension.markAsUpToDate(taken);
    EXPECT_EQ(extension.checkForChanges(), QStringList{QStringLiteral("P2")});
    extension.markAsUpToDate({QStringLiteral("P2")});
    EXPECT_FALSE(listOf(QStringLiteral("Sharing")).isValid());   // nothing left: the key is gone
}

TEST_F(LibraryExtensionsTests, AValueThatIsNoListCountsAsNoChangesAndIsCleared) {
    const Extension extension(QStringLiteral("Sharing"), QStringLiteral("D"), {});
    // One value is a bare string, the other a list with a number in it. A single wrong element
    // makes the whole list unusable, so its P1 is not reported either.
    for (const QVariant &value : {QVariant(QStringLiteral("P1")), QVariant(QVariantList{QStringLiteral("P1"), 3})}) {
        suite().set(value, extension.alteredStoresKey().key());
        EXPECT_TRUE(extension.checkForChanges().isEmpty());
        // Passes an empty list, yet the key must go: otherwise the unusable value would stay in
        // the suite for good.
        extension.markAsUpToDate(extension.checkForChanges());
        EXPECT_FALSE(listOf(QStringLiteral("Sharing")).isValid());
    }
}

TEST_F(LibraryExtensionsTests, TheScanFindsDirectFoldersWithReadableRecordsAndSkipsBrokenOnes) {
    installExtension(extensionsPath(), QStringLiteral("Sharing"), QStringLiteral("EXT-1"));
    installExtension(extensionsPath(), QStringLiteral("Widget"), QStringLiteral("EXT-2"));
    // Has the folder for the record but no record.
    QDir().mkpath(extensionsPath() + QStringLiteral("/NoRecord/PersistentInfo"));
    // Lies one level too deep, inside Widget, and must not be found although its record is
    // readable.
    installExtension(extensionsPath() + QStringLiteral("/Widget"), QStringLiteral("Nested"), QStringLiteral("EXT-3"));
    // Opening for writing is enough to create the file; the temporary object closes it at once.
    // The scan has to pass over plain files.
    QFile(extensionsPath() + QStringLiteral("/file.txt")).open(QIODevice::WriteOnly);
    QDir().mkpath(extensionsPath() + QStringLiteral("/Broken/PersistentInfo"));
    QFile broken(extensionsPath() + QStringLiteral("/Broken/PersistentInfo/Info.plist"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a property list");
    // Closing writes the buffered text to disk before the scan reads it.
    broken.close();

    librarytests::LogCapture log;
    const QSet<Extension> found = LibraryExtensions::scanExtensions(QUrl::fromLocalFile(applicationPath()));
    // Name and device identifier are joined into one string, so a single set comparison checks
    // that each name goes with its own record.
    QSet<QString> names;
    for (const Extension &extension : found)
        names.insert(extension.name() + QLatin1Char('=') + extension.deviceIdentifier());
    EXPECT_EQ(names, (QSet<QString>{QStringLiteral("Sharing=EXT-1"), QStringLiteral("Widget=EXT-2")}));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Skipping the app extension at")));

    LibraryExtensions extensions;
    extensions.registerExtensions(QUrl::fromLocalFile(applicationPath()));
    // Registration must give the same result as the scan: EXT-2 is known, while the nested EXT-3
    // is not.
    EXPECT_TRUE(extensions.isExtension(Device(QStringLiteral("EXT-2"))));
    EXPECT_FALSE(extensions.isExtension(Device(QStringLiteral("EXT-3"))));
    // A container that does not exist yields an empty set, not an error.
    EXPECT_TRUE(LibraryExtensions::scanExtensions(QUrl::fromLocalFile(defaults.folder().filePath(QStringLiteral("none/App")))).isEmpty());
}

TEST_F(LibraryExtensionsTests, HandOverExaminesListedStoresAndClearsOnlyKnownExtensionsLists) {
    TestLibrary library(applicationPath());
    library.open();
    installExtension(extensionsPath(), QStringLiteral("Sharing"), QStringLiteral("EXT-1"));
    installExtension(extensionsPath(), QStringLiteral("Other"), QStringLiteral("EXT-2"));
    // Puts the change into the store under the extension's device identifier, as if the extension
    // had saved it while this library was open.
    writeAsDevice(library.storesPath(), QStringLiteral("P1.ondrix-document"), QStringLiteral("EXT-1"),
                  {{QStringLiteral("Document:P1:title"), QStringLiteral("shared")}});
    const QString root = extensionsPath() + QLatin1Char('/');
    Extension::noteAlteredStore(QStringLiteral("P1"), QUrl::fromLocalFile(root + QStringLiteral("Sharing")));
    Extension::noteAlteredStore(QStringLiteral("P1"), QUrl::fromLocalFile(root + QStringLiteral("Other")));
    // No store of this name exists. It shares a list with P1, which shows that one failed
    // examination does not hold the list back.
    Extension::noteAlteredStore(QStringLiteral("MISSING"), QUrl::fromLocalFile(root + QStringLiteral("Other")));
    // Nothing is installed under the name Unknown, so no extension answers for this list and it
    // has to stay as it is.
    Extension::noteAlteredStore(QStringLiteral("P9"), QUrl::fromLocalFile(root + QStringLiteral("Unknown")));

    LibraryExtensions extensions;
    extensions.checkForLocalChanges(*library.manager);
    // The manifest entries are read only after the library has settled, so that the examination
    // has had its effect.
    library.settle();
    EXPECT_EQ(extensions.extensionDeviceIdentifiers(), (QSet<QString>{QStringLiteral("EXT-1"), QStringLiteral("EXT-2")}));
    // It is enough that one manifest entry of P1 names the extension's device; entries of other
    // devices may stand beside it.
    bool recorded = false;
    for (const StoreManagerManifestEntry &entry : library.entries(QStringLiteral("P1")))
        recorded = recorded || entry.deviceIdentifier() == QStringLiteral("EXT-1");
    EXPECT_TRUE(recorded);
    EXPECT_FALSE(listOf(QStringLiteral("Sharing")).isValid());
    EXPECT_FALSE(listOf(QStringLiteral("Other")).isValid());   // also the store that could not be examined
    EXPECT_EQ(listOf(QStringLiteral("Unknown")).toStringList(), QStringList{QStringLiteral("P9")});
}

TEST_F(LibraryExtensionsTests, WithoutStoreManagerNothingIsTakenOver) {
    installExtension(extensionsPath(), QStringLiteral("Sharing"), QStringLiteral("EXT-1"));
    Extension::noteAlteredStore(QStringLiteral("P1"), QUrl::fromLocalFile(extensionsPath() + QStringLiteral("/Sharing")));
    // The empty component list and the empty registry give a manager without a store manager, so
    // there is nobody to examine the stores.
    const auto manager = LibraryManager::create(
        RootsConfiguration::custom(QUrl::fromLocalFile(applicationPath()), QUrl::fromLocalFile(applicationPath())),
        QList<LibraryComponentType>{}, QList<LibraryServiceType>{}, LibraryComponentRegistry());
    LibraryExtensions extensions;
    extensions.checkForLocalChanges(*manager);
    // The list must survive, so that a later check with a store manager can still take P1 over.
    EXPECT_EQ(listOf(QStringLiteral("Sharing")).toStringList(), QStringList{QStringLiteral("P1")});
}

// -- An extension in a process of its own ----------------------------------

namespace {
// Parent and child observe and post under this one name, so it has to be the same in both.
const QString extensionSavedNotification = QStringLiteral("org.ondrix.tests.extensionDidSave");
}

// Plays the extension in the child process. The DISABLED_ prefix keeps it out of ordinary runs,
// and the check for the child role skips it when disabled tests are run directly.
TEST(LibraryExtensionsChild, DISABLED_ExtensionSavesAndPosts) {
    if (!testsupport::isChild(QStringLiteral("extension")))
        GTEST_SKIP();
    // The test binary points these at a scratch folder of its own when it
    // starts: use the parent's, where its library and suite live.
    qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", qgetenv("TEST_GROUP_CONTAINERS_ROOT"));
    qputenv("XDG_CONFIG_HOME", qgetenv("TEST_CONFIG_HOME"));
    const QString application = qEnvironmentVariable("TEST_APPLICATION_ROOT");
    const QUrl privateRoot = QUrl::fromLocalFile(qEnvironmentVariable("TEST_EXTENSION_ROOT"));
    // The two roots differ: private data goes to the extension's folder, while the stores lie
    // under the application's root, where the parent's library reads them.
    const auto manager = LibraryManager::create(RootsConfiguration::custom(privateRoot, QUrl::fromLocalFile(application)),
                                                QList<LibraryComponentType>{LibraryComponentType::storeManager},
                                                QList<LibraryServiceType>{});
    // The manager is taken through its states in order, and the assertion below makes sure that it
    // is started before stores are used.
    manager->setup();
    manager->awake();
    manager->start(false);
    ASSERT_EQ(manager->state(), LibraryComponentState::started);
    const auto stores = manager->component<StoreManager>();
    const auto store = stores->storeExists(QStringLiteral("SHARED")) ? stores->store(QStringLiteral("SHARED"), true)
                                                                     : stores->make(QStringLiteral("SHARED"));
    // The store is changed first and noted afterwards, so the list does not announce a change that
    // has yet to be made.
    store->setEntriesFromDictionary({{QStringLiteral("Document:SHARED:title"), QStringLiteral("from the extension")}});
    ASSERT_TRUE(Extension::noteAlteredStore(QStringLiteral("SHARED"), privateRoot));
    // Posting does not wait for delivery: stay until the post came back
    // through the bus, so that it is not lost with the ending process.
    auto &center = platform::DistributedNotificationCenter::defaultCenter();
    // Atomic, because the observer may set it on another thread while this one waits.
    std::atomic<bool> delivered{false};
    const platform::NotificationToken token =
        center.addObserver(extensionSavedNotification, std::nullopt, [&](const platform::Notification &) { delivered = true; });
    center.post(extensionSavedNotification);
    if (center.isConnected()) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return delivered.load(); }));
    }
    // The observer holds a reference to the local flag, so it is removed before the flag goes out
    // of scope.
    center.removeObserver(token);
    manager->waitUntilFinished();
    manager->tearDown();
}

TEST_F(LibraryExtensionsTests, AnExtensionProcessSavesAndTheMainApplicationTakesTheStoreOver) {
    TestLibrary library(applicationPath());
    // The library is already open when the child starts, so the child's change reaches a running
    // application.
    library.open();

    auto &center = platform::DistributedNotificationCenter::defaultCenter();
    std::atomic<bool> posted{false};
    std::atomic<bool> listening{false};
    // One observer serves two kinds of post, told apart by their object: the test's own probe
    // carries "probe", the child's post carries none and sets posted.
    const platform::NotificationToken token = center.addObserver(
        extensionSavedNotification, std::nullopt, [&](const platform::Notification &notification) {
            (notification.objectValue().toString() == QStringLiteral("probe") ? listening : posted) = true;
        });
    // The observation is in place once a probe of our own comes back.
    if (center.isConnected()) {
        center.post(extensionSavedNotification, QStringLiteral("probe"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return listening.load(); }));
    }

    QProcess child;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TEST_APPLICATION_ROOT"), applicationPath());
    // The values travel under TEST_ names because the child's binary replaces the real variables
    // at startup; the child then copies these back.
    environment.insert(QStringLiteral("TEST_GROUP_CONTAINERS_ROOT"), qEnvironmentVariable("ONDRIX_GROUP_CONTAINERS_ROOT"));
    environment.insert(QStringLiteral("TEST_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("TEST_EXTENSION_ROOT"), extensionsPath() + QStringLiteral("/Sharing"));
    // Names the disabled test to run and passes the role that its isChild check looks for.
    testsupport::startChild(child, QStringLiteral("LibraryExtensionsChild.DISABLED_ExtensionSavesAndPosts"),
                            QStringLiteral("extension"), environment);
    ASSERT_TRUE(testsupport::waitUntil([&] { return child.state() == QProcess::NotRunning; }));
    // A failed assertion in the child shows up here as its exit code, with its output as the
    // message.
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    if (center.isConnected()) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return posted.load(); }));
    }
    center.removeObserver(token);

    LibraryExtensions extensions;
    extensions.checkForLocalChanges(*library.manager);
    library.settle();
    ASSERT_EQ(extensions.extensions().size(), 1);
    // The test does not choose this identifier. It comes from the record that the child's library
    // left in its private root.
    const QString extensionDevice = extensions.extensions().begin()->deviceIdentifier();

    bool recorded = false;
    for (const StoreManagerManifestEntry &entry : library.entries(QStringLiteral("SHARED")))
        recorded = recorded || entry.deviceIdentifier() == extensionDevice;
    EXPECT_TRUE(recorded);
    // The store must also be handed to the revisions component for scheduling, under the
    // extension's device. This may happen later, so the condition is polled instead of checked
    // once.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        for (const Handed &handed : library.revisions()->handed(QStringLiteral("schedule"), QStringLiteral("SHARED")))
            if (handed.deviceIdentifier == extensionDevice)
                return true;
        return false;
    }));
    EXPECT_FALSE(listOf(QStringLiteral("Sharing")).isValid());
    // Finally reads the content itself, which shows that the text written by the child can be
    // fetched through the parent's library. With no matching change, value(0) gives a default
    // value and the comparison fails without reading out of range.
    const auto store = library.stores()->store(QStringLiteral("SHARED"), true);
    EXPECT_EQ(store->fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Document:SHARED:")).value(0).propertyList(),
              QVariant(QStringLiteral("from the extension")));
}
