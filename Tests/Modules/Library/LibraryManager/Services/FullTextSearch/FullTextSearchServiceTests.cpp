/*
 * Drives the full text index of a library in two ways: a fixture hands made-up store updates
 * straight to the service, and a second group of tests starts whole libraries in which saved notes
 * reach the index through the revision manager. In both, notes go to the UI database first; an
 * update names only which properties changed, and the service then reads the notes' present text
 * from the database. Results arrive over dispatch queues, so the helpers run the main queue until
 * a handler has answered or a query gives what is expected. Libraries live in temporary folders
 * and have to be finished and torn down before their folder goes.
 */
#include "LibraryManager/Services/FullTextSearch/FullTextSearchService.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <sqlite3.h>
#include "Filter/FullTextFilter.h"
#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentError.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/FullTextSearch/FullTextSearchIndex.h"
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "LibraryManager/Services/MirrorService/MirrorService.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Support/DamagedFiles.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

using testsupport::s;

using Key = std::tuple<const char *, const char *, const char *>;

// Turns (model type, identifier, property) triples into the update a store would report. Every
// value is a plain true, because these tests depend on which keys are present and not on the new
// values. A Key holds bare pointers, so the names must live at least as long as the call, as
// string literals do.
StoreUpdateInfo updateInfo(const char *store, std::initializer_list<Key> keys) {
    StoreUpdateInfo::PropertyChanges changes;
    for (const auto &[modelType, identifier, property] : keys)
        changes.insert(PropertyChangeIdentifier(s(modelType), s(identifier), s(property)), QVariant(true));
    return StoreUpdateInfo(s(store), StoreType::document, {}, {}, changes, SourceTypes::all, std::nullopt);
}

// This library has no revision manager, so nothing carries a written note to the index by itself:
// a note stays unknown to queries until the test calls process with an update that reaches it.
// That lets a test check both which updates reindex a note and which do not.
class FullTextSearchServiceTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        manager = LibraryManager::create(RootsConfiguration::custom(root, root),
                                         QList<LibraryComponentType>{LibraryComponentType::storeManager},
                                         QList<LibraryServiceType>{LibraryServiceType::uiDatabase,
                                                                   LibraryServiceType::fullTextSearchService},
                                         LibraryComponentRegistry::standard());
        manager->setup();
        database = manager->uiDatabase();
        service = manager->fullTextSearchService();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use both
        // pointers without checking them.
        ASSERT_TRUE(database && service);
    }
    void TearDown() override {
        // Queued work may still use the database and the index, so it has to end before they are
        // torn down.
        manager->waitUntilFinished();
        // An exception leaving TearDown would be counted as a failure of the test; one derived
        // from std::exception is dropped here instead. One test, for example, leaves the index
        // without its table.
        try {
            manager->tearDown();
        } catch (const std::exception &) {
        }
    }

    // Builds a note of project D1 with a single paragraph named after the note, so "N1" gets
    // "N1-P", the identifier that paragraph updates use. With the default empty text the note can
    // be found only by its own title or the project's.
    static Section note(const char *identifier, const char *title, const char *text = "") {
        Section section;
        section.setIdentifier(s(identifier));
        section.setStoreIdentifier(s("D1"));
        section.setTitle(s(title));
        Paragraph paragraph = Paragraph::withIdentifier(s(identifier) + s("-P"), section, 0);
        paragraph.setContentText(platform::AttributedString(s(text)));
        section.setParagraphs({paragraph});
        return section;
    }

    // Hands the whole project to the UI database but tells the service nothing. Callers pass every
    // note again on each call, also when only the project's title or one note is different, and
    // report the change afterwards through process.
    void writeProject(const char *title, const QList<Section> &sections) {
        Document document = Document::withIdentifier(s("D1"));
        document.setTitle(s(title));
        document.setSections(sections);
        ondrix::update(*database, document);
    }

    // Sends one update and blocks until its handler has run, so a query right after it sees the
    // result. The two layers of the outcome differ: the outer optional says whether the handler
    // ran, the pointer inside is null when there was no error. A null error therefore still ends
    // the wait.
    platform::ErrorPointer process(const StoreUpdateInfo &info) {
        std::optional<platform::ErrorPointer> outcome;
        service->processUpdate(std::make_shared<Store>(info.storeIdentifier(), StoreType::document), info,
                               [&](platform::ErrorPointer error) { outcome = error; });
        // If the wait ends without an answer, this expectation is what fails the test; the null
        // returned below would look like success to the caller.
        EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(nullptr);
    }

    // Gives the identifiers of the notes found, sorted so that expected lists do not depend on the
    // order of the results. A query the service does not answer gives an empty list too, so a test
    // that must tell "closed" from "no match" calls search itself.
    QStringList found(const char *query) {
        const std::optional<SearchQueryResult> result = service->search(s(query));
        QStringList identifiers;
        if (result)
            for (const ContentOwner &owner : result->contentOwners)
                identifiers.append(owner.sectionIdentifier);
        identifiers.sort();
        return identifiers;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the manager,
    // the database and the service that have files in it.
    QTemporaryDir scratch;
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<UIDatabase> database;
    std::shared_ptr<FullTextSearchService> service;
};

} // namespace

