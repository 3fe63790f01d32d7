// The search index against plain FTS4 through the SQLite C interface, on the
// same rows and the same MATCH expressions: 20,000 generated notes of about
// 100 words each, then 1,000 mixed queries of one to three common or rare
// prefixes, and the rewrite of one note among the 20,000.
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <sqlite3.h>
#include "LibraryManager/Services/FullTextSearch/FullTextSearchIndex.h"
#include "Filter/SearchIndexNormalization.h"
#include "Platform/Operations/OperationQueue.h"

using namespace ondrix;

namespace {

// The items processed by both indexing benchmarks are iterations times this count, so it must stay
// the number of entries the corpus makes.
constexpr int noteCount = 20'000;
constexpr int wordsPerNote = 100;
// Also the iteration count of both query benchmarks, so each generated query is timed once in a
// run.
constexpr int queryCount = 1'000;

/// A vocabulary whose words are used with a Zipf-like skew, so a few prefixes
/// match most notes and many match a handful.
struct Corpus {
    QStringList vocabulary;
    QList<SearchIndexEntry> entries;
    QStringList queries;

    // Everything drawn comes from one generator with a fixed seed, so vocabulary, texts and
    // queries repeat from run to run with the same standard library; only the section identifiers
    // differ. The order of the draws matters: an extra draw anywhere changes all that follows it.
    Corpus() {
        std::mt19937 random(20'000);
        std::uniform_int_distribution<int> letter('a', 'z');
        std::uniform_int_distribution<int> length(3, 10);
        // Repeated words are not filtered out, so one short word may hold several ranks.
        while (vocabulary.size() < 8'000) {
            QString word;
            for (int i = length(random); i > 0; --i)
                word += QChar(letter(random));
            vocabulary.append(word);
        }
        std::vector<double> weights;
        // Ranks start at 1 to keep the division defined. The first word weighs 1 and the hundredth
        // 0.01, so the first is drawn about a hundred times as often.
        for (qsizetype rank = 1; rank <= vocabulary.size(); ++rank)
            weights.push_back(1.0 / double(rank));
        std::discrete_distribution<qsizetype> pick(weights.begin(), weights.end());
        for (int note = 0; note < noteCount; ++note) {
            QString text;
            for (int word = 0; word < wordsPerNote; ++word) {
                // No separator goes before the first word. A full stop precedes words 13, 26 and
                // so on to 91, seven in a note of 100 words.
                if (word)
                    text += word % 13 == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
                QString chosen = vocabulary.at(pick(random));
                // Words 0, 17, 34, 51, 68 and 85 get a capital. The change is made on a copy, so
                // the vocabulary stays in lower case for the queries.
                if (word % 17 == 0)
                    chosen[0] = chosen.at(0).toUpper();
                text += chosen;
            }
            // The notes spread over 50 documents, D0 to D49, with 400 sections each; the UUID
            // tells the sections of one document apart.
            entries.append({{QStringLiteral("D%1").arg(note % 50), QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                                      .toUpper()},
                            text});
        }
        // A word's position in the vocabulary is its rank, so positions 0 to 49 are the most
        // frequent words and those from 1,000 on are seldom drawn.
        std::uniform_int_distribution<qsizetype> common(0, 49);
        std::uniform_int_distribution<qsizetype> rare(1'000, vocabulary.size() - 1);
        std::uniform_int_distribution<int> words(1, 3);
        for (int query = 0; query < queryCount; ++query) {
            QStringList parts;
            for (int word = words(random); word > 0; --word) {
                // Odd queries take all their words from the common range and even ones from the
                // rare range; no query mixes the two.
                const QString chosen = vocabulary.at(query % 2 ? common(random) : rare(random));
                // The last two letters go, but at least two stay: a word of 10 letters gives 8,
                // and one of 3 gives 2 rather than 1.
                parts.append(chosen.left(std::max<qsizetype>(2, chosen.size() - 2)));   // a prefix
            }
            queries.append(parts.join(QLatin1Char(' ')));
        }
    }
};

// Built on the first call and shared from then on. The benchmarks call it before their timed
// loops, so generating the text is not measured.
const Corpus &corpus() {
    static const Corpus made;
    return made;
}

// Three codes count as success because the callers differ: exec and prepare return OK, while a
// step returns DONE or ROW. The message belongs to the connection's latest failure, so check right
// after the call.
void check(int result, sqlite3 *database) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(database));
}

/// Plain FTS4: the same table, rows and statements, without our queue.
struct RawIndex {
    sqlite3 *database = nullptr;
    explicit RawIndex(const QString &path) {
        check(sqlite3_open(path.toUtf8().constData(), &database), database);
        check(sqlite3_exec(database, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), database);
        // IF NOT EXISTS lets the constructor open both a new file, as in BM_RawIndexNotes, and the
        // already filled one that BM_RawQuery searches.
        check(sqlite3_exec(database,
                           "CREATE VIRTUAL TABLE IF NOT EXISTS SearchIndex USING fts4(documentIdentifier, "
                           "sectionIdentifier, sectionContent);",
                           nullptr, nullptr, nullptr),
              database);
    }
    ~RawIndex() { sqlite3_close(database); }

