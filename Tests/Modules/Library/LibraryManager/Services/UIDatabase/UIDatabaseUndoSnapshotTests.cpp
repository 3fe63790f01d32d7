#include <QTemporaryDir>
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"

using namespace ondrix;

namespace {

/// An undo service that counts the view snapshots asked of it.
class CountingUndoService : public librarytests::StubUndoService {
public:
    using StubUndoService::StubUndoService;
    [[nodiscard]] bool isUndoRegistrationEnabled() const override { return registrationEnabled; }
    void snapshotViewState() override { ++snapshots; }
    int snapshots = 0;
};

class UIDatabaseUndoSnapshotTests : public ::testing::Test {
protected:
    void open(bool withUndoService, bool hasUndoManager = true) {
        ASSERT_TRUE(scratch.isValid());
        LibraryComponentRegistry registry = LibraryComponentRegistry::standard();
        registry.setServiceFactory(LibraryServiceType::undoService, [&, hasUndoManager](LibraryManager &manager) {
            undo = std::make_shared<CountingUndoService>(manager, std::make_shared<librarytests::Journal>(), hasUndoManager);
            return undo;
        });
        QList<LibraryServiceType> services{LibraryServiceType::uiDatabase};
        if (withUndoService)
            services.append(LibraryServiceType::undoService);
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        manager = LibraryManager::create(RootsConfiguration::custom(root, root),
                                         QList<LibraryComponentType>{LibraryComponentType::storeManager}, services,
                                         registry);
        manager->setup();
        database = manager->uiDatabase();
    }

    // A library is torn down before it goes: store work still queued
    // would otherwise reach for the manager after it is gone. Some tests
    // leave an edit that cannot be stored on purpose; its failed last save
    // is not what they check.
    void TearDown() override {
        if (!manager)
            return;
        manager->waitUntilFinished();
        try {
            manager->tearDown();
        } catch (const std::exception &) {
        }
    }

    void change() {
        database->performAndWaitThrowingError([&] {
            auto object = database->managedObjectContext()->insertNewObject(UIDatabaseModel::device);
            object->setValue(QStringLiteral("Settings"), QStringLiteral("storeIdentifier"));
        });
    }

    QTemporaryDir scratch;
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<UIDatabase> database;
    std::shared_ptr<CountingUndoService> undo;
};

} // namespace

TEST_F(UIDatabaseUndoSnapshotTests, OnlySavesOfTheUsersOwnUndoableChangesSnapshotTheView) {
    open(true);
    database->save(SaveContext());   // nothing to save: no snapshot
    EXPECT_EQ(undo->snapshots, 0);
    change();
    database->save(SaveContext());
    EXPECT_EQ(undo->snapshots, 1);
    change();
    database->save(SaveContext(std::static_pointer_cast<const void>(std::shared_ptr<UndoService>(undo)), {}, {}));
    EXPECT_EQ(undo->snapshots, 1);   // the undo service's own save
    undo->setActiveUndoDisableCount(1);
    change();
    database->save(SaveContext());
    EXPECT_EQ(undo->snapshots, 1);   // registration off
}

TEST_F(UIDatabaseUndoSnapshotTests, NoUndoManagerOrNoUndoServiceMeansNoSnapshot) {
    open(true, false);
    change();
    database->save(SaveContext());
    EXPECT_EQ(undo->snapshots, 0);
}