// Covers the static step that sorts changed properties into what has to be reindexed. It works on
// the update alone, so no note is written. An empty kind means that the change must lead to
// nothing.
TEST_F(FullTextSearchServiceTests, OnlyChangesThatCanAlterIndexedTextReindex) {
    const struct { Key key; const char *kind; } cases[] = {
        {{"Paragraph", "P1", "content"}, "paragraph"},
        {{"Paragraph", "P1", "markedDeleted"}, "paragraph"},
        {{"Paragraph", "P1", "tags"}, "paragraph"},
        {{"Paragraph", "P1", "people"}, "paragraph"},
        {{"Paragraph", "P1", "style"}, ""},
        {{"Paragraph", "P1", "priority"}, ""},
        {{"Section", "N1", "title"}, "section"},
        {{"Section", "N1", "editedDate"}, "section"},
        {{"Section", "N1", "markedDeleted"}, "section"},
        {{"Section", "N1", "paragraphs"}, "section"},
        {{"Section", "N1", "status"}, ""},
        {{"Section", "N1", "startDate"}, ""},
        {{"Section", "N1", "isCollapsed"}, ""},
        {{"Tag", "T1", "textValue"}, "tag"},
        {{"Person", "A1", "contactIdentifier"}, "person"},
        {{"Document", "D1", "title"}, "title"},
        {{"Document", "D1", "author"}, ""},
        {{"section", "N1", "title"}, ""}, // model types compare exactly
    };
    for (const auto &c : cases) {
        const auto changed = FullTextSearchService::changedIdentifiers(updateInfo("D1", {c.key}));
        const QString kind = s(c.kind);
        // All five results are checked for each case, so a key that lands in a second place fails
        // as well. "content" of P1, for example, must give one paragraph, no section, tag or
        // person, and no title change. The property is printed because the line number is the same
        // for all cases.
        EXPECT_EQ(changed.paragraphs.size(), kind == QLatin1String("paragraph") ? 1 : 0) << std::get<2>(c.key);
        EXPECT_EQ(changed.sections.size(), kind == QLatin1String("section") ? 1 : 0) << std::get<2>(c.key);
        EXPECT_EQ(changed.tags.size(), kind == QLatin1String("tag") ? 1 : 0) << std::get<2>(c.key);
        EXPECT_EQ(changed.people.size(), kind == QLatin1String("person") ? 1 : 0) << std::get<2>(c.key);
        EXPECT_EQ(changed.documentTitle, kind == QLatin1String("title")) << std::get<2>(c.key);
    }
}

