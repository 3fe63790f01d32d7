#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QUrl>
#include <QVariantMap>
#include "LibraryManager/Manifest/ManifestBase.h"
#include "LibraryManager/Manifest/ManifestDatabase.h"
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "LibraryManager/Manifest/ManifestFetchRequest.h"
#include "LibraryManager/Manifest/ManifestQuery.h"

namespace ondrix {

/// A component's bookkeeping table of one entry type in one SQLite file
/// (ManifestDatabase): each entry stored whole as its property dictionary,
/// its key properties copied into indexed columns so that entries can be
/// found by value.
///
/// Every operation runs synchronously and may be called from any thread;
/// operations on one manifest never overlap. Each write is one transaction:
/// when it throws, the file is as it was before, and nothing of the failed
/// write is left for a later one to commit. Entries are values; nothing
/// returned refers to the manifest.
///
/// Insert never replaces: an owner that updates an entry first deletes (or
/// looks up) what `ondrix::primaryKeyQuery(entry)` matches.
template <ManifestEntry Entry>
class ONDRIX_LIBRARY_EXPORT Manifest : public ManifestBase {
public:
    /// Opens the manifest at the file URL, creating its folder and file
    /// when missing and rebuilding the key columns when the entry type's key
    /// properties changed. Throws SQLiteError when the file cannot be opened
    /// and ManifestError (stackNotSetup) when it is not a manifest file.
    Manifest(const QUrl &url, LibraryManager &libraryManager)
        : ManifestBase(url, Entry::keyProperties(), libraryManager) {}

    /// The entries the query selects, in its order, each made from its
    /// stored property dictionary alone. Throws ManifestKeyPropertyError for
    /// a property that is not a key property (or a value that does not fit
    /// it) and SQLiteError when the fetch fails.
    [[nodiscard]] QList<Entry> entries(const ManifestQuery &matching) const { return entries(matching.fetchRequest()); }
    [[nodiscard]] QList<Entry> entries(const ManifestFetchRequest &matching) const {
        const QList<QVariantMap> dictionaries = database().propertyDictionaries(matching);
        QList<Entry> result;
        result.reserve(dictionaries.size());
        for (const QVariantMap &dictionary : dictionaries)
            result.append(orvex::detail::recordWithPropertyDictionary<Entry>(dictionary));
        return result;
    }
    /// The stored property dictionaries themselves, for owners that read
    /// their own fields out of them.
    [[nodiscard]] QList<QVariantMap> propertyDictionaries(const ManifestFetchRequest &matching) const {
        return database().propertyDictionaries(matching);
    }

    void insert(const Entry &entry) { insert(QList<Entry>{entry}); }
    /// One row per entry, all or nothing. Throws ManifestKeyPropertyError
    /// when a key property holds a value of the wrong kind, SQLiteError when
    /// the write fails.
    void insert(const QList<Entry> &entries) {
        QList<QVariantMap> dictionaries;
        dictionaries.reserve(entries.size());
        for (const Entry &entry : entries)
            dictionaries.append(entry.propertyDictionary());
        database().insert(dictionaries);
    }

    /// Deletes what `matching` selects and inserts `entries`, all or nothing.
    void replace(const ManifestQuery &matching, const QList<Entry> &entries) {
        QList<QVariantMap> dictionaries;
        dictionaries.reserve(entries.size());
        for (const Entry &entry : entries)
            dictionaries.append(entry.propertyDictionary());
        database().replace(matching.fetchRequest(), dictionaries);
    }

    /// Deletes what each of `matching` selects and inserts `entries`, all or nothing.
    void replace(const QList<ManifestQuery> &matching, const QList<Entry> &entries) {
        QList<ManifestFetchRequest> requests;
        requests.reserve(matching.size());
        for (const ManifestQuery &query : matching)
            requests.append(query.fetchRequest());
        QList<QVariantMap> dictionaries;
        dictionaries.reserve(entries.size());
        for (const Entry &entry : entries)
            dictionaries.append(entry.propertyDictionary());
        database().replace(requests, dictionaries);
    }

    void deleteEntries(const ManifestQuery &matching) { deleteEntries(matching.fetchRequest()); }
    void deleteEntries(const ManifestFetchRequest &matching) { database().deleteEntries(matching); }
};

} // namespace ondrix
