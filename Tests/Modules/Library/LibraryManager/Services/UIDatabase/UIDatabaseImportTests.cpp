/*
 * Feeds products, each a project or a single note with optional staged files, through add() and
 * UIDatabaseImportBatches, and checks what reaches the UI database, the stores and the staging
 * folders. A note product needs its project to be stored already, so many tests first add an empty
 * project and import the notes in a second call. The add() function handles a whole list in one
 * go, while UIDatabaseImportBatches takes several lists and ends the import when it is destroyed,
 * which is why some tests hold it in a scope of its own. Progress callbacks and the save
 * notification serve as probes into the state while an import is still running.
 */
#include <QDir>
#include <QFile>
#include "LibraryManager/Services/UIDatabase/ImportProduct.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "UIDatabaseQueryTestSupport.h"
#include "Modules/Exchange/ImportExport/Markup/MarkupTestSupport.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Dates/Date.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

class UIDatabaseImportTests : public UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        // The base set-up goes first, since the calls after it already use the database.
        UIDatabaseQueryFixture::SetUp();
        database->awake();
        database->start(false);
    }

    // The identifier doubles as the title. The product has one note, named with "-N" appended,
    // with two paragraphs, and no staging folder.
    static ImportProduct projectProduct(const QString &identifier, std::optional<QString> category = std::nullopt) {
        return ImportProduct{ImportProduct::DocumentContent{
                                 project(identifier, identifier, {noteWithParagraphs(identifier + s("-N"), identifier, 0, 2)}),
                                 std::move(category)},
                             nullptr};
    }

    Category writeCategory(const char *identifier, const char *name) {
        Category result(s(identifier), s(name));
        ondrix::update(*database, result);
        // Saved at once, so the category is stored before an import names it.
        database->save(SaveContext());
        return result;
    }

    QList<CategoryRelationship> placements(const QString &project) { return categoryRelationshipsOfDocument(*database, project); }

    /// Notes "<prefix>0" … for the project, sharing one staging folder when given.
    static QList<ImportProduct> noteProducts(const QString &prefix, const QString &project, int count,
                                             const std::shared_ptr<StagingBlobRepository> &staging = nullptr) {
        QList<ImportProduct> products;
        // Every note is built with priority 0, so differing places found in the store later were
        // given by the import. With prefix "F-" and count 3 the identifiers are F-0, F-1 and F-2.
        for (int index = 0; index < count; ++index)
            products.append(ImportProduct{
                ImportProduct::SectionContent{noteWithParagraphs(prefix + QString::number(index), project, 0, 1), project},
                staging});
        return products;
    }

    /// The project's notes by identifier with their priorities, as stored.
    QHash<QString, float> storedPriorities(const QString &identifier) {
        QHash<QString, float> result;
        const auto found = document(*database, identifier, DocumentParts::all);
        // A project that is not found gives an empty hash, so a comparison of places or counts
        // fails instead of the test crashing.
        if (found) {
            for (const Section &note : found->sections())
                result.insert(note.identifier(), note.priority());
        }
        return result;
    }
};

} // namespace

TEST_F(UIDatabaseImportTests, ProjectsReachTheirStoresAndProgressIsReportedAfterEach) {
    QList<double> reported;
    add(*database, {projectProduct(s("I1")), projectProduct(s("I2")), projectProduct(s("I3"))}, std::nullopt,
        [&](double fraction) { reported.append(fraction); });
    // The fractions are compared exactly: after product k of 3 the report must be k / 3, and the
    // last one exactly 1.
    EXPECT_EQ(reported, (QList<double>{1.0 / 3.0, 2.0 / 3.0, 1.0}));
    for (const QString &identifier : {s("I1"), s("I2"), s("I3")}) {
        EXPECT_TRUE(database->storeManager()->storeExists(identifier));
        const auto found = document(*database, identifier, DocumentParts::all);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->sections().size(), 1);
    }
}

