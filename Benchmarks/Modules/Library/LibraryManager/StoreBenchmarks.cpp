// Speed of a project store with 10,000 notes of 10 paragraphs each: saving
// them note by note the way the editor's save does (the note's and its
// paragraphs' entries gathered into one dictionary, written with one
// set-entries call and one save-now, so one committed transaction and one
// timestamp per note), reading them all back, and reading them note by note.
// Beside the save run the same key/value inserts as plain SQLite rows, in one
// transaction (the floor any store on SQLite stands on) and in one committed
// transaction per note (the same durability as the note-by-note save); both
// sides start from the same gathered keys and values and encode them in their
// timing. The comparisons' "store/raw" counters are how many times longer the
// store takes: "store/raw_per_note" compares note-by-note saves with the raw
// side of equal durability (the goal is 2 or less), "store/raw" compares with
// the single raw transaction, for note-by-note saves and for everything in
// one call (one commit, as that raw side). Saves leave the last changes out of the store's index
// of latest values; the first read-back folds them in and carries that work.
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueCbor.h"
#include "Models/ParagraphStyle.h"

namespace {

using ondrix::Paragraph;
using ondrix::Section;
using ondrix::Store;

constexpr int noteCount = 10000;
constexpr int paragraphsPerNote = 10;

const QList<Section> &notes() {
    static const QList<Section> made = [] {
        QList<Section> result;
        result.reserve(noteCount);
        for (int index = 0; index < noteCount; ++index) {
            Section note;
            note.setTitle(QStringLiteral("Note %1").arg(index));
            note.setPriority(float(index));
            QList<Paragraph> paragraphs;
            for (int line = 0; line < paragraphsPerNote; ++line) {
                Paragraph paragraph = Paragraph::withText(
                    platform::AttributedString(QStringLiteral("Line %1 of note %2, with some words to make it a line").arg(line).arg(index)),
                    ondrix::ParagraphStyle());
                paragraph.setPriority(float(line));
                paragraphs.append(paragraph);
            }
            note.setParagraphs(paragraphs);
            note.setStoreIdentifier(QStringLiteral("P"));
            result.append(note);
        }
        return result;
    }();
    return made;
}

QUrl storeURL(const QTemporaryDir &folder) {
    return QUrl::fromLocalFile(folder.filePath(QStringLiteral("P.ondrix-document")));
}

ondrix::Device device() {
    ondrix::Device value;
    value.setIdentifier(QStringLiteral("BENCHMARK-DEVICE"));
    return value;
}

/// Adds a record's properties under its record keys, values that represent
/// nil as the null object, as the editor's save gathers them.
void addEntries(QVariantMap &entries, const QString &typeName, const QString &identifier,
                const QVariantMap &dictionary) {
    const QString prefix = typeName + QLatin1Char(':') + identifier + QLatin1Char(':');
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry)
        entries.insert(prefix + entry.key(),
                       orvex::valueRepresentsNil(entry.value()) ? platform::nullValue() : entry.value());
}

/// What one save of the editor hands the store: the note's and its
/// paragraphs' entries in one dictionary. Gathered before any timing, so
/// that both sides of the comparison start from the same keys and values.
const QList<QVariantMap> &noteEntries() {
    static const QList<QVariantMap> made = [] {
        QList<QVariantMap> result;
        result.reserve(noteCount);
        for (const Section &note : notes()) {
            QVariantMap entries;
            addEntries(entries, QStringLiteral("Section"), note.identifier(), note.propertyDictionaryExcludingChildren());
            for (const Paragraph &paragraph : note.paragraphs())
                addEntries(entries, QStringLiteral("Paragraph"), paragraph.identifier(),
                           paragraph.propertyDictionaryExcludingChildren());
            result.append(entries);
        }
        return result;
    }();
    return made;
}

/// Note by note, as the editor saves: one committed transaction and one
/// timestamp per note.
void saveAll(Store &store) {
    for (const QVariantMap &entries : noteEntries()) {
        store.setEntriesFromDictionary(entries);
        store.saveNow();
    }
}

/// Every note and paragraph in one call, as an import writes a batch.
void saveAllInOneCall(Store &store) {
    QVariantMap all;
    for (const QVariantMap &entries : noteEntries())
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
            all.insert(entry.key(), entry.value());
    store.setEntriesFromDictionary(all);
    store.saveNow();
}

double secondsOf(const std::function<void()> &work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// How the raw side commits: everything in one transaction (the floor any
/// store on SQLite stands on), or one committed transaction per note (the
/// durability the store's note-by-note save gives).
enum class RawCommits { once, perNote };

/// The same keys and values as plain rows, encoded and inserted with no
/// index but the primary key, in write-ahead-log mode with synchronous FULL
/// like the store.
void rawInserts(const QString &path, RawCommits commits) {
    orvex::SQLiteDatabase database(path);
    database.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    database.execute(QStringLiteral("CREATE TABLE changes (device TEXT NOT NULL, timestamp INTEGER NOT NULL, "
                                    "key TEXT NOT NULL, value BLOB, PRIMARY KEY (device, timestamp, key))"));
    orvex::SQLiteStatement insert =
        database.prepare(QStringLiteral("INSERT INTO changes (device, timestamp, key, value) VALUES (?, ?, ?, ?)"));
    qint64 timestamp = 0;
    const auto insertNote = [&](const QVariantMap &entries) {
        ++timestamp;
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            const bool noValue = !entry.value().isValid() || platform::isNullValue(entry.value());
            insert.reset();
            insert.bind({QStringLiteral("BENCHMARK-DEVICE"), timestamp, entry.key(),
                         noValue ? QByteArray() : platform::encodeValue(entry.value())});
            insert.run();
        }
    };
    if (commits == RawCommits::perNote) {
        for (const QVariantMap &entries : noteEntries())
            database.transaction([&] { insertNote(entries); });
        return;
    }
    database.transaction([&] {
        for (const QVariantMap &entries : noteEntries())
            insertNote(entries);
    });
}

