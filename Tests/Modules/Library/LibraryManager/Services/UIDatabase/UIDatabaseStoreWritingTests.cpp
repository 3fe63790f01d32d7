/*
 * Checks what a save of the UI database writes into the stores, what it commits to its own file
 * and what it announces. Tests insert, edit or delete managed objects, call the save helper, and
 * compare the change records of store P1 with the expected keys, written as entity, identifier and
 * property joined by colons. A timestamp taken between two saves separates the records of the
 * second from those of the first. The last two tests run once with a small save and once with a
 * large one, because the order of store writing and database saving differs between them.
 */
#include <QPointF>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObjects.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/Time/TimestampRange.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "UIDatabaseTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseFixture;

namespace {

// Serves both as the project's own identifier and as the identifier of its store, which is why
// keys read "Document:P1:title" and the store is looked up under the same name.
const QString project = QStringLiteral("P1");

class UIDatabaseStoreWritingTests : public UIDatabaseFixture {
protected:
    void SetUp() override {
        UIDatabaseFixture::SetUp();
        database->awake();
        database->start(false);
    }

    using Object = std::shared_ptr<orvex::ManagedObject>;

    // Sets the identifier twice, as an attribute and inside the properties dictionary, but the
    // store identifier as an attribute only. What comes in `more` goes into the dictionary alone.
    // Nothing reaches a store until a save.
    Object insert(const QString &entity, const QString &identifier, const QString &store, const QVariantMap &more = {}) {
        Object object;
        database->performAndWaitThrowingError([&] {
            object = database->managedObjectContext()->insertNewObject(entity);
            object->setValue(identifier, s("identifier"));
            object->setValue(store, s("storeIdentifier"));
            QVariantMap properties = more;
            properties.insert(s("identifier"), identifier);
            object->setValue(properties, s("properties"));
        });
        return object;
    }

    // Replaces the whole dictionary with a copy that differs in one key, so the save has to find
    // the changed key by itself; other keys keep their values.
    void setProperty(const Object &object, const QString &key, const QVariant &value) {
        database->performAndWaitThrowingError([&] {
            QVariantMap properties = object->value(s("properties")).toMap();
            properties.insert(key, value);
            object->setValue(properties, s("properties"));
        });
    }

    // Deletes in the context only; the store learns of it at the next save.
    void remove(const Object &object) {
        database->performAndWaitThrowingError([&] { database->managedObjectContext()->deleteObject(object); });
    }

    std::shared_ptr<Store> storeOf(const QString &identifier) { return database->storeManager()->store(identifier, true); }

    /// Key → value of every change the store holds after `since`.
    QHash<QString, QVariant> changesSince(const QString &store, qint64 since, QSet<qint64> *timestamps = nullptr) {
        // One entry per key: a later record of the same key replaces an earlier one, so the size
        // counts distinct keys, not records.
        QHash<QString, QVariant> result;
        for (const orvex::ChangeRecord &change : storeOf(store)->fetchChangesSinceTimestamp(since)) {
            result.insert(change.key(), change.propertyList());
            if (timestamps)
                timestamps->insert(change.timestamp());
        }
        return result;
    }

    // The highest timestamp any device has written to the store, or 0 if there is none. Taken
    // after a save and passed to changesSince, it leaves out all that the store held by then.
    qint64 latest(const QString &store) {
        qint64 result = 0;
        for (const qint64 timestamp : storeOf(store)->latestTimestampsByDevice())
            result = std::max(result, timestamp);
        return result;
    }

    /// The rows of the entity the database file holds, read over a
    /// connection of its own: what was committed, whatever the context keeps.
    qint64 committedRows(const QString &entity) {
        orvex::SQLiteDatabase file(database->url().toLocalFile());
        // An entity name cannot be bound as a value, so it is put into the statement as a quoted
        // identifier.
        orvex::SQLiteStatement count = file.prepare(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(entity));
        // A count without grouping yields exactly one row, so a single step reaches the result.
        count.step();
        return count.integer(0);
    }

