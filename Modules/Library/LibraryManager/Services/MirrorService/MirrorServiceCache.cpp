/*
 * Keeps the records of mirrored files in memory under two indexes, by project and by file, and
 * translates them to and from manifest rows. Additions and replacements pass through store() and
 * single removals through forget(), so that both indexes describe the same records. load() turns
 * rows into records through the free cachedItem(), skipping rows that give none. The way back is
 * separate: a caller changes the cache, collects MirrorChange values, and applyMirrorChanges()
 * writes these to the manifest without reading the cache.
 */
#include "LibraryManager/Services/MirrorService/MirrorServiceCache.h"

#include <QStringList>
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/PropertyList.h"

namespace ondrix {

namespace {

/// The key of the tombstone mark in a row's extensible properties.
const QString mirrorTombstoneKey = QStringLiteral("tombstone");

// A live record gets no properties at all, so a row without them reads back as live.
std::optional<QByteArray> mirrorExtensibleProperties(const MirrorCachedItem &item) {
    if (!item.isTombstone)
        return std::nullopt;
    return platform::writePropertyList(QVariantMap{{mirrorTombstoneKey, true}}, platform::PropertyListFormat::binary);
}

// Only a property list map whose mark is a real boolean true counts; a number 1 or a string does
// not. Properties that cannot be read make the row live instead of failing the whole load.
bool mirrorRowIsTombstone(const MirrorServiceManifestEntry &entry) {
    if (!entry.extensibleProperties())
        return false;
    try {
        const QVariant properties = platform::readPropertyList(*entry.extensibleProperties());
        return properties.typeId() == QMetaType::QVariantMap &&
               properties.toMap().value(mirrorTombstoneKey).typeId() == QMetaType::Bool &&
               properties.toMap().value(mirrorTombstoneKey).toBool();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QString MirrorCachedItem::description() const {
    // All four values go in with one arg() call, which substitutes in a single pass: a "%20" or
    // "%1" inside the URL is not taken for a place marker, as it could be with chained calls.
    return QStringLiteral("(type: %1, url: %2, checksum: %3%4)")
        .arg(rawValue(type), url.toString(), checksum, isTombstone ? QStringLiteral(", deleted") : QString());
}

QString rawValue(MirrorChangeType type) {
    switch (type) {
    case MirrorChangeType::addition: return QStringLiteral("addition");
    case MirrorChangeType::update: return QStringLiteral("update");
    case MirrorChangeType::deletion: return QStringLiteral("deletion");
    }
    return {};
}

QString MirrorChange::description() const {
    // A change without a mirror can still be described; manifestEntry() and applyMirrorChanges()
    // need one.
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(rawValue(type), identifier, mirror ? mirror->identifier() : QString(), item.description());
}

MirrorServiceCache::Items MirrorServiceCache::cachedItems(const QString &forMirror) const {
    return m_items.value(forMirror);
}

std::optional<MirrorCachedItem> MirrorServiceCache::cachedItem(const QString &forMirror, const QString &document) const {
    const auto mirror = m_items.constFind(forMirror);
    if (mirror == m_items.constEnd())
        return std::nullopt;
    const auto item = mirror->constFind(document);
    if (item == mirror->constEnd())
        return std::nullopt;
    return *item;
}

// The earlier record's file is released before the new one is indexed. If project p moves from a
// to b, the owners go from {a: {p}} to {b: {p}}; without the release, a would still look taken by
// p. forget() leaves m_items alone, so the reference and iterator into it stay valid across the
// call.
void MirrorServiceCache::store(const QString &mirror, const QString &document, const MirrorCachedItem &item) {
    Items &items = m_items[mirror];
    const auto earlier = items.constFind(document);
    if (earlier != items.constEnd())
        forget(mirror, document, earlier->url);
    items.insert(document, item);
    m_owners[mirror][item.url].insert(document);
}

void MirrorServiceCache::forget(const QString &mirror, const QString &document, const QUrl &url) {
    const auto files = m_owners.find(mirror);
    if (files == m_owners.end())
        return;
    const auto owners = files->find(url);
    if (owners == files->end())
        return;
    owners->remove(document);
    // A file without owners loses its entry, so the index does not grow with every name once used.
    if (owners->isEmpty())
        files->erase(owners);
}

MirrorCachedItem MirrorServiceCache::cacheItem(const QString &forMirror, const QUrl &url, const QString &checksum,
                                               const QString &document) {
    MirrorCachedItem item{MirrorServiceManifestEntryType::document, url, checksum, false};
    store(forMirror, document, item);
    return item;
}

void MirrorServiceCache::setCachedItem(const QString &forMirror, const QString &document, const MirrorCachedItem &item) {
    store(forMirror, document, item);
}

std::optional<MirrorCachedItem> MirrorServiceCache::removeCachedItem(const QString &withIdentifier,
                                                                     const QString &forMirror) {
    const auto mirror = m_items.find(forMirror);
    if (mirror == m_items.end())
        return std::nullopt;
    const auto item = mirror->find(withIdentifier);
    if (item == mirror->end())
        return std::nullopt;
    // Copied before the erase, which destroys the stored item: its URL is still needed to release
    // the file, and the caller gets the record back.
    MirrorCachedItem removed = *item;
    mirror->erase(item);
    forget(forMirror, withIdentifier, removed.url);
    return removed;
}

void MirrorServiceCache::removeCachedItems(const QString &forMirror) {
    m_items.remove(forMirror);
    m_owners.remove(forMirror);
}

// Tombstones are indexed like live records, so a deleted project still counts as an owner of its
// file. An unknown mirror or file gives an empty set.
QSet<QString> MirrorServiceCache::owners(const QString &forMirror, const QUrl &url) const {
    return m_owners.value(forMirror).value(url);
}

void MirrorServiceCache::load(const QList<MirrorServiceManifestEntry> &entries) {
    for (const MirrorServiceManifestEntry &entry : entries)
        if (const std::optional<MirrorCachedItem> item = ondrix::cachedItem(entry))
            store(entry.mirror(), entry.identifier(), *item);
}

MirrorServiceManifestEntry manifestEntry(const MirrorChange &change) {
    MirrorServiceManifestEntry entry;
    entry.setMirror(change.mirror->identifier());
    entry.setIdentifier(change.identifier);
    entry.setType(rawValue(change.item.type));
    // Fully encoded, a space becoming %20 for instance, so that the strict parse in cachedItem()
    // accepts the path again.
    entry.setPath(change.item.url.toString(QUrl::FullyEncoded));
    entry.setChecksum(change.item.checksum);
    entry.setExtensibleProperties(mirrorExtensibleProperties(change.item));
    return entry;
}

std::optional<MirrorCachedItem> cachedItem(const MirrorServiceManifestEntry &entry) {
    const std::optional<MirrorServiceManifestEntryType> type =
        fromRawValue(std::type_identity<MirrorServiceManifestEntryType>(), entry.type());
    // An unknown type gives an empty optional, which also compares unequal to document and is
    // rejected here.
    if (type != MirrorServiceManifestEntryType::document)
        return std::nullopt;
    const QUrl url(entry.path(), QUrl::StrictMode);
    // A plain path such as /a/b.txt parses as a valid URL but has no file scheme, so the second
    // test is what turns it away.
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return MirrorCachedItem{*type, url, entry.checksum(), mirrorRowIsTombstone(entry)};
}

void applyMirrorChanges(Manifest<MirrorServiceManifestEntry> &manifest, const QList<MirrorChange> &changes) {
    for (const MirrorChange &change : changes) {
        // The change's type alone decides: a tombstone has to come as an addition or update, since
        // a deletion removes the row even if its item is marked.
        if (change.type == MirrorChangeType::deletion) {
            ORVEX_LOG_VERBOSE(QStringLiteral("MirrorService - process database cache: Deleted item: ") +
                              change.item.description() + QStringLiteral(" for mirror: ") +
                              change.mirror->debugDescription());
            ManifestQuery query;
            query.require(change.identifier, rawValue(MirrorServiceManifestEntryProperty::identifier));
            // Without the mirror in the query, the project's rows for other mirrors would be
            // deleted too.
            query.require(change.mirror->identifier(), rawValue(MirrorServiceManifestEntryProperty::mirror));
            manifest.deleteEntries(query);
            continue;
        }
        ORVEX_LOG_VERBOSE(QStringLiteral("MirrorService - process database cache: ") + rawValue(change.type) +
                          QStringLiteral(", item: ") + change.item.description() + QStringLiteral(" for mirror: ") +
                          change.mirror->debugDescription());
        const MirrorServiceManifestEntry entry = manifestEntry(change);
        // One transaction: a failed write leaves the pair's old row, never none.
        manifest.replace(primaryKeyQuery(entry), {entry});
    }
}

} // namespace ondrix