// Goes through the life of the rows of one project. Each step writes the database before it
// reports the change, as the service indexes what the database holds when the update is processed.
// Later steps build on the rows left by earlier ones, so their order matters.
TEST_F(FullTextSearchServiceTests, UpdatesRewriteRemoveAndForgetNotes) {
    Section roses = note("N1", "Roses", "prune in spring");
    Paragraph paragraph = roses.paragraphs().first();
    // The tag and the person hang on the paragraph, and no update below names them.
    paragraph.setTags({Tag(s("T1"), s("weekend"), std::nullopt, paragraph.identifier(), s("N1"))});
    paragraph.setPeople({Person(s("A1"), s("Ada"), std::nullopt, paragraph.identifier(), s("N1"))});
    roses.setParagraphs({paragraph});
    writeProject("Garden", {roses, note("N2", "Tulips"), note("N3", "Welcome-Note")});

    // A paragraph change reaches its note; a style change alone reaches nothing.
    EXPECT_EQ(process(updateInfo("D1", {{"Paragraph", "N1-P", "style"}})), nullptr);
    // The database has held the note since the write above; it is not found because only the
    // paragraph's style was reported.
    EXPECT_EQ(found("roses"), QStringList());
    EXPECT_EQ(process(updateInfo("D1", {{"Paragraph", "N1-P", "content"}, {"Section", "N3", "title"}})), nullptr);
    // The words of one query may come from different parts of a note: "GARDEN" is the project's
    // title, "roses" the note's title, and "spr" the beginning of "spring" in the paragraph. Case
    // makes no difference.
    EXPECT_EQ(found("GARDEN roses spr"), QStringList{s("N1")});
    // Rewriting a note takes in its tags and people, although the update spoke only of the
    // paragraph's content.
    EXPECT_EQ(found("weekend ada"), QStringList{s("N1")});
    // The hyphen separates words, so "Welcome-Note" is found by its second half.
    EXPECT_EQ(found("note"), QStringList{s("N3")});

    // Renaming the project reindexes every note of it.
    writeProject("Orchard", {roses, note("N2", "Tulips"), note("N3", "Welcome-Note")});
    EXPECT_EQ(process(updateInfo("D1", {{"Document", "D1", "title"}})), nullptr);
    // N2 was in no earlier update, so it gets its first row here, through the changed title of its
    // project.
    EXPECT_EQ(found("orchard"), (QStringList{s("N1"), s("N2"), s("N3")}));
    EXPECT_EQ(found("garden"), QStringList());

    // A note marked deleted loses its row; so does a note the database no
    // longer holds; "Welcome-Note" stays when "N2" goes.
    Section deleted = note("N2", "Tulips");
    deleted.setMarkedDeleted(true);
    writeProject("Orchard", {roses, deleted, note("N3", "Welcome-Note")});
    // One update carries both kinds of removal. An identifier without a note behind it is no
    // error: the handler still gets null.
    EXPECT_EQ(process(updateInfo("D1", {{"Section", "N2", "markedDeleted"}, {"Section", "gone", "title"}})), nullptr);
    EXPECT_EQ(found("orchard"), (QStringList{s("N1"), s("N3")}));

    // A store whose project the database does not hold changes nothing.
    EXPECT_EQ(process(updateInfo("D9", {{"Section", "N1", "title"}})), nullptr);
    // The update named N1, which does have a row, but under store D9. The row must survive, so a
    // note missing from an unknown project is not taken for a deleted one.
    EXPECT_EQ(found("orchard"), (QStringList{s("N1"), s("N3")}));
}

// Here the note is taken out of the database altogether, where the test above only marks N2 as
// deleted. The service is then asked about an identifier it once indexed and can no longer look
// up.
TEST_F(FullTextSearchServiceTests, NotesNoLongerInTheDatabaseLoseTheirRows) {
    writeProject("Garden", {note("N1", "Roses"), note("N2", "Tulips")});
    ASSERT_EQ(process(updateInfo("D1", {{"Section", "N1", "title"}, {"Section", "N2", "title"}})), nullptr);
    database->performAndWaitThrowingError([&] { deleteObject(*database, note("N2", "Tulips")); });
    // Makes sure the deletion took effect before the service is asked: of the two notes requested
    // only one comes back. Otherwise a failure below could come from the database as well as from
    // the index.
    ASSERT_EQ(ondrix::sections(*database, {s("N1"), s("N2")}, DocumentParts::sections).size(), 1);
    EXPECT_EQ(process(updateInfo("D1", {{"Section", "N2", "title"}})), nullptr);
    // Both notes had rows containing the project's title, so this query would still return N2 if
    // its row had stayed.
    EXPECT_EQ(found("garden"), QStringList{s("N1")});
}