TEST_F(UIDatabaseImportTests, ASingleNoteNamesAProjectThatStillHasTheDefaultTitle) {
    const struct {
        const char *name;
        int products;
        bool renamed;
    } cases[] = {{"one note", 1, true}, {"two notes", 2, false}};
    int round = 0;
    for (const auto &c : cases) {
        // Each case gets a project of its own, D1 then D2, so a title changed by the first case
        // cannot affect the second.
        const QString identifier = QStringLiteral("D%1").arg(++round);
        // The project is stored in a call of its own, so the notes meet an existing project that
        // still has the default title and no notes.
        add(*database, {ImportProduct{ImportProduct::DocumentContent{project(identifier, Document::defaultTitle()), std::nullopt},
                                      nullptr}},
            std::nullopt);
        QList<ImportProduct> notes;
        for (int index = 0; index < c.products; ++index)
            notes.append(ImportProduct{
                ImportProduct::SectionContent{note(identifier + QStringLiteral("-N%1").arg(index), identifier, s("Imported")),
                                              identifier},
                nullptr});
        // In the second case both notes are titled "Imported" as well, so it is their number, not
        // differing titles, that keeps the default title in place.
        add(*database, notes, std::nullopt);
        const auto found = document(*database, identifier, DocumentParts::all);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->title(), c.renamed ? s("Imported") : Document::defaultTitle()) << c.name;
        EXPECT_EQ(found->sections().size(), c.products) << c.name;
    }
}

TEST_F(UIDatabaseImportTests, ANoteForAMissingProjectIsDiscardedAndTheRestIsAdded) {
    // The note without a project comes first, so finding I1 afterwards shows that the import went
    // on past it.
    add(*database,
        {ImportProduct{ImportProduct::SectionContent{note(s("N-lost"), s("Nowhere"), s("Lost")), s("Nowhere")}, nullptr},
         projectProduct(s("I1"))},
        std::nullopt);
    EXPECT_FALSE(document(*database, s("Nowhere"), DocumentParts::all));
    EXPECT_TRUE(document(*database, s("I1"), DocumentParts::all));
}

TEST_F(UIDatabaseImportTests, TheNamedCategoryElseTheFallbackElseNone) {
    const Category work = writeCategory("C1", "Work");
    const Category inbox = writeCategory("C2", "Inbox");
    // These are the three ways to choose with a fallback given: C1 exists and wins over it,
    // C-missing is not stored and gives way to it, and a product without a category takes it
    // directly.
    add(*database,
        {projectProduct(s("Named"), s("C1")), projectProduct(s("Unknown"), s("C-missing")), projectProduct(s("Plain"))},
        inbox);
    // Without a category and without a fallback the project is still imported, but gets no
    // placement.
    add(*database, {projectProduct(s("NoFallback"))}, std::nullopt);

    const QList<CategoryRelationship> named = placements(s("Named"));
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named.front().categoryIdentifier(), work.identifier());
    EXPECT_EQ(named.front().priority(), 0.0f);
    ASSERT_EQ(placements(s("Unknown")).size(), 1);
    EXPECT_EQ(placements(s("Unknown")).front().categoryIdentifier(), inbox.identifier());
    ASSERT_EQ(placements(s("Plain")).size(), 1);
    EXPECT_TRUE(placements(s("NoFallback")).isEmpty());

    // Imported again into another category: the earlier placement goes.
    add(*database, {projectProduct(s("Named"), s("C2"))}, std::nullopt);
    // Still one placement, so importing again replaces the earlier one and does not add a second.
    ASSERT_EQ(placements(s("Named")).size(), 1);
    EXPECT_EQ(placements(s("Named")).front().categoryIdentifier(), inbox.identifier());
}

