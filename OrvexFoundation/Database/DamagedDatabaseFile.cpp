#include "OrvexFoundation/Database/DamagedDatabaseFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include "OrvexFoundation/Database/SQLiteError.h"

namespace orvex {

namespace {

const QString logSuffixes[] = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

} // namespace

bool isDamagedDatabaseError(const SQLiteError &error) {
    return error.resultCode() == SQLITE_NOTADB || error.resultCode() == SQLITE_CORRUPT;
}

std::optional<QString> setDamagedDatabaseFileAside(const QString &path) {
    const QString aside =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    for (const QString &suffix : logSuffixes) {
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, aside + suffix))
            return std::nullopt;
    }
    return aside;
}

void removeOrphanedDatabaseLog(const QString &path) {
    const QFileInfo file(path);
    if (file.exists() && file.size() > 0)
        return;
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace orvex
