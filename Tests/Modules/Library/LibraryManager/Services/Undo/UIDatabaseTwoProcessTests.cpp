// The UI database between the user and another process: the user's project
// reaches the stores, a second process (as an extension or a sync would)
// changes the store, the change comes back into the database through the
// revision manager with the right save information, and undoing the user's
// edit reverts the store while the other process's change stays.
#include <QProcess>
#include <chrono>
#include <cstdio>
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "Platform/ChildProcessSupport.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "UndoTestSupport.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using namespace std::chrono_literals;

namespace {

const QString writerRole = QStringLiteral("uidatabase-store-writer");
const QString storeVariable = QStringLiteral("ONDRIX_TEST_STORE_URL");

using testsupport::s;

} // namespace

// The second process: writes into the project's store under its own device.
TEST(UIDatabaseTwoProcessChild, DISABLED_WriteIntoTheStore) {
    if (!testsupport::isChild(writerRole))
        GTEST_SKIP();
    orvex::ChangeLogStore store(QUrl(qEnvironmentVariable(storeVariable.toUtf8().constData())), s("OTHER-DEVICE"));
    store.loadNow();
    store.setEntriesFromDictionary({{s("Section:N:title"), s("Renamed elsewhere")},
                                    {s("Paragraph:B:identifier"), s("B")},
                                    {s("Paragraph:B:storeIdentifier"), s("P")},
                                    {s("Paragraph:B:sectionIdentifier"), s("N")},
                                    {s("Paragraph:B:text"), s("from elsewhere")}});
    store.saveNow();
    std::fputs("written\n", stdout);
    std::fflush(stdout);
}

TEST(UIDatabaseTwoProcessTests, StoresAndDatabaseFollowEachOtherAndUndoRevertsOnlyTheUsersEdit) {
    testsupport::ScopedManualClock clock;
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const QUrl root = QUrl::fromLocalFile(folder.path());
    const auto manager = LibraryManager::create(
        RootsConfiguration::custom(root, root),
        QList<LibraryComponentType>{LibraryComponentType::storeManager, LibraryComponentType::revisionManager},
        QList<LibraryServiceType>{LibraryServiceType::uiDatabase, LibraryServiceType::undoService},
        LibraryComponentRegistry::standard());
    manager->setup();
    manager->awake();
    manager->start(false);
    const std::shared_ptr<void> tearDown(nullptr, [&](void *) {
        manager->waitUntilFinished();
        manager->tearDown();
    });
    const auto database = manager->uiDatabase();
    const auto undo = manager->undoService();
    const auto stores = manager->component<StoreManager>();
    const auto revisions = manager->component<RevisionManager>();
    ASSERT_TRUE(database && undo && undo->undoManager() && stores && revisions);
    undo->undoManager()->setGroupsByEvent(false);

    const auto userEdit = [&](const std::function<void()> &edit) {
        undo->undoManager()->beginUndoGrouping();
        database->performAndWaitThrowingError(edit);
        undo->undoManager()->endUndoGrouping();
        database->save(SaveContext());
    };
    const auto upsert = [&](const QString &entity, const QString &identifier, QVariantMap properties) {
        properties.insert(s("identifier"), identifier);
        properties.insert(s("storeIdentifier"), s("P"));
        database->upsert(entity, properties);
    };
    const auto mirrored = [&](const QString &entity, const QString &identifier, const QString &key) {
        QVariant result;
        database->performAndWaitThrowingError(
            [&] { result = database->propertyDictionaries(entity, {identifier}).value(identifier).value(key); });
        return result;
    };
    const auto stored = [&](const QString &key) {
        std::optional<orvex::ChangeRecord> latest;
        for (const orvex::ChangeRecord &change : stores->store(s("P"), true)->allChanges(key)) {
            if (change.key() == key && (!latest || change.timestamp() >= latest->timestamp()))
                latest = change;
        }
        return latest ? latest->propertyList() : QVariant();
    };
    // Lets time pass until `done`, as the application's run loop would. The
    // main queue keeps running meanwhile: the update runs need the main
    // context, so blocking it in a wait would stop them.
    const auto passTimeUntil = [&](const std::function<bool()> &done) {
        for (int step = 0; step < 400 && !done(); ++step) {
            clock.clock()->advance(50ms);
            stores->waitUntilFinished();
            platform::DispatchQueue::main()->runUntil(done, 20ms);
        }
        return done();
    };

    // The user's project, through the database into its store.
    userEdit([&] {
        upsert(UIDatabaseModel::document, s("P"), {{s("title"), s("Project")}});
        upsert(UIDatabaseModel::section, s("N"), {{s("title"), s("Note")}, {s("documentIdentifier"), s("P")}});
        upsert(UIDatabaseModel::paragraph, s("A"), {{s("text"), s("first")}, {s("sectionIdentifier"), s("N")}});
    });
    userEdit([&] { upsert(UIDatabaseModel::paragraph, s("A"), {{s("text"), s("edited")}, {s("sectionIdentifier"), s("N")}}); });
    EXPECT_EQ(stored(s("Document:P:title")), QVariant(s("Project")));
    EXPECT_EQ(stored(s("Section:N:title")), QVariant(s("Note")));
    EXPECT_EQ(stored(s("Paragraph:A:text")), QVariant(s("edited")));
    // Let the library's own changes pass through the revision manager first.
    int quietSteps = 0;
    passTimeUntil([&] { return ++quietSteps > 100; });
    ASSERT_TRUE(undo->undoManager()->canUndo());

    // Another process changes the store.
    std::shared_ptr<const SaveInfo> received;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        UIDatabase::didSaveNotification, database.get(), [&](const platform::Notification &notification) {
            const auto info = saveInfo(notification.userInfo());
            if (info && info->saveContext.flags().contains(ContextFlags::suppressStoreUpdates) &&
                info->paragraph.inserted.contains(s("B")))
                received = info;
        });
    const std::shared_ptr<void> removeObserver(nullptr, [&](void *) { platform::NotificationCenter::defaultCenter().removeObserver(token); });
    QProcess child;
    QProcessEnvironment extra;
    extra.insert(storeVariable, stores->store(s("P"), true)->root()->toString());
    testsupport::startChild(child, s("UIDatabaseTwoProcessChild.DISABLED_WriteIntoTheStore"), writerRole, extra);
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(output.contains(s("written"))) << output.toStdString();

    // The application hears of it and looks at the store.
    stores->checkForLocalChanges(s("P"));
    ASSERT_TRUE(passTimeUntil([&] { return received != nullptr; }));
    EXPECT_EQ(mirrored(UIDatabaseModel::section, s("N"), s("title")), QVariant(s("Renamed elsewhere")));
    EXPECT_EQ(mirrored(UIDatabaseModel::paragraph, s("B"), s("text")), QVariant(s("from elsewhere")));
    EXPECT_TRUE(received->section.updated.contains(s("N")));
    EXPECT_TRUE(received->paragraph.all(s("N")).contains(s("B")));
    EXPECT_FALSE(received->paragraph.all().contains(s("A")));

    // Undo takes back the user's edit only; the store follows.
    undo->undoManager()->undo();
    EXPECT_EQ(stored(s("Paragraph:A:text")), QVariant(s("first")));
    EXPECT_EQ(stored(s("Section:N:title")), QVariant(s("Renamed elsewhere")));
    EXPECT_EQ(mirrored(UIDatabaseModel::paragraph, s("B"), s("text")), QVariant(s("from elsewhere")));
}
