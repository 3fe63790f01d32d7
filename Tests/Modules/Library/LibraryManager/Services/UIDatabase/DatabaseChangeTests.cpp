/*
 * Checks how property changes are grouped by type and record, merged into the managed objects of a
 * database, and announced in a save. Most tests send a flat set of changes through run(), which
 * plays a remote update, and then read the objects back. The store's latest timestamp serves as
 * the witness for whether anything was written back. Work is asynchronous, so the database must be
 * waited for before answers or objects are looked at.
 */
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Services/UIDatabase/DatabaseChange.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObjects.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Values/Value.h"
#include "UIDatabaseTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseFixture;

namespace {

const QString project = QStringLiteral("P1");

using Changes = QHash<PropertyChangeIdentifier, QVariant>;

class DatabaseChangeTests : public UIDatabaseFixture {
protected:
    // The base fixture comes first because it provides the database, which is then awakened and
    // started before a store is requested. A failed ASSERT here makes GoogleTest skip the test
    // body, so the tests can use the store without a null check.
    void SetUp() override {
        UIDatabaseFixture::SetUp();
        database->awake();
        database->start(false);
        store = database->store(project, true);
        ASSERT_TRUE(store);
    }

    // Flattens one record into entries keyed by type, identifier and property name. The type is
    // taken exactly as written, and an invalid QVariant stays in as a value instead of being
    // dropped.
    static Changes record(const QString &type, const QString &identifier, const QVariantMap &values) {
        Changes changes;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            changes.insert(PropertyChangeIdentifier(type, identifier, it.key()), it.value());
        return changes;
    }

    /// Applies the changes as a remote run would and waits for the answer.
    platform::ErrorPointer run(const Changes &changes, std::shared_ptr<const SaveInfo> *info = nullptr) {
        // Listens only to saves of this database. If a run saves more than once, the last
        // notification determines the info; if it saves nothing, the caller's pointer stays as it
        // was.
        platform::NotificationToken token = platform::NotificationCenter::defaultCenter().addObserver(
            UIDatabase::didSaveNotification, database.get(), [&](const platform::Notification &notification) {
                if (info)
                    *info = saveInfo(notification.userInfo());
            });
        // Starts out as an error, so a callback that never comes looks like a failure and not like
        // success, which is a null pointer.
        platform::ErrorPointer answer = std::make_shared<platform::Error>(s("unanswered"), 0);
        database->processUpdate(store, StoreUpdateInfo(project, StoreType::document, {}, {}, changes, SourceTypes::remote, std::nullopt),
                                [&](platform::ErrorPointer error) { answer = std::move(error); });
        // Both lambdas hold references to locals of this function, so the work has to finish
        // before the answer is read and the function returns.
        database->waitUntilFinished();
        // Without this, a later save would call an observer whose captured variables no longer
        // exist.
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        return answer;
    }

    // Fetches inside the database's own perform block and collects the results for use after it.
    // The order is unspecified, since the request sets no sorting that the tests rely on.
    QList<std::shared_ptr<orvex::ManagedObject>> objects(const QString &entity) {
        QList<std::shared_ptr<orvex::ManagedObject>> result;
        database->performAndWaitThrowingError([&] {
            orvex::FetchRequest request{entity, std::nullopt, {}, 0, {}, {}, {}, false, true};
            for (const auto &object : database->managedObjectContext()->fetch(request))
                result.append(object);
        });
        return result;
    }

    // Returns the first match, or null when there is none, which is how the tests check that an
    // object was deleted or never made.
    std::shared_ptr<orvex::ManagedObject> object(const QString &entity, const QString &identifier) {
        for (const auto &candidate : objects(entity))
            if (candidate->value(s("identifier")).toString() == identifier)
                return candidate;
        return nullptr;
    }

    // Takes the highest timestamp over the devices, or 0 for a store without entries. Equal values
    // before and after a step show that the step wrote nothing newer into the store.
    qint64 latest() {
        qint64 result = 0;
        for (const qint64 timestamp : store->latestTimestampsByDevice())
            result = std::max(result, timestamp);
        return result;
    }

    std::shared_ptr<Store> store;
};

// Merges two sets of changes into a copy. When both hold the same type, identifier and property,
// the value on the right wins.
Changes operator+(Changes a, const Changes &b) {
    a.insert(b);
    return a;
}

} // namespace

TEST_F(DatabaseChangeTests, ChangesAreGroupedByTheirTypeAsWrittenAndNoValueKeepsItsKey) {
    // Type names differing only in case form two groups, so the title "A" under "Section" is not
    // overwritten by the "B" under "SECTION".
    const DatabaseChange change(record(s("Section"), s("N1"), {{s("title"), s("A")}, {s("subtitle"), QVariant()}}) +
                                record(s("SECTION"), s("N1"), {{s("title"), s("B")}}));
    ASSERT_EQ(change.modelTypeChanges.size(), 2);
    const ValueChange &lower = change.modelTypeChanges.value(s("Section")).valueChanges.value(s("N1"));
    EXPECT_EQ(lower.identifier, s("N1"));
    EXPECT_EQ(lower.propertyChanges.value(s("title")), s("A"));
    // A property sent without a value must stay distinguishable from one not sent at all: the
    // first clears a value, the second leaves it alone.
    ASSERT_TRUE(lower.propertyChanges.contains(s("subtitle")));
    EXPECT_TRUE(orvex::valueRepresentsNil(lower.propertyChanges.value(s("subtitle"))));
    EXPECT_EQ(change.modelTypeChanges.value(s("SECTION")).modelType, s("SECTION"));
}

