/*
 * Tests a full-text index of notes kept in an SQLite file, from normalising words to closing the
 * database. Updates and removals are queued and report through a completion handler on the main
 * queue, while a search blocks its caller and returns its result or throws. The fixture hides that
 * difference: its write helper waits for the handler, so a following search sees the new rows.
 * Some tests go round the index with a second connection or a file copy to see what is really
 * stored. Others hold the queue or drive a manual clock to fix the order of events.
 */
#include "LibraryManager/Services/FullTextSearch/FullTextSearchIndex.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include "Filter/SearchIndexNormalization.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Platform/Dispatch/DispatchSemaphore.h"
#include "Platform/Operations/OperationQueue.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using platform::DispatchQueue;

namespace {

QString utf8(const char *text) { return QString::fromUtf8(text); }

// One row to index, in plain literals. The document and the identifier together name the row, so
// two documents may use the same identifier.
struct Note {
    const char *document;
    const char *identifier;
    const char *text;
};

class FullTextSearchIndexTests : public ::testing::Test {
protected:
    void SetUp() override { index = FullTextSearchIndex::withDatabasePath(path()); }
    void TearDown() override {
        // The pointer is null once a test has given up the index itself, as the test on work after
        // closing does.
        if (index)
            index->close();
    }

    [[nodiscard]] QString path() const { return folder.filePath(QStringLiteral("SearchIndex.fts")); }