    /// Saves and returns the notifications the database posted, in order,
    /// with the applied ranges of the store update.
    QStringList save(ContextFlags flags = {}, QVariantMap *ranges = nullptr, std::shared_ptr<const SaveInfo> *info = nullptr) {
        QStringList names;
        auto &center = platform::NotificationCenter::defaultCenter();
        QList<platform::NotificationToken> tokens;
        for (const QString &name :
             {UIDatabase::didUpdateTULStoresNotification, UIDatabase::willSaveNotification, UIDatabase::didSaveNotification})
            tokens.append(center.addObserver(name, database.get(), [&, name](const platform::Notification &notification) {
                names.append(name);
                if (ranges && name == UIDatabase::didUpdateTULStoresNotification)
                    *ranges = notification.userInfo();
                if (info && name == UIDatabase::didSaveNotification)
                    *info = saveInfo(notification.userInfo());
            }));
        // The observers hold references to locals of this method and to the caller's out pointers.
        // Removing them in a destructor covers the tests whose save throws; otherwise a later
        // notification would write through dangling references.
        struct Remove {
            QList<platform::NotificationToken> &tokens;
            ~Remove() {
                for (const auto &token : tokens)
                    platform::NotificationCenter::defaultCenter().removeObserver(token);
            }
        } removeTokens{tokens};
        database->save(SaveContext(nullptr, {}, flags));
        return names;
    }
};

} // namespace

// The first save of a project has to create its store, since nothing here makes one beforehand.
TEST_F(UIDatabaseStoreWritingTests, ANewProjectGetsItsStoreAndEveryPropertyInOneWrite) {
    insert(UIDatabaseModel::document, project, project, {{s("title"), s("Garden")}});
    insert(UIDatabaseModel::section, s("N1"), project, {{s("title"), s("Beds")}, {s("subtitle"), QVariant()}});
    insert(UIDatabaseModel::paragraph, s("A"), project, {{s("sectionIdentifier"), s("N1")}, {s("text"), s("Dig")}});
    QVariantMap ranges;
    const QStringList posted = save({}, &ranges);
    EXPECT_EQ(posted, QStringList({UIDatabase::didUpdateTULStoresNotification, UIDatabase::willSaveNotification,
                                   UIDatabase::didSaveNotification}));
    ASSERT_TRUE(database->storeManager()->storeExists(project));
    QSet<qint64> timestamps;
    const auto changes = changesSince(project, 0, &timestamps);
    EXPECT_EQ(changes.value(s("Document:P1:title")), s("Garden"));
    EXPECT_EQ(changes.value(s("Section:N1:title")), s("Beds"));
    // Presence is checked apart from the value, because looking up a missing key also gives an
    // invalid QVariant.
    EXPECT_TRUE(changes.contains(s("Section:N1:subtitle")));
    EXPECT_FALSE(changes.value(s("Section:N1:subtitle")).isValid());   // nil is written as no value
    EXPECT_EQ(changes.value(s("Paragraph:A:text")), s("Dig"));
    EXPECT_EQ(changes.value(s("Paragraph:A:identifier")), s("A"));
    ASSERT_EQ(timestamps.size(), 1);   // one write for the whole store
    // The notification's user info is keyed by store identifier. With a single write behind it,
    // the range starts and ends at the one timestamp found in the store.
    const orvex::TimestampRange range = ranges.value(project).value<orvex::TimestampRange>();
    EXPECT_EQ(range.start().numberValue(), *timestamps.begin());
    EXPECT_EQ(range.end(), range.start());
    EXPECT_TRUE(database->trackedStoreIdentifiers().contains(project));
}

