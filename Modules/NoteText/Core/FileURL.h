#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QUrl>

namespace ondrix {

// Path arithmetic on local file URLs, as the library's folder layout needs
// it. Nothing here touches the disk.

/// Whether `name` can stand as one entry of a folder: not empty, not "." or
/// "..", and free of "/" and NUL. Names that come from outside (imports,
/// downloads) must pass this before they become part of a path.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool isSafePathComponent(const QString &name);

/// The local path of a file URL without a trailing "/" (except for "/").
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString cleanLocalPath(const QUrl &url);

/// Whether two file URLs name the same location, however their paths are
/// spelled ("a/b/" and "a/b", "a/./b").
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool sameLocation(const QUrl &a, const QUrl &b);

/// The URL with `component` appended as one path component.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QUrl appendingPathComponent(const QUrl &url, const QString &component);
/// The URL of the folder that holds `url`.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QUrl deletingLastPathComponent(const QUrl &url);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString lastPathComponent(const QUrl &url);

/// The part of a file name after its last "."; empty when there is none or
/// the only "." starts the name (".hidden" and ".." have no extension).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString pathExtension(const QString &name);
/// The file name without its path extension and its "."; the name itself
/// when it has no extension.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString deletingPathExtension(const QString &name);
/// The URL whose last component has `extension` appended after a ".".
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QUrl appendingPathExtension(const QUrl &url, const QString &extension);

} // namespace ondrix
