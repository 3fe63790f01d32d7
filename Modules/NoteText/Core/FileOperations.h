#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QString>

namespace ondrix {

// File-manager operations on local paths, each reporting its failure as a
// platform::Error of the domain "FileManager" whose code is the system's
// error number and whose description names the operation and the paths.

/// Creates the folder and its missing parents; nothing happens when a folder
/// is there already.
ONDRIX_NOTE_TEXT_EXPORT void createDirectory(const QString &path);

/// Copies a file or a whole folder to `to`, which must not exist yet; its
/// parent must. A copy that fails half-way is removed again.
ONDRIX_NOTE_TEXT_EXPORT void copyItem(const QString &from, const QString &to);

/// Moves a file or folder to `to`, which must not exist yet. Between file
/// systems the item is copied and the original removed once the copy is
/// complete.
ONDRIX_NOTE_TEXT_EXPORT void moveItem(const QString &from, const QString &to);

/// Removes a file or a folder with everything in it. A missing item is no
/// failure.
ONDRIX_NOTE_TEXT_EXPORT void removeItem(const QString &path);

/// Writes `data` as the whole content of the file: the old content stays
/// until the new one is on disk, so a crash leaves one or the other.
ONDRIX_NOTE_TEXT_EXPORT void writeFileAtomically(const QString &path, const QByteArray &data);

/// Puts a copy of the folder `source` in place of the folder `destination`
/// without ever leaving `destination` missing or half-written: the copy is
/// made beside the destination first, the old folder is moved aside, the copy
/// is renamed into place and only then is the old folder removed. When any
/// step fails, the old folder stays (or is put back) where it was and the
/// failure is thrown. A missing destination is simply created. A source that
/// holds the destination is refused, since the copy would contain itself.
ONDRIX_NOTE_TEXT_EXPORT void replaceDirectory(const QString &destination, const QString &source);

} // namespace ondrix