    // Pairs the two lists by position: contents[i] is the normalised text of entries[i], whose own
    // content is not read. Contents must therefore be at least as long as entries.
    void insert(const QList<SearchIndexEntry> &entries, const QStringList &contents) {
        // Without an explicit transaction each INSERT would commit by itself, and the commits
        // would dominate the time.
        check(sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr), database);
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(database,
                                 "INSERT INTO SearchIndex (documentIdentifier, sectionIdentifier, sectionContent) "
                                 "VALUES (?, ?, ?);",
                                 -1, &statement, nullptr),
              database);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QByteArray document = entries[i].contentOwner.documentIdentifier.toUtf8();
            const QByteArray section = entries[i].contentOwner.sectionIdentifier.toUtf8();
            const QByteArray content = contents[i].toUtf8();
            // Parameters count from 1, and lengths are UTF-8 bytes, not characters.
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as the arrays live for one round of
            // the loop only.
            sqlite3_bind_text(statement, 1, document.constData(), int(document.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, section.constData(), int(section.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 3, content.constData(), int(content.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(statement), database);
            // A stepped statement takes no new bindings until it is reset.
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);
    }

    // Takes a finished MATCH expression, not the text of a query, and returns the number of rows
    // read.
    qsizetype search(const QString &expression) {
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(database,
                                 "SELECT documentIdentifier, sectionIdentifier FROM SearchIndex WHERE sectionContent "
                                 "MATCH ?;",
                                 -1, &statement, nullptr),
              database);
        const QByteArray text = expression.toUtf8();
        sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        qsizetype rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Read both columns as the index does.
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
            // Result columns count from 0, unlike parameters. The text is copied into a QString
            // because SQLite's pointer lasts only until the next step.
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1))));
            ++rows;
        }
        sqlite3_finalize(statement);
        return rows;
    }
};

// Called after update(), so that writes still on the index's queue are done before the index is
// closed, queried or its time taken.
void waitForWrites(FullTextSearchIndex &index) { index.operationQueue()->waitUntilAllOperationsAreFinished(); }

