#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace ondrix {

// The library's folder tree in Dropbox, shared by every installation that
// syncs through it:
//
//   <root>/<store>                          a store's folder
//   <root>/<store>/<changeSet>              gzip JSON of one change set
//   <root>/<store>/blobs/<blob>             a blob's bytes
//   <root>/<store>/bundles/<bundle>-payload gzip JSON of a bundle
//   <root>/<store>/bundles/<bundle>-metadata gzip JSON of its change-set list
//   <root>/<store>-deleted                  marker: the store was deleted
//
// Identifiers are put in as they are, without escaping. Every comparison
// is exact and case-sensitive.

/// The names below a store folder that are sub-folders, not change sets.
[[nodiscard]] ONDRIX_SYNC_EXPORT const QStringList &reservedStoreFolderNames();

[[nodiscard]] ONDRIX_SYNC_EXPORT QString changeSetDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier,
                                           const QString &changeSetIdentifier);
[[nodiscard]] ONDRIX_SYNC_EXPORT QString blobDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier,
                                      const QString &blobIdentifier);
[[nodiscard]] ONDRIX_SYNC_EXPORT QString bundleFileDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier,
                                            const QString &bundleIdentifier, const QString &suffix);
[[nodiscard]] ONDRIX_SYNC_EXPORT QString bundlePayloadDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier,
                                               const QString &bundleIdentifier);
[[nodiscard]] ONDRIX_SYNC_EXPORT QString bundleMetadataDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier,
                                                const QString &bundleIdentifier);
[[nodiscard]] ONDRIX_SYNC_EXPORT QString deletedStoreMarkerDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier);

/// The parts of `path` split on every "/" (empty parts kept) when there are
/// exactly `expectedCount`, the first is empty and the second is the root's
/// name (the root without its leading "/"); none otherwise.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<QStringList> dropboxPathComponents(const QString &path, const QString &rootDropboxPath,
                                                               qsizetype expectedCount);
/// (store, blob) of a blob file path.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<std::pair<QString, QString>> blobIdentifiers(const QString &fromDropboxPath,
                                                                         const QString &rootDropboxPath);
/// (store, bundle) of a bundle metadata file path.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<std::pair<QString, QString>> bundleMetadataIdentifiers(const QString &fromDropboxPath,
                                                                                   const QString &rootDropboxPath);

/// Whether an identifier read from the Dropbox tree or from a downloaded
/// file may name one file or folder: not empty, not "." or "..", without
/// "/", "\" or NUL. Anything else is skipped before it reaches a path.
[[nodiscard]] ONDRIX_SYNC_EXPORT bool isUsableDropboxIdentifier(const QString &identifier);

} // namespace ondrix
