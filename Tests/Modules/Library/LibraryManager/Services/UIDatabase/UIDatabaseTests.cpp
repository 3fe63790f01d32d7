/*
 * Exercises the UI database through its lifecycle, its queued updates, its saves and the objects
 * it stores. The fixture hands over a database in the setUp state, and tests that queue work or
 * call the database's save first take it through awake and start. Changes go into the managed
 * object context inside performAndWaitThrowingError, and the outcome is read from the context,
 * from posted notifications or from a completion handler. Queued deletions run a callback given to
 * setDeletionRun, so the tests call waitUntilFinished before checking what it did.
 */
#include <QFileInfo>
#include <QUuid>
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/LibraryComponentError.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObjects.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "UIDatabaseTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseFixture;
using S = LibraryComponentState;

namespace {

// Adds two helpers to the fixture: one makes a record that can be saved, the other watches the
// notifications of a save.
class UIDatabaseTests : public UIDatabaseFixture {
protected:
    // Sets the identifier and the `more` values both as attributes and in the properties
    // dictionary, so that the two agree: C with name "first" gets properties {identifier: C, name:
    // first}. The store identifier is set as an attribute only. The object comes back unsaved.
    std::shared_ptr<UIDatabaseObject> insert(const QString &entity, const QString &identifier,
                                             const QVariantMap &more = {}) {
        std::shared_ptr<UIDatabaseObject> object;
        database->performAndWaitThrowingError([&] {
            // The cast gives null for an object of another class, so the entity must be one whose
            // objects derive from UIDatabaseObject.
            object = std::dynamic_pointer_cast<UIDatabaseObject>(database->managedObjectContext()->insertNewObject(entity));
            object->setValue(identifier, s("identifier"));
            object->setValue(s("Settings"), s("storeIdentifier"));
            QVariantMap properties{{s("identifier"), identifier}};
            for (auto it = more.cbegin(); it != more.cend(); ++it) {
                object->setValue(it.value(), it.key());
                properties.insert(it.key(), it.value());
            }
            object->setValue(properties, s("properties"));
        });
        return object;
    }

    /// Notification names posted by the database, in order, while `work` runs.
    QStringList postedDuring(const std::function<void()> &work, std::shared_ptr<const SaveInfo> *info = nullptr) {
        QStringList names;
        auto &center = platform::NotificationCenter::defaultCenter();
        QList<platform::NotificationToken> tokens;
        // The name is copied into the handler because the loop variable is gone by the time a
        // notification arrives. The other captures are references to locals and parameters, so the
        // observers are removed before this function returns.
        for (const QString &name : {UIDatabase::willSaveNotification, UIDatabase::didSaveNotification})
            tokens.append(center.addObserver(name, database.get(), [&, name](const platform::Notification &notification) {
                names.append(name);
                // Each notification overwrites the previous one's information, so after a save
                // that posts both, the caller holds what came with didSave.
                if (info)
                    *info = saveInfo(notification.userInfo());
            }));
        work();
        for (const auto &token : tokens)
            center.removeObserver(token);
        return names;
    }
};

} // namespace

TEST_F(UIDatabaseTests, TheFileLivesInTheDerivedInfoFolderOfThePrivateRoot) {
    EXPECT_EQ(database->url().toLocalFile(), scratch.filePath(s("DerivedInfo/UI Database/UIDatabase.db")));
    EXPECT_TRUE(QFileInfo::exists(database->url().toLocalFile()));
    EXPECT_EQ(database->state(), S::setUp);
    // The manager's setup has already set this database up, so a second call breaks the transition
    // rule and throws.
    EXPECT_THROW(database->setup(), LibraryComponentStateError);
}

TEST_F(UIDatabaseTests, LifecycleStepsFollowTheTransitionRule) {
    database->awake();
    insert(UIDatabaseModel::device, s("D1"));
    database->waitUntilFinished();   // not active yet: nothing saved
    EXPECT_TRUE(database->managedObjectContext()->hasChanges());
    // With true the database comes up suspended, and it takes unsuspend to reach started; with
    // false the other tests can save right away.
    database->start(true);
    EXPECT_EQ(database->state(), S::suspended);
    database->unsuspend();
    EXPECT_EQ(database->state(), S::started);
    // D1 has been pending since before the start. The same wait that left it alone earlier now
    // saves it, because the database is active.
    database->waitUntilFinished();
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());
    insert(UIDatabaseModel::device, s("D2"));
    // No save or wait comes between inserting D2 and this call, so tearDown itself has to deal
    // with the pending change.
    database->tearDown();
    EXPECT_EQ(database->state(), S::tornDown);
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());
    EXPECT_THROW(database->suspend(), LibraryComponentStateError);
}

