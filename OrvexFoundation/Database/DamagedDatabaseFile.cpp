#include "OrvexFoundation/Database/DamagedDatabaseFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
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
        SQLiteStatement check = database.prepare(QStringLiteral("PRAGMA quick_check(1)"));
        if (!check.step())
            return QStringLiteral("the check of its pages gave no answer");
        const QString answer = check.text(0);
        if (answer != QLatin1String("ok"))
            return answer;
    } catch (const SQLiteError &error) {
        if (isDamagedDatabaseError(error))
            return error.description();
    }
    return std::nullopt;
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