// The error has to come back through the handler, not as an exception out of processUpdate, which
// process would not catch.
TEST_F(FullTextSearchServiceTests, AFailedRewriteReachesTheHandler) {
    Section deleted = note("N2", "Tulips");
    deleted.setMarkedDeleted(true);
    writeProject("Garden", {note("N1", "Roses"), deleted});
    {
        // A second connection to the same file removes the table behind the service's back. The
        // block ends that connection before the update runs, so it takes no part in what follows.
        orvex::SQLiteDatabase index(service->databaseURL().toLocalFile());
        index.execute(s("DROP TABLE SearchIndex"));
    }
    // The update asks for a row to be written for N1 and one to be removed for N2. Both need the
    // dropped table.
    EXPECT_NE(process(updateInfo("D1", {{"Section", "N1", "title"}, {"Section", "N2", "markedDeleted"}})), nullptr);
}

// Passes through three states: suspended with the index still open, where updates are refused and
// queries answered; closed, where neither works; and unsuspended, where both work again.
TEST_F(FullTextSearchServiceTests, SuspensionRefusesUpdatesAndClosingEndsQueries) {
    writeProject("Garden", {note("N1", "Roses")});
    // The fixture stops after setup. This test takes the library on to awake and start, so that
    // what gets suspended is a running one.
    manager->awake();
    manager->start(false);
    ASSERT_EQ(process(updateInfo("D1", {{"Section", "N1", "title"}})), nullptr);

    // Does not run the main queue, unlike process, so it is true only if the refusal reaches the
    // handler before processUpdate returns. A handler that has not run, a null error and an error
    // of another type all give false.
    const auto refusedUpdate = [&] {
        std::optional<platform::ErrorPointer> outcome;
        service->processUpdate(std::make_shared<Store>(s("D1"), StoreType::document),
                               updateInfo("D1", {{"Section", "N1", "title"}}),
                               [&](platform::ErrorPointer error) { outcome = error; });
        return outcome && *outcome && dynamic_cast<const LibraryComponentError *>(outcome->get());
    };
    service->suspend();
    EXPECT_TRUE(refusedUpdate());
    EXPECT_EQ(found("roses"), QStringList{s("N1")}); // still answered while the index is open

    // suspend alone left the index open, as the query above shows. After this wait it is closed.
    service->waitUntilFinished();
    // No result at all, which differs from a result without notes; found would show an empty list
    // for both.
    EXPECT_EQ(service->search(s("roses")), std::nullopt);
    EXPECT_EQ(service->searchIndex(), nullptr);
    EXPECT_TRUE(refusedUpdate());

    service->unsuspend();
    // No update was accepted since the suspension, so N1 is found without being reported again.
    EXPECT_EQ(found("roses"), QStringList{s("N1")});
    EXPECT_EQ(process(updateInfo("D1", {{"Section", "N1", "title"}})), nullptr);
}

TEST_F(FullTextSearchServiceTests, TheFullTextFilterSearchesThroughTheLibrarysService) {
    writeProject("Garden", {note("N1", "Roses"), note("N2", "Tulips")});
    ASSERT_EQ(process(updateInfo("D1", {{"Section", "N1", "title"}, {"Section", "N2", "title"}})), nullptr);
    // The notes given to the filter have the right identifiers but empty titles and texts. It can
    // tell them apart only by asking the index, not by looking at them.
    const QSet<Section> given{note("N1", ""), note("N2", "")};
    const auto selected = [&](FilterCondition condition) {
        QStringList identifiers;
        for (const Section &section : FullTextFilter::text(s("ros"), condition).apply(given, *database))
            identifiers.append(section.identifier());
        return identifiers;
    };
    EXPECT_EQ(selected(FilterCondition::contains), QStringList{s("N1")});
    // The negated condition keeps the given notes that the query did not find: N1 and N2 without
    // N1 leaves N2.
    EXPECT_EQ(selected(FilterCondition::doesNotContain), QStringList{s("N2")});
    service->waitUntilFinished();
    // With the index closed there is no answer, and that must not be read as "no note contains
    // it": the negated condition selects nothing instead of both notes.
    EXPECT_EQ(selected(FilterCondition::doesNotContain), QStringList());
}

