#include "Platform/FileSystem/AtomicFileWrite.h"

#include <QFile>
#include <QSaveFile>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *errorText) {
    // Unbuffered, so that a short write shows in write()'s count: a buffered
    // one fails only in commit()'s flush, and commit() still puts the short
    // copy in place of the good file.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(data) == data.size() && file.commit())
        return true;
    if (errorText)
        *errorText = file.errorString();
    file.cancelWriting();
    return false;
}

bool writeFileAtomicallyWithoutFlush(const QString &path, const QByteArray &data, QString *errorText) {
    // A hidden name beside the file, so the rename stays on one file system
    // and a sync tool passes it over.
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    const QString temporary = path.left(slash + 1) + QStringLiteral(".") + path.mid(slash + 1) + QStringLiteral(".")
                              + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    QFile file(temporary);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) && file.write(data) == data.size()) {
        file.close();
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0)
            return true;
        if (errorText)
            *errorText = QString::fromLocal8Bit(std::strerror(errno));
    } else if (errorText) {
        *errorText = file.errorString();
    }
    file.close();
    QFile::remove(temporary);
    return false;
}

} // namespace platform
