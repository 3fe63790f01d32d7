#pragma once
#include "OndrixListsExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include "DataSources/History/HistorySnapshot.h"

namespace ondrix {

/// The file a window's history survives a relaunch in: a keyed archive whose
/// root is an array of at most 50 snapshot dictionaries, oldest first.
namespace DataSourceStackHistoryCache {

inline constexpr qsizetype maximumSnapshotCount = 50;

/// "DataSourceStackHistoryCache-<identifier>.keyedarchive" in `cachesDirectory`.
[[nodiscard]] ONDRIX_LISTS_EXPORT QString filePath(const QString &cachesDirectory, const QString &cacheIdentifier);

/// The archive of the newest 50 snapshots.
[[nodiscard]] ONDRIX_LISTS_EXPORT QByteArray archivedData(const QList<HistorySnapshot> &snapshots);

/// The snapshots of an archive, oldest first, at most the newest 50; none
/// when the bytes are not a keyed archive or its root is not an array of
/// dictionaries, as with a foreign file.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<QList<HistorySnapshot>> snapshots(const QByteArray &archiveData);

} // namespace DataSourceStackHistoryCache

} // namespace ondrix