TEST_F(UIDatabaseImportTests, StagedFilesMoveIntoTheStoreAndTheFolderStaysWhenOneCouldNot) {
    auto complete = std::make_shared<StagingBlobRepository>();
    ASSERT_TRUE(complete->addBlob(s("B1.png"), "picture"));
    ImportProduct first = projectProduct(s("I1"));
    first.stagingBlobRepository = complete;

    // This folder holds a usable file beside a directory. The file must reach the store, and the
    // entry that cannot must keep the folder from being removed.
    auto partial = std::make_shared<StagingBlobRepository>();
    ASSERT_TRUE(partial->addBlob(s("B2.png"), "picture"));
    // An entry the store cannot take as a file.
    ASSERT_TRUE(QDir(partial->rootDirectoryURL().toLocalFile()).mkdir(s("folder")));
    ImportProduct second = projectProduct(s("I2"));
    second.stagingBlobRepository = partial;

    add(*database, {first, second}, std::nullopt);
    // Blobs are looked up by name without the extension: B1.png is found as B1.
    EXPECT_TRUE(database->storeManager()->blobURL(s("I1"), s("B1")));
    EXPECT_FALSE(QDir(complete->rootDirectoryURL().toLocalFile()).exists());
    EXPECT_TRUE(database->storeManager()->blobURL(s("I2"), s("B2")));
    // The staged copy is still there although B2 also reached the store, so one entry that fails
    // keeps the files that succeeded in the folder too.
    EXPECT_TRUE(QFile::exists(partial->rootDirectoryURL().toLocalFile() + s("/B2.png")));
}

TEST_F(UIDatabaseImportTests, AStagingFolderSharedByManyNotesIsEmptiedIntoEachStoreOnceAndRemovedAfterTheLast) {
    const struct {
        const char *name;
        QStringList projects;   // the notes alternate between these
    } cases[] = {{"one project", {s("S1")}}, {"two projects", {s("S2"), s("S3")}}};
    for (const auto &c : cases) {
        for (const QString &identifier : c.projects)
            add(*database, {ImportProduct{ImportProduct::DocumentContent{project(identifier, identifier), std::nullopt}, nullptr}},
                std::nullopt);
        auto staging = std::make_shared<StagingBlobRepository>();
        ASSERT_TRUE(staging->addBlob(s("B1.png"), "one"));
        ASSERT_TRUE(staging->addBlob(s("B2.pdf"), "two"));
        const QString folder = staging->rootDirectoryURL().toLocalFile();
        QList<ImportProduct> notes;
        for (int index = 0; index < 6; ++index) {
            // With two projects the even indices go to S2 and the odd ones to S3, so the last user
            // of the folder, index 5, belongs to S3. With one project the remainder is always 0.
            const QString target = c.projects.at(index % c.projects.size());
            // A count of 1 always ends the identifier in 0, so the loop index in the prefix is
            // what keeps the notes apart: S2-N0-0, S3-N1-0, S2-N2-0.
            notes.append(noteProducts(target + QStringLiteral("-N%1-").arg(index), target, 1, staging));
        }
        bool folderExistedBeforeTheLast = false;
        const QString log = markuptests::loggedWhile([&] {
            add(*database, notes, std::nullopt, [&](double fraction) {
                // Overwritten at each report below 1, so after the import it holds the state at
                // 5/6, when just one note was left to use the folder.
                if (fraction < 1.0)
                    folderExistedBeforeTheLast = QDir(folder).exists();
            });
        });
        // The log is searched because the blob checks below could not show a folder that failed to
        // list or an attachment that was left over on the way.
        EXPECT_FALSE(log.contains(s("cannot be listed"))) << c.name << log.toStdString();
        EXPECT_FALSE(log.contains(s("Not every staged attachment"))) << c.name;
        EXPECT_TRUE(folderExistedBeforeTheLast) << c.name;
        EXPECT_FALSE(QDir(folder).exists()) << c.name;
        for (const QString &identifier : c.projects) {
            EXPECT_TRUE(database->storeManager()->blobURL(identifier, s("B1"))) << c.name;
            EXPECT_TRUE(database->storeManager()->blobURL(identifier, s("B2"))) << c.name;
            // Six notes in all: 6 for a single project, 3 for each of two.
            EXPECT_EQ(storedPriorities(identifier).size(), 6 / c.projects.size()) << c.name;
        }
    }
}

