#pragma once
#include "OndrixLibraryExport.h"
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace ondrix {

class Document;

// The mirror service's file work inside a mirror folder. A mirror folder is
// the user's: other programs write there, and a name in it may be a link to
// anywhere. So links are never followed (neither when reading nor when
// walking the folder), only regular files are read, and every write is a
// rename of a file made in a private folder inside the mirror folder, which
// replaces whatever had the name (a link included) rather than writing
// through it.

/// The one URL form of a file or folder the service records and compares:
/// a local file URL of the cleaned absolute path (no trailing "/").
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QUrl mirrorFileURL(const QString &path);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QUrl mirrorFileURL(const QUrl &url);

/// A project title as one file-name component: no "/", NUL or control
/// characters, no leading dots (a hidden file is never read back), no
/// editor-temporary look, at most `maximumBytes` in UTF-8; the project's
/// default title when nothing is left.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString mirrorFileNameComponent(const QString &title, int maximumBytes = 200);

/// A project as a log line names it: identifier, title (its start when long)
/// and the number of notes, never the notes themselves, which may be
/// megabytes of text.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString mirrorDocumentSummary(const Document &document);

/// Names that editors use for their temporary, backup and lock files
/// ("name~", "#name#", ".#name", "~$name", vim's "4913").
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool isEditorTemporaryFileName(const QString &name);

/// The SHA-1 of a byte string as lower-case hexadecimal text.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString mirrorChecksum(const QByteArray &bytes);

/// The SHA-1 of a regular file, opened without following a link; none, with
/// the reason in `error`, for a link, a folder, a device or pipe, or a file
/// that cannot be read.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QString> checksumOfRegularFile(const QString &path, QString *error);
/// The whole content of such a file (at most `maximumSize` bytes).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QByteArray> contentsOfRegularFile(const QString &path, QString *error,
                                                             qint64 maximumSize = qint64(1) << 30);

/// The regular files below the folder, in subfolders too; hidden items and
/// links are passed over, and links to folders are not descended into.
/// None when the folder cannot be listed.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QStringList> regularFilesBelow(const QString &folder);

/// Whether anything (a link included) has this path.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool mirrorItemExists(const QString &path);
/// Whether a folder (not a link to one) has this path.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool mirrorFolderExists(const QString &path);

/// Makes the file `name` in `folder`: `write` writes it at the path it is
/// given (in a new private folder inside `folder`), then it is renamed into
/// place. Gives the SHA-1 of what was written. Throws what `write` throws, or
/// platform::Error when the file cannot be put in place; the private folder
/// is removed in every case.
ONDRIX_LIBRARY_EXPORT QString writeFileIntoFolder(const QString &folder, const QString &name, const std::function<void(const QUrl &)> &write);

/// Removes the private folders that writes interrupted by a crash left in
/// the folder (only folders of the name such writes use).
ONDRIX_LIBRARY_EXPORT void removeLeftoverPrivateFolders(const QString &folder);

/// Removes the file itself (a link, not its target); a missing one is no error.
/// Throws platform::Error otherwise.
ONDRIX_LIBRARY_EXPORT void removeMirrorFile(const QString &path);
/// Removes the file only while its content still has `checksum` (what the
/// service wrote or read last): a file edited since holds the user's work,
/// which no scan has read yet. False when it was kept for that reason. A
/// folder that took the name since is another program's: it stays, and no
/// file of the service's is left there to keep.
/// Throws like `removeMirrorFile`.
ONDRIX_LIBRARY_EXPORT bool removeMirrorFileIfUnchanged(const QString &path, const QString &checksum);

} // namespace ondrix
