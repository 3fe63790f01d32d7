#pragma once
#include "OndrixListsExport.h"
#include <QString>
#include <QVariant>
#include <optional>

/// The small keyed-archive files in which data sources keep their caches
/// between runs. Such a file is outside input: it is read only as the plain
/// shape its owner asks for, and one of another shape is left where it is.
namespace ondrix::DataSourceCacheFile {

/// "<name>-<identifier>.keyedarchive" in the caches folder; none without an
/// identifier or a caches folder.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<QString> path(const QString &name, const std::optional<QString> &identifier);
/// Archives the value and writes it whole or not at all.
ONDRIX_LISTS_EXPORT void write(const QString &path, const QVariant &value);
/// A list whose every element is a dictionary; none when the file is
/// missing, unreadable, not an archive or of another shape.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<QVariantList> readDictionaryList(const QString &path);
/// A dictionary whose every value is a dictionary; none otherwise.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<QVariantMap> readDictionaryOfDictionaries(const QString &path);
ONDRIX_LISTS_EXPORT void remove(const QString &path);

} // namespace ondrix::DataSourceCacheFile