TEST_F(DatabaseChangeTests, ARemoteRunCreatesUpdatesAndDeletesWithoutWritingBack) {
    // Carries no identifier property. The paragraphs are still found by identifier later, so it
    // must come from the key of the change.
    const QVariantMap base{{s("storeIdentifier"), project}, {s("sectionIdentifier"), s("N1")}};
    ASSERT_FALSE(run(record(s("Section"), s("N1"), {{s("storeIdentifier"), project}, {s("identifier"), s("N1")}, {s("title"), s("Beds")}}) +
                     record(s("Paragraph"), s("A"), base) + record(s("Paragraph"), s("B"), base) +
                     record(s("Paragraph"), s("Gone"), {{s("markedDeleted"), true}})));
    ASSERT_TRUE(object(UIDatabaseModel::section, s("N1")));
    EXPECT_EQ(object(UIDatabaseModel::section, s("N1"))->value(s("title")), s("Beds"));   // mirrored into the attribute
    EXPECT_EQ(objects(UIDatabaseModel::paragraph).size(), 2);   // nothing made for the unknown deleted record
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());

    const qint64 before = latest();
    std::shared_ptr<const SaveInfo> info;
    // Mixes four cases in one run: a cleared title, a deletion, a deletion mark set to false, and
    // a Calendar record. None of them may make the run fail.
    ASSERT_FALSE(run(record(s("Section"), s("N1"), {{s("title"), QVariant()}}) + record(s("Paragraph"), s("A"), {{s("markedDeleted"), true}}) +
                     record(s("Paragraph"), s("B"), {{s("markedDeleted"), false}}) + record(s("Calendar"), s("C"), {{s("name"), s("x")}}),
                     &info));
    const auto note = object(UIDatabaseModel::section, s("N1"));
    EXPECT_FALSE(note->value(s("title")).isValid());
    // Clearing empties the attribute but keeps the key in the properties, so the object still
    // records that the title was set to nothing.
    EXPECT_TRUE(note->value(s("properties")).toMap().contains(s("title")));
    EXPECT_FALSE(object(UIDatabaseModel::paragraph, s("A")));
    ASSERT_TRUE(object(UIDatabaseModel::paragraph, s("B")));   // false is an update, not a deletion
    EXPECT_EQ(object(UIDatabaseModel::paragraph, s("B"))->value(s("properties")).toMap().value(s("markedDeleted")), false);
    EXPECT_EQ(latest(), before);   // nothing written back
    ASSERT_TRUE(info);
    EXPECT_EQ(info->section.updated, QSet<QString>{s("N1")});
    EXPECT_EQ(info->paragraph.deleted, QSet<QString>{s("A")});
    EXPECT_TRUE(info->saveContext.flags().contains(ContextFlags::suppressStoreUpdates));
}

TEST_F(DatabaseChangeTests, ResendingEqualValuesChangesNothing) {
    const Changes changes = record(s("Section"), s("N1"), {{s("storeIdentifier"), project}, {s("title"), s("Beds")}});
    ASSERT_FALSE(run(changes));
    std::shared_ptr<const SaveInfo> info;
    ASSERT_FALSE(run(changes, &info));
    EXPECT_FALSE(info);   // no save had anything to do
}

