// Speed of the manifest with 10,000 entries: bulk and single inserts, and
// the lookups the owners make (by primary key, by a list of identifiers,
// the most recent entry of a store and device, everything).
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/RootsConfiguration.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"

namespace {

using ondrix::ManifestAttributeType;
using ondrix::ManifestQuery;

// Fills manifests in temporary folders with synthetic entries and times inserts into them and
// queries on them. The two insert benchmarks begin with an empty manifest, while the query
// benchmarks build a FilledManifest before their timed loop and then only read from it. An entry's
// values follow from its index alone, so a query can name identifiers, stores and devices that are
// known to exist. The manifests share the one manager that libraryManager() keeps until the
// program ends.
constexpr int entryCount = 10000;

/// A library manager without components or services: the manifests only
/// keep it.
ondrix::LibraryManager &libraryManager() {
    // Declared before the manager because statics are destroyed in reverse order: the manager goes
    // first, and its root folder is removed after it.
    static const QTemporaryDir root;
    static const std::shared_ptr<ondrix::LibraryManager> manager = ondrix::LibraryManager::create(
        ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(root.path()), QUrl::fromLocalFile(root.path())),
        QList<ondrix::LibraryComponentType>{}, QList<ondrix::LibraryServiceType>{});
    return *manager;
}

/// Shaped like a change-set entry: five key columns and one property kept
/// only in the dictionary.
struct BenchmarkEntry {
    QString changeSetIdentifier;
    QString previousIdentifierOnSameDevice;
    QString storeIdentifier;
    QString deviceIdentifier;
    qint64 firstTimestamp = 0;
    qint64 lastTimestamp = 0;

    // These names must match the keys that propertyDictionary() writes and setPropertyValues()
    // reads; a name spelled differently in one of them would leave its column without the entry's
    // value.
    static QList<ondrix::ManifestKeyProperty> keyProperties() {
        return {{QStringLiteral("changeSetIdentifier"), ManifestAttributeType::string},
                {QStringLiteral("storeIdentifier"), ManifestAttributeType::string},
                {QStringLiteral("deviceIdentifier"), ManifestAttributeType::string},
                {QStringLiteral("firstTimestamp"), ManifestAttributeType::integer64},
                {QStringLiteral("lastTimestamp"), ManifestAttributeType::integer64}};
    }
    static QStringList primaryKeyProperties() { return {QStringLiteral("changeSetIdentifier")}; }

    [[nodiscard]] QVariantMap propertyDictionary() const {
        return {{QStringLiteral("changeSetIdentifier"), changeSetIdentifier},
                {QStringLiteral("previousIdentifierOnSameDevice"), previousIdentifierOnSameDevice},
                {QStringLiteral("storeIdentifier"), storeIdentifier},
                {QStringLiteral("deviceIdentifier"), deviceIdentifier},
                {QStringLiteral("firstTimestamp"), orvex::propertyValue(firstTimestamp)},
                {QStringLiteral("lastTimestamp"), orvex::propertyValue(lastTimestamp)}};
    }
    // The reverse of propertyDictionary(), key by key. A property added to one must be added to
    // the other, or it is lost on the way through the manifest.
    void setPropertyValues(const QVariantMap &dictionary) {
        orvex::readPropertyValue(dictionary.value(QStringLiteral("changeSetIdentifier")), changeSetIdentifier);
        orvex::readPropertyValue(dictionary.value(QStringLiteral("previousIdentifierOnSameDevice")),
                                 previousIdentifierOnSameDevice);
        orvex::readPropertyValue(dictionary.value(QStringLiteral("storeIdentifier")), storeIdentifier);
        orvex::readPropertyValue(dictionary.value(QStringLiteral("deviceIdentifier")), deviceIdentifier);
        orvex::readPropertyValue(dictionary.value(QStringLiteral("firstTimestamp")), firstTimestamp);
        orvex::readPropertyValue(dictionary.value(QStringLiteral("lastTimestamp")), lastTimestamp);
    }
    // Compares the primary key alone, so two entries with the same identifier count as equal even
    // when their timestamps or stores differ.
    friend bool operator==(const BenchmarkEntry &a, const BenchmarkEntry &b) {
        return a.changeSetIdentifier == b.changeSetIdentifier;
    }
};

// Pads the number to six digits, so 42 becomes CS-000042 and the identifiers sort as text in the
// order of their indexes.
QString identifier(int index) {
    return QStringLiteral("CS-%1").arg(index, 6, 10, QLatin1Char('0'));
}

/// 100 stores, 4 devices, timestamps rising with the index.
QList<BenchmarkEntry> makeEntries(int count) {
    QList<BenchmarkEntry> entries;
    entries.reserve(count);
    for (int index = 0; index < count; ++index) {
        BenchmarkEntry entry;
        entry.changeSetIdentifier = identifier(index);
        // Devices repeat every four entries, so the entry four places back is the previous one of
        // the same device: entry 9 (Device-1) points to entry 5 (Device-1). Entries 0 to 3 are the
        // first of their devices and get a null string.
        entry.previousIdentifierOnSameDevice = index >= 4 ? identifier(index - 4) : QString();
        entry.storeIdentifier = QStringLiteral("Store-%1").arg(index % 100);
        entry.deviceIdentifier = QStringLiteral("Device-%1").arg(index % 4);
        entry.firstTimestamp = qint64(index) * 1000;
        // Each entry covers its own thousand without overlap: entry 3 runs from 3000 to 3999 and
        // entry 4 begins at 4000. Sorting by lastTimestamp therefore has no ties.
        entry.lastTimestamp = qint64(index) * 1000 + 999;
        entries.append(entry);
    }
    return entries;
}

