/*
 * Finds damaged SQLite files, remembers which ones were read without a fault, and moves bad ones
 * out of the way. The state text from databaseFileState links the steps: it is taken before the
 * whole read, stored beside the database by recordSoundDatabaseFile, and compared with a fresh one
 * by isDatabaseFileKnownSound to spare the next read.
 */
#include "OrvexFoundation/Database/DamagedDatabaseFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>
#include "OrvexFoundation/Core/Sysctl.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"

namespace orvex {

namespace {

const QString logSuffixes[] = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

} // namespace

bool isDamagedDatabaseError(const SQLiteError &error) {
    return error.resultCode() == SQLITE_NOTADB || error.resultCode() == SQLITE_CORRUPT;
}

std::optional<QString> damageFoundByReadingWholeFile(const QString &path) {
    const QFileInfo file(path);
    if (!file.exists() || file.size() == 0)
        return std::nullopt;
    try {
        SQLiteDatabase database(path);
        return damageFoundByReadingWholeFile(database);
    } catch (const SQLiteError &error) {
        if (isDamagedDatabaseError(error))
            return error.description();
    }
    return std::nullopt;
}

std::optional<QString> damageFoundByReadingWholeFile(SQLiteDatabase &database) {
    try {
        // The argument 1 ends the check at the first problem; the answer is a row holding "ok" or
        // the fault's text.
        SQLiteStatement check = database.prepare(QStringLiteral("PRAGMA quick_check(1)"));
        if (!check.step())
            return QStringLiteral("the check of its pages gave no answer");
        const QString answer = check.text(0);
        if (answer != QLatin1String("ok"))
            return answer;
    } catch (const SQLiteError &error) {
        // Other errors, such as a busy database, end in none too, so none alone does not prove
        // that every page was read.
        if (isDamagedDatabaseError(error))
            return error.description();
    }
    return std::nullopt;
}

namespace {

QString soundRecordPath(const QString &path) { return path + QStringLiteral("-sound"); }

} // namespace

std::optional<QString> databaseFileState(const QString &path) {
    struct stat file {};
    // Without a boot identifier, states from before and after a restart could look alike, so no
    // state is given.
    if (Sysctl::bootIdentifier().isEmpty() || ::stat(QFile::encodeName(path).constData(), &file) != 0)
        return std::nullopt;
    // The change time is included because programs can set the modification time back, while the
    // system updates the change time itself.
    return QStringLiteral("%1/%2:%3:%4:%5.%6:%7.%8")
        .arg(Sysctl::bootIdentifier())
        .arg(quint64(file.st_dev))
        .arg(quint64(file.st_ino))
        .arg(qint64(file.st_size))
        .arg(qint64(file.st_mtim.tv_sec))
        .arg(qint64(file.st_mtim.tv_nsec))
        .arg(qint64(file.st_ctim.tv_sec))
        .arg(qint64(file.st_ctim.tv_nsec));
}

bool isDatabaseFileKnownSound(const QString &path) {
    QFile record(soundRecordPath(path));
    if (!record.open(QIODevice::ReadOnly))
        return false;
    const std::optional<QString> state = databaseFileState(path);
    // The whole text must match, so a shortened record or an unknown current state counts as not
    // known sound.
    return state && QString::fromUtf8(record.read(1024)) == *state;
}

void recordSoundDatabaseFile(const QString &path, const QString &state) {
    // Written in place: a record cut short names no state.
    QFile record(soundRecordPath(path));
    if (record.open(QIODevice::WriteOnly | QIODevice::Truncate))
        record.write(state.toUtf8());
}

std::optional<QString> setDamagedDatabaseFileAside(const QString &path) {
    const QString aside =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    for (const QString &suffix : logSuffixes) {
        // Each suffix goes after the new name, so "x-wal" becomes "x.damaged-<time>-wal" and
        // SQLite can still pair the log with the moved database.
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, aside + suffix))
            return std::nullopt;
    }
    return aside;
}

void removeOrphanedDatabaseLog(const QString &path) {
    // A database with content keeps its log, which may hold committed transactions not yet copied
    // into the main file.
    const QFileInfo file(path);
    if (file.exists() && file.size() > 0)
        return;
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace orvex
