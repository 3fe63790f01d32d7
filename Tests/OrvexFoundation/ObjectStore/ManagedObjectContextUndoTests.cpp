// Undo through a context's undo manager: every insertion, deletion and value
// change is recorded as it happens, saved or not, and changes pushed in while
// registration is off are never undone.
#include <QTemporaryDir>
#include "ObjectStoreTestSupport.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "Platform/Undo/UndoManager.h"
#include "Support/TestSupport.h"

using orvex::ManagedObject;
using orvex::ManagedObjectContext;
using Concurrency = ManagedObjectContext::ConcurrencyType;

namespace {

// Ties a context to an undo manager whose groups the tests open and close themselves. What undo
// and redo did is judged by the rows that reach the file, so a save has to follow each of them
// before the rows are read.
class ManagedObjectContextUndoTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        open();
    }

    void open() {
        context.reset();
        store = std::make_shared<orvex::PersistentStore>(objectstoretest::itemModel(), folder.filePath(QStringLiteral("s.db")));
        context = ManagedObjectContext::create(Concurrency::mainQueue, store);
        undo = std::make_shared<platform::UndoManager>();
        // Without grouping by event, a group is exactly what stands between begin and end, and the
        // tests do not depend on an event loop to close it.
        undo->setGroupsByEvent(false);
        context->setUndoManager(undo);
    }

    // Takes the context as an argument so that it serves the child contexts too. Within one open
    // group, the insertion and its three value changes are undone as a single step.
    std::shared_ptr<ManagedObject> insert(ManagedObjectContext &in, const QString &name, int count) {
        auto object = in.insertNewObject(QStringLiteral("Item"));
        object->setValue(name, QStringLiteral("name"));
        object->setValue(count, QStringLiteral("count"));
        object->setValue(QStringLiteral("t"), QStringLiteral("tag"));
        return object;
    }

    /// name → count of the saved rows, read through a fresh store.
    QMap<QString, qint64> savedRows() {
        auto fresh = ManagedObjectContext::create(
            Concurrency::mainQueue,
            std::make_shared<orvex::PersistentStore>(objectstoretest::itemModel(), folder.filePath(QStringLiteral("s.db"))));
        QMap<QString, qint64> rows;
        orvex::FetchRequest request;
        request.entityName = QStringLiteral("Item");
        for (const auto &object : fresh->fetch(request))
            rows.insert(object->value(QStringLiteral("name")).toString(), object->value(QStringLiteral("count")).toLongLong());
        return rows;
    }

    // Closes the group before saving, so a later undo works on a change that is already in the
    // file.
    template <typename Change>
    void step(Change &&change) {
        undo->beginUndoGrouping();
        change();
        undo->endUndoGrouping();
        context->save();
    }

    QTemporaryDir folder;
    std::shared_ptr<orvex::PersistentStore> store;
    std::shared_ptr<ManagedObjectContext> context;
    std::shared_ptr<platform::UndoManager> undo;
};

} // namespace

TEST_F(ManagedObjectContextUndoTests, SavedInsertionsChangesAndDeletionsUndoAndRedoInOrder) {
    std::shared_ptr<ManagedObject> a;
    step([&] { a = insert(*context, QStringLiteral("a"), 1); });
    step([&] { a->setValue(2, QStringLiteral("count")); });
    step([&] { context->deleteObject(a); });
    EXPECT_TRUE(savedRows().isEmpty());

    // The groups come back last first: undoing the deletion restores the count 2, undoing the
    // change gives 1, and undoing the insertion leaves no row. The redo loop below walks the same
    // way forward.
    const QList<QMap<QString, qint64>> expectedAfterEachUndo = {
        {{QStringLiteral("a"), 2}}, {{QStringLiteral("a"), 1}}, {}};
    for (const auto &expected : expectedAfterEachUndo) {
        undo->undo();
        context->save();
        EXPECT_EQ(savedRows(), expected);
    }
    // The saves between the undos must not have recorded anything new, or there would still be
    // something to undo.
    EXPECT_FALSE(undo->canUndo());
    for (const auto &expected : QList<QMap<QString, qint64>>{{{QStringLiteral("a"), 1}}, {{QStringLiteral("a"), 2}}, {}}) {
        undo->redo();
        context->save();
        EXPECT_EQ(savedRows(), expected);
    }
}

TEST_F(ManagedObjectContextUndoTests, AnUnsavedDeletionUndoneLeavesNothingToSave) {
    std::shared_ptr<ManagedObject> a;
    step([&] { a = insert(*context, QStringLiteral("a"), 1); });
    // Grouped by hand because the helper would save, and the deletion has to be undone while it is
    // still pending.
    undo->beginUndoGrouping();
    context->deleteObject(a);
    undo->endUndoGrouping();
    undo->undo();
    // The deletion and its undo cancel out, so the object is back in its context and the save
    // would have nothing to write.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_FALSE(a->isDeleted());
    EXPECT_EQ(a->managedObjectContext(), context.get());
}

TEST_F(ManagedObjectContextUndoTests, ChangesPushedWithRegistrationOffAreNeverUndone) {
    std::shared_ptr<ManagedObject> mine;
    step([&] { mine = insert(*context, QStringLiteral("mine"), 1); });

    // Another source's changes, pushed in through a child as the update runs do.
    const auto child = ManagedObjectContext::createChild(Concurrency::privateQueue, context);
    // So far these changes exist in the child alone. One is a new object, the other a score on the
    // object the user inserted.
    child->performAndWait([&] {
        insert(*child, QStringLiteral("theirs"), 5);
        child->existingObject(QStringLiteral("Item"), mine->objectID())->setValue(9, QStringLiteral("score"));
    });
    // Registration stays off for both the push into the parent and the parent's save, and comes
    // back on before the undo.
    undo->disableUndoRegistration();
    child->performAndWait([&] { child->save(); });
    context->save();
    undo->enableUndoRegistration();

    undo->undo();   // takes back only the user's insertion
    context->save();
    // The user's object goes, along with the score pushed onto it, while the other source's row
    // stays. Nothing is left to undo, so the push added no group of its own.
    EXPECT_EQ(savedRows(), (QMap<QString, qint64>{{QStringLiteral("theirs"), 5}}));
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(ManagedObjectContextUndoTests, ChangesPushedWithRegistrationOnAreTheUsersToUndo) {
    const auto child = ManagedObjectContext::createChild(Concurrency::privateQueue, context);
    child->performAndWait([&] { insert(*child, QStringLiteral("pushed"), 5); });
    // The group surrounds the child's save and not its insertion, because the undo manager is
    // attached to the parent and records the change when it arrives there.
    undo->beginUndoGrouping();
    child->performAndWait([&] { child->save(); });
    undo->endUndoGrouping();
    context->save();
    ASSERT_EQ(savedRows().size(), 1);
    // The row has already been saved, so the undo only leaves a pending deletion, and the next
    // save takes it out of the file.
    undo->undo();
    context->save();
    EXPECT_TRUE(savedRows().isEmpty());
}
