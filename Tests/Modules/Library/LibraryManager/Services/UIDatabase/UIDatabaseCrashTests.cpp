// A process killed while it saves the UI database: after reopening, the
// database agrees with the stores, and a database rebuilt from the stores
// alone holds the same objects.
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <map>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Platform/ChildProcessSupport.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using namespace std::chrono_literals;

namespace {

// Marks the process started as the saver. The child test checks it and skips otherwise, so a run
// that includes disabled tests does not enter the long save loop.
const QString saverRole = QStringLiteral("uidatabase-saver");
// Carries the library folder to the child through its environment, so both processes open the same
// files.
const QString rootVariable = QStringLiteral("ONDRIX_TEST_LIBRARY_ROOT");

using testsupport::s;

// The saver opens the library without the revision manager because it only writes. The reopening
// side needs it, since catchUp asks for that component to bring store changes into the database.
std::shared_ptr<LibraryManager> openLibrary(const QString &root, bool withRevisions) {
    QList<LibraryComponentType> components{LibraryComponentType::storeManager};
    if (withRevisions)
        components.append(LibraryComponentType::revisionManager);
    auto manager = LibraryManager::create(RootsConfiguration::custom(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root)),
                                          components, QList<LibraryServiceType>{LibraryServiceType::uiDatabase},
                                          LibraryComponentRegistry::standard());
    manager->setup();
    manager->awake();
    manager->start(false);
    return manager;
}

// Every row goes to store "P", the one storedParagraphs reads. The properties are taken by value,
// so adding the two identifiers leaves the caller's map alone.
void upsert(UIDatabase &database, const QString &entity, const QString &identifier, QVariantMap properties) {
    properties.insert(s("identifier"), identifier);
    properties.insert(s("storeIdentifier"), s("P"));
    database.upsert(entity, properties);
}

/// Paragraph identifier → its stored property dictionary in the database.
std::map<QString, QVariantMap> mirroredParagraphs(UIDatabase &database) {
    std::map<QString, QVariantMap> result;
    // The call waits for the block to finish, which is what makes it sound to fill a local map by
    // reference and return it.
    database.performAndWaitThrowingError([&] {
        for (const QVariantMap &dictionary : database.propertyDictionaries(UIDatabaseModel::paragraph, nullptr, {}, 0))
            result[dictionary.value(s("identifier")).toString()] = dictionary;
    });
    return result;
}

/// The paragraphs the store holds (not marked deleted).
QSet<QString> storedParagraphs(StoreManager &stores) {
    QSet<QString> result;
    const auto store = stores.store(s("P"), true);
    if (!store)
        return result;
    // Keys have the form kind, identifier, property: "Paragraph:A12:text" splits into three parts
    // and gives "A12". Looking only at the text property picks out one key for each paragraph,
    // whatever other properties it has.
    for (const orvex::ChangeRecord &change : store->allChanges(s("Paragraph:"))) {
        const QStringList parts = change.key().split(u':');
        if (parts.size() == 3 && parts.at(2) == s("text"))
            result.insert(parts.at(1));
    }
    return result;
}

/// Runs the main queue until the database shows every stored paragraph.
bool catchUp(const std::shared_ptr<LibraryManager> &manager) {
    // Needs a library opened with revisions. The expected set is read once, so nothing may write
    // paragraphs to the store while this runs.
    const auto stores = manager->component<StoreManager>();
    const auto revisions = manager->component<RevisionManager>();
    const auto database = manager->uiDatabase();
    const QSet<QString> expected = storedParagraphs(*stores);
    // Only identifiers are compared, and for equality, so a surplus row in the database counts as
    // not done just as a missing one does. Whether the properties agree is left to the caller.
    const auto done = [&] {
        QSet<QString> mirrored;
        for (const auto &[identifier, dictionary] : mirroredParagraphs(*database))
            mirrored.insert(identifier);
        return mirrored == expected;
    };
    // Each round hands over queued updates and then lets the main queue run for up to 100 ms,
    // ending early once the sets agree. 300 rounds bound the waiting in runUntil to about 30
    // seconds.
    for (int round = 0; round < 300 && !done(); ++round) {
        revisions->processQueuedUpdates();
        platform::DispatchQueue::main()->runUntil(done, 100ms);
    }
    // Evaluated again because the loop can also end by running out of rounds.
    return done();
}

} // namespace