TEST_F(UIDatabaseTests, ASuspendedServiceAnswersAtOnceAndOthersQueueOnTheUpdateQueue) {
    database->awake();
    database->start(true);
    platform::ErrorPointer answer;
    bool answered = false;
    // The handler must run inside this call: nothing waits for it before the check below, and the
    // plain bool is enough only because of that.
    database->processDeletion(s("S1"), [&](platform::ErrorPointer error) {
        answer = std::move(error);
        answered = true;
    });
    ASSERT_TRUE(answered);   // before the call returned
    ASSERT_TRUE(answer);
    // Compared by description, as the two errors need not be the same object.
    EXPECT_EQ(answer->description(), LibraryComponentError::serviceHasBeenSuspended()->description());

    database->unsuspend();
    std::atomic<bool> ran = false;
    QString deleted;
    database->setDeletionRun([&](UIDatabase &, const QString &identifier, LibraryService::CompletionHandler done) {
        // The identifier is written before the atomic flag is set, so a thread that reads true
        // from the flag also sees the identifier.
        deleted = identifier;
        ran = true;
        done(nullptr);
    });
    database->processDeletion(s("S2"), [](platform::ErrorPointer) {});
    database->waitUntilFinished();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(deleted, s("S2"));
}

// The run and the wait depend on each other: the run blocks until the main context has served its
// block, while the main thread sits in waitUntilFinished. The wait therefore has to keep serving
// the main context. If it merely blocked, this test would hang rather than fail.
TEST_F(UIDatabaseTests, WaitingOnTheMainThreadServesAQueuedRunThatNeedsTheMainContext) {
    database->awake();
    database->start(false);
    std::atomic<bool> applied = false;
    database->setDeletionRun([&](UIDatabase &self, const QString &, LibraryService::CompletionHandler done) {
        // Off the main thread, the run waits for the main context.
        self.performAndWaitThrowingError([&] { applied = true; });
        done(nullptr);
    });
    database->processDeletion(s("S"), [](platform::ErrorPointer) {});
    database->waitUntilFinished();   // on the main thread: must not deadlock
    EXPECT_TRUE(applied.load());
}

TEST_F(UIDatabaseTests, UpdatesWithoutAnApplyingRunFailInsteadOfClaimingSuccess) {
    database->awake();
    database->start(false);
    // Leaves the database with nothing that could apply a deletion. The request must still be
    // answered, and with an error, since a null one would tell the caller that the deletion was
    // done.
    database->setDeletionRun(nullptr);
    std::atomic<bool> answered = false;
    platform::ErrorPointer answer;
    database->processDeletion(s("S"), [&](platform::ErrorPointer error) {
        answer = std::move(error);
        answered = true;
    });
    database->waitUntilFinished();
    // The answer starts out null, so the flag is needed to tell a handler that never ran from one
    // that was given no error.
    EXPECT_TRUE(answered.load());
    EXPECT_TRUE(answer);
}

TEST_F(UIDatabaseTests, ASaveWithoutChangesPostsNothing) {
    database->awake();
    database->start(false);
    // Not even willSave is posted, so observers can take it as a sign that there are changes.
    EXPECT_TRUE(postedDuring([&] { database->save(SaveContext()); }).isEmpty());
}

TEST_F(UIDatabaseTests, ASavePostsWillAndDidSaveWithItsSaveInformation) {
    database->awake();
    database->start(false);
    insert(UIDatabaseModel::category, s("C1"));
    auto doomed = insert(UIDatabaseModel::category, s("C2"));
    auto renamed = insert(UIDatabaseModel::alias, s("A1"));
    // Stores C1, C2 and A1 first, so that the next save sees a deletion and an update of existing
    // objects rather than more insertions.
    database->save(SaveContext());
    database->performAndWaitThrowingError([&] {
        // The helper calls performAndWaitThrowingError itself, so this relies on such calls being
        // allowed to nest.
        insert(UIDatabaseModel::category, s("C3"));
        database->managedObjectContext()->deleteObject(doomed);
        renamed->setValue(s("B"), s("targetIdentifier"));
        renamed->setValue(QVariantMap{{s("identifier"), s("A1")}, {s("targetIdentifier"), s("B")}}, s("properties"));
    });
    // Serves only as an identity: the check below compares the pointer, not the number.
    auto source = std::make_shared<int>(1);
    std::shared_ptr<const SaveInfo> info;
    const QStringList posted = postedDuring(
        [&] { database->save(SaveContext(source, {}, ContextFlags{ContextFlags::avoidScrolling})); }, &info);
    EXPECT_EQ(posted, QStringList({UIDatabase::willSaveNotification, UIDatabase::didSaveNotification}));
    ASSERT_TRUE(info);
    // The sets are compared whole, so C1, which did not change, must not turn up among the
    // inserted ones.
    EXPECT_EQ(info->category.inserted, QSet<QString>{s("C3")});
    EXPECT_EQ(info->category.deleted, QSet<QString>{s("C2")});
    EXPECT_EQ(info->alias.updated, QSet<QString>{s("A1")});
    EXPECT_EQ(info->saveContext.source(), source);
    EXPECT_EQ(info->saveContext.flags(), ContextFlags::avoidScrolling);
    // The save context lasts only as long as the save; afterwards there is none.
    EXPECT_FALSE(database->currentSaveContext().has_value());
}