TEST_F(UIDatabaseStoreWritingTests, UpdatesWriteOnlyWhatChangedAndDeletionsMarkTheRecord) {
    insert(UIDatabaseModel::document, project, project);
    // "pinned" is never edited, so it must stay out of the second save's changes.
    const Object note = insert(UIDatabaseModel::section, s("N1"), project, {{s("title"), s("Beds"), }, {s("pinned"), false}});
    const Object paragraph = insert(UIDatabaseModel::paragraph, s("A"), project, {{s("text"), s("Dig")}});
    save();
    const qint64 before = latest(project);

    setProperty(note, s("title"), s("Raised beds"));
    remove(paragraph);
    std::shared_ptr<const SaveInfo> info;
    save({}, nullptr, &info);
    const auto changes = changesSince(project, before);
    // Comparing the whole map also shows what is left out: the unchanged "pinned" and identifier,
    // and the deleted paragraph's other properties. A deletion is one added record, not a removal
    // of old ones.
    EXPECT_EQ(changes, (QHash<QString, QVariant>{{s("Section:N1:title"), s("Raised beds")},
                                                {s("Paragraph:A:markedDeleted"), true}}));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->section.updated, QSet<QString>{s("N1")});
    EXPECT_EQ(info->paragraph.deleted, QSet<QString>{s("A")});
}

TEST_F(UIDatabaseStoreWritingTests, AnUpdateThatChangesNoPropertyWritesNothingAndIsNotReported) {
    insert(UIDatabaseModel::document, project, project);
    const Object note = insert(UIDatabaseModel::section, s("N1"), project, {{s("title"), s("Beds")}});
    save();
    const qint64 before = latest(project);
    // The title attribute becomes "Other" while the dictionary still says "Beds". The object
    // counts as changed in the context, yet stores are written from the dictionary, so there is
    // nothing to write or report.
    database->performAndWaitThrowingError([&] { note->setValue(s("Other"), s("title")); });   // an index copy only
    std::shared_ptr<const SaveInfo> info;
    save({}, nullptr, &info);
    EXPECT_TRUE(changesSince(project, before).isEmpty());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->section.updated.isEmpty());
}

TEST_F(UIDatabaseStoreWritingTests, SuppressedSavesReachNoStoreButAreStillAnnounced) {
    insert(UIDatabaseModel::document, project, project);
    save();
    const qint64 before = latest(project);
    insert(UIDatabaseModel::section, s("N1"), project, {{s("title"), s("Beds")}});
    std::shared_ptr<const SaveInfo> info;
    const QStringList posted = save(ContextFlags::suppressStoreUpdates, nullptr, &info);
    // The store notification is missing because no store was written; the other two still come, so
    // listeners learn of the inserted note.
    EXPECT_EQ(posted, QStringList({UIDatabase::willSaveNotification, UIDatabase::didSaveNotification}));
    EXPECT_TRUE(changesSince(project, before).isEmpty());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->section.inserted, QSet<QString>{s("N1")});
}

TEST_F(UIDatabaseStoreWritingTests, ObjectsWithoutAStoreAreNeitherWrittenNorReported) {
    insert(UIDatabaseModel::document, project, project);
    // The empty store identifier leaves the note with no store to go to. The project beside it has
    // one, which gives the last check a store to look in.
    insert(UIDatabaseModel::section, s("N1"), QString());
    std::shared_ptr<const SaveInfo> info;
    save({}, nullptr, &info);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->section.inserted.isEmpty());
    EXPECT_FALSE(changesSince(project, 0).contains(s("Section:N1:identifier")));
}

TEST_F(UIDatabaseStoreWritingTests, DeletingAProjectDeletesItsStoreOnceTheDatabaseHasCommitted) {
    const Object document = insert(UIDatabaseModel::document, project, project);
    const Object note = insert(UIDatabaseModel::section, s("N1"), project);
    save();
    ASSERT_TRUE(database->storeManager()->storeExists(project));
    // Sampled inside willSave, when the save is under way but not finished. Looking only after the
    // save could not tell whether the store went too early, which would lose the project if the
    // commit then failed.
    bool existedAtWillSave = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        UIDatabase::willSaveNotification, database.get(),
        [&](const platform::Notification &) { existedAtWillSave = database->storeManager()->storeExists(project); });
    remove(note);
    remove(document);
    save();
    // The observer refers to a local of this test, so it must go before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(existedAtWillSave);
    EXPECT_FALSE(database->storeManager()->storeExists(project));
}

