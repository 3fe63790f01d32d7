// Saving notes into a change-log store and reading them back, beside the
// same key/value inserts made as plain SQLite statements.
//
// A note is saved the way the library saves it: the note's own properties as
// one record, and each of its ten paragraphs as one record of its own (its
// text an attributed string with a few runs). The argument is the number of
// notes; 910 notes are 10,010 records (about 100,000 key/values).
//
// Counters (milliseconds unless said otherwise):
//   ours_batched_ms  all records' entries in one setEntriesFromDictionary: one
//                    transaction, like the plain inserts below
//   plain_ms         the same keys and CBOR values inserted into a plain
//                    key/value table with one prepared statement in one transaction
//   speed_vs_plain   plain_ms / ours_batched_ms: the store's speed as a share of
//                    plain SQLite doing the same inserts in one transaction
//   ours_ms          each record in its own setEntriesFromDictionary + saveNow,
//                    as the library saves (one transaction committed to disk each)
//   plain_each_ms    the plain inserts with one transaction per record
//   per_save_speed_vs_plain  plain_each_ms / ours_ms
// Both sides run with synchronous = FULL: a commit is on disk when it returns,
// so with one transaction per record the disk's flush time dominates.
#include <QDateTime>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <benchmark/benchmark.h>
#include <chrono>
#include <limits>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/ValueCbor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int paragraphsPerNote = 10;

QString identifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QVariant paragraphText(int number) {
    const QString plain = QStringLiteral("Call the printer about the proofs for issue %1, then ").arg(number);
    const QString bold = QStringLiteral("send the corrected cover");
    const QString linked = QStringLiteral(" to the team before Friday.");
    return QVariant::fromValue(platform::AttributedString::withRuns(
        plain + bold + linked,
        {{plain.size(), {{QStringLiteral("font"), QStringLiteral("Body")}}},
         {bold.size(), {{QStringLiteral("font"), QStringLiteral("Body")}, {QStringLiteral("bold"), true}}},
         {linked.size(),
          {{QStringLiteral("font"), QStringLiteral("Body")}, {QStringLiteral("link"), QStringLiteral("ondrix://note/N1")}}}}));
}

/// The records of `notes` notes, each a dictionary of full record keys.
QList<QVariantMap> noteRecords(int notes) {
    QList<QVariantMap> records;
    records.reserve(notes * (paragraphsPerNote + 1));
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    for (int note = 0; note < notes; ++note) {
        const QString section = identifier();
        const QString prefix = QStringLiteral("Section:") + section + QLatin1Char(':');
        records.append({
            {prefix + QStringLiteral("identifier"), section},
            {prefix + QStringLiteral("storeIdentifier"), QStringLiteral("General")},
            {prefix + QStringLiteral("title"), QStringLiteral("Weekly planning %1").arg(note)},
            {prefix + QStringLiteral("priority"), QVariant::fromValue(float(note))},
            {prefix + QStringLiteral("creationDate"), date},
            {prefix + QStringLiteral("editedDate"), date.addSecs(note)},
            {prefix + QStringLiteral("scheduledDay"), QStringLiteral("2024-03-%1").arg(note % 28 + 1)},
            {prefix + QStringLiteral("status"), 1},
            {prefix + QStringLiteral("categoryIdentifier"), QStringLiteral("Work")},
            {prefix + QStringLiteral("tags"), QStringList{QStringLiteral("planning"), QStringLiteral("team")}},
            {prefix + QStringLiteral("isHidden"), false},
            {prefix + QStringLiteral("markedDeleted"), false},
        });
        for (int paragraph = 0; paragraph < paragraphsPerNote; ++paragraph) {
            const QString id = identifier();
            const QString key = QStringLiteral("Paragraph:") + id + QLatin1Char(':');
            records.append({
                {key + QStringLiteral("identifier"), id},
                {key + QStringLiteral("sectionIdentifier"), section},
                {key + QStringLiteral("storeIdentifier"), QStringLiteral("General")},
                {key + QStringLiteral("content"), paragraphText(paragraph)},
                {key + QStringLiteral("priority"), QVariant::fromValue(float(paragraph))},
                {key + QStringLiteral("style"), QStringLiteral("body")},
                {key + QStringLiteral("indentation"), 0},
                {key + QStringLiteral("isChecked"), paragraph % 3 == 0},
                {key + QStringLiteral("editedDate"), date.addSecs(paragraph)},
            });
        }
    }
    return records;
}

