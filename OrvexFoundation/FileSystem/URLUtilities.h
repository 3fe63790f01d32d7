#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QUrl>
#include <optional>

namespace orvex {

// Tests on what a local file URL or path names. Symbolic links are followed;
// a URL that is not a local file names nothing.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceExists(const QUrl &url);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceExists(const QString &path);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceIsDirectory(const QUrl &url);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceIsDirectory(const QString &path);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceIsReadable(const QUrl &url);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceIsReadable(const QString &path);
/// A readable file that is not a folder.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceIsReadableFile(const QUrl &url);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceIsReadableFile(const QString &path);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceIsReadableDirectory(const QUrl &url);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool resourceIsReadableDirectory(const QString &path);

/// Marks a folder as one that backups leave out, or takes the mark away,
/// through a standard cache-directory tag ("CACHEDIR.TAG", which backup tools
/// honour). Throws `orvex::Error` when the URL names no folder or the tag
/// cannot be written or removed.
ORVEX_FOUNDATION_EXPORT void markAsExcludedFromBackup(const QUrl &url, bool excluded);

/// The SHA-1 of a file's content as lower-case hexadecimal text, read in
/// pieces. Throws `orvex::Error` when the file cannot be read.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString sha1(const QUrl &at);

/// The user's standard folders, with the original platform's raw values.
enum class SearchPathDirectory { documentDirectory = 9, cachesDirectory = 13, applicationSupportDirectory = 14 };

/// The user's folder of the kind, created when missing: the caches and
/// application-support folders are the running program's own. None when the
/// platform names none or it cannot be created.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QUrl> url(SearchPathDirectory forUserDirectory);

} // namespace orvex
