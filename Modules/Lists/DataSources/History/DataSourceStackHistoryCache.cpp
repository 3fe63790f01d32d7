/*
 * Converts the history to and from the bytes of its cache file and builds that file's path;
 * reading and writing the file is left to the caller. Both directions keep the order and apply the
 * same limit.
 */
#include "DataSources/History/DataSourceStackHistoryCache.h"
#include <QDir>
#include <QVariantList>
#include "Platform/Archiving/KeyedArchive.h"

namespace ondrix::DataSourceStackHistoryCache {

QString filePath(const QString &cachesDirectory, const QString &cacheIdentifier) {
    return QDir(cachesDirectory)
        .filePath(QStringLiteral("DataSourceStackHistoryCache-") + cacheIdentifier + QStringLiteral(".keyedarchive"));
}

QByteArray archivedData(const QList<HistorySnapshot> &snapshots) {
    QVariantList dictionaries;
    // With 53 snapshots this is 3, so entries 3 to 52 are written; with 20 the max turns -30 into
    // 0.
    const qsizetype first = std::max<qsizetype>(0, snapshots.size() - maximumSnapshotCount);
    for (qsizetype index = first; index < snapshots.size(); ++index)
        dictionaries.append(snapshots.at(index).propertyDictionary());
    return platform::KeyedArchive::archivedData(dictionaries);
}

std::optional<QList<HistorySnapshot>> snapshots(const QByteArray &archiveData) {
    QVariant root;
    try {
        root = platform::KeyedArchive::unarchivedObject(archiveData);
    } catch (const platform::KeyedArchiveError &) {
        return std::nullopt;
    }
    if (root.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList dictionaries = root.toList();
    // All entries are checked before any is converted, so one that is not a map rejects the whole
    // archive, even if the limit below would have skipped it.
    for (const QVariant &dictionary : dictionaries) {
        if (dictionary.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
    }
    QList<HistorySnapshot> result;
    // Applied again on reading, since a file may hold more entries than archivedData writes.
    const qsizetype first = std::max<qsizetype>(0, dictionaries.size() - maximumSnapshotCount);
    for (qsizetype index = first; index < dictionaries.size(); ++index)
        result.append(HistorySnapshot::withPropertyDictionary(dictionaries.at(index).toMap()));
    // An archived empty array gives an empty list, not nullopt, so the caller treats it as a
    // successful read.
    return result;
}

} // namespace ondrix::DataSourceStackHistoryCache