/// Every record's entries in one dictionary.
QVariantMap allEntries(const QList<QVariantMap> &records) {
    QVariantMap all;
    for (const QVariantMap &record : records) {
        for (auto entry = record.cbegin(); entry != record.cend(); ++entry)
            all.insert(entry.key(), entry.value());
    }
    return all;
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double saveEachRecord(const QList<QVariantMap> &records) {
    QTemporaryDir folder;
    orvex::ChangeLogStore store(QUrl::fromLocalFile(folder.filePath(QStringLiteral("S.ondrix-document"))),
                                QStringLiteral("DEVICE"));
    store.loadNow();
    const auto start = Clock::now();
    for (const QVariantMap &record : records) {
        store.setEntriesFromDictionary(record);
        store.saveNow();
    }
    return milliseconds(Clock::now() - start);
}

double saveInOneCall(const QList<QVariantMap> &records) {
    QTemporaryDir folder;
    orvex::ChangeLogStore store(QUrl::fromLocalFile(folder.filePath(QStringLiteral("S.ondrix-document"))),
                                QStringLiteral("DEVICE"));
    store.loadNow();
    const QVariantMap all = allEntries(records);
    const auto start = Clock::now();
    store.setEntriesFromDictionary(all);
    return milliseconds(Clock::now() - start);
}

double plainInserts(const QList<QVariantMap> &records, bool transactionPerRecord) {
    QTemporaryDir folder;
    orvex::SQLiteDatabase database(folder.filePath(QStringLiteral("plain.sqlite")));
    database.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    database.execute(QStringLiteral("CREATE TABLE entries (key TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID"));
    orvex::SQLiteStatement insert = database.prepare(QStringLiteral("INSERT INTO entries (key, value) VALUES (?1, ?2)"));
    const auto insertRecord = [&](const QVariantMap &record) {
        for (auto entry = record.cbegin(); entry != record.cend(); ++entry) {
            insert.bind(1, entry.key());
            insert.bind(2, platform::encodeValue(entry.value()));
            insert.run();
        }
    };
    const auto start = Clock::now();
    if (transactionPerRecord) {
        for (const QVariantMap &record : records)
            database.transaction([&] { insertRecord(record); });
    } else {
        database.transaction([&] {
            for (const QVariantMap &record : records)
                insertRecord(record);
        });
    }
    return milliseconds(Clock::now() - start);
}

void BM_SaveVersusPlainSQLite(benchmark::State &state) {
    const QList<QVariantMap> records = noteRecords(int(state.range(0)));
    double ours = 0, oursBatched = 0, plain = 0, plainEach = 0;
    for (auto _ : state) {
        const double each = saveEachRecord(records);
        ours += each;
        oursBatched += saveInOneCall(records);
        plain += plainInserts(records, false);
        plainEach += plainInserts(records, true);
        state.SetIterationTime(each / 1000);
    }
    const double iterations = double(state.iterations());
    state.counters["records"] = double(records.size());
    state.counters["ours_batched_ms"] = oursBatched / iterations;
    state.counters["plain_ms"] = plain / iterations;
    state.counters["speed_vs_plain"] = plain / oursBatched;
    state.counters["ours_ms"] = ours / iterations;
    state.counters["plain_each_ms"] = plainEach / iterations;
    state.counters["per_save_speed_vs_plain"] = plainEach / ours;
}
BENCHMARK(BM_SaveVersusPlainSQLite)->ArgName("notes")->Arg(910)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The one-transaction comparison alone, for ten times as many notes.
void BM_SaveInOneCallVersusPlainSQLite(benchmark::State &state) {
    const QList<QVariantMap> records = noteRecords(int(state.range(0)));
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const double batched = saveInOneCall(records);
        ours += batched;
        plain += plainInserts(records, false);
        state.SetIterationTime(batched / 1000);
    }
    state.counters["records"] = double(records.size());
    state.counters["ours_batched_ms"] = ours / double(state.iterations());
    state.counters["plain_ms"] = plain / double(state.iterations());
    state.counters["speed_vs_plain"] = plain / ours;
}
BENCHMARK(BM_SaveInOneCallVersusPlainSQLite)->ArgName("notes")->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