// The files of a batch move into the store beside the building of its
// notes; the batch is saved only once they are there, so no saved note
// names a file that a crash could still lose.
TEST_F(UIDatabaseImportTests, EveryStagedFileOfABatchIsInTheStoreBeforeTheBatchIsSaved) {
    add(*database, {ImportProduct{ImportProduct::DocumentContent{project(s("F"), s("F")), std::nullopt}, nullptr}},
        std::nullopt);
    // One file on every 20th note, at indices 0, 20 and so on up to 580, gives 600 / 20 = 30
    // files, each in a folder of its own.
    constexpr int notes = 600, filesEvery = 20;
    QList<ImportProduct> products = noteProducts(s("F-"), s("F"), notes);
    QStringList folders;
    for (int index = 0; index < notes; index += filesEvery) {
        auto staging = std::make_shared<StagingBlobRepository>();
        ASSERT_TRUE(staging->addBlob(QStringLiteral("B%1.png").arg(index), "picture"));
        folders.append(staging->rootDirectoryURL().toLocalFile());
        products[index].stagingBlobRepository = staging;
    }
    // Per save of the import: the files that were in the store as it began.
    QList<int> filesAtSave;
    auto &center = platform::NotificationCenter::defaultCenter();
    // Registered after the empty project was added, so the saves of that first call are not
    // counted.
    const platform::NotificationToken token =
        center.addObserver(UIDatabase::willSaveNotification, database.get(), [&](const platform::Notification &) {
            // Counts what the store holds as a save begins, so the numbers add up from save to
            // save: the 25 files of the first batch, on notes 0 to 480, then those plus the 5 on
            // notes 500 to 580.
            int present = 0;
            for (int index = 0; index < notes; index += filesEvery)
                present += database->storeManager()->blobURL(s("F"), QStringLiteral("B%1").arg(index)) ? 1 : 0;
            filesAtSave.append(present);
        });
    add(*database, products, std::nullopt);
    // The observer refers to locals of this test, so it must be gone before they are.
    center.removeObserver(token);
    // Two batches of notes: the first holds 25 of the files, the second the rest.
    EXPECT_EQ(filesAtSave, (QList<int>{25, 30}));
    for (const QString &folder : std::as_const(folders))
        EXPECT_FALSE(QDir(folder).exists()) << folder.toStdString();
}

TEST_F(UIDatabaseImportTests, NotesBeyondOneBatchAreAllSavedInOrderAfterTheProjectsOwnNotes) {
    // Two stored notes, the second dated: an imported note dated before it
    // is placed between them and renumbers the dated one.
    Section dated = noteWithParagraphs(s("Old-dated"), s("P"), 1, 1);
    // Only the order of the dates matters: 1000 seconds after the reference date here, 10 seconds
    // for the note imported later.
    dated.setStartDate(platform::Date::withTimeIntervalSinceReferenceDate(1000.0));
    add(*database,
        {ImportProduct{ImportProduct::DocumentContent{project(s("P"), s("P"), {noteWithParagraphs(s("Old-plain"), s("P"), 0, 1), dated}),
                                                      std::nullopt},
                       nullptr}},
        std::nullopt);
    // Confirms the starting place 1, so the 2 expected after the import is a real renumbering.
    ASSERT_EQ(storedPriorities(s("P")).value(s("Old-dated"), -1.0f), 1.0f);

    QList<ImportProduct> notes = noteProducts(s("New-"), s("P"), 1201);
    Section early = noteWithParagraphs(s("New-early"), s("P"), 0, 1);
    early.setStartDate(platform::Date::withTimeIntervalSinceReferenceDate(10.0));
    // Placed deep in the list, so the early note has to find its place after hundreds of undated
    // ones have already been added.
    notes.insert(700, ImportProduct{ImportProduct::SectionContent{early, s("P")}, nullptr});
    QList<double> reported;
    add(*database, notes, std::nullopt, [&](double fraction) { reported.append(fraction); });

    // One report for each of the 1202 notes, each larger than the one before it, so progress
    // neither stalls nor starts again at a batch boundary.
    ASSERT_EQ(reported.size(), notes.size());
    for (qsizetype index = 1; index < reported.size(); ++index)
        ASSERT_LT(reported.at(index - 1), reported.at(index)) << index;
    EXPECT_EQ(reported.back(), 1.0);

    const QHash<QString, float> priorities = storedPriorities(s("P"));
    // The default of -1 in the lookups below cannot be mistaken for a place, so a missing note
    // fails its check even where 0 is expected.
    EXPECT_EQ(priorities.size(), 2 + notes.size());
    EXPECT_EQ(priorities.value(s("Old-plain"), -1.0f), 0.0f);
    EXPECT_EQ(priorities.value(s("New-early"), -1.0f), 1.0f);
    EXPECT_EQ(priorities.value(s("Old-dated"), -1.0f), 2.0f);
    // The undated notes follow the dated one: New-0 takes 3 and New-1200 takes 3 + 1200 = 1203,
    // the last of the 1204 places counted from 0.
    EXPECT_EQ(priorities.value(s("New-0"), -1.0f), 3.0f);
    EXPECT_EQ(priorities.value(s("New-1200"), -1.0f), float(2 + notes.size() - 1));
    // No two notes share a place.
    const QList<float> values = priorities.values();
    EXPECT_EQ(QSet<float>(values.cbegin(), values.cend()).size(), values.size());
}

