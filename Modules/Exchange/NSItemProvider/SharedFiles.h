#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace ondrix {

// File names as the decoders read them: the extension is the text after the
// last "." of the last path component. A name that is only a dot and an
// extension (".png", as a file written for a nameless item is called) has an
// empty base name, so the decoders name it themselves.

/// The last path component of the URL without its extension.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QString lastPathComponentDeletingExtension(const QUrl &url);
/// The extension of the URL's last path component; "" when it has none.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QString pathExtension(const QUrl &url);

/// The whole content of the local file a URL names, when it is a regular
/// file that can be read. Devices, pipes and folders named by shared links
/// are never read: a link to "/dev/zero" must not read forever.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<QByteArray> contentsOfRegularFile(const QUrl &url);
/// The path of the local file a URL names, when it is a regular file that
/// can be read; nothing is read of it.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<QString> pathOfRegularFile(const QUrl &url);

/// The name of a shared file that came without one: "Shared " and the
/// generic description of the extension's kind of file ("Shared PNG image"),
/// or "Shared File" when the extension names no known kind. The file-type
/// registry of the note editor decides this once it exists; meanwhile the
/// MIME database's description of the extension serves.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QString nameForUnnamedSharedFile(const QString &extension);

} // namespace ondrix