using BenchmarkManifest = ondrix::Manifest<BenchmarkEntry>;

struct FilledManifest {
    // Declared before the manifest so that it is destroyed after it; the folder must outlast the
    // manifest that uses a file in it.
    QTemporaryDir folder;
    std::unique_ptr<BenchmarkManifest> manifest;

    /// Filled, then opened again, as an owner finds it when the library opens.
    FilledManifest() {
        const QUrl url = QUrl::fromLocalFile(folder.filePath(QStringLiteral("ChangeSets.db")));
        // The temporary manifest is gone at the end of this statement, so the one opened next
        // finds the entries through the file and not through an object still alive.
        BenchmarkManifest(url, libraryManager()).insert(makeEntries(entryCount));
        manifest = std::make_unique<BenchmarkManifest>(url, libraryManager());
    }
};

void BM_ManifestInsertListOf10000(benchmark::State &state) {
    const QList<BenchmarkEntry> entries = makeEntries(entryCount);
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the folder can be removed while the timer is paused; a plain
        // local would be removed at the end of the loop body, after timing resumes.
        auto folder = std::make_unique<QTemporaryDir>();
        BenchmarkManifest manifest(QUrl::fromLocalFile(folder->filePath(QStringLiteral("ChangeSets.db"))), libraryManager());
        state.ResumeTiming();
        manifest.insert(entries);
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
    // Each iteration inserts the whole list, so the reported rate is entries per second and can be
    // set beside that of the single inserts.
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(BM_ManifestInsertListOf10000)->Unit(benchmark::kMillisecond);

// Owners such as the change-set manager save each entry by itself, one
// committed transaction each.
void BM_ManifestInsertOneAtATime(benchmark::State &state) {
    QTemporaryDir folder;
    BenchmarkManifest manifest(QUrl::fromLocalFile(folder.filePath(QStringLiteral("ChangeSets.db"))), libraryManager());
    const QList<BenchmarkEntry> entries = makeEntries(entryCount);
    // The manifest is kept across iterations and grows with them. After 10,000 inserts the index
    // wraps to 0, and from then on the inserted entries have primary keys that the manifest
    // already holds.
    qsizetype next = 0;
    for (auto _ : state) {
        manifest.insert(entries.at(next));
        next = (next + 1) % entries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ManifestInsertOneAtATime)->Unit(benchmark::kMicrosecond);

void BM_ManifestQueryByPrimaryKeyAmong10000(benchmark::State &state) {
    FilledManifest filled;
    int index = 0;
    for (auto _ : state) {
        ManifestQuery query;
        query.require(identifier(index), QStringLiteral("changeSetIdentifier"));
        benchmark::DoNotOptimize(filled.manifest->entries(query));
        // 7919 shares no factor with 10,000, so the index jumps about (0, 7919, 5838, 3757) and
        // visits each entry once before it repeats. Neighbouring lookups are thus far apart in the
        // key order.
        index = (index + 7919) % entryCount;
    }
}
BENCHMARK(BM_ManifestQueryByPrimaryKeyAmong10000)->Unit(benchmark::kMicrosecond);

void BM_ManifestQueryOneOf100IdentifiersAmong10000(benchmark::State &state) {
    FilledManifest filled;
    QStringList identifiers;
    // The highest index is 99 * 97 = 9603, below entryCount, so the 100 identifiers are distinct
    // and each one names an existing entry.
    for (int index = 0; index < 100; ++index)
        identifiers.append(identifier(index * 97));
    for (auto _ : state) {
        ManifestQuery query;
        query.requireOneOfTheseValues(identifiers, QStringLiteral("changeSetIdentifier"));
        benchmark::DoNotOptimize(filled.manifest->entries(query));
    }
}
BENCHMARK(BM_ManifestQueryOneOf100IdentifiersAmong10000)->Unit(benchmark::kMicrosecond);

void BM_ManifestQueryMostRecentOfStoreAndDeviceAmong10000(benchmark::State &state) {
    FilledManifest filled;
    for (auto _ : state) {
        ManifestQuery query;
        // Store-42 holds the indexes 42, 142, up to 9942, and each of these leaves 2 when divided
        // by 4, so the 100 entries of this store are all on Device-2. Sorting downwards and taking
        // one gives entry 9942. Another device here would match nothing, because 100 is a multiple
        // of 4.
        query.require(QStringLiteral("Store-42"), QStringLiteral("storeIdentifier"))
            .require(QStringLiteral("Device-2"), QStringLiteral("deviceIdentifier"))
            .sort(QStringLiteral("lastTimestamp"), false)
            .limitTo(1);
        benchmark::DoNotOptimize(filled.manifest->entries(query));
    }
}
BENCHMARK(BM_ManifestQueryMostRecentOfStoreAndDeviceAmong10000)->Unit(benchmark::kMicrosecond);

void BM_ManifestFetchAll10000(benchmark::State &state) {
    FilledManifest filled;
    for (auto _ : state)
        benchmark::DoNotOptimize(filled.manifest->entries(ManifestQuery()));
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(BM_ManifestFetchAll10000)->Unit(benchmark::kMillisecond);

} // namespace
