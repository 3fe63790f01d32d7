#include "OrvexFoundation/KeyValueStore/ChangeLogWriteCount.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <array>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "OrvexFoundation/Core/Sysctl.h"
#include "OrvexFoundation/Database/DamagedDatabaseFile.h"
#include "OrvexFoundation/Database/SQLiteError.h"

namespace orvex::detail::ChangeLogWriteCount {

namespace {

using CountBytes = std::array<uchar, 16>;

/// Readers hold their exclusive lock only for a read of the count; one that
/// holds it for longer (stopped half-way) is not waited for: the count is
/// then given up, as one that cannot be written.
bool lockShared(int file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (::flock(file, LOCK_SH | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool readCount(int file, CountBytes &bytes) {
    return ::pread(file, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
}

} // namespace

QString pathFor(const QString &databasePath) { return databasePath + QStringLiteral("-writes"); }

namespace {

/// One attempt at counting a write: the hold, or none (errno tells why).
std::optional<std::shared_ptr<void>> tryCountWrite(const QByteArray &path) {
    const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (file < 0)
        return std::nullopt;
    CountBytes bytes{};
    if (lockShared(file)) {
        // A count cut short (a write that failed half-way) starts again
        // under a new name, as a count that was never there.
        quint64 name = 0;
        quint64 count = 0;
        if (readCount(file, bytes)) {
            name = qFromLittleEndian<quint64>(bytes.data());
            count = qFromLittleEndian<quint64>(bytes.data() + 8);
        } else {
            name = QRandomGenerator::system()->generate64();
        }
        qToLittleEndian<quint64>(name, bytes.data());
        qToLittleEndian<quint64>(count + 1, bytes.data() + 8);
        if (::pwrite(file, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()))
            return std::shared_ptr<void>(nullptr, [file](void *) { ::close(file); });   // closing lets go of the lock
    }
    const int error = errno;
    ::close(file);
    errno = error;
    return std::nullopt;
}

} // namespace

std::shared_ptr<void> countWrite(const QString &databasePath) {
    const QByteArray path = QFile::encodeName(pathFor(databasePath));
    // A count that cannot be kept is removed and made anew, under a new name
    // (so no mark of the old one is met again) and without the reader that
    // may be holding the old one; failing that, readers find none and read
    // the file. A count left standing would tell them this write never was.
    int error = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (std::optional<std::shared_ptr<void>> hold = tryCountWrite(path))
            return *hold;
        error = errno;
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            throw SQLiteError(SQLITE_IOERR, QStringLiteral("Cannot count a write into ") + databasePath +
                                                QStringLiteral(" (") + QString::fromUtf8(std::strerror(error)) +
                                                QStringLiteral(")"));
    }
    return {};
}

std::optional<QString> settledMark(const QString &databasePath) {
    if (Sysctl::bootIdentifier().isEmpty())
        return std::nullopt;
    const QByteArray path = QFile::encodeName(pathFor(databasePath));
    int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (file < 0)
        file = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0)
        return std::nullopt;
    CountBytes bytes{};
    // A writer holding its lock has counted a write it may not have
    // committed yet: its count is not settled, and a reader does not wait.
    bool read = ::flock(file, LOCK_EX | LOCK_NB) == 0;
    if (read && !readCount(file, bytes)) {
        // No write is under way (each counts before it writes, making the
        // file), so the count of a file no write counted into yet starts
        // here, at none: a store that is only read gets marks too.
        qToLittleEndian<quint64>(QRandomGenerator::system()->generate64(), bytes.data());
        qToLittleEndian<quint64>(0, bytes.data() + 8);
        read = ::pwrite(file, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    }
    ::close(file);
    const std::optional<QString> databaseState = databaseFileState(databasePath);
    if (!read || !databaseState)
        return std::nullopt;
    // The count is kept by writers that count; the files themselves, as a
    // reader finds them, also tell of a file put in the database's place and
    // of writes of anything that does not count (a program of an earlier
    // build), short of one made at the very moment of the look.
    // An empty log, which a reader's opening makes, holds nothing: as none.
    struct stat log {};
    if (::stat(QFile::encodeName(databasePath + QStringLiteral("-wal")).constData(), &log) != 0 || log.st_size == 0)
        log = {};
    return QStringLiteral("%1/%2/%3/%4:%5.%6")
        .arg(*databaseState)
        .arg(qFromLittleEndian<quint64>(bytes.data()), 16, 16, QLatin1Char('0'))
        .arg(qFromLittleEndian<quint64>(bytes.data() + 8))
        .arg(qint64(log.st_size))
        .arg(qint64(log.st_mtim.tv_sec))
        .arg(qint64(log.st_mtim.tv_nsec));
}

} // namespace orvex::detail::ChangeLogWriteCount