TEST_F(UIDatabaseStoreWritingTests, AStoreThatCannotBeWrittenFailsTheSaveAndKeepsTheEdit) {
    insert(UIDatabaseModel::document, project, project);
    save();
    const qint64 before = latest(project);
    insert(UIDatabaseModel::section, s("N1"), project, {{s("origin"), QPointF(1, 2)}});   // no stored form
    QStringList posted;
    EXPECT_ANY_THROW(posted = save());
    EXPECT_FALSE(posted.contains(UIDatabase::didSaveNotification));
    // The failed insert stays pending in the context rather than being dropped, so the edit is not
    // lost.
    EXPECT_TRUE(database->managedObjectContext()->hasChanges());
    EXPECT_TRUE(changesSince(project, before).isEmpty());
    // The save context must be cleared on the throwing path too, or the database would still
    // appear to be in the middle of a save.
    EXPECT_FALSE(database->currentSaveContext().has_value());
}

TEST_F(UIDatabaseStoreWritingTests, ObjectsRemovedToRepairASaveAreNotDeletedFromTheirStores) {
    const Object document = insert(UIDatabaseModel::document, project, project);
    const Object note = insert(UIDatabaseModel::section, s("N1"), project, {{s("title"), s("Beds")}});
    // A healthy note in the same save: its edit has to get through although the two broken objects
    // beside it are removed.
    const Object other = insert(UIDatabaseModel::section, s("N2"), project);
    save();
    const qint64 before = latest(project);
    // Both objects lose their dictionaries (a broken mirror); the database
    // refuses them and the save removes them to go through.
    database->performAndWaitThrowingError([&] {
        note->setValue(QVariant(), s("properties"));
        document->setValue(QVariant(), s("properties"));
    });
    setProperty(other, s("title"), s("Paths"));
    std::shared_ptr<const SaveInfo> info;
    save({}, nullptr, &info);
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());
    // The document is removed from the database just as a deleted project would be, but here its
    // store must survive, since it still holds the content the broken mirror lost.
    EXPECT_TRUE(database->storeManager()->storeExists(project));
    const auto changes = changesSince(project, before);
    // No markedDeleted record for N1 or P1: the repair removes rows from the database and leaves
    // the stores' records alone.
    EXPECT_EQ(changes, (QHash<QString, QVariant>{{s("Section:N2:title"), s("Paths")}}));
    ASSERT_TRUE(info);
    // Listeners are still told that N1 is gone, because its row is.
    EXPECT_EQ(info->section.deleted, QSet<QString>{s("N1")});
}

// A save of many entries (an import's batch) writes its stores on a thread
// of their own while the database takes its rows; a small one writes them
// first. Either way the database commits only what the stores hold.
struct UIDatabaseStoreWritingSize {
    // Becomes the suffix of the test's name, so it may hold only characters GoogleTest accepts
    // there.
    const char *name;
    int paragraphs;
    QStringList posted;   // on success
};

class UIDatabaseStoreWritingSizes : public UIDatabaseStoreWritingTests,
                                    public ::testing::WithParamInterface<UIDatabaseStoreWritingSize> {
protected:
    /// Paragraphs of five entries each; their count.
    qsizetype insertParagraphs() {
        // The five entries are the identifier, which insert adds, and the four properties given
        // here. Indexes start at 0, so even the small size has an A2 to look up.
        for (int index = 0; index < GetParam().paragraphs; ++index)
            insert(UIDatabaseModel::paragraph, s("A") + QString::number(index), project,
                   {{s("sectionIdentifier"), s("N1")}, {s("text"), s("Dig ") + QString::number(index)},
                    {s("style"), 1}, {s("priority"), double(index)}});
        return GetParam().paragraphs;
    }
};