// The stores an import writes leave their index of latest changes behind
// while it runs, even past the batch a write would fold, and bring it up to
// date once when it ends, so the first read after a large import has nothing
// to fold in.
TEST_F(UIDatabaseImportTests, ALargeImportBringsTheIndexOfItsStoreUpToDateOnceWhenItEnds) {
    add(*database, {ImportProduct{ImportProduct::DocumentContent{project(s("P"), s("P")), std::nullopt}, nullptr}},
        std::nullopt);
    const std::shared_ptr<Store> store = database->storeManager()->store(s("P"), true);
    ASSERT_TRUE(store && store->location());
    const QString path = store->location()->toLocalFile() + QLatin1Char('/') + orvex::ChangeLogStore::databaseFileName();
    // Opens the change log file anew for each reading, so the numbers come from what has been
    // written to it, not from state the store object keeps. The pair holds the sequence the index
    // has reached and the newest sequence among the changes.
    const auto indexedAndNewest = [&] {
        orvex::SQLiteDatabase file(path);
        orvex::SQLiteStatement query = file.prepare(
            QStringLiteral("SELECT (SELECT sequence FROM latestUpTo), (SELECT max(sequence) FROM changes)"));
        query.step();
        return std::pair(query.integer(0), query.integer(1));
    };
    // The baseline is taken after the empty project is stored, so only the changes of the notes
    // count below.
    const qint64 indexedBefore = indexedAndNewest().first;
    // Each list has 50 notes of 70 paragraphs, 3500 paragraphs, so the two lists together bring
    // 7000.
    const auto notes = [](const QString &prefix) {
        QList<ImportProduct> products;
        for (int index = 0; index < 50; ++index)
            products.append(ImportProduct{
                ImportProduct::SectionContent{noteWithParagraphs(prefix + QString::number(index), s("P"), 0, 70), s("P")},
                nullptr});
        return products;
    };
    {
        // The scope matters: leaving it destroys the object, which ends the import and brings the
        // index up to date.
        UIDatabaseImportBatches batches(*database, std::nullopt);
        batches.add(notes(s("A-")));
        batches.add(notes(s("B-")));
        const auto [indexed, newest] = indexedAndNewest();
        // Guards the check after it: with fewer waiting changes than this, an index left behind
        // would be ordinary and prove nothing about imports.
        ASSERT_GE(newest - indexedBefore, orvex::detail::ChangeLogDatabase::minimumFoldBatch)
            << "the import writes more than a write would leave waiting";
        EXPECT_EQ(indexed, indexedBefore) << "left behind while the import runs";
    }
    const auto [indexed, newest] = indexedAndNewest();
    EXPECT_EQ(indexed, newest);
    // Both lists arrived in full, 50 + 50 notes, so the index did not catch up at the price of
    // lost notes.
    EXPECT_EQ(storedPriorities(s("P")).size(), 100);
}

