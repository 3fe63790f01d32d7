#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <utility>

namespace orvex::detail {

/// A maker's claim on the file of a store it is making under a name of its
/// own (`<database>.new-<id>` in the store's folder, `.<store>.new-<id>`
/// beside it): an exclusive flock() on a companion file `<name>-hold`,
/// created before the file and removed after the file was put in place or
/// removed. A process that dies mid-way lets go of the lock with its life,
/// so a later sweep (removeLeftoverNewStoreFiles) can tell a crash's
/// leftover from a file another process, or another thread, is still
/// making. The lock is not on the file itself: once placed, that is a
/// store's database, and closing any descriptor of it would drop the POSIX
/// locks this process's SQLite connections hold on it.
class ORVEX_FOUNDATION_EXPORT NewStoreFileHold {
public:
    NewStoreFileHold() = default;
    /// Holds the name `made` (the file itself is not made). Throws
    /// SQLiteError when the companion file cannot be made.
    [[nodiscard]] static NewStoreFileHold claim(const QString &made);
    ~NewStoreFileHold() { release(); }
    NewStoreFileHold(NewStoreFileHold &&other) noexcept;
    NewStoreFileHold &operator=(NewStoreFileHold &&other) noexcept;
    NewStoreFileHold(const NewStoreFileHold &) = delete;
    NewStoreFileHold &operator=(const NewStoreFileHold &) = delete;

    /// Lets go of the name, removing the companion file (after the file
    /// was placed or removed).
    void release();

private:
    NewStoreFileHold(QString path, int descriptor) : m_path(std::move(path)), m_descriptor(descriptor) {}
    QString m_path;
    int m_descriptor = -1;
};

/// Removes, in the folder of store folders `storesFolder`, the files of
/// stores a process began to make and did not live to put in place or
/// remove, with their SQLite side files: hidden ones beside the store
/// folders and ones inside each store folder. Files a living maker holds,
/// and every other file, stay. A file with no companion (made by a build
/// before the companions) goes once nothing has written it for
/// `unheldQuietSeconds`. Returns how many such files went.
ORVEX_FOUNDATION_EXPORT int removeLeftoverNewStoreFiles(const QString &storesFolder, const QString &databaseFileName,
                                                        qint64 unheldQuietSeconds = 3600);

} // namespace orvex::detail
