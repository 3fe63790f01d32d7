#include "ImportExport/FileWrapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDevice>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "OrvexFoundation/Core/Error.h"
#include "Platform/FileSystem/AtomicFileWrite.h"

namespace ondrix {

namespace {

[[noreturn]] void throwFileWrapperError(const QString &path, const QString &reason) {
    throw orvex::Error(QStringLiteral("FileWrapper"), 0, reason + QStringLiteral(": ") + path);
}

/// Puts the freshly written `from` where `to` is. A folder cannot be renamed
/// over a non-empty folder, so an existing target is exchanged with the new
/// one in one step and the old one removed afterwards.
void replaceFileWrapperTarget(const QString &from, const QString &to) {
    const QByteArray fromPath = QFile::encodeName(from);
    const QByteArray toPath = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, fromPath.constData(), AT_FDCWD, toPath.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EEXIST)
        throwFileWrapperError(to, QString::fromLocal8Bit(std::strerror(errno)));
    if (::renameat2(AT_FDCWD, fromPath.constData(), AT_FDCWD, toPath.constData(), RENAME_EXCHANGE) != 0)
        throwFileWrapperError(to, QString::fromLocal8Bit(std::strerror(errno)));
    // `from` now holds what was at the target.
    const QFileInfo old(from);
    if (old.isDir() && !old.isSymLink())
        QDir(from).removeRecursively();
    else
        QFile::remove(from);
}

} // namespace

FileWrapper FileWrapper::directory(const QMap<QString, FileWrapper> &children) {
    FileWrapper wrapper{QByteArray()};
    wrapper.m_isDirectory = true;
    wrapper.m_children = children;
    return wrapper;
}

bool FileWrapper::isSafeChildName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void FileWrapper::write(const QString &path) const {
    if (!m_isDirectory) {
        QString reason;
        if (!platform::writeFileAtomically(path, m_contents, &reason))
            throw orvex::Error(QStringLiteral("FileWrapper"), int(QFileDevice::WriteError), reason);
        return;
    }
    // The folder is written beside its target under a name no one else
    // uses, then put in place in one step.
    const QFileInfo target(path);
    const QString staging = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
                            QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    try {
        writeTree(staging);
        replaceFileWrapperTarget(staging, target.absoluteFilePath());
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
}

void FileWrapper::writeTree(const QString &path) const {
    if (!m_isDirectory) {
        QFile file(path);
        // Flushed to the disk before the folder is put in place, so a crash
        // just after the write reports success loses nothing.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(m_contents) != m_contents.size() ||
            !file.flush() || ::fsync(file.handle()) != 0)
            throwFileWrapperError(path, file.errorString());
        return;
    }
    if (!QDir().mkdir(path))
        throwFileWrapperError(path, QStringLiteral("cannot make the folder"));
    for (auto child = m_children.cbegin(); child != m_children.cend(); ++child) {
        if (!isSafeChildName(child.key()))
            throwFileWrapperError(path, QStringLiteral("unsafe file name ") + child.key());
        child.value().writeTree(path + QLatin1Char('/') + child.key());
    }
}

} // namespace ondrix