namespace {

/// A library with the revision manager, so that saved notes reach the index;
/// with the mirror service too when asked.
std::shared_ptr<LibraryManager> startedLibrary(const QString &folder, bool mirroring = false) {
    const QUrl root = QUrl::fromLocalFile(folder);
    QList<LibraryComponentType> components{LibraryComponentType::storeManager, LibraryComponentType::revisionManager};
    QList<LibraryServiceType> services{LibraryServiceType::uiDatabase, LibraryServiceType::fullTextSearchService};
    if (mirroring) {
        components.append(LibraryComponentType::ioManager);
        services.append(LibraryServiceType::mirrorService);
    }
    const auto manager = LibraryManager::create(RootsConfiguration::custom(root, root), components, services,
                                                LibraryComponentRegistry::standard());
    // The folder may already hold a library from an earlier run. A missing, damaged or left-open
    // index is filled again on this way up, so tests prepare the files before they call this
    // function.
    manager->setup();
    manager->awake();
    manager->start(false);
    return manager;
}

// Closes a library properly: queued index work ends first, then everything is torn down.
// Afterwards no ".open" marker is left beside the index, which the tests that reopen a folder rely
// on.
void stop(LibraryManager &manager) {
    manager.waitUntilFinished();
    manager.tearDown();
}

/// Waits up to a minute, handing the revision manager's updates over, for
/// the query to find exactly the notes.
bool foundEventually(LibraryManager &manager, const char *query, const QStringList &notes) {
    const auto service = manager.fullTextSearchService();
    const auto revisions = manager.component<RevisionManager>();
    // A query without an answer counts as "not yet", also when no notes are expected, so a closed
    // index cannot pass for one that has lost a word. The identifiers are sorted before the
    // comparison, so the caller's list must be sorted too.
    const auto foundNotes = [&] {
        const std::optional<SearchQueryResult> result = service->search(s(query));
        if (!result)
            return false;
        QStringList identifiers;
        for (const ContentOwner &owner : result->contentOwners)
            identifiers.append(owner.sectionIdentifier);
        identifiers.sort();
        return identifiers == notes;
    };
    // A steady clock keeps the limit at one minute even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!foundNotes() && std::chrono::steady_clock::now() < deadline) {
        // Repeated in each round, since a save can queue updates after an earlier round has
        // passed. The main queue then runs for up to 100 milliseconds, or less if the notes turn
        // up, before updates are handed over again.
        revisions->processQueuedUpdates();
        platform::DispatchQueue::main()->runUntil(foundNotes, std::chrono::milliseconds(100));
    }
    // Asked once more, because the loop also ends at the deadline, and the last round may have
    // brought the result.
    return foundNotes();
}

/// Waits up to a minute for "finance budg" to find exactly note N1.
bool budgetNoteIsFound(LibraryManager &manager) { return foundEventually(manager, "finance budg", {s("N1")}); }

// Writes project "Finance" with the note "Quarterly budget", so that "finance budg" needs a word
// of the project's title and the beginning of one in the note's title. The paragraphs add further
// words for tests that take some away again.
void saveBudgetNote(LibraryManager &manager, const QStringList &paragraphs = {}) {
    Section section;
    section.setIdentifier(s("N1"));
    section.setStoreIdentifier(s("D1"));
    section.setTitle(s("Quarterly budget"));
    QList<Paragraph> list;
    for (const QString &text : paragraphs) {
        // The size is read before the append, so the first paragraph becomes "N1-P0" with 0 and
        // the second "N1-P1" with 1.
        Paragraph paragraph = Paragraph::withIdentifier(s("N1-P") + QString::number(list.size()), section, float(list.size()));
        paragraph.setContentText(platform::AttributedString(text));
        list.append(paragraph);
    }
    section.setParagraphs(list);
    Document document = Document::withIdentifier(s("D1"));
    document.setTitle(s("Finance"));
    document.setSections({section});
    ondrix::update(*manager.uiDatabase(), document);
    // Saving sets the change on its way to the revision manager. The fixture's writeProject goes
    // without it, as its tests report the changes themselves.
    manager.uiDatabase()->save(SaveContext());
}

