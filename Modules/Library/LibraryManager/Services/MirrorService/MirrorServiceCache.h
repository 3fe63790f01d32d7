#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "LibraryManager/Services/MirrorService/MirrorServiceManifestEntry.h"

namespace ondrix {

class LibraryMirror;
template <ManifestEntry Entry>
class Manifest;

/// Where a project's file lies in one mirror and the SHA-1 of its content
/// when the service last wrote or read it.
///
/// A tombstone is the record of a project deleted from the library whose
/// file stays in the folder: it keeps the file from coming back as a new
/// project while the file is unchanged. An edit of the file brings it back.
struct ONDRIX_LIBRARY_EXPORT MirrorCachedItem {
    MirrorServiceManifestEntryType type = MirrorServiceManifestEntryType::document;
    QUrl url;
    QString checksum;
    bool isTombstone = false;

    friend bool operator==(const MirrorCachedItem &, const MirrorCachedItem &) = default;
    [[nodiscard]] QString description() const;
};

enum class MirrorChangeType { addition, update, deletion };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(MirrorChangeType type);

/// What one export, re-import or deletion did to one project's record in one
/// mirror: the item just stored, or for a deletion the item just removed.
struct ONDRIX_LIBRARY_EXPORT MirrorChange {
    MirrorChangeType type = MirrorChangeType::addition;
    QString identifier;
    std::shared_ptr<LibraryMirror> mirror;
    MirrorCachedItem item;

    [[nodiscard]] QString description() const;
};

/// The in-memory image of the mirror manifest: mirror identifier → project
/// identifier → item. Not locked: its owner serialises every use.
class ONDRIX_LIBRARY_EXPORT MirrorServiceCache {
public:
    using Items = QHash<QString, MirrorCachedItem>;

    /// Empty for a mirror without items.
    [[nodiscard]] Items cachedItems(const QString &forMirror) const;
    [[nodiscard]] std::optional<MirrorCachedItem> cachedItem(const QString &forMirror, const QString &document) const;
    /// Stores a live record, replacing any earlier one (a tombstone included).
    MirrorCachedItem cacheItem(const QString &forMirror, const QUrl &url, const QString &checksum,
                               const QString &document);
    /// Stores the item as it is (a tombstone, say).
    void setCachedItem(const QString &forMirror, const QString &document, const MirrorCachedItem &item);
    std::optional<MirrorCachedItem> removeCachedItem(const QString &withIdentifier, const QString &forMirror);
    void removeCachedItems(const QString &forMirror);

    /// The projects whose records name the file (several when one file gave
    /// several projects).
    [[nodiscard]] QSet<QString> owners(const QString &forMirror, const QUrl &url) const;

    /// Fills the image from manifest rows in order: only project rows whose
    /// path is a URL count; a later row for the same pair wins.
    void load(const QList<MirrorServiceManifestEntry> &entries);

    [[nodiscard]] const QHash<QString, Items> &allItems() const { return m_items; }

private:
    void store(const QString &mirror, const QString &document, const MirrorCachedItem &item);
    void forget(const QString &mirror, const QString &document, const QUrl &url);

    QHash<QString, Items> m_items;
    // mirror → file → projects: lets an export find out whether a name is
    // taken without going through every record of the mirror.
    QHash<QString, QHash<QUrl, QSet<QString>>> m_owners;
};

/// The manifest row of a change's record.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT MirrorServiceManifestEntry manifestEntry(const MirrorChange &change);
/// The record a row describes; none for a row of another type or whose path
/// is no URL.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<MirrorCachedItem> cachedItem(const MirrorServiceManifestEntry &entry);

/// Applies the changes in order, each in one transaction (the pair's rows
/// replaced by the new row, or deleted). The first failure is thrown: the
/// changes before it stay applied, it and the later ones are not.
ONDRIX_LIBRARY_EXPORT void applyMirrorChanges(Manifest<MirrorServiceManifestEntry> &manifest, const QList<MirrorChange> &changes);

} // namespace ondrix
