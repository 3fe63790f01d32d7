// The UI database's object store beside plain SQLite doing the same rows in
// one run, over the "Paragraph" table with the same columns and indexes.
//
//   InsertAndSave     500,000 paragraph objects inserted into a context and
//                     saved in one transaction; plain: the same rows (the
//                     property dictionary encoded with the same codec) through
//                     one prepared INSERT in one transaction.
//   FetchByIdentifiers  the objects of 40,000 identifiers out of 500,000 rows
//                     with one "identifier IN %@" fetch; plain: the same rows
//                     by one SELECT over a JSON list, every column read.
//   TwoColumnDictionaries  identifier and note identifier of all 500,000 rows
//                     as dictionaries; plain: the two columns read per row;
//                     plain_dictionaries: the same rows made into the same
//                     QVariantMaps by hand (what the dictionaries themselves cost).
// Counters: ours_ms, plain_ms, ratio = ours_ms / plain_ms (goal ≤ 2). Opening
// the files is outside the fetch timings on both sides.
#include <QDateTime>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <chrono>
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "Platform/Values/ValueCbor.h"

namespace {

using Clock = std::chrono::steady_clock;
// Shared by the inserts and by the file that both fetch benchmarks read. FetchByIdentifiers asks
// for row indexes up to 479,988, so a smaller count than 479,989 makes its row check fail.
constexpr int rowCount = 500000;

// Keeps the fraction, so 1,500 microseconds give 1.5 and ratios of short runs are not rounded.
double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Padded to eight digits: 42 gives "P-00000042". All identifiers have one length, so their text
// order is also their number order.
QString identifier(int index) { return QStringLiteral("P-%1").arg(index, 8, 10, QLatin1Char('0')); }
// Integer division puts 20 paragraphs in a row into one note: indexes 40 to 59 all give
// "N-000002", and the last row, 499,999, gives "N-024999".
QString noteIdentifier(int index) { return QStringLiteral("N-%1").arg(index / 20, 6, 10, QLatin1Char('0')); }

/// The property dictionary of one paragraph, as the library stores it.
QVariantMap paragraphDictionary(int index) {
    // The priority is the place inside the note: index 45 is in "N-000002" with priority 5. Both
    // inserts take their column values from this dictionary and also store it whole as
    // "properties", so the two sides hold the same data.
    return {{QStringLiteral("identifier"), identifier(index)},
            {QStringLiteral("storeIdentifier"), QStringLiteral("S-1")},
            {QStringLiteral("sectionIdentifier"), noteIdentifier(index)},
            {QStringLiteral("priority"), float(index % 20)},
            {QStringLiteral("isHidden"), false},
            {QStringLiteral("content"), QStringLiteral("A paragraph of some ordinary length, number %1.").arg(index)}};
}

/// A database file holding the UI database's tables (made through the store).
QString emptyDatabase(const QTemporaryDir &folder, const QString &name) {
    const QString path = folder.filePath(name);
    // The store is a local, so it is gone when the path is returned, and the caller opens the file
    // anew.
    orvex::PersistentStore store(ondrix::UIDatabaseModel::shared(), path);
    return path;
}

// Rows get pk 1 to 500,000, so this is meant for a file fresh from emptyDatabase. Opening the
// database is part of the call, as opening the store is in storeInsert.
void plainInsert(const QString &path) {
    orvex::SQLiteDatabase database(path);
    database.transaction([&] {
        orvex::SQLiteStatement insert = database.prepare(QStringLiteral(
            "INSERT INTO \"Paragraph\" (pk, \"identifier\", \"storeIdentifier\", \"properties\", \"priority\", "
            "\"sectionIdentifier\", \"reminderIdentifier\") VALUES (?, ?, ?, ?, ?, ?, NULL)"));
        for (int index = 0; index < rowCount; ++index) {
            const QVariantMap dictionary = paragraphDictionary(index);
            // Each pass binds all six parameters again, so no value of the row before is carried
            // over.
            insert.bind(1, qint64(index + 1));
            insert.bind(2, dictionary.value(QStringLiteral("identifier")));
            insert.bind(3, dictionary.value(QStringLiteral("storeIdentifier")));
            // Encoding happens inside the timed call, so the plain side pays for the codec too.
            insert.bind(4, platform::encodeValue(dictionary));
            insert.bind(5, double(dictionary.value(QStringLiteral("priority")).toFloat()));
            insert.bind(6, dictionary.value(QStringLiteral("sectionIdentifier")));
            insert.run();
        }
    });
}

/// Returns the time the save took, of the whole.
double storeInsert(const QString &path) {
    // Store and context are made and destroyed within the call, so the caller's ours_ms includes
    // both, while the returned figure leaves them out.
    auto store = std::make_shared<orvex::PersistentStore>(ondrix::UIDatabaseModel::shared(), path);
    auto context = orvex::ManagedObjectContext::create(orvex::ManagedObjectContext::ConcurrencyType::mainQueue, store);
    for (int index = 0; index < rowCount; ++index) {
        const QVariantMap dictionary = paragraphDictionary(index);
        auto object = context->insertNewObject(ondrix::UIDatabaseModel::paragraph);
        object->setValue(dictionary.value(QStringLiteral("identifier")), QStringLiteral("identifier"));
        object->setValue(dictionary.value(QStringLiteral("storeIdentifier")), QStringLiteral("storeIdentifier"));
        // The dictionary goes in as a QVariantMap, where plainInsert hands over bytes it encoded
        // itself. No value is set for "reminderIdentifier", which the plain INSERT writes as NULL.
        object->setValue(dictionary, QStringLiteral("properties"));
        object->setValue(dictionary.value(QStringLiteral("priority")), QStringLiteral("priority"));
        object->setValue(dictionary.value(QStringLiteral("sectionIdentifier")), QStringLiteral("sectionIdentifier"));
    }
    // The clock starts once all 500,000 objects are in the context, so creating them and setting
    // their values is not in this figure.
    const auto start = Clock::now();
    context->save();
    return milliseconds(Clock::now() - start);
}

// Both files get their tables before the first clock starts, and the folder is new in each
// iteration, so both inserts meet empty tables. ours_save_ms is a part of ours_ms, not an addition
// to it: 9,000 ms against a plain 5,000 ms gives a ratio of 1.8, whatever the save's share.
void InsertAndSave(benchmark::State &state) {
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString plainPath = emptyDatabase(folder, QStringLiteral("plain.db"));
        const QString oursPath = emptyDatabase(folder, QStringLiteral("ours.db"));
        auto start = Clock::now();
        plainInsert(plainPath);
        const double plain = milliseconds(Clock::now() - start);
        start = Clock::now();
        const double save = storeInsert(oursPath);
        const double ours = milliseconds(Clock::now() - start);
        state.counters["ours_save_ms"] = save;
        state.counters["plain_ms"] = plain;
        state.counters["ours_ms"] = ours;
        state.counters["ratio"] = ours / plain;
    }
}