// "few" makes 3 × 5 = 15 entries and announces the store update before willSave. "many" makes
// 12,500 and announces it after willSave, because the stores are then written alongside the
// database. In both, didSave comes last.
INSTANTIATE_TEST_SUITE_P(
    Sizes, UIDatabaseStoreWritingSizes,
    ::testing::Values(UIDatabaseStoreWritingSize{"few", 3,
                                                 {UIDatabase::didUpdateTULStoresNotification, UIDatabase::willSaveNotification,
                                                  UIDatabase::didSaveNotification}},
                      // 2,500 × 5 entries, past the size that gets a thread.
                      UIDatabaseStoreWritingSize{"many", 2'500,
                                                 {UIDatabase::willSaveNotification, UIDatabase::didUpdateTULStoresNotification,
                                                  UIDatabase::didSaveNotification}}),
    [](const ::testing::TestParamInfo<UIDatabaseStoreWritingSize> &info) { return std::string(info.param.name); });

TEST_P(UIDatabaseStoreWritingSizes, TheStoresAndTheDatabaseHoldEveryEntryOfTheSave) {
    insert(UIDatabaseModel::document, project, project);
    save();
    const qint64 before = latest(project);
    const qsizetype paragraphs = insertParagraphs();
    QVariantMap ranges;
    const QStringList posted = save({}, &ranges);
    EXPECT_EQ(posted, GetParam().posted);
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());
    const auto changes = changesSince(project, before);
    // Distinct keys: 15 for "few", 12,500 for "many". The project's own records are older than
    // `before` and do not count.
    EXPECT_EQ(changes.size(), paragraphs * 5);
    EXPECT_EQ(changes.value(s("Paragraph:A2:text")), s("Dig 2"));
    // Read from the file over a separate connection, so rows that merely sit in the context would
    // not pass.
    EXPECT_EQ(committedRows(UIDatabaseModel::paragraph), paragraphs);
    ASSERT_TRUE(ranges.contains(project));
    EXPECT_GT(ranges.value(project).value<orvex::TimestampRange>().start().numberValue(), before);
    // The save ended whole: the next one goes through as usual.
    insert(UIDatabaseModel::section, s("N9"), project, {{s("title"), s("Late")}});
    // One note is a small save, so the order is that of "few" in both sizes, even right after a
    // save that used a thread.
    EXPECT_EQ(save(), QStringList({UIDatabase::didUpdateTULStoresNotification, UIDatabase::willSaveNotification,
                                   UIDatabase::didSaveNotification}));
    EXPECT_EQ(changesSince(project, before).value(s("Section:N9:title")), s("Late"));
}

TEST_P(UIDatabaseStoreWritingSizes, AStoreThatCannotBeWrittenLeavesTheDatabaseWithoutTheSave) {
    insert(UIDatabaseModel::document, project, project);
    save();
    const qint64 before = latest(project);
    insertParagraphs();
    // One unwritable note among good paragraphs: the whole save has to fail, not just this entry.
    // In the large size the failure arises on the writing thread and must still reach the caller
    // as an exception.
    insert(UIDatabaseModel::section, s("N1"), project, {{s("origin"), QPointF(1, 2)}});   // no stored form
    QStringList posted;
    EXPECT_ANY_THROW(posted = save());
    EXPECT_FALSE(posted.contains(UIDatabase::didSaveNotification));
    EXPECT_FALSE(posted.contains(UIDatabase::didUpdateTULStoresNotification));
    EXPECT_TRUE(database->managedObjectContext()->hasChanges());
    // None of the valid paragraphs may be left in the store either; a partly written save would
    // put the store ahead of the database.
    EXPECT_TRUE(changesSince(project, before).isEmpty());
    // In the large size the database may already have taken its rows when the store fails, so the
    // file itself is asked whether they were committed.
    EXPECT_EQ(committedRows(UIDatabaseModel::paragraph), 0);
    EXPECT_EQ(committedRows(UIDatabaseModel::section), 0);
    EXPECT_FALSE(database->currentSaveContext().has_value());
}