// Sorts the caller's vector in place, which BM_LongQuery relies on to find its maximum. With no
// samples it sets no counters.
void reportLatencies(benchmark::State &state, std::vector<double> &microseconds) {
    if (microseconds.empty())
        return;
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double fraction) {
        // The position is the fraction of the size, rounded down: 1,000 samples give 500 for the
        // median and 990 for p99, and 20 samples give 19, the slowest. The cap matters only for a
        // fraction of 1, which would land one past the end.
        return microseconds[std::min(microseconds.size() - 1, std::size_t(fraction * double(microseconds.size())))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

// Indexing: our index normalises the text as part of the work; plain FTS4
// inserts the same normalised rows in one transaction.
void BM_IndexNotes(benchmark::State &state) {
    const Corpus &notes = corpus();
    for (auto _ : state) {
        // A new folder each round makes every round start from an empty index. Declared before the
        // index, it is removed after it.
        QTemporaryDir folder;
        auto index = FullTextSearchIndex::withDatabasePath(folder.filePath(QStringLiteral("SearchIndex.fts")));
        index->update(notes.entries, {});
        waitForWrites(*index);
        index->close();
    }
    state.SetItemsProcessed(state.iterations() * noteCount);
}
BENCHMARK(BM_IndexNotes)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RawIndexNotes(benchmark::State &state) {
    const Corpus &notes = corpus();
    for (auto _ : state) {
        // Normalising stays inside the timed loop so that both indexing benchmarks pay for it.
        QStringList contents;
        for (const SearchIndexEntry &entry : notes.entries)
            contents.append(normalizedForSearchIndex(entry.content));
        QTemporaryDir folder;
        // Destroyed before the folder, so the database is closed before its files are deleted, and
        // closing counts in the time.
        RawIndex index(folder.filePath(QStringLiteral("SearchIndex.fts")));
        index.insert(notes.entries, contents);
    }
    state.SetItemsProcessed(state.iterations() * noteCount);
}
BENCHMARK(BM_RawIndexNotes)->Unit(benchmark::kMillisecond)->Iterations(2);

/// One index of the corpus for the query and rewrite benchmarks.
struct IndexedCorpus {
    // Must stay ahead of the index: members are destroyed in reverse order, so the index goes
    // before its files.
    QTemporaryDir folder;
    std::shared_ptr<FullTextSearchIndex> index;
    IndexedCorpus() {
        index = FullTextSearchIndex::withDatabasePath(folder.filePath(QStringLiteral("SearchIndex.fts")));
        index->update(corpus().entries, {});
        waitForWrites(*index);
    }
};

// One instance serves all the benchmarks below. BM_ReindexOneNote changes it and its edits stay,
// so it is registered after the query benchmarks.
IndexedCorpus &indexedCorpus() {
    static IndexedCorpus made;
    return made;
}

void BM_Query(benchmark::State &state) {
    FullTextSearchIndex &index = *indexedCorpus().index;
    const QStringList &queries = corpus().queries;
    std::vector<double> latencies;
    qsizetype next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The index gets the query as generated, so any preparation inside search() counts in its
        // latency.
        benchmark::DoNotOptimize(index.search(queries.at(next++ % queries.size())));
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportLatencies(state, latencies);
}
BENCHMARK(BM_Query)->Unit(benchmark::kMicrosecond)->Iterations(queryCount);

void BM_RawQuery(benchmark::State &state) {
    // A second connection to the file the index holds open; indexedCorpus() has waited for the
    // writes, so all rows are there.
    RawIndex raw(indexedCorpus().folder.filePath(QStringLiteral("SearchIndex.fts")));
    // Expressions are prepared before the loop, so the raw latency covers only SQLite's work and
    // reading the rows.
    QStringList expressions;
    for (const QString &query : corpus().queries)
        expressions.append(FullTextSearchIndex::matchExpression(normalizedForSearchIndex(query)));
    std::vector<double> latencies;
    qsizetype next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(raw.search(expressions.at(next++ % expressions.size())));
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportLatencies(state, latencies);
}
BENCHMARK(BM_RawQuery)->Unit(benchmark::kMicrosecond)->Iterations(queryCount);

// Queries far longer than anyone types, each searched by its first words
// and to answer within 100 ms: 0, a pasted page of a megabyte drawn from the
// notes' own text; 1, a megabyte of the 64 commonest words, the worst case
// (every word's list of notes is long); 2, 10,000 OR terms.
void BM_LongQuery(benchmark::State &state) {
    FullTextSearchIndex &index = *indexedCorpus().index;
    const Corpus &notes = corpus();
    QStringList queries;
    {
        QString page;
        // Whole notes are added until the page reaches 1,048,576 characters, so it ends slightly
        // above that. The text is plain ASCII, so characters equal UTF-8 bytes.
        for (qsizetype note = 0; page.size() < (1 << 20); ++note)
            page += notes.entries.at(note % notes.entries.size()).content + QLatin1Char(' ');
        queries.append(page);
        QStringList common;
        for (qsizetype word = 0; word < 64; ++word)
            common.append(notes.vocabulary.at(word));
        QString commonPage;
        while (commonPage.size() < (1 << 20))
            commonPage += common.join(QLatin1Char(' ')) + QLatin1Char(' ');
        queries.append(commonPage);
        QStringList alternatives;
        // The vocabulary has 8,000 words, so the last 2,000 terms repeat the first 2,000.
        for (int term = 0; term < 10'000; ++term)
            alternatives.append(notes.vocabulary.at(term % notes.vocabulary.size()));
        queries.append(alternatives.join(QStringLiteral(" OR ")));
    }
    // The benchmark's argument is the position in this list, so the order of the appends above
    // must match the cases 0, 1 and 2.
    const QString &query = queries.at(state.range(0));
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(index.search(query));
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportLatencies(state, latencies);
    // The last element is the largest only because reportLatencies has just sorted the vector.
    state.counters["max_us"] = latencies.empty() ? 0.0 : latencies.back();
}
BENCHMARK(BM_LongQuery)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The rewrite of one edited note among the 20,000, waited for to the end.
void BM_ReindexOneNote(benchmark::State &state) {
    FullTextSearchIndex &index = *indexedCorpus().index;
    const QList<SearchIndexEntry> &entries = corpus().entries;
    std::vector<double> latencies;
    qsizetype next = 0;
    for (auto _ : state) {
        // 7,919 shares no factor with 20,000, so the steps scatter over the corpus without
        // repeating within the 500 rounds: 0, 7919, 15838, then 23757 wrapped to 3757. The entry
        // is a copy that keeps its owner, so the corpus stays unedited.
        SearchIndexEntry edited = entries.at((next++ * 7919) % entries.size());
        edited.content += QStringLiteral(" edited");
        const auto start = std::chrono::steady_clock::now();
        index.update({edited}, {});
        // Inside the timed span on purpose: the latency runs until the queued write has finished.
        waitForWrites(index);
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportLatencies(state, latencies);
}
BENCHMARK(BM_ReindexOneNote)->Unit(benchmark::kMicrosecond)->Iterations(500);

} // namespace