/// Reading every note and paragraph back by type prefix, as the typed fetches do.
void BM_ReadBackByPrefix(benchmark::State &state) {
    const QList<QVariantMap> records = noteRecords(int(state.range(0)));
    QTemporaryDir folder;
    orvex::ChangeLogStore store(QUrl::fromLocalFile(folder.filePath(QStringLiteral("S.ondrix-document"))),
                                QStringLiteral("DEVICE"));
    const QVariantMap all = allEntries(records);
    store.setEntriesFromDictionary(all);
    qsizetype read = 0;
    for (auto _ : state) {
        read = store.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Section:")).size() +
               store.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Paragraph:")).size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["values"] = double(read);
}
BENCHMARK(BM_ReadBackByPrefix)->ArgName("notes")->Arg(910)->Arg(10000)->Unit(benchmark::kMillisecond);

/// Reading one note's record back, as opening a note does.
void BM_ReadOneRecord(benchmark::State &state) {
    const QList<QVariantMap> records = noteRecords(1000);
    QTemporaryDir folder;
    orvex::ChangeLogStore store(QUrl::fromLocalFile(folder.filePath(QStringLiteral("S.ondrix-document"))),
                                QStringLiteral("DEVICE"));
    const QVariantMap all = allEntries(records);
    store.setEntriesFromDictionary(all);
    const QString prefix = records[5].firstKey().section(QLatin1Char(':'), 0, 1) + QLatin1Char(':');
    for (auto _ : state)
        benchmark::DoNotOptimize(store.fetchMostRecentChangesMatchingKeyPrefix(prefix));
}
BENCHMARK(BM_ReadOneRecord)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

/// A store of `notes` notes saved record by record, as the editor saves
/// them (a timestamp for each record), for the reads a first upload makes.
struct ChangeLogStoreBenchmarksSavedStore {
    QTemporaryDir folder;
    orvex::ChangeLogStore store{QUrl::fromLocalFile(folder.filePath(QStringLiteral("S.ondrix-document"))),
                                QStringLiteral("DEVICE")};
    explicit ChangeLogStoreBenchmarksSavedStore(int notes) {
        for (const QVariantMap &record : noteRecords(notes))
            store.setEntriesFromDictionary(record);
        store.saveNow();
    }
};

/// The whole log of the device over a range of timestamps, as the changes
/// of a store's change sets are read to be sent.
void BM_ReadDeviceChangesOverRange(benchmark::State &state) {
    ChangeLogStoreBenchmarksSavedStore saved(int(state.range(0)));
    qsizetype read = 0;
    for (auto _ : state) {
        read = saved.store.fetchChangesForDeviceIdentifier(QStringLiteral("DEVICE"), std::numeric_limits<qint64>::min(),
                                                           std::numeric_limits<qint64>::max())
                   .size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["values"] = double(read);
}
BENCHMARK(BM_ReadDeviceChangesOverRange)->ArgName("notes")->Arg(100)->Unit(benchmark::kMillisecond);

/// The timestamps of the device's changes, as a store's log is cut into
/// change sets.
void BM_ReadDeviceChangeTimestamps(benchmark::State &state) {
    ChangeLogStoreBenchmarksSavedStore saved(int(state.range(0)));
    qsizetype read = 0;
    for (auto _ : state) {
        read = saved.store.fetchChangeTimestampsForDeviceIdentifier(QStringLiteral("DEVICE"),
                                                                    std::numeric_limits<qint64>::min())
                   .size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["values"] = double(read);
}
BENCHMARK(BM_ReadDeviceChangeTimestamps)->ArgName("notes")->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