TEST_F(UIDatabaseTests, AFailedSaveDeletesTheObjectsItsErrorNamesAndSavesOnceMore) {
    database->awake();
    database->start(false);
    insert(UIDatabaseModel::category, s("good"));
    std::vector<std::shared_ptr<orvex::ManagedObject>> broken;
    database->performAndWaitThrowingError([&] {
        // Three broken objects, so that the clean-up has to remove each one the error names. With
        // a single further attempt, one left behind would make that fail too.
        for (int index = 0; index < 3; ++index) {
            auto object = database->managedObjectContext()->insertNewObject(UIDatabaseModel::category);
            object->setValue(QVariant(), s("properties"));   // a record without its dictionary
            broken.push_back(object);
        }
    });
    database->save(SaveContext());
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());
    orvex::FetchRequest request{UIDatabaseModel::category, std::nullopt, {}, 0, {}, {}, {}, false, true};
    const auto saved = database->managedObjectContext()->fetch(request);
    // Stops the test here if nothing was saved, as front() on an empty result is undefined.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.front()->value(s("identifier")).toString(), s("good"));
}

TEST_F(UIDatabaseTests, ObjectsAreStoredUnderTheirEntitiesAndGetAnIdentifierOnInsertion) {
    database->performAndWaitThrowingError([&] {
        auto alias = database->managedObjectContext()->insertNewObject(UIDatabaseModel::alias);
        EXPECT_TRUE(std::dynamic_pointer_cast<UIDatabaseAlias>(alias));
        EXPECT_EQ(alias->entityName(), s("ZAlias"));
        const QString identifier = alias->value(s("identifier")).toString();
        // fromString gives a null UUID for text it cannot parse, so this checks the format and not
        // just that some text is there.
        EXPECT_FALSE(QUuid::fromString(identifier).isNull());
        EXPECT_EQ(identifier, identifier.toUpper());
        EXPECT_EQ(alias->value(s("properties")).toMap(), (QVariantMap{{s("identifier"), identifier}}));

        auto section = std::dynamic_pointer_cast<UIDatabaseSection>(
            database->managedObjectContext()->insertNewObject(UIDatabaseModel::section));
        ASSERT_TRUE(section);
        section->setValue(true, s("isHidden"));
        section->setValue(2.5f, s("priority"));
        section->setValue(QVariant(), s("isHidden"));   // nil to a scalar keeps the value
        section->setValue(QVariant(), s("priority"));
        EXPECT_EQ(section->value(s("isHidden")), QVariant(true));
        // 2.5 has an exact float representation, so comparing for equality is sound.
        EXPECT_EQ(section->value(s("priority")).toFloat(), 2.5f);
        EXPECT_TRUE(section->indexedKeys().contains(s("identifier")));
        EXPECT_TRUE(section->indexedKeys().contains(s("storeIdentifier")));
        EXPECT_FALSE(section->indexedKeys().contains(s("properties")));
    });
    const auto &context = *database->managedObjectContext();
    EXPECT_EQ(UIDatabaseObject::parentKey(context, UIDatabaseModel::paragraph), s("sectionIdentifier"));
    EXPECT_EQ(UIDatabaseObject::parentKey(context, UIDatabaseModel::tag), s("parentIdentifier"));
    EXPECT_EQ(UIDatabaseObject::parentKey(context, UIDatabaseModel::category), std::nullopt);
    EXPECT_EQ(UIDatabaseModel::entityName(DocumentParts::tags), s("Tag"));
    // A value that stands for several parts or for none has no single entity, hence no name.
    EXPECT_EQ(UIDatabaseModel::entityName(DocumentParts::all), std::nullopt);
    EXPECT_EQ(UIDatabaseModel::entityName(DocumentParts::none), std::nullopt);
    EXPECT_EQ(UIDatabaseModel::entityName(SettingsParts::alias), s("ZAlias"));
    EXPECT_EQ(UIDatabaseModel::entityName(SettingsParts::all), std::nullopt);
    EXPECT_EQ(UIDatabaseModel::entityName(SystemParts::calendar), s("Calendar"));
    EXPECT_EQ(UIDatabaseModel::entityName(SystemParts::relationship), s("SystemRelationship"));
}

TEST_F(UIDatabaseTests, CommittedPropertyDictionaryIsTheLastSavedOne) {
    auto object = insert(UIDatabaseModel::category, s("C"), {{s("name"), s("first")}});
    database->performAndWaitThrowingError([&] {
        // Never saved, so there is no committed dictionary at all, rather than an empty one.
        EXPECT_EQ(object->committedPropertyDictionary(), std::nullopt);
        database->managedObjectContext()->save();
        // Changes the current dictionary only: until the next save the committed one still says
        // "first".
        object->setValue(QVariantMap{{s("identifier"), s("C")}, {s("name"), s("second")}}, s("properties"));
        EXPECT_EQ(object->committedPropertyDictionary()->value(s("name")).toString(), s("first"));
        EXPECT_EQ(object->propertyDictionary().value(s("name")).toString(), s("second"));
    });
}