qint64 rowCount() {
    qint64 count = 0;
    for (const QVariantMap &entries : noteEntries())
        count += entries.size();
    return count;
}

void BM_StoreSaveNotesWithParagraphs(benchmark::State &state) {
    (void)noteEntries();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        Store store(storeURL(folder), device());
        store.loadNow();
        state.ResumeTiming();
        saveAll(store);
    }
    state.SetItemsProcessed(state.iterations() * noteCount * (1 + paragraphsPerNote));
}
BENCHMARK(BM_StoreSaveNotesWithParagraphs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawSQLiteInsertsInOneTransaction(benchmark::State &state) {
    (void)noteEntries();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        rawInserts(folder.filePath(QStringLiteral("raw.sqlite")), RawCommits::once);
    }
    state.SetItemsProcessed(state.iterations() * rowCount());
}
BENCHMARK(BM_RawSQLiteInsertsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawSQLiteInsertsNoteByNote(benchmark::State &state) {
    (void)noteEntries();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        rawInserts(folder.filePath(QStringLiteral("raw.sqlite")), RawCommits::perNote);
    }
    state.SetItemsProcessed(state.iterations() * rowCount());
}
BENCHMARK(BM_RawSQLiteInsertsNoteByNote)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The store's save and the raw inserts in one run, so that the ratios
/// compare on this machine: "store/raw" against everything in one raw
/// transaction and, for note-by-note saves, "store/raw_per_note" against
/// one raw transaction per note, the same durability as the store's.
void compareWithRawSQLite(benchmark::State &state, const std::function<void(Store &)> &save, bool notesCommitted) {
    (void)noteEntries();
    double storeSeconds = 0;
    double rawSeconds = 0;
    double rawPerNoteSeconds = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        Store store(storeURL(folder), device());
        store.loadNow();
        storeSeconds += secondsOf([&] { save(store); });
        rawSeconds += secondsOf([&] { rawInserts(folder.filePath(QStringLiteral("raw.sqlite")), RawCommits::once); });
        if (notesCommitted)
            rawPerNoteSeconds += secondsOf(
                [&] { rawInserts(folder.filePath(QStringLiteral("raw-per-note.sqlite")), RawCommits::perNote); });
    }
    state.counters["store_s"] = storeSeconds / double(state.iterations());
    state.counters["raw_s"] = rawSeconds / double(state.iterations());
    state.counters["store/raw"] = rawSeconds > 0 ? storeSeconds / rawSeconds : 0;
    if (notesCommitted) {
        state.counters["raw_per_note_s"] = rawPerNoteSeconds / double(state.iterations());
        state.counters["store/raw_per_note"] = rawPerNoteSeconds > 0 ? storeSeconds / rawPerNoteSeconds : 0;
    }
    state.counters["rows"] = double(rowCount());
}

/// Note by note: 10,000 durable commits, against both raw sides.
void BM_StoreSaveComparedWithRawSQLite(benchmark::State &state) { compareWithRawSQLite(state, saveAll, true); }
BENCHMARK(BM_StoreSaveComparedWithRawSQLite)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Everything in one call: one commit on both sides.
void BM_StoreSaveInOneCallComparedWithRawSQLite(benchmark::State &state) {
    compareWithRawSQLite(state, saveAllInOneCall, false);
}
BENCHMARK(BM_StoreSaveInOneCallComparedWithRawSQLite)->Unit(benchmark::kMillisecond)->Iterations(1);

/// A store that holds every note and paragraph, made once.
Store &filledStore() {
    static QTemporaryDir folder;
    static std::unique_ptr<Store> store = [] {
        auto made = std::make_unique<Store>(storeURL(folder), device());
        saveAll(*made);
        made->tearDownNow();
        return made;
    }();
    return *store;
}

void BM_StoreReadBackAll(benchmark::State &state) {
    Store &store = filledStore();
    for (auto _ : state) {
        const QList<Section> sections = store.fetchSections();
        const QHash<QString, Paragraph> paragraphs = store.fetchParagraphs(Store::RecordFilter());
        if (sections.size() != noteCount || paragraphs.size() != noteCount * paragraphsPerNote)
            state.SkipWithError("records missing");
        benchmark::DoNotOptimize(paragraphs);
    }
    state.SetItemsProcessed(state.iterations() * noteCount * (1 + paragraphsPerNote));
}
BENCHMARK(BM_StoreReadBackAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StoreReadBackNoteByNote(benchmark::State &state) {
    Store &store = filledStore();
    for (auto _ : state) {
        int found = 0;
        for (const Section &note : notes()) {
            found += store.fetchSection(note.identifier()) ? 1 : 0;
            for (const Paragraph &paragraph : note.paragraphs())
                found += store.fetchObject<Paragraph>(paragraph.identifier()) ? 1 : 0;
        }
        if (found != noteCount * (1 + paragraphsPerNote))
            state.SkipWithError("records missing");
    }
    state.SetItemsProcessed(state.iterations() * noteCount * (1 + paragraphsPerNote));
}
BENCHMARK(BM_StoreReadBackNoteByNote)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