/// Moves what the index's log holds into the file, so that damage done to the
/// file is what SQLite reads.
bool checkpointed(const QString &path) {
    sqlite3 *handle = nullptr;
    // The TRUNCATE mode copies the whole write-ahead log into the database file and then cuts the
    // log to zero length. Pages left in the log would be read in place of those in the file.
    bool done = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(handle, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The close stands before "&& done" so that it also runs after a failed step; the other way
    // round a false value would skip it. SQLite can hand out a handle even when opening fails, and
    // closing a null one does nothing.
    done = sqlite3_close(handle) == SQLITE_OK && done;
    return done;
}

/// Overwrites a page of the table (not the first page of the file, which
/// the schema and header live on) with garbage.
bool overwriteTablePage(const QString &path, const char *table) {
    sqlite3 *handle = nullptr;
    qint64 page = 0;
    qint64 pageSize = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // The schema table knows the page at which a table's tree begins. The page size comes from
        // the same query, so nothing is assumed about how the file was made.
        if (sqlite3_prepare_v2(handle, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = ?",
                               -1, &statement, nullptr) == SQLITE_OK) {
            // SQLITE_STATIC tells SQLite not to copy the name, which is fine here because the
            // caller's string outlives the statement.
            sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                // If no row comes back, both numbers stay 0 and the function returns false without
                // opening the file.
                page = sqlite3_column_int64(statement, 0);
                pageSize = sqlite3_column_int64(statement, 1);
            }
        }
        sqlite3_finalize(statement);
    }
    // The connection is gone before the bytes are changed underneath it.
    sqlite3_close(handle);
    QFile file(path);
    // Pages are counted from 1, so page n begins at (n - 1) * pageSize: with pages of 4096 bytes,
    // page 5 begins at byte 16384. "page > 1" turns away a table that was not found as well as the
    // first page. ReadWrite does not truncate, so the file keeps its size and its other pages.
    return page > 1 && pageSize > 0 && file.open(QIODevice::ReadWrite) && file.seek((page - 1) * pageSize)
        && file.write(QByteArray(pageSize, char(0xA5))) == pageSize;
}


} // namespace

TEST(FullTextSearchServiceLibraryTests, ASavedNoteIsFoundOnceTheRevisionManagerHandedItOver) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const auto manager = startedLibrary(scratch.path());
    // Serves as a guard: a shared pointer runs its deleter even when it holds null, so the library
    // is stopped on every way out, also after a failed ASSERT. It is declared after the folder and
    // therefore runs before the folder is removed.
    const std::shared_ptr<void> down(nullptr, [manager](void *) { stop(*manager); });
    ASSERT_TRUE(manager->uiDatabase() && manager->fullTextSearchService() && manager->component<RevisionManager>());
    saveBudgetNote(*manager);
    EXPECT_TRUE(budgetNoteIsFound(*manager));
}

// The index is derived from the notes: one that is gone, or that a run left
// open (its last rewrites may never have reached the disk), is filled again
// at the next start; one closed properly is trusted as it is.
TEST(FullTextSearchServiceLibraryTests, AnIndexThatIsGoneOrWasLeftOpenIsFilledAgainAtTheNextStart) {
    struct Case {
        const char *name;
        bool removeIndex;
        bool leaveOpen;
    };
    for (const Case &row : {Case{"index removed", true, false}, Case{"emptied and left open", false, true}}) {
        SCOPED_TRACE(row.name);
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        QString indexPath;
        {
            // The first run ends inside this block, so the index file is closed before it is
            // removed or changed.
            const auto manager = startedLibrary(scratch.path());
            saveBudgetNote(*manager);
            ASSERT_TRUE(budgetNoteIsFound(*manager));
            indexPath = manager->fullTextSearchService()->databaseURL().toLocalFile();
            stop(*manager);
        }
        // A proper stop leaves no marker. If one were still there, the case with the removed file
        // would no longer test the missing file alone.
        ASSERT_FALSE(QFileInfo::exists(indexPath + s(".open")));
        if (row.removeIndex) {
            ASSERT_TRUE(QFile::remove(indexPath));
        } else {
            // The rows are removed without the library's knowledge. A start that took this index
            // as it is would not find the note, so the case fails unless the marker leads to a
            // refill.
            orvex::SQLiteDatabase(indexPath).execute(s("DELETE FROM SearchIndex;"));
            // The marker is an empty file; that it exists is the whole message.
            QFile marker(indexPath + s(".open"));
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        }
        // Nothing is saved in this second run, so the note can be found only if the start filled
        // the index from the UI database.
        const auto manager = startedLibrary(scratch.path());
        const std::shared_ptr<void> down(nullptr, [manager](void *) { stop(*manager); });
        EXPECT_TRUE(budgetNoteIsFound(*manager));
    }
}