// An import has the UI database keep more of its file in memory while it
// runs; afterwards the connection, which serves every later query, has its
// usual cache again, also when the import failed.
TEST_F(UIDatabaseImportTests, TheDatabaseCacheGrowsForAnImportAndShrinksBackWhenItEnds) {
    add(*database, {ImportProduct{ImportProduct::DocumentContent{project(s("P"), s("P")), std::nullopt}, nullptr}},
        std::nullopt);
    // The cache size belongs to a single SQLite connection, so it is asked on the one the object
    // store itself uses; a second connection would report its own value.
    const auto cacheSize = [&] {
        return database->managedObjectContext()->persistentStore()->withDatabase([](orvex::SQLiteDatabase &connection) {
            orvex::SQLiteStatement query = connection.prepare(QStringLiteral("PRAGMA cache_size"));
            query.step();
            return query.integer(0);
        });
    };
    const qint64 before = cacheSize();
    QList<qint64> during;
    {
        UIDatabaseImportBatches batches(*database, std::nullopt);
        // The callback runs in the middle of the import, once for each of the two notes, and so
        // sees the enlarged cache.
        batches.add(noteProducts(s("A-"), s("P"), 2), [&](double) { during.append(cacheSize()); });
    }
    ASSERT_EQ(during.size(), 2);
    EXPECT_LT(during.constFirst(), 0) << "a size in kibibytes";
    // SQLite reports a negative cache size in kibibytes and a positive one in pages, so both sides
    // are turned into bytes before comparing. A value of -2000 gives 2000 * 1024 = 2,048,000
    // bytes; a positive count is multiplied by a page size of 16 KiB.
    EXPECT_GT(-during.constFirst() * 1024, before < 0 ? -before * 1024 : before * 16 * 1024);
    EXPECT_EQ(cacheSize(), before);
    {
        UIDatabaseImportBatches batches(*database, std::nullopt);
        // The exception leaves add() from within the callback. The object itself lives until the
        // end of the scope, and its destruction must still restore the cache.
        EXPECT_ANY_THROW(batches.add(noteProducts(s("B-"), s("P"), 2), [](double) { throw std::runtime_error("stop"); }));
    }
    EXPECT_EQ(cacheSize(), before);
}

TEST_F(UIDatabaseImportTests, OrphansOfAMergeAreDeletedAndOtherValuesPassedOver) {
    write(project(s("P"), s("P"), {noteWithParagraphs(s("N"), s("P"), 0, 2)}));
    database->save(SaveContext());
    const auto before = document(*database, s("P"), DocumentParts::all);
    ASSERT_TRUE(before);
    // Read back from the database, so the orphan is the paragraph as stored; it is the first of
    // the two.
    const Paragraph dropped = before->sections().front().paragraphs().front();

    orvex::MergeContext &context = *database;
    // The list is untyped, so it can carry values that are no model objects. The number must be
    // passed over without an error and without stopping the deletion.
    context.deleteOrphans({std::any(dropped), std::any(42)});
    database->save(SaveContext());
    const auto after = document(*database, s("P"), DocumentParts::all);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->sections().front().paragraphs().size(), 1);
    // The count of 1 does not say which paragraph is left; this makes sure it is not the one named
    // as orphan.
    EXPECT_NE(after->sections().front().paragraphs().front().identifier(), dropped.identifier());
}