    /// Runs the write and waits on the main queue for its handler.
    orvex::ErrorPointer waitFor(const std::function<void(SearchIndex::CompletionHandler)> &write) {
        // The optional separates a handler that has not run yet from one that ran with a null
        // error, which means success.
        std::optional<orvex::ErrorPointer> outcome;
        write([&](orvex::ErrorPointer error) { outcome = std::move(error); });
        // The test thread has to run the main queue itself, because the handler is delivered
        // there.
        EXPECT_TRUE(DispatchQueue::main()->runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(nullptr);
    }

    void write(std::initializer_list<Note> notes) {
        QList<SearchIndexEntry> entries;
        for (const Note &note : notes)
            entries.append({{utf8(note.document), utf8(note.identifier)}, utf8(note.text)});
        EXPECT_EQ(waitFor([&](auto handler) { index->update(entries, handler); }), nullptr);
    }

    QSet<QString> found(const QString &query) {
        QSet<QString> identifiers;
        // Only section identifiers are kept, so order and document are lost; tests where two
        // documents share an identifier compare rows() instead.
        for (const ContentOwner &owner : index->search(query).contentOwners)
            identifiers.insert(owner.sectionIdentifier);
        return identifiers;
    }

    /// Every row as "document/note: words", read through a second connection.
    QStringList rows() {
        orvex::SQLiteDatabase database(path());
        auto statement = database.prepare(QStringLiteral(
            "SELECT documentIdentifier, sectionIdentifier, sectionContent FROM SearchIndex ORDER BY sectionIdentifier, documentIdentifier"));
        QStringList result;
        while (statement.step())
            result.append(statement.text(0) + QLatin1Char('/') + statement.text(1) + QStringLiteral(": ") +
                          statement.text(2));
        return result;
    }

    testsupport::ScratchFolder folder;
    // Declared after the folder, so it is destroyed first, while the folder with its database
    // still exists.
    std::shared_ptr<FullTextSearchIndex> index;
};

QSet<QString> ids(std::initializer_list<const char *> list) {
    QSet<QString> result;
    for (const char *id : list)
        result.insert(utf8(id));
    return result;
}

} // namespace

TEST_F(FullTextSearchIndexTests, FindsNotesHoldingAWordBeginningWithEveryQueryWord) {
    // The escapes are UTF-8 bytes for É, ß and Ü. The last literal is split because a hexadecimal
    // escape takes in every hex digit that follows, and the "e" and "b" after it would be
    // swallowed.
    write({{"D1", "n1", "Budget review for Q4"},
           {"D1", "n2", "Planning the CAF\xC3\x89 opening"},
           {"D2", "n3", "Review of budgets"},
           {"D2", "n4", "Budget not approved"},
           {"D2", "n5", "Stra\xC3\x9F" "e und \xC3\x9C" "berblick"}});
    EXPECT_EQ(rows().first(), QStringLiteral("D1/n1: budget review q4"));   // stop words never stored

    // Each query word must begin some word of the note, and all of them must match. Operators lose
    // their meaning: in "budget NOT approved" the stop word drops out and the other two words find
    // n4, and the minus in "review -budget" excludes nothing. ß is matched as "ss" and Ü as "u",
    // which is how "strasse uber" finds n5.
    const struct { const char *query; QSet<QString> expected; } cases[] = {
        {"budget", ids({"n1", "n3", "n4"})},
        {"BUDG", ids({"n1", "n3", "n4"})},
        {"review budget", ids({"n1", "n3"})},                       // every word, any order
        {"budget plan", ids({})},
        {"plan", ids({"n2"})},
        {"caf\xC3\xA9", ids({"n2"})},                                // 'CAFÉ' stored, 'café' typed
        {"CAFE", ids({"n2"})},
        {"strasse uber", ids({"n5"})},
        {"q4", ids({"n1"})},
        {"views", ids({})},                                          // a prefix, not a substring
        {"", ids({})},
        {"the of to", ids({})},                                      // only stop words
        // Query syntax typed into the field is searched as the plain words.
        {"budget*", ids({"n1", "n3", "n4"})},
        {"\"review budget\"", ids({"n1", "n3"})},
        {"budget OR plan", ids({})},                                 // no note holds a word "or…"
        {"budget NOT approved", ids({"n4"})},
        {"review -budget", ids({"n1", "n3"})},
        {"(budget) ^review", ids({"n1", "n3"})},
        {"budget NEAR/2 review", ids({})},
        {"sectionContent:budget", ids({})},
        {"documentIdentifier:D1", ids({})},
        {"'); DELETE FROM SearchIndex; --", ids({})},
        {"\"\"\"", ids({})},
        {"budget' review\"", ids({"n1", "n3"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(utf8(c.query)), c.expected) << c.query;
    // All five rows are still there, so the query containing a DELETE statement was handled as
    // text.
    EXPECT_EQ(rows().size(), 5);
}

TEST_F(FullTextSearchIndexTests, SearchTermsAreTheNormalisedQueryWords) {
    // The terms are lower-cased, stripped of accents and free of stop words, but carry no prefix
    // star; that is added only in the match expression.
    const SearchQueryResult result = index->search(utf8("The CAF\xC3\x89 of Budgets"));
    EXPECT_EQ(result.searchTerms, (QList<SearchTerm>{SearchTerm::text(QStringLiteral("cafe")),
                                                     SearchTerm::text(QStringLiteral("budgets"))}));
    // A query of stop words alone yields one empty term, not an empty list, so callers must expect
    // that term.
    EXPECT_EQ(index->search(QStringLiteral("the of")).searchTerms, QList<SearchTerm>{SearchTerm::text(QString())});
    // Each word gets its own quotes with the star inside, which makes it a one-word phrase matched
    // by prefix. The quotes keep a word such as "or" from being read as an operator, and phrases
    // side by side must all match.
    EXPECT_EQ(FullTextSearchIndex::matchExpression(QStringLiteral("cafe budgets")),
              QStringLiteral("\"cafe*\" \"budgets*\""));
}

// A pasted page or thousands of OR terms still answer: the query is searched
// by its first words, never handed whole to SQLite, which refuses an
// expression of more than a few thousand terms.
TEST_F(FullTextSearchIndexTests, AQueryOfAnyLengthIsSearchedByItsFirstWords) {
    write({{"D1", "n1", "quarterly budget review"}, {"D1", "n2", "budget"}});
    const auto repeated = [](const QString &words, qsizetype times) {
        QStringList list;
        list.fill(words, times);
        return list.join(QLatin1Char(' '));
    };
    // Two rows mark the limit from both sides. After a full limit of "budget", the extra "missing"
    // is dropped and both notes match; with one "budget" fewer, "review" is the last word counted
    // and leaves only n1. The last row is 80,000 times 14 characters, about 1.12 million.
    const struct { const char *name; QString query; QSet<QString> expected; } cases[] = {
        {"10,000 words", repeated(utf8("budget"), 10'000), ids({"n1", "n2"})},
        {"10,000 OR terms", repeated(utf8("budget OR"), 10'000), ids({})},   // "or" is a word like any other
        {"a word past the limit", repeated(utf8("budget"), searchQueryWordLimit) + utf8(" missing"), ids({"n1", "n2"})},
        {"a word within the limit", repeated(utf8("budget"), searchQueryWordLimit - 1) + utf8(" review"), ids({"n1"})},
        {"a megabyte", repeated(utf8("quarterly the"), 80'000), ids({"n1"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SearchQueryResult result;
        // The assignment sits inside the assertion, so the result has to be declared before it to
        // be usable afterwards.
        ASSERT_NO_THROW(result = index->search(c.query));
        QSet<QString> identifiers;
        for (const ContentOwner &owner : result.contentOwners)
            identifiers.insert(owner.sectionIdentifier);
        EXPECT_EQ(identifiers, c.expected);
        // The returned terms obey the same limit as the search, so a huge query does not hand back
        // a huge list.
        EXPECT_LE(result.searchTerms.size(), searchQueryWordLimit);
    }
}

TEST(SearchQueryWordsTests, TheFirstWordsAreReadWholeWhereverTheTextIsCut) {
    // Gives exactly four characters for each count, including a closing blank, so the count fixes
    // where the next word starts.
    const auto stopWords = [](qsizetype count) {
        QStringList list;
        list.fill(utf8("the"), count);
        return list.join(QLatin1Char(' ')) + QLatin1Char(' ');
    };
    // Words are read in chunks of a few thousand characters that end after a
    // blank: a word at a chunk's end is never cut in two.
    for (const qsizetype fill : {1022, 1023, 1024, 1025}) {
        // The word after the filler starts at character 4,088, 4,092, 4,096 or 4,100. That places
        // "xbudget" before, across, exactly at and after position 4,096.
        SCOPED_TRACE(fill);
        EXPECT_EQ(searchQueryWords(stopWords(fill) + utf8("xbudget review")), (QStringList{utf8("xbudget"), utf8("review")}));
    }
    QStringList many;
    for (int number = 0; number < 1'000; ++number)
        many.append(QStringLiteral("w%1").arg(number));
    const QStringList words = searchQueryWords(many.join(QLatin1Char(' ')));
    // The thousand words all differ, so this checks their order as well as the exact number kept.
    EXPECT_EQ(words, many.mid(0, searchQueryWordLimit));
    EXPECT_EQ(normalizedSearchQuery(utf8("The Budget, of Q4")), utf8("budget q4"));
    // 20,000 characters without a single usable word: reading must get through all the chunks and
    // end with an empty list.
    EXPECT_TRUE(searchQueryWords(stopWords(5'000)).isEmpty());
}

TEST_F(FullTextSearchIndexTests, RewritingANoteKeepsOneRowWithTheLatestText) {
    write({{"D1", "n1", "first draft"}, {"D2", "n1", "same note name in another project"}});
    // Only the row with both D1 and n1 is replaced; the note n1 of D2 keeps its text.
    write({{"D1", "n1", "second draft"}});
    write({{"D1", "n1", "final text"}});
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("D1/n1: final text"),
                                   QStringLiteral("D2/n1: same note name another project")}));
    // An update without entries still calls its handler, with no error, and leaves the rows alone.
    EXPECT_EQ(waitFor([&](auto handler) { index->update({}, handler); }), nullptr);
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(FullTextSearchIndexTests, RemovingNotesTakesExactlyTheNotesNamed) {
    // The identifiers are close to each other on purpose and include operators, quotes and
    // punctuation. Removal must compare the whole identifier: "note" may not take "Welcome-Note"
    // or "note 2", "n*" may not take "n1", and "---" may not take "-".
    const char *const identifiers[] = {"note", "Welcome-Note", "note 2", "a OR b", "a", "x\"y", "---", "-", "n*",
                                       "n1", "\xC3\xA9t\xC3\xA9"};
    QList<SearchIndexEntry> entries;
    for (const char *identifier : identifiers)
        entries.append({{QStringLiteral("D"), utf8(identifier)}, QStringLiteral("words")});
    ASSERT_EQ(waitFor([&](auto handler) { index->update(entries, handler); }), nullptr);

    const QStringList removed = {QStringLiteral("note"), QStringLiteral("a OR b"), QStringLiteral("x\"y"),
                                 QStringLiteral("---"), QStringLiteral("n*"), utf8("\xC3\xA9t\xC3\xA9")};
    ASSERT_EQ(waitFor([&](auto handler) { index->deleteEntries(removed, handler); }), nullptr);
    EXPECT_EQ(found(QStringLiteral("words")), ids({"Welcome-Note", "note 2", "a", "-", "n1"}));

    // Rewriting a note replaces only that note's row, by the same rule.
    write({{"D", "note 2", "other"}});
    // "note 2" now holds "other" and drops out of this search, while its neighbours still hold
    // "words".
    EXPECT_EQ(found(QStringLiteral("words")), ids({"Welcome-Note", "a", "-", "n1"}));
}

TEST_F(FullTextSearchIndexTests, RemovingAProjectTakesAllItsNotesAndNoOthers) {
    // "D1-copy" begins with "D1", so a removal by prefix or by single words would wrongly take n3
    // too.
    write({{"D1", "n1", "alpha"}, {"D1", "n2", "alpha"}, {"D1-copy", "n3", "alpha"}});
    ASSERT_EQ(waitFor([&](auto handler) { index->deleteEntries(QStringLiteral("D1"), handler); }), nullptr);
    EXPECT_EQ(found(QStringLiteral("alpha")), ids({"n3"}));
}

TEST_F(FullTextSearchIndexTests, AQueryPassesWritesThatHaveNotStarted) {
    platform::DispatchSemaphore started, gate;
    // This operation occupies the queue until the gate opens, so that what is added next has to
    // wait.
    index->operationQueue()->addOperation([&] {
        started.signal();
        gate.wait();
    });
    // Waits until the blocker is running and not merely queued; otherwise later work could
    // overtake it.
    started.wait();
    std::optional<orvex::ErrorPointer> written;
    index->update({{{QStringLiteral("D"), QStringLiteral("n1")}, QStringLiteral("zebra")}},
                  [&](orvex::ErrorPointer error) { written = std::move(error); });
    // The marker shows that the search really assigned its result: an empty set afterwards can
    // only come from a search that found nothing.
    QSet<QString> beforeWrite{QStringLiteral("not searched")};
    // A search blocks until it is answered, so it needs its own thread; on this one it would wait
    // for a gate that only this thread opens.
    std::thread searcher([&] { beforeWrite = found(QStringLiteral("zebra")); });
    // Three operations are the blocker, the waiting write and the search. Opening the gate before
    // the search is queued would let the write run first and spoil the check.
    ASSERT_TRUE(DispatchQueue::main()->runUntil([&] { return index->operationQueue()->operationCount() == 3; }));
    gate.signal();
    searcher.join();
    // Read only after the join, so the other thread is done with the variable. The empty set
    // proves that the later search ran ahead of the earlier write.
    EXPECT_EQ(beforeWrite, ids({}));
    ASSERT_TRUE(DispatchQueue::main()->runUntil([&] { return written.has_value(); }));
    EXPECT_EQ(found(QStringLiteral("zebra")), ids({"n1"}));
}

TEST_F(FullTextSearchIndexTests, ClosingRunsQueuedWritesFirst) {
    // No handler is given and nothing is waited for, so only close can make sure that this write
    // takes place.
    index->update({{{QStringLiteral("D"), QStringLiteral("n1")}, QStringLiteral("kept")}}, {});
    index->close();
    // A fresh index on the same file shows that the row reached the disk; TearDown then closes
    // this one.
    index = FullTextSearchIndex::withDatabasePath(path());
    EXPECT_EQ(found(QStringLiteral("kept")), ids({"n1"}));
}

// A rewrite leaves its pages in the write-ahead log; they reach the database
// file itself only once the writes pause, so no rewrite waits for that copy.
TEST_F(FullTextSearchIndexTests, WritesReachTheDatabaseFileItselfOnceTheyPause) {
    // With the manual clock, delayed work comes due only through advance, so the test decides how
    // long a pause lasts.
    const testsupport::ScopedManualClock clock;
    // The notes a copy of the database file alone holds, without its log.
    const auto inDatabaseFileAlone = [&] {
        const QString copy = folder.filePath(QStringLiteral("Copy.fts"));
        // QFile::copy does not overwrite an existing file, and this function runs repeatedly.
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path(), copy));
        QStringList identifiers;
        try {
            // The log lives in a separate file that is not copied, so this connection sees only
            // what has been moved into the database file.
            orvex::SQLiteDatabase database(copy);
            auto statement = database.prepare(QStringLiteral("SELECT sectionIdentifier FROM SearchIndex"));
            while (statement.step())
                identifiers.append(statement.text(0));
        } catch (const std::exception &) {
            // No table yet (it too is still in the log), or a copy taken
            // halfway through a checkpoint.
        }
        return identifiers;
    };

    // The first write comes at 0 s and the second at 1 s, and the clock then stands at 2 s. That
    // is two seconds after the first write but only one after the second, so the writes do not yet
    // count as paused.
    write({{"D", "n1", "paused"}});
    clock.clock()->advance(std::chrono::milliseconds(1'000));
    write({{"D", "n2", "still writing"}});
    clock.clock()->advance(std::chrono::milliseconds(1'000));
    // The first look found a write after it and asked to look again later.
    EXPECT_TRUE(testsupport::eventually([&] { return clock.clock()->pendingCallCount() == 1; }));
    // Lets work already queued finish before the copy is taken, so that an empty result is not
    // just a matter of timing.
    index->operationQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(inDatabaseFileAlone(), QStringList{});   // one second after the last write

    // The clock now stands at 7 s, six seconds after the last write, which is long enough for the
    // copy into the file.
    clock.clock()->advance(std::chrono::seconds(5));
    // The transfer may still be running when advance returns, so the check is repeated with a new
    // copy each time until both notes appear.
    EXPECT_TRUE(testsupport::eventually([&] { return inDatabaseFileAlone().size() == 2; }));
    EXPECT_EQ(found(QStringLiteral("paused")), ids({"n1"}));
}

TEST_F(FullTextSearchIndexTests, DatabaseErrorsReachTheHandlerOrTheCaller) {
    write({{"D", "n1", "kept"}});
    {
        // The table is dropped through a second connection while the index stays open, so its next
        // statements fail. The inner block closes that connection before the writes start.
        orvex::SQLiteDatabase database(path());
        database.execute(QStringLiteral("DROP TABLE SearchIndex"));
    }
    // All three kinds of write need the missing table, and each must report the failure through
    // its handler.
    const struct { const char *what; std::function<void(SearchIndex::CompletionHandler)> write; } writes[] = {
        {"update", [&](auto handler) { index->update({{{QStringLiteral("D"), QStringLiteral("n1")}, {}}}, handler); }},
        {"note removal", [&](auto handler) { index->deleteEntries(QStringList{QStringLiteral("n1")}, handler); }},
        {"project removal", [&](auto handler) { index->deleteEntries(QStringLiteral("D"), handler); }},
    };
    for (const auto &w : writes) {
        const orvex::ErrorPointer error = waitFor(w.write);
        ASSERT_NE(error, nullptr) << w.what;
        // The handler receives the error with its concrete type, so a caller can recognise a
        // database failure by a cast.
        EXPECT_NE(dynamic_cast<const orvex::SQLiteError *>(error.get()), nullptr) << w.what;
    }
    // A search has no handler, so the same failure reaches its caller as an exception.
    EXPECT_THROW((void)index->search(QStringLiteral("kept")), orvex::SQLiteError);
}

TEST(FullTextSearchIndexOpeningTests, AFileThatCannotBeOpenedThrows) {
    testsupport::ScratchFolder folder;
    // SQLite creates a missing file but not a missing folder, so opening fails at once, before an
    // index exists.
    EXPECT_THROW((void)FullTextSearchIndex::withDatabasePath(folder.filePath(QStringLiteral("missing/SearchIndex.fts"))),
                 orvex::SQLiteError);
}

TEST_F(FullTextSearchIndexTests, WorkArrivingAfterCloseFailsInsteadOfTouchingTheClosedDatabase) {
    // A second reference keeps the closed index alive after the fixture's pointer is reset, and
    // TearDown then finds nothing to close.
    const std::shared_ptr<FullTextSearchIndex> closed = index;
    closed->close();
    index.reset();
    EXPECT_THROW((void)closed->search(QStringLiteral("budget")), orvex::Error);
    // Work sent after closing is refused, but its handler still runs with an error; without that
    // call the wait would never see an outcome.
    EXPECT_NE(waitFor([&](auto handler) { closed->update({{{QStringLiteral("D1"), QStringLiteral("N1")}, QStringLiteral("x")}}, handler); }),
              nullptr);
    EXPECT_NE(waitFor([&](auto handler) { closed->deleteEntries(QStringLiteral("D1"), handler); }), nullptr);
}