// The index is derived from the notes: however its file was damaged, the
// library opens, says once what it rebuilt, and the notes are found again,
// whether the damage shows when the index is opened at the start or at
// unsuspension, or only when a query reads the damaged page.
TEST(FullTextSearchServiceLibraryTests, ADamagedIndexIsMadeAgainFromTheNotes) {
    const librarytests::ScratchDefaults defaults;
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // One library with a note found, closed properly; each case damages a copy.
    const QString pristine = QDir(scratch.path()).filePath(s("pristine"));
    QString relativeIndexPath;
    {
        const auto manager = startedLibrary(pristine);
        saveBudgetNote(*manager);
        ASSERT_TRUE(budgetNoteIsFound(*manager));
        // Kept relative to the library's folder, so that the same file can be found in every copy.
        relativeIndexPath = QDir(pristine).relativeFilePath(manager->fullTextSearchService()->databaseURL().toLocalFile());
        stop(*manager);
    }
    ASSERT_TRUE(checkpointed(QDir(pristine).filePath(relativeIndexPath)));

    struct Case {
        const char *name;
        // Gets the path of the copy's index and says whether the damage was done, so that a case
        // whose preparation failed stops the test instead of passing on an intact file.
        std::function<bool(const QString &path)> damage;
        bool reportsDamage;   // a missing or empty file is simply new
        // Whether the case is run a second time on an index that was closed by a suspension and is
        // opened again afterwards.
        bool alsoAtUnsuspension;
    };
    // SQLite takes a file of zero bytes for a new, empty database, so that case reports nothing.
    // 1024 bytes keep the 100-byte header but lose what follows, which is damage. The last case
    // leaves header and schema whole and hits a table that SQLite's full text module keeps for
    // itself, so opening can succeed and a query be the first to notice.
    const Case cases[] = {
        {"deleted", [](const QString &path) { return QFile::remove(path); }, false, true},
        {"zero bytes", [](const QString &path) { return QFile::resize(path, 0); }, false, false},
        {"garbage header", [](const QString &path) { return testsupport::overwriteFileStart(path); }, true, true},
        {"cut short", [](const QString &path) { return QFile::resize(path, 1024); }, true, false},
        {"damaged page in the middle", [](const QString &path) { return overwriteTablePage(path, "SearchIndex_segdir"); },
         true, true},
    };
    // Counts on through both rounds, so no folder is used twice: five cases at the start and three
    // at unsuspension make "copy 1" to "copy 8".
    int copies = 0;
    for (const bool atUnsuspension : {false, true}) {
        for (const Case &row : cases) {
            if (atUnsuspension && !row.alsoAtUnsuspension)
                continue;
            SCOPED_TRACE(std::string(row.name) + (atUnsuspension ? " at unsuspension" : " at the start"));
            const QString root = QDir(scratch.path()).filePath(QStringLiteral("copy %1").arg(++copies));
            ASSERT_TRUE(testsupport::copiedFolder(pristine, root));
            const QString indexPath = QDir(root).filePath(relativeIndexPath);
            // Begins before the library opens, so a message from the start is caught, and is made
            // anew for each case, so the counts below begin at zero.
            const librarytests::LogCapture log;
            std::shared_ptr<LibraryManager> manager;
            if (atUnsuspension) {
                manager = startedLibrary(root);
                manager->suspend();
                // Suspending leaves the index open; this wait closes it. The damage has to fall
                // between the closing and unsuspend, which opens the file again.
                manager->fullTextSearchService()->waitUntilFinished();
                ASSERT_TRUE(row.damage(indexPath));
                manager->unsuspend();
            } else {
                ASSERT_TRUE(row.damage(indexPath));
                manager = startedLibrary(root);
            }
            // Set up only after the branches, because the lambda copies the manager, which is null
            // until one of them has assigned it.
            const std::shared_ptr<void> down(nullptr, [manager](void *) { stop(*manager); });
            EXPECT_TRUE(budgetNoteIsFound(*manager));
            // Exactly one report, so damage that is met again after the rebuilding fails the test,
            // and so does a report about a file that is merely new.
            EXPECT_EQ(log.text().count(s("is damaged")), row.reportsDamage ? 1 : 0) << log.text().toStdString();
            // The queries made while waiting must not log a failure either, even where a query is
            // the first to read the damaged page.
            EXPECT_FALSE(log.text().contains(s("Failed to retrieve"))) << log.text().toStdString();
        }
    }
}