TEST_F(DatabaseChangeTests, APartialNewRecordIsCompletedFromTheStore) {
    // Keys have the form type:identifier:property. The last one has a part too many and must be
    // passed over without spoiling the rest.
    store->setEntriesFromDictionary({{s("Section:N1:identifier"), s("N1")}, {s("Section:N1:storeIdentifier"), project},
                                     {s("Section:N1:title"), s("Stored")}, {s("Section:N1:x:y"), s("bad key")}});
    // Sends just a subtitle for a record that has no object yet, so its store identifier and title
    // can only come from the entries above.
    ASSERT_FALSE(run(record(s("Section"), s("N1"), {{s("subtitle"), s("Only this")}})));
    const auto note = object(UIDatabaseModel::section, s("N1"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->value(s("storeIdentifier")), project);
    EXPECT_EQ(note->value(s("title")), s("Stored"));
    // QMap returns its keys sorted. The malformed entry is missing, and so is the subtitle, which
    // was sent with the run but is not held by the store.
    EXPECT_EQ(note->value(s("properties")).toMap().keys(), (QStringList{s("identifier"), s("storeIdentifier"), s("title")}));
}

TEST_F(DatabaseChangeTests, MissingStoreIdentifiersAreRepairedWhereTheKindTellsTheStore) {
    const auto settings = database->store(s("Settings"), true);
    // Calls apply() directly on a child context, so the store can be chosen freely and the test
    // need not save the result into the database's context.
    auto child = orvex::ManagedObjectContext::createChild(orvex::ManagedObjectContext::ConcurrencyType::privateQueue,
                                                          database->managedObjectContext());
    child->performAndWait([&] {
        // Neither record names its store. The category takes the identifier of the store passed
        // in, here "Settings", while the paragraph is left without one.
        apply(*child, DatabaseChange(record(s("Category"), s("C1"), {{s("name"), s("Home")}}) +
                                     record(s("Paragraph"), s("A"), {{s("text"), s("x")}})),
              *settings);
        orvex::FetchRequest categories{UIDatabaseModel::category, std::nullopt, {}, 0, {}, {}, {}, false, true};
        const auto category = child->fetch(categories);
        // A failed ASSERT in a lambda leaves only the lambda, not the test, so the checks that
        // depend on it have to stay inside.
        ASSERT_EQ(category.size(), 1);
        EXPECT_EQ(category.front()->value(s("storeIdentifier")), s("Settings"));
        EXPECT_EQ(category.front()->value(s("identifier")), s("C1"));
        orvex::FetchRequest paragraphs{UIDatabaseModel::paragraph, std::nullopt, {}, 0, {}, {}, {}, false, true};
        const auto paragraph = child->fetch(paragraphs);
        ASSERT_EQ(paragraph.size(), 1);   // kept, with the failure logged
        // Converting to a string makes a missing value and an empty one compare alike.
        EXPECT_EQ(paragraph.front()->value(s("storeIdentifier")).toString(), QString());
    });
}

TEST_F(DatabaseChangeTests, UnsavedInterfaceEditsReachTheStoresBeforeARunIsMerged) {
    ASSERT_FALSE(run(record(s("Section"), s("N1"), {{s("storeIdentifier"), project}, {s("title"), s("Beds")}})));
    const auto note = object(UIDatabaseModel::section, s("N1"));
    // Leaves an unsaved edit in the context. The properties are one map value, so a changed copy
    // has to be set back as a whole.
    database->performAndWaitThrowingError([&] {
        QVariantMap properties = note->value(s("properties")).toMap();
        properties.insert(s("subtitle"), s("Typed"));
        note->setValue(properties, s("properties"));
    });
    const qint64 before = latest();
    ASSERT_FALSE(run(record(s("Section"), s("N1"), {{s("title"), s("Remote")}})));
    QHash<QString, QVariant> written;
    // Collects what was written after the edit. Just the typed subtitle may appear: the remote
    // title is merged into the object but not echoed to the store.
    for (const orvex::ChangeRecord &change : store->fetchChangesSinceTimestamp(before))
        written.insert(change.key(), change.propertyList());
    EXPECT_EQ(written, (QHash<QString, QVariant>{{s("Section:N1:subtitle"), s("Typed")}}));
    const QVariantMap properties = object(UIDatabaseModel::section, s("N1"))->value(s("properties")).toMap();
    EXPECT_EQ(properties.value(s("subtitle")), s("Typed"));
    EXPECT_EQ(properties.value(s("title")), s("Remote"));
}

TEST_F(DatabaseChangeTests, ADeletedStoreTakesAllItsPartsWithoutWritingAnywhere) {
    // Builds a chain of document, section, paragraph and tag in one store, so that a kind left out
    // of the deletion would show up.
    ASSERT_FALSE(run(record(s("Document"), project, {{s("storeIdentifier"), project}}) +
                     record(s("Section"), s("N1"), {{s("storeIdentifier"), project}}) +
                     record(s("Paragraph"), s("A"), {{s("storeIdentifier"), project}, {s("sectionIdentifier"), s("N1")}}) +
                     record(s("Tag"), s("T"), {{s("storeIdentifier"), project}, {s("sectionIdentifier"), s("N1")}, {s("parentIdentifier"), s("A")}})));
    ASSERT_EQ(objects(UIDatabaseModel::tag).size(), 1);
    const qint64 before = latest();
    const auto deleteStore = [&](const QString &identifier) {
        platform::ErrorPointer answer = std::make_shared<platform::Error>(s("unanswered"), 0);
        database->processDeletion(identifier, [&](platform::ErrorPointer error) { answer = std::move(error); });
        database->waitUntilFinished();
        return answer;
    };
    // Deleting an identifier that the database does not hold is answered without an error.
    EXPECT_FALSE(deleteStore(s("never held")));
    EXPECT_FALSE(deleteStore(project));
    for (const QString &entity : {UIDatabaseModel::document, UIDatabaseModel::section, UIDatabaseModel::paragraph, UIDatabaseModel::tag})
        EXPECT_TRUE(objects(entity).isEmpty()) << entity.toStdString();
    // Only the objects in the database go. The store itself stays, and its unchanged timestamp
    // shows that no deletion marks were written into it.
    EXPECT_TRUE(database->storeManager()->storeExists(project));
    EXPECT_EQ(latest(), before);
}
