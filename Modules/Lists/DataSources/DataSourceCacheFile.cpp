/*
 * Keeps variant trees on disk as keyed archives and hands them back only after checking their
 * shape. Both readers go through one helper that opens and decodes the file, then test the root
 * and its direct elements. Each failure ends as an empty optional, so an owner has a single case
 * to handle.
 */
#include "DataSources/DataSourceCacheFile.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Archiving/KeyedArchive.h"

namespace ondrix::DataSourceCacheFile {

namespace {

/// A cache that is there but cannot be used is said once, when it is read:
/// its owner starts empty and writes it anew.
void reportUnusableCacheFile(const QString &path, const QString &reason) {
    ORVEX_LOG_WARNING(QStringLiteral("The cache ") + path + QStringLiteral(" cannot be used (") + reason
                      + QStringLiteral("); it starts empty and is written again."));
}

std::optional<QVariant> unarchivedRoot(const QString &path) {
    // A file that fails this check gives none without a warning; only failures after it are
    // logged.
    if (!orvex::resourceIsReadable(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportUnusableCacheFile(path, file.errorString());
        return std::nullopt;
    }
    // Decoding reports damage by throwing; catching it here turns a damaged archive into the same
    // empty result as an absent one.
    try {
        return platform::KeyedArchive::unarchivedObject(file.readAll());
    } catch (const platform::KeyedArchiveError &error) {
        reportUnusableCacheFile(path, error.description());
        return std::nullopt;
    }
}

bool isDictionary(const QVariant &value) { return value.typeId() == QMetaType::QVariantMap; }

} // namespace

std::optional<QString> path(const QString &name, const std::optional<QString> &identifier) {
    if (!identifier)
        return std::nullopt;
    const std::optional<QUrl> caches = orvex::url(orvex::SearchPathDirectory::cachesDirectory);
    if (!caches)
        return std::nullopt;
    return QDir(caches->toLocalFile()).filePath(name + QLatin1Char('-') + *identifier + QStringLiteral(".keyedarchive"));
}

void write(const QString &path, const QVariant &value) {
    // QSaveFile collects the data in a temporary file and replaces the target only in commit(), so
    // a failed write leaves the earlier cache in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(platform::KeyedArchive::archivedData(value));
    file.commit();
}

std::optional<QVariantList> readDictionaryList(const QString &path) {
    const std::optional<QVariant> root = unarchivedRoot(path);
    if (!root)
        return std::nullopt;
    QVariantList list = root->toList();
    // The root's own type is tested because toList() also converts other types, such as a string
    // list. An empty list passes, since all_of holds for no elements.
    if (root->typeId() != QMetaType::QVariantList || !std::all_of(list.cbegin(), list.cend(), isDictionary)) {
        reportUnusableCacheFile(path, QStringLiteral("it holds no list of dictionaries"));
        return std::nullopt;
    }
    return list;
}

std::optional<QVariantMap> readDictionaryOfDictionaries(const QString &path) {
    const std::optional<QVariant> root = unarchivedRoot(path);
    if (!root)
        return std::nullopt;
    QVariantMap map = root->toMap();
    // Iterating a QVariantMap yields its values, so the keys are not tested.
    if (root->typeId() != QMetaType::QVariantMap || !std::all_of(map.cbegin(), map.cend(), isDictionary)) {
        reportUnusableCacheFile(path, QStringLiteral("it holds no dictionary of dictionaries"));
        return std::nullopt;
    }
    return map;
}

void remove(const QString &path) {
    if (orvex::resourceIsReadable(path))
        QFile::remove(path);
}

} // namespace ondrix::DataSourceCacheFile