// A deleted paragraph is gone from the UI database before the index hears
// of it; its words must still leave the note's row.
TEST(FullTextSearchServiceLibraryTests, TheWordsOfADeletedParagraphAreNoLongerFound) {
    const librarytests::ScratchDefaults defaults;
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const auto manager = startedLibrary(scratch.path());
    const std::shared_ptr<void> down(nullptr, [manager](void *) { stop(*manager); });
    saveBudgetNote(*manager, {s("rent and heating"), s("zebra crossing fund")});
    // The word has to be found first. Otherwise the wait for an empty result further down would be
    // over at once, before the index had taken in the note.
    ASSERT_TRUE(foundEventually(*manager, "zebra", {s("N1")}));

    // As the library's writer deletes a paragraph: marked deleted, the note's
    // own fields unchanged.
    Section note = *ondrix::section(*manager->uiDatabase(), s("N1"), DocumentParts::forSections);
    QList<Paragraph> paragraphs = note.paragraphs();
    ASSERT_EQ(paragraphs.size(), 2);
    // The order in which the paragraphs come back is not relied on. After sorting, the second is
    // the one with "zebra".
    std::sort(paragraphs.begin(), paragraphs.end(), [](const Paragraph &a, const Paragraph &b) { return a.priority() < b.priority(); });
    paragraphs[1].setMarkedDeleted(true);
    // Only the paragraph is handed to the database, not the note, so the index has to find its way
    // from the paragraph's change to the row of N1.
    ondrix::update(*manager->uiDatabase(), paragraphs[1]);
    manager->uiDatabase()->save(SaveContext());

    EXPECT_TRUE(foundEventually(*manager, "zebra", {}));
    // An empty result for "zebra" would also come from a row that was lost. "heating" from the
    // remaining paragraph and "budget" from the title show that the row was rewritten.
    EXPECT_TRUE(foundEventually(*manager, "heating budget", {s("N1")}));
}

// The same through the mirror: the last lines of a mirrored file deleted in
// another program leave the note's words.
TEST(FullTextSearchServiceLibraryTests, TheWordsOfLinesDeletedFromAMirroredFileAreNoLongerFound) {
    const librarytests::ScratchDefaults defaults;
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // The library and the mirror get folders side by side, so neither lies within the other.
    const auto manager = startedLibrary(QDir(scratch.path()).filePath(s("Library")), true);
    const std::shared_ptr<void> down(nullptr, [manager](void *) { stop(*manager); });
    const auto mirrors = manager->mirrorService();
    ASSERT_TRUE(mirrors);
    saveBudgetNote(*manager, {s("rent and heating"), s("zebra crossing fund")});
    ASSERT_TRUE(foundEventually(*manager, "zebra", {s("N1")}));

    const QString folder = QDir(scratch.path()).filePath(s("Mirror"));
    const auto markdown = std::make_shared<LibraryMirror>(s("M1"), s("Mirror"), QUrl::fromLocalFile(folder),
                                                          IOComponentType::markdown, std::nullopt);
    mirrors->add(markdown);
    // The mirrored file has to be written before it is read below. It is named after the project's
    // title, "Finance".
    mirrors->waitUntilFinished();
    QFile file(QDir(folder).filePath(s("Finance.md")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Everything from these words to the end of the file is cut off. Their position must be above
    // 0, which turns away -1 for "not found" and also a file that would be left with nothing.
    const qsizetype last = text.indexOf(s("zebra crossing fund"));
    ASSERT_GT(last, 0) << text.toStdString();
    text = text.left(last).trimmed() + QLatin1Char('\n');
    // The new text is shorter than the old one; without truncation the old ending, with the
    // deleted words, would stay in the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text.toUtf8()), text.toUtf8().size());
    file.close();
    // The test asks for the changes itself, on the service's own update queue. The lambda holds
    // copies of both pointers, which keep the service and the mirror alive until it has run.
    mirrors->updateQueue()->async([mirrors, markdown] { mirrors->collectChanges(markdown); });
    mirrors->waitUntilFinished();
    mirrors->waitUntilFinished();

    EXPECT_TRUE(foundEventually(*manager, "zebra", {}));
    // The line that was kept must still lead to the note, so the edit changed its row and did not
    // remove it.
    EXPECT_TRUE(foundEventually(*manager, "heating budget", {s("N1")}));
}
