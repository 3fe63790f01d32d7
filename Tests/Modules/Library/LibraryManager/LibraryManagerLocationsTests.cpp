/*
 * Checks where a LibraryManager puts its folders on disk and what its setup() does with folders
 * that are already there: creating missing ones, stopping at a file in the way, and moving in a
 * library from a legacy root. A typical test writes a small tree of files, builds a manager for
 * chosen roots, runs setup() and then compares file contents and existence. Most tests use roots
 * inside a scratch folder of their own. The StandardRootsTests use the roots the process itself
 * resolves, which all its tests share, so that fixture empties them around each test.
 */
#include "LibraryManager/LibraryManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "Core/FileURL.h"
#include "LibraryManager/ContainerConfiguration.h"
#include "LibraryTestSupport.h"
#include "Platform/Resources/Bundle.h"

using namespace ondrix;
using namespace librarytests;
using S = LibraryComponentState;
using C = LibraryComponentType;
using V = LibraryServiceType;

namespace {

// Creates missing parent folders first, so a test can name a deep path in one call. The ASSERT
// leaves only this helper when the file cannot be opened; the calling test records the failure and
// runs on.
void writeFile(const QString &path, const QByteArray &contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// A file that cannot be opened reads as empty. Comparing the result with non-empty text therefore
// checks that the file exists as well as what it holds.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a new fixture object, hence a scratch folder and stub factories of its own.
// Managers are locals of the test body and are released there, before the factories whose address
// the registry callbacks have captured.
class LibraryManagerLocationsTests : public ::testing::Test {
protected:
    // The two empty lists ask for no components and no services, which keeps these tests on the
    // folder work. The registry still comes from the stubs.
    std::shared_ptr<LibraryManager> makeManager(const RootsConfiguration &roots) {
        return LibraryManager::create(roots, QList<C>{}, QList<V>{}, stubs.registry());
    }

    [[nodiscard]] QString path(const QString &relative) const { return scratch.filePath(relative); }
    [[nodiscard]] QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }

    testsupport::ScratchFolder scratch;
    StubFactories stubs;
};

/// Removes what the standard roots of this process hold, before and after a
/// test that uses them.
class StandardRootsTests : public LibraryManagerLocationsTests {
protected:
    // Cleaning beforehand matters as much as cleaning afterwards: the roots belong to the process,
    // and what another test left there would change whether setup() finds an existing library.
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    static void clean() {
        // Going one level up takes more than the application library: for .../Release/Application
        // this removes Release, and with it the Extensions folder beside Application.
        QDir(cleanLocalPath(deletingLastPathComponent(LibraryManager::standardApplicationRoot()))).removeRecursively();
        // Works on the entries inside Documents and keeps the folder itself, which the support
        // code creates just once per process.
        for (const QString &name : QDir(documentsPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QDir(documentsPath() + QLatin1Char('/') + name).removeRecursively();
    }
};

} // namespace

TEST_F(LibraryManagerLocationsTests, SetUpCreatesTheLibraryFoldersAndMarksDerivedInfo) {
    // Two different roots, so that each expected path below also shows which root the folder
    // belongs to.
    const auto manager = makeManager(RootsConfiguration::custom(url(QStringLiteral("Private")), url(QStringLiteral("Shared"))));
    manager->setup();
    const QStringList created = {QStringLiteral("Private"), QStringLiteral("Shared"), QStringLiteral("Shared/Stores"),
                                 QStringLiteral("Private/PersistentInfo"), QStringLiteral("Private/DerivedInfo"),
                                 QStringLiteral("Private/DerivedInfo/Full Text Search"), QStringLiteral("Shared/Widgets"),
                                 QStringLiteral("Shared/DerivedInfo/CachedAttachments")};
    for (const QString &folder : created)
        EXPECT_TRUE(QFileInfo(path(folder)).isDir()) << qPrintable(folder);
    // The components make their own folders.
    for (const QString &folder : {QStringLiteral("Private/DerivedInfo/Revisions"), QStringLiteral("Private/DerivedInfo/UI Database"),
                                  QStringLiteral("Private/DerivedInfo/CachedInfo"), QStringLiteral("Private/DerivedInfo/Mirror Service")})
        EXPECT_FALSE(QFileInfo::exists(path(folder))) << qPrintable(folder);
    // CACHEDIR.TAG is the conventional marker by which backup tools recognise a folder of data
    // that can be rebuilt. Here it is expected in DerivedInfo of the private root.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Private/DerivedInfo/CACHEDIR.TAG"))));
    EXPECT_EQ(manager->directoryURL(LibraryDirectory::stores), url(QStringLiteral("Shared/Stores")));
    // Asking for a location does not depend on the folder being there: UI Database was just shown
    // to be absent, yet its URL is answered.
    EXPECT_EQ(manager->directoryURL(LibraryDirectory::uiDatabase), url(QStringLiteral("Private/DerivedInfo/UI Database")));
}

// Puts a plain file at Library/Stores, where setup() needs a folder, and expects an error that
// names the library and carries the file system error inside it.
TEST_F(LibraryManagerLocationsTests, AFileWhereAFolderBelongsFailsSetUp) {
    writeFile(path(QStringLiteral("Library/Stores")), "not a folder");
    const auto manager = makeManager(RootsConfiguration::custom(url(QStringLiteral("Library")), url(QStringLiteral("Library"))));
    try {
        manager->setup();
        // Reached only if setup() returns normally. The try block is written out because the
        // caught error is examined further, which EXPECT_THROW would not allow.
        ADD_FAILURE() << "no error";
    } catch (const platform::Error &error) {
        // Only the beginning of the description is compared, since the text after it depends on
        // the underlying error. The library appears in it as a URL string, not as a local path.
        const QString prefix = QStringLiteral("Could not set up the Ondrix library at path ") + url(QStringLiteral("Library")).toString()
            + QStringLiteral(" because of error: ");
        EXPECT_TRUE(error.description().startsWith(prefix)) << qPrintable(error.description());
        // Must be an ASSERT, because the next line dereferences the underlying error.
        ASSERT_TRUE(error.underlyingError());
        EXPECT_EQ(error.underlyingError()->domain(), QStringLiteral("FileManager"));
    }
    // The failed manager stays in settingUp; the error moves it neither back nor forward.
    EXPECT_EQ(manager->state(), S::settingUp);
    EXPECT_EQ(readFile(path(QStringLiteral("Library/Stores"))), QByteArray("not a folder"));
}

// The third root is the legacy one. Nothing exists at Group/Application yet, so setup() has to
// bring the legacy library there and leave a copy at Documents/Ondrix.backup.
TEST_F(LibraryManagerLocationsTests, TheLegacyLibraryMovesInAndLeavesAFullBackup) {
    writeFile(path(QStringLiteral("Documents/Ondrix/Stores/General.ondrix-document")), "notes");
    writeFile(path(QStringLiteral("Documents/Ondrix.backup.tmp/stale")), "half a copy");   // an earlier attempt
    const auto manager = makeManager(RootsConfiguration::custom(url(QStringLiteral("Group/Application")),
                                                                url(QStringLiteral("Group/Application")),
                                                                url(QStringLiteral("Documents/Ondrix"))));
    manager->setup();
    // The library is moved, not copied: its old folder is gone, and the backup is what remains in
    // Documents.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Documents/Ondrix"))));
    EXPECT_EQ(readFile(path(QStringLiteral("Group/Application/Stores/General.ondrix-document"))), QByteArray("notes"));
    EXPECT_EQ(readFile(path(QStringLiteral("Documents/Ondrix.backup/Stores/General.ondrix-document"))), QByteArray("notes"));
    // The leftover temporary folder must neither survive nor be taken for the new backup, so its
    // "stale" file may not turn up in either place.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Documents/Ondrix.backup.tmp"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Documents/Ondrix.backup/stale"))));
}

// The legacy library and the backup hold different texts, which shows where each result came from:
// the moved library must read "notes of today", while the backup must keep "notes of yesterday".
TEST_F(LibraryManagerLocationsTests, AnExistingBackupIsReusedAndNotCopiedAgain) {
    writeFile(path(QStringLiteral("Documents/Ondrix/Stores/General.ondrix-document")), "notes of today");
    writeFile(path(QStringLiteral("Documents/Ondrix.backup/Stores/General.ondrix-document")), "notes of yesterday");
    const auto manager = makeManager(RootsConfiguration::custom(url(QStringLiteral("Group/Application")),
                                                                url(QStringLiteral("Group/Application")),
                                                                url(QStringLiteral("Documents/Ondrix"))));
    manager->setup();
    EXPECT_EQ(readFile(path(QStringLiteral("Group/Application/Stores/General.ondrix-document"))), QByteArray("notes of today"));
    EXPECT_EQ(readFile(path(QStringLiteral("Documents/Ondrix.backup/Stores/General.ondrix-document"))),
              QByteArray("notes of yesterday"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Documents/Ondrix"))));
}

// A library already at the new location wins. Setup() then skips the migration altogether: both
// files keep their contents and no backup is made.
TEST_F(LibraryManagerLocationsTests, AnExistingLibraryLeavesTheLegacyFolderAlone) {
    writeFile(path(QStringLiteral("Documents/Ondrix/Stores/General.ondrix-document")), "old");
    writeFile(path(QStringLiteral("Group/Application/Stores/General.ondrix-document")), "new");
    const auto manager = makeManager(RootsConfiguration::custom(url(QStringLiteral("Group/Application")),
                                                                url(QStringLiteral("Group/Application")),
                                                                url(QStringLiteral("Documents/Ondrix"))));
    manager->setup();
    EXPECT_EQ(readFile(path(QStringLiteral("Documents/Ondrix/Stores/General.ondrix-document"))), QByteArray("old"));
    EXPECT_EQ(readFile(path(QStringLiteral("Group/Application/Stores/General.ondrix-document"))), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Documents/Ondrix.backup"))));
}

TEST_F(LibraryManagerLocationsTests, AFailedMigrationFailsSetUpAndIsTriedAgainNextTime) {
    writeFile(path(QStringLiteral("Documents/Ondrix/Stores/General.ondrix-document")), "notes");
    // A plain file occupies the path of the backup folder, which makes the migration fail before
    // the library has been moved.
    writeFile(path(QStringLiteral("Documents/Ondrix.backup")), "a file in the way of the backup");
    const RootsConfiguration roots = RootsConfiguration::custom(
        url(QStringLiteral("Group/Application")), url(QStringLiteral("Group/Application")), url(QStringLiteral("Documents/Ondrix")));
    const auto first = makeManager(roots);
    EXPECT_THROW(first->setup(), platform::Error);
    // This absence is what makes a retry possible. As the test above shows, a library found at the
    // new location stops the migration, so a half-made folder here would strand the notes in
    // Documents.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Group/Application"))));
    EXPECT_EQ(readFile(path(QStringLiteral("Documents/Ondrix/Stores/General.ondrix-document"))), QByteArray("notes"));

    // With the obstacle gone, a new manager for the same roots stands for the next launch and has
    // to complete the move.
    QFile::remove(path(QStringLiteral("Documents/Ondrix.backup")));
    const auto second = makeManager(roots);
    second->setup();
    EXPECT_EQ(readFile(path(QStringLiteral("Group/Application/Stores/General.ondrix-document"))), QByteArray("notes"));
}

TEST_F(StandardRootsTests, ApplicationAndExtensionRootsLieInReleaseOfTheAppGroupContainer) {
    // The "groups" part comes from ONDRIX_GROUP_CONTAINERS_ROOT, which the support code points
    // into the process scratch folder before the roots are first resolved.
    const QString release = processScratchPath() + QStringLiteral("/groups/") + LibraryManager::appGroupIdentifier()
        + QStringLiteral("/Release");
    EXPECT_EQ(cleanLocalPath(LibraryManager::standardApplicationRoot()), release + QStringLiteral("/Application"));
    EXPECT_EQ(cleanLocalPath(LibraryManager::standardExtensionRoot()),
              release + QStringLiteral("/Extensions/") + ContainerConfiguration::bundleFolderName(platform::Bundle::main()));
    // The folder name comes first and its parent second: "Sharing" and "Extensions" give
    // Extensions/Sharing.
    EXPECT_EQ(cleanLocalPath(LibraryManager::directoryInAppGroup(QStringLiteral("Sharing"), QStringLiteral("Extensions"))),
              release + QStringLiteral("/Extensions/Sharing"));
    EXPECT_EQ(cleanLocalPath(LibraryManager::legacyPrivateRoot()), documentsPath() + QStringLiteral("/Ondrix"));

    // The managers in this test are never set up. Their roots and directory URLs follow from the
    // configuration alone.
    const auto application = makeManager(RootsConfiguration::application());
    EXPECT_EQ(application->privateRoot(), LibraryManager::standardApplicationRoot());
    EXPECT_EQ(application->sharedRoot(), LibraryManager::standardApplicationRoot());
    EXPECT_TRUE(application->isMainApplication());
    const auto extension = makeManager(RootsConfiguration::extension());
    // An extension keeps private data under its own root but shares the application's library.
    // That is why stores resolves below Application further down, while persistentInfo resolves
    // below the extension's root.
    EXPECT_EQ(extension->privateRoot(), LibraryManager::standardExtensionRoot());
    EXPECT_EQ(extension->sharedRoot(), LibraryManager::standardApplicationRoot());
    EXPECT_TRUE(extension->isExtension());
    EXPECT_EQ(cleanLocalPath(extension->directoryURL(LibraryDirectory::stores)), release + QStringLiteral("/Application/Stores"));
    EXPECT_EQ(cleanLocalPath(extension->directoryURL(LibraryDirectory::persistentInfo)),
              cleanLocalPath(LibraryManager::standardExtensionRoot()) + QStringLiteral("/PersistentInfo"));
}

TEST_F(StandardRootsTests, OnlyTheApplicationConfigurationMigratesTheLegacyLibrary) {
    writeFile(documentsPath() + QStringLiteral("/Ondrix/Stores/General.ondrix-document"), "notes");
    const auto extension = makeManager(RootsConfiguration::extension());
    extension->setup();
    // The extension's setup() must leave the legacy library in Documents for the application to
    // migrate.
    EXPECT_TRUE(QFileInfo::exists(documentsPath() + QStringLiteral("/Ondrix/Stores/General.ondrix-document")));
    // The extension shares the application root, so its setup() has created folders there. They
    // have to go, or the application would find an existing library and skip the migration this
    // test expects.
    QDir(cleanLocalPath(LibraryManager::standardApplicationRoot())).removeRecursively();

    const auto application = makeManager(RootsConfiguration::application());
    application->setup();
    EXPECT_EQ(readFile(cleanLocalPath(LibraryManager::standardApplicationRoot()) + QStringLiteral("/Stores/General.ondrix-document")),
              QByteArray("notes"));
    EXPECT_TRUE(QFileInfo::exists(documentsPath() + QStringLiteral("/Ondrix.backup/Stores/General.ondrix-document")));
}

TEST_F(StandardRootsTests, ReplacingTheApplicationDataKeepsTheOldLibraryUntilTheCopyIsComplete) {
    const QString application = cleanLocalPath(LibraryManager::standardApplicationRoot());
    writeFile(application + QStringLiteral("/Stores/General.ondrix-document"), "current");

    // A source that does not exist: the library stays as it was.
    EXPECT_THROW(LibraryManager::replaceApplicationDataAtDefaultLocation(url(QStringLiteral("Missing"))), platform::Error);
    EXPECT_EQ(readFile(application + QStringLiteral("/Stores/General.ondrix-document")), QByteArray("current"));

    writeFile(path(QStringLiteral("Restored/Stores/General.ondrix-document")), "restored");
    // The replacement is copied from its source: afterwards the same text must be readable both in
    // the library and in the Restored folder.
    LibraryManager::replaceApplicationDataAtDefaultLocation(url(QStringLiteral("Restored")));
    EXPECT_EQ(readFile(application + QStringLiteral("/Stores/General.ondrix-document")), QByteArray("restored"));
    EXPECT_EQ(readFile(path(QStringLiteral("Restored/Stores/General.ondrix-document"))), QByteArray("restored"));
    // Nothing is left beside the library.
    EXPECT_EQ(QDir(cleanLocalPath(deletingLastPathComponent(LibraryManager::standardApplicationRoot())))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Application")});
}