// An import handed on in batches keeps only the places of the notes it
// added between batches, not their paragraphs: a note renumbered by a later
// batch is written again from that place alone and must keep its text.
TEST_F(UIDatabaseImportTests, BatchesPlaceNotesAsOneAddWouldAndRenumberedNotesKeepTheirParagraphs) {
    // Notes of project `P` named with the suffix, undated or dated, with paragraphs.
    const auto batchesFor = [](const QString &project, const QString &suffix) {
        const auto note = [&](const char *name, std::optional<double> start, int paragraphs) {
            Section result = noteWithParagraphs(s(name) + suffix, project, 0, paragraphs);
            if (start)
                result.setStartDate(platform::Date::withTimeIntervalSinceReferenceDate(*start));
            return ImportProduct{ImportProduct::SectionContent{result, project}, nullptr};
        };
        // Each later batch brings a date earlier than the dated notes already placed, so it has to
        // push notes of earlier batches back.
        return QList<QList<ImportProduct>>{
            {note("A", std::nullopt, 1), note("B", 1000.0, 3)},
            {note("C", 10.0, 1), note("D", std::nullopt, 1)},
            {note("E", 5.0, 2)},
        };
    };
    // After the first batch the order is A, B. C, dated 10, goes before B, dated 1000, and the
    // undated D goes last: A, C, B, D. E, dated 5, then goes before C, which gives A 0, E 1, C 2,
    // B 3, D 4.
    const auto expected = [](const QString &suffix) {
        return QHash<QString, float>{{s("A") + suffix, 0}, {s("E") + suffix, 1}, {s("C") + suffix, 2},
                                     {s("B") + suffix, 3}, {s("D") + suffix, 4}};
    };

    add(*database, {ImportProduct{ImportProduct::DocumentContent{project(s("P"), s("P")), std::nullopt}, nullptr}}, std::nullopt);
    UIDatabaseImportBatches importing(*database, std::nullopt);
    for (const QList<ImportProduct> &batch : batchesFor(s("P"), s("p")))
        importing.add(batch);
    // The import object is still alive at this point, so the places must be readable as soon as
    // each add() has returned, not only when the import ends.
    EXPECT_EQ(storedPriorities(s("P")), expected(s("p")));
    const std::optional<Document> stored = document(*database, s("P"), DocumentParts::all);
    ASSERT_TRUE(stored);
    for (const Section &note : stored->sections()) {
        // B is the telling case: it has 3 paragraphs and is moved by both later batches, from
        // place 1 to 2 and then to 3.
        const qsizetype paragraphs = note.identifier() == s("Bp") ? 3 : note.identifier() == s("Ep") ? 2 : 1;
        ASSERT_EQ(note.paragraphs().size(), paragraphs) << note.identifier().toStdString();
        EXPECT_EQ(note.paragraphs().constLast().identifier(), note.identifier() + QStringLiteral("-P%1").arg(paragraphs - 1));
    }

    // The same notes in one add take the same places.
    add(*database, {ImportProduct{ImportProduct::DocumentContent{project(s("Q"), s("Q")), std::nullopt}, nullptr}}, std::nullopt);
    // Joined in the same order but without batch borders, so a difference in the places could come
    // only from the batching.
    QList<ImportProduct> all;
    for (const QList<ImportProduct> &batch : batchesFor(s("Q"), s("q")))
        all += batch;
    add(*database, all, std::nullopt);
    EXPECT_EQ(storedPriorities(s("Q")), expected(s("q")));
}

