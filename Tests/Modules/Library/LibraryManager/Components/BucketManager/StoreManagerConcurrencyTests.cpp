// Two libraries in two processes (the main application and an app
// extension) saving into one store at the same time, each through its own
// store manager.

#include "LibraryManager/Components/BucketManager/StoreManager.h"

#include <QProcess>
#include <gtest/gtest.h>
#include "LibraryManager/LibraryManager.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreManagerTestSupport.h"
#include "Platform/ChildProcessSupport.h"

using namespace ondrix;
using namespace storemanagertests;

namespace {

// Each process writes this many keys of its own, so 300 distinct section keys must be in the store
// at the end.
constexpr int savesPerProcess = 150;

// Puts the writer's name into the key so that the two processes cannot overwrite each other's
// entries: writer "extension" and index 7 give "Section:extension-7:title".
QString keyOf(const QString &writer, int index) {
    return QStringLiteral("Section:%1-%2:title").arg(writer).arg(index);
}

void saveLoop(const std::shared_ptr<Store> &store, const QString &writer) {
    // Every save carries two entries, one under a key no other save uses and one under a key both
    // processes keep rewriting. The first kind shows lost saves, the second makes the writers
    // compete for the same key.
    for (int index = 0; index < savesPerProcess; ++index)
        store->setEntriesFromDictionary({{keyOf(writer, index), QStringLiteral("saved")},
                                         {QStringLiteral("Document:SHARED:lastWriter"), writer}});
}

} // namespace

// Body of the second process. It is disabled so that an ordinary run passes over it, and the
// parent test starts it by its full name.
TEST(StoreManagerConcurrencyChild, DISABLED_SavesThroughAnExtensionLibrary) {
    if (!testsupport::isChild(QStringLiteral("concurrentExtension")))
        GTEST_SKIP();
    // The folder variables must be set before the library is created, so that both processes work
    // in the parent's scratch space.
    qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", qgetenv("TEST_GROUP_CONTAINERS_ROOT"));
    qputenv("XDG_CONFIG_HOME", qgetenv("TEST_CONFIG_HOME"));
    const auto manager = LibraryManager::create(
        RootsConfiguration::custom(QUrl::fromLocalFile(qEnvironmentVariable("TEST_EXTENSION_ROOT")),
                                   QUrl::fromLocalFile(qEnvironmentVariable("TEST_APPLICATION_ROOT"))),
        QList<LibraryComponentType>{LibraryComponentType::storeManager}, QList<LibraryServiceType>{});
    manager->setup();
    manager->awake();
    manager->start(false);
    // The parent made the store before starting this process, so it must be found here. A null
    // result ends the child with a failure that the parent sees in the exit code.
    const auto store = manager->component<StoreManager>()->store(QStringLiteral("SHARED"), true);
    ASSERT_NE(store, nullptr);
    saveLoop(store, QStringLiteral("extension"));
    // Lets the queued work finish before the teardown, as the process ends right after it.
    manager->waitUntilFinished();
    manager->tearDown();
}

TEST(StoreManagerConcurrencyTests, TwoProcessesSavingIntoOneStoreLoseNothing) {
    librarytests::ScratchDefaults defaults;
    const QString application = defaults.folder().filePath(QStringLiteral("Release/Application"));
    TestLibrary library(application);
    library.open();
    // Made before the child starts, because the child looks the store up and does not make it.
    const auto store = library.stores()->make(QStringLiteral("SHARED"));

    QProcess child;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TEST_APPLICATION_ROOT"), application);
    environment.insert(QStringLiteral("TEST_EXTENSION_ROOT"), defaults.folder().filePath(QStringLiteral("Release/Extensions/Sharing")));
    environment.insert(QStringLiteral("TEST_GROUP_CONTAINERS_ROOT"), qEnvironmentVariable("ONDRIX_GROUP_CONTAINERS_ROOT"));
    environment.insert(QStringLiteral("TEST_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    testsupport::startChild(child, QStringLiteral("StoreManagerConcurrencyChild.DISABLED_SavesThroughAnExtensionLibrary"),
                            QStringLiteral("concurrentExtension"), environment);
    // Runs while the child is saving, which is what makes the two loops overlap.
    saveLoop(store, QStringLiteral("application"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(120)));
    // A child that skipped its test would exit with 0 as well; its absent keys would then show in
    // the checks below.
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    // The child wrote through its own store manager, so this library has to sync the store before
    // its manifest can hold the child's changes.
    library.stores()->sync(store, RevisionManagerUpdateContext());
    library.settle();
    QSet<QString> keys;
    // The prefix leaves out the shared "Document:SHARED:lastWriter" key, so what remains is the
    // keys written once each.
    for (const orvex::ChangeRecord &record : store->fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Section:")))
        keys.insert(record.key());
    for (const QString &writer : {QStringLiteral("application"), QStringLiteral("extension")})
        for (int index = 0; index < savesPerProcess; ++index)
            EXPECT_TRUE(keys.contains(keyOf(writer, index))) << keyOf(writer, index).toStdString();

    // The manifest knows both writers, each with its latest change.
    const QMap<QString, qint64> latest = store->latestTimestampsByDevice();
    ASSERT_EQ(latest.size(), 2);
    for (const StoreManagerManifestEntry &entry : library.entries(QStringLiteral("SHARED")))
        EXPECT_EQ(entry.timestamp().numberValue(), latest.value(entry.deviceIdentifier()))
            << entry.deviceIdentifier().toStdString();
    // The loop above would pass on an empty list, so the number of entries is checked as well.
    EXPECT_EQ(library.entries(QStringLiteral("SHARED")).size(), 2);
}