// The process that is killed: saves one new paragraph after another.
TEST(UIDatabaseCrashChild, DISABLED_SaveUntilKilled) {
    if (!testsupport::isChild(saverRole))
        GTEST_SKIP();
    const auto manager = openLibrary(qEnvironmentVariable(rootVariable.toUtf8().constData()), false);
    const auto database = manager->uiDatabase();
    // The project and its note are saved before any paragraph, so every paragraph the kill leaves
    // behind has its parents on disk.
    database->performAndWaitThrowingError([&] {
        upsert(*database, UIDatabaseModel::document, s("P"), {{s("title"), s("Project")}});
        upsert(*database, UIDatabaseModel::section, s("N"), {{s("title"), s("Note")}, {s("documentIdentifier"), s("P")}});
    });
    database->save(SaveContext());
    // The bound is far above the 30 reports the parent waits for, so the kill is meant to arrive
    // while the loop is still running.
    for (int number = 0; number < 100000; ++number) {
        database->performAndWaitThrowingError([&] {
            upsert(*database, UIDatabaseModel::paragraph, QStringLiteral("A%1").arg(number),
                   {{s("text"), QStringLiteral("paragraph %1").arg(number)}, {s("sectionIdentifier"), s("N")}});
        });
        database->save(SaveContext());
        // Reported only after save has returned, and flushed at once: a line left in the stdout
        // buffer would be lost with the process. The lines read are thus a lower bound on the
        // finished saves.
        const QByteArray line = QStringLiteral("saved %1\n").arg(number).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
}

TEST(UIDatabaseCrashTests, AKillDuringSavesLeavesStoresAndDatabaseConsistentAndRebuildable) {
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QString root = folder.filePath(s("library"));
    ASSERT_TRUE(QDir().mkpath(root));

    QProcess child;
    QProcessEnvironment extra;
    extra.insert(rootVariable, root);
    testsupport::startChild(child, s("UIDatabaseCrashChild.DISABLED_SaveUntilKilled"), saverRole, extra);
    QString output;
    // Also stops when the child ends by itself, so a crash at startup fails at the state check
    // below, with its output, instead of using up the two minutes.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        output += QString::fromUtf8(child.readAll());
        return output.count(s("saved ")) >= 30 || child.state() == QProcess::NotRunning;
    }, std::chrono::minutes(2))) << output.toStdString();
    ASSERT_EQ(child.state(), QProcess::Running) << output.toStdString();
    child.kill();   // SIGKILL, somewhere inside a save
    ASSERT_TRUE(child.waitForFinished(30000));
    // Collects lines printed between the last poll and the kill. They count as reported saves too.
    output += QString::fromUtf8(child.readAll());
    const int reportedSaves = int(output.count(s("saved ")));

    std::map<QString, QVariantMap> reopened;
    {
        const auto manager = openLibrary(root, true);
        // A shared_ptr calls its deleter even for a null pointer, which a unique_ptr would not.
        // Declared after the manager, it tears the library down before the manager goes, also when
        // an ASSERT returns early.
        const std::shared_ptr<void> tearDown(nullptr, [&](void *) { manager->tearDown(); });
        // Everything reported saved is in the store.
        EXPECT_GE(storedParagraphs(*manager->component<StoreManager>()).size(), qsizetype(reportedSaves));
        // The store may hold one paragraph more than was reported, if the kill fell between the
        // save and its line. That is why the database is compared with the store and not with the
        // count.
        ASSERT_TRUE(catchUp(manager));
        reopened = mirroredParagraphs(*manager->uiDatabase());
    }

    // The database is derived: one built from the stores alone is the same.
    ASSERT_TRUE(QDir(QDir(root).filePath(s("DerivedInfo"))).removeRecursively());
    // With the derived folder gone, the rows compared below can come only from what catchUp takes
    // out of the stores. The first library has been torn down by the end of its scope, before its
    // files were removed.
    const auto rebuilt = openLibrary(root, true);
    const std::shared_ptr<void> tearDown(nullptr, [&](void *) { rebuilt->tearDown(); });
    ASSERT_TRUE(catchUp(rebuilt));
    const std::map<QString, QVariantMap> fromStores = mirroredParagraphs(*rebuilt->uiDatabase());
    // Equal sizes together with a successful lookup for each identifier mean that both maps hold
    // the same paragraphs, with none extra on either side.
    ASSERT_EQ(fromStores.size(), reopened.size());
    for (const auto &[identifier, dictionary] : reopened) {
        const auto found = fromStores.find(identifier);
        ASSERT_NE(found, fromStores.end()) << identifier.toStdString();
        // Goes further than catchUp, which looks at identifiers only: here every stored property
        // has to match.
        EXPECT_TRUE(platform::dictionariesEqual(found->second, dictionary))
            << identifier.toStdString() << ": " << platform::valueDescription(dictionary).toStdString() << " vs "
            << platform::valueDescription(found->second).toStdString();
    }
}