// A write of many paragraphs prepares them on several threads, a write of a
// few on the calling one: either way each paragraph is stored with its
// note's project and identifier, normalised (platform attributes dropped),
// and one marked deleted is not stored.
TEST_F(UIDatabaseImportTests, ManyParagraphsAreStoredAsAFewAre) {
    constexpr int noteCount = 40;
    constexpr int paragraphsPerNote = 30;   // 1,200 in all: one batch prepared on several threads
    const auto notesFor = [](const QString &project) {
        QList<ImportProduct> products;
        for (int index = 0; index < noteCount; ++index) {
            // Built for the store "Elsewhere" although the product names the project, so the
            // paragraphs come out right only if the write stamps them.
            Section note = noteWithParagraphs(project + QStringLiteral("-N%1").arg(index), s("Elsewhere"), 0, paragraphsPerNote);
            QList<Paragraph> paragraphs = note.paragraphs();
            for (qsizetype position = 0; position < paragraphs.size(); ++position) {
                // Every paragraph carries both attributes, one to be dropped and one to be kept.
                // The value of bold alternates with the position, so swapped paragraphs would show
                // in the comparison.
                paragraphs[position].setContentText(platform::AttributedString(
                    QStringLiteral("Line %1 of %2").arg(position).arg(index),
                    {{s("NSColor"), s("red")}, {s("bold"), position % 2 == 0}}));
            }
            // One paragraph of one note is marked, so note 7 must end up with 30 - 1 = 29
            // paragraphs and the others with 30.
            if (index == 7)
                paragraphs[5].setMarkedDeleted(true);
            note.setParagraphs(paragraphs);
            products.append(ImportProduct{ImportProduct::SectionContent{note, project}, nullptr});
        }
        return products;
    };
    for (const QString &identifier : {s("Many"), s("Few")})
        add(*database, {ImportProduct{ImportProduct::DocumentContent{project(identifier, identifier), std::nullopt}, nullptr}},
            std::nullopt);
    add(*database, notesFor(s("Many")), std::nullopt);
    // Forty calls of 30 paragraphs each, against the single call of 1200 above, with the same
    // contents.
    for (const ImportProduct &product : notesFor(s("Few")))
        add(*database, {product}, std::nullopt);

    const std::optional<Document> many = document(*database, s("Many"), DocumentParts::all);
    const std::optional<Document> few = document(*database, s("Few"), DocumentParts::all);
    ASSERT_TRUE(many && few);
    ASSERT_EQ(many->sections().size(), noteCount);
    ASSERT_EQ(few->sections().size(), noteCount);
    // The dictionary with the project's name taken out, so the two compare.
    const auto comparable = [](const Paragraph &paragraph, const QString &project) {
        QVariantMap dictionary = paragraph.propertyDictionary();
        // Identifiers contain the project's name: Many-N3 and Few-N3 both become <project>-N3.
        // Only plain string values are rewritten; values of other types are compared as they are.
        for (auto value = dictionary.begin(); value != dictionary.end(); ++value) {
            if (value->typeId() == QMetaType::QString)
                *value = value->toString().replace(project, s("<project>"));
        }
        return dictionary;
    };
    for (int index = 0; index < noteCount; ++index) {
        SCOPED_TRACE(index);
        // Notes are paired by position, so this also relies on both ways of importing giving the
        // same order.
        const Section &manyNote = many->sections().at(index);
        const Section &fewNote = few->sections().at(index);
        ASSERT_EQ(manyNote.paragraphs().size(), index == 7 ? paragraphsPerNote - 1 : paragraphsPerNote);
        ASSERT_EQ(fewNote.paragraphs().size(), manyNote.paragraphs().size());
        for (qsizetype position = 0; position < manyNote.paragraphs().size(); ++position) {
            const Paragraph &paragraph = manyNote.paragraphs().at(position);
            EXPECT_EQ(paragraph.storeIdentifier(), std::optional<QString>(s("Many")));
            EXPECT_EQ(paragraph.sectionIdentifier(), manyNote.identifier());
            for (const platform::AttributeRun &run : paragraph.contentText().runs()) {
                EXPECT_FALSE(run.attributes.contains(s("NSColor")));
                // Checks that the key is still present whatever its value, since every second
                // paragraph has bold set to false.
                EXPECT_TRUE(run.attributes.contains(s("bold")));
            }
            EXPECT_TRUE(platform::valuesEqual(comparable(paragraph, s("Many")),
                                              comparable(fewNote.paragraphs().at(position), s("Few"))))
                << paragraph.identifier().toStdString();
        }
        // Ends at the first note that differs, so one cause does not fill the output with the same
        // failures for the notes after it.
        if (HasFailure())
            return;
    }
}
