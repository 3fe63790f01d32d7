#pragma once
#include "OndrixLibraryExport.h"
#include <QByteArray>
#include <QList>
#include <QUrl>
#include <memory>
#include <optional>

namespace ondrix {

class LibraryMirror;

// The configuration file of the mirror service, "mirrors.plist" in the
// library's persistent-info folder: an XML property list whose root is an
// array of the mirrors' property dictionaries, in the order they were added.

/// The mirrors in file order; an empty list when there is no file; none,
/// with the failure logged, when the file cannot be read or is not an array
/// of dictionaries. No check for duplicates or missing fields is made here.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QList<std::shared_ptr<LibraryMirror>>> readMirrorConfiguration(const QUrl &url);

/// The same reading of the file's bytes; none (not logged) when they are
/// not a property list whose root is an array of dictionaries.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QList<std::shared_ptr<LibraryMirror>>> mirrorsFromConfiguration(const QByteArray &data);

/// Replaces the file as a whole (an atomic rename); false, with the reason
/// logged, when it could not be written, in which case the old file stays.
ONDRIX_LIBRARY_EXPORT bool writeMirrorConfiguration(const QUrl &url, const QList<std::shared_ptr<LibraryMirror>> &mirrors);

} // namespace ondrix