// Each call makes a new store and context, so a fetch cannot find objects left in the context of
// an earlier iteration.
std::shared_ptr<orvex::ManagedObjectContext> openedContext(const QString &path) {
    auto store = std::make_shared<orvex::PersistentStore>(ondrix::UIDatabaseModel::shared(), path);
    return orvex::ManagedObjectContext::create(orvex::ManagedObjectContext::ConcurrencyType::mainQueue, store);
}

/// One filled database shared by the fetch benchmarks.
const QString &filledDatabase() {
    // Static because QTemporaryDir deletes its directory when destroyed; a local one would take
    // the file with it. The file is filled on the first call only, which both fetch benchmarks
    // make before their timing loop.
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString result = emptyDatabase(folder, QStringLiteral("filled.db"));
        plainInsert(result);
        return result;
    }();
    return path;
}

void FetchByIdentifiers(benchmark::State &state) {
    const QString path = filledDatabase();
    QVariantList identifiers;
    // Every twelfth row, spread over the table: the last is 39,999 * 12 = 479,988, below rowCount,
    // so each identifier has a row.
    for (int index = 0; index < 40000; ++index)
        identifiers.append(identifier(index * 12));
    for (auto _ : state) {
        orvex::SQLiteDatabase database(path);
        const auto context = openedContext(path);
        auto start = Clock::now();
        qint64 plainRows = 0;
        {
            // Building the list counts as plain time, as building the predicate counts as ours.
            // Each entry brings a trailing comma and chop removes the last one, which needs a list
            // that is not empty. Identifiers hold only letters, digits and a dash, so nothing
            // needs escaping.
            QString json = QStringLiteral("[");
            for (const QVariant &value : std::as_const(identifiers))
                json += QLatin1Char('"') + value.toString() + QStringLiteral("\",");
            json.chop(1);
            json += QLatin1Char(']');
            // The list travels as one bound text, so its 40,000 entries do not count against
            // SQLite's limit on parameters.
            orvex::SQLiteStatement select = database.prepare(QStringLiteral(
                "SELECT pk, \"identifier\", \"storeIdentifier\", \"properties\", \"priority\", \"sectionIdentifier\", "
                "\"reminderIdentifier\" FROM \"Paragraph\" WHERE \"identifier\" IN (SELECT value FROM json_each(?)) ORDER BY pk"));
            select.bind(1, json);
            while (select.step()) {
                // The bound must match the seven selected columns; DoNotOptimize keeps the
                // compiler from dropping the unused reads.
                for (int column = 0; column < 7; ++column)
                    benchmark::DoNotOptimize(select.value(column));
                ++plainRows;
            }
        }
        const double plain = milliseconds(Clock::now() - start);
        start = Clock::now();
        qsizetype ourRows = 0;
        {
            orvex::FetchRequest request;
            request.entityName = ondrix::UIDatabaseModel::paragraph;
            request.predicate = orvex::Predicate::withFormat(QStringLiteral("%K IN %@"), {QStringLiteral("identifier"), identifiers});
            ourRows = context->fetch(request).size();
        }
        const double ours = milliseconds(Clock::now() - start);
        // The fixed number catches the case where both sides agree but found too few rows, even
        // none.
        if (ourRows != plainRows || ourRows != 40000)
            state.SkipWithError("the two fetches found different rows");
        state.counters["plain_ms"] = plain;
        state.counters["ours_ms"] = ours;
        state.counters["ratio"] = ours / plain;
    }
}

