#include "OrvexFoundation/KeyValueStore/NewStoreFileHold.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "OrvexFoundation/Database/SQLiteError.h"

namespace orvex::detail {

namespace {

const QString newStoreFileHoldSuffix = QStringLiteral("-hold");

QByteArray newStoreFileName(const QString &path) { return QFile::encodeName(path); }

void removeNewStoreFileWithSideFiles(const QString &made) {
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        (void)::unlink(newStoreFileName(made + suffix).constData());
}

/// Removes the leftover file `made` with its side files and companion
/// unless a living maker holds it; true when something went.
bool removeNewStoreFileUnlessHeld(const QString &made, qint64 unheldQuietSeconds) {
    const QByteArray hold = newStoreFileName(made + newStoreFileHoldSuffix);
    const int file = ::open(hold.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (file >= 0) {
        // The lock is had only when its maker is gone; under it, a maker
        // that created the companion but has not yet locked it finds it
        // removed once it does, and makes another.
        struct stat info {};
        const bool gone = ::flock(file, LOCK_EX | LOCK_NB) == 0 && ::fstat(file, &info) == 0 && info.st_nlink > 0;
        if (gone) {
            removeNewStoreFileWithSideFiles(made);
            (void)::unlink(hold.constData());
        }
        ::close(file);
        return gone;
    }
    if (errno != ENOENT)
        return false;
    struct stat info {};
    if (::lstat(newStoreFileName(made).constData(), &info) != 0) {
        // Side files whose file is gone outlived their maker: a maker
        // removes its file first and its side files after.
        removeNewStoreFileWithSideFiles(made);
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return false;
    // No companion: a build before them made the file. Its maker writes it
    // continuously while alive, so a file quiet for long is a leftover.
    const qint64 quiet = qint64(std::time(nullptr)) - qint64(info.st_mtime);
    if (quiet < unheldQuietSeconds)
        return false;
    removeNewStoreFileWithSideFiles(made);
    return true;
}

int removeMatchingNewStoreFiles(const QString &folder, const QRegularExpression &pattern, qint64 unheldQuietSeconds) {
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList made;
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch() && !made.contains(match.captured(1)))
            made.append(match.captured(1));
    }
    int removed = 0;
    for (const QString &name : std::as_const(made))
        removed += removeNewStoreFileUnlessHeld(folder + QLatin1Char('/') + name, unheldQuietSeconds) ? 1 : 0;
    return removed;
}

/// The end of a made file's name and of its side files' and companion's.
QString newStoreFileNameEnd() { return QStringLiteral("\\.new-[0-9a-f]{32})(?:-wal|-shm|-journal|-hold)?$"); }

} // namespace

NewStoreFileHold NewStoreFileHold::claim(const QString &made) {
    const QByteArray hold = newStoreFileName(made + newStoreFileHoldSuffix);
    // A sweep that took the companion before its maker locked it has
    // removed it by the time the lock is had: it is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int file = ::open(hold.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file < 0)
            break;
        int locked = 0;
        while ((locked = ::flock(file, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat info {};
        if (locked == 0 && ::fstat(file, &info) == 0 && info.st_nlink > 0)
            return NewStoreFileHold(made, file);
        const bool swept = locked == 0 && info.st_nlink == 0;
        const int error = errno;
        ::close(file);
        if (!swept) {
            (void)::unlink(hold.constData());
            errno = error;
            break;
        }
    }
    const int error = errno;
    throw SQLiteError(SQLITE_CANTOPEN, QStringLiteral("Cannot make the new store database: ")
                                           + QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": ") + made);
}

NewStoreFileHold::NewStoreFileHold(NewStoreFileHold &&other) noexcept
    : m_path(std::exchange(other.m_path, QString())), m_descriptor(std::exchange(other.m_descriptor, -1)) {}

NewStoreFileHold &NewStoreFileHold::operator=(NewStoreFileHold &&other) noexcept {
    if (this != &other) {
        release();
        m_path = std::exchange(other.m_path, QString());
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

void NewStoreFileHold::release() {
    if (m_descriptor < 0)
        return;
    // Removed while still locked, so no sweep takes it for a leftover.
    (void)::unlink(newStoreFileName(m_path + newStoreFileHoldSuffix).constData());
    ::close(std::exchange(m_descriptor, -1));
    m_path.clear();
}

int removeLeftoverNewStoreFiles(const QString &storesFolder, const QString &databaseFileName, qint64 unheldQuietSeconds) {
    const QRegularExpression beside(QStringLiteral("^(\\..+") + newStoreFileNameEnd());
    const QRegularExpression inside(QStringLiteral("^(") + QRegularExpression::escape(databaseFileName) + newStoreFileNameEnd());
    int removed = removeMatchingNewStoreFiles(storesFolder, beside, unheldQuietSeconds);
    const QStringList storeFolders = QDir(storesFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &store : storeFolders)
        removed += removeMatchingNewStoreFiles(storesFolder + QLatin1Char('/') + store, inside, unheldQuietSeconds);
    return removed;
}

} // namespace orvex::detail
