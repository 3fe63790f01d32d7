#pragma once
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Damage done to the files a library derives, as a disk or another program
// might leave them.
namespace testsupport {

/// Overwrites the start of a file (an SQLite file's header) with garbage.
inline bool overwriteFileStart(const QString &path, qint64 length = 100) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.write(QByteArray(length, char(0xA5))) == length;
}

/// Overwrites the second page of an SQLite file, the first after its header
/// and schema, with garbage: damage that opening the file does not see.
inline bool overwriteSecondSQLitePage(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return false;
    qint64 pageSize = (qint64(quint8(header.at(16))) << 8) | qint64(quint8(header.at(17)));
    if (pageSize == 1)
        pageSize = 65536;
    return file.size() >= 2 * pageSize && file.seek(pageSize) && file.write(QByteArray(pageSize, char(0xA5))) == pageSize;
}

/// Copies a library folder whole (hidden files included), so that each case
/// of a table damages a copy of one library made once.
inline bool copiedFolder(const QString &from, const QString &to) {
    QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    if (!QDir().mkpath(to))
        return false;
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(entry.filePath()));
        if (entry.isDir() ? QDir().mkpath(target) : QFile::copy(entry.filePath(), target))
            continue;
        // SQLite's passing files (a rollback journal, a shared-memory index)
        // may go between the listing and the copy; what is gone was no part
        // of the library.
        if (!QFileInfo::exists(entry.filePath()))
            continue;
        return false;
    }
    return true;
}

} // namespace testsupport
