#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include "LibraryManager/Manifest/ManifestColumns.h"
#include "LibraryManager/Manifest/ManifestKeyProperty.h"

namespace ondrix {

struct ManifestFetchRequest;

/// The storage of a manifest, whatever its entry type: one SQLite file with
/// the table "Entry", holding one row per entry with the key columns (each
/// with its index "Entry_<name>_index") and the whole property dictionary in
/// "propertyDictionary" (CBOR), beside a row number that keeps the order of
/// insertion. `Manifest<Entry>` puts entry types on top of it.
///
/// Each call is one transaction: a write either commits completely or
/// leaves the file as it was, and a failed write leaves nothing behind that
/// a later write could commit. Calls may come from any thread; they run one
/// at a time.
class ONDRIX_LIBRARY_EXPORT ManifestDatabase {
public:
    /// Opens the manifest at the file URL, creating its folder and file when
    /// missing. When the file was written with other key properties, the key
    /// columns and indexes are rebuilt from the stored dictionaries, so every
    /// entry can be found by the new key properties.
    /// Throws SQLiteError when the file cannot be opened (or is no
    /// database), and ManifestError (stackNotSetup) for a URL that is no
    /// file URL or a file whose "Entry" table has another layout.
    ManifestDatabase(const QUrl &url, const QList<ManifestKeyProperty> &keyProperties);
    ManifestDatabase(const ManifestDatabase &) = delete;
    ManifestDatabase &operator=(const ManifestDatabase &) = delete;
    ~ManifestDatabase();

    [[nodiscard]] const ManifestColumns &columns() const;
    [[nodiscard]] QString path() const;

    /// The property dictionaries of the selected entries, in order. A
    /// stored row whose dictionary cannot be read is logged and skipped.
    [[nodiscard]] QList<QVariantMap> propertyDictionaries(const ManifestFetchRequest &request);
    /// Adds one row per dictionary, never replacing: a second insert of the
    /// same entry leaves two rows. All or nothing.
    void insert(const QList<QVariantMap> &propertyDictionaries);
    /// Removes the selected entries (with a limit, the first ones in the
    /// request's order).
    void deleteEntries(const ManifestFetchRequest &request);
    /// Removes the selected entries and adds the given ones in one
    /// transaction: on failure the selected entries are still there.
    void replace(const ManifestFetchRequest &request, const QList<QVariantMap> &propertyDictionaries);
    /// As above, removing what each request selects.
    void replace(const QList<ManifestFetchRequest> &requests, const QList<QVariantMap> &propertyDictionaries);
    /// Returns once no operation is running on another thread.
    void waitUntilIdle();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace ondrix