// Times three passes over the same rows in turn: bare column reads, maps made by hand, and the
// store's dictionaries.
void TwoColumnDictionaries(benchmark::State &state) {
    const QString path = filledDatabase();
    for (auto _ : state) {
        orvex::SQLiteDatabase database(path);
        const auto context = openedContext(path);
        auto start = Clock::now();
        qint64 plainRows = 0;
        {
            orvex::SQLiteStatement select = database.prepare(
                QStringLiteral("SELECT \"identifier\", \"sectionIdentifier\" FROM \"Paragraph\" ORDER BY pk"));
            while (select.step()) {
                benchmark::DoNotOptimize(select.text(0));
                benchmark::DoNotOptimize(select.text(1));
                ++plainRows;
            }
        }
        const double plain = milliseconds(Clock::now() - start);
        start = Clock::now();
        {
            // The same rows made into the same dictionaries, by hand.
            QList<QVariantMap> rows;
            // Rows and statement end with this block, before the clock is read, so freeing the
            // 500,000 maps is part of the figure.
            orvex::SQLiteStatement select = database.prepare(
                QStringLiteral("SELECT \"identifier\", \"sectionIdentifier\" FROM \"Paragraph\" ORDER BY pk"));
            while (select.step())
                rows.append(QVariantMap{{QStringLiteral("identifier"), select.text(0)},
                                        {QStringLiteral("sectionIdentifier"), select.text(1)}});
            benchmark::DoNotOptimize(rows);
        }
        const double plainDictionaries = milliseconds(Clock::now() - start);
        start = Clock::now();
        qsizetype ourRows = 0;
        {
            orvex::FetchRequest request;
            request.entityName = ondrix::UIDatabaseModel::paragraph;
            request.resultType = orvex::FetchRequest::ResultType::dictionaries;
            // The same two keys as in the maps made by hand, so both passes build dictionaries of
            // equal content.
            request.propertiesToFetch = {QStringLiteral("identifier"), QStringLiteral("sectionIdentifier")};
            ourRows = context->fetchDictionaries(request).size();
        }
        const double ours = milliseconds(Clock::now() - start);
        if (ourRows != plainRows)
            state.SkipWithError("the two fetches found different rows");
        state.counters["plain_dictionaries_ms"] = plainDictionaries;
        // Splits off the cost of the maps: with 200 ms plain, 800 ms by hand and 1,000 ms ours,
        // ratio is 5 but this one is 1.25.
        state.counters["ratio_to_plain_dictionaries"] = ours / plainDictionaries;
        state.counters["plain_ms"] = plain;
        state.counters["ours_ms"] = ours;
        state.counters["ratio"] = ours / plain;
    }
}

} // namespace

// One iteration already writes 500,000 rows twice, so the count is fixed instead of left to the
// library.
BENCHMARK(InsertAndSave)->Iterations(1)->Unit(benchmark::kMillisecond);
// The counters are assigned in each iteration, not summed, so the reported figures are those of
// the third.
BENCHMARK(FetchByIdentifiers)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoColumnDictionaries)->Iterations(3)->Unit(benchmark::kMillisecond);
