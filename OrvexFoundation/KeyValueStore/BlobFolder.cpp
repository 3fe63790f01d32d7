#include "OrvexFoundation/KeyValueStore/BlobFolder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"

namespace orvex::detail {

namespace {

using Case = ChangeLogStoreError::Case;

[[noreturn]] void fail(Case errorCase, const QString &detail) {
    throw ChangeLogStoreError(errorCase, detail);
}

/// Makes a rename in `folder` survive a power loss.
void syncFolder(const QString &folder) {
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

bool BlobFolder::isValidBlobPath(const QString &relativePath) {
    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('.')))
        return false;   // also ".", ".." and hidden files
    for (const QChar character : relativePath) {
        if (character == QLatin1Char('/') || character == QLatin1Char('\\') || character.unicode() == 0)
            return false;
    }
    return relativePath.isValidUtf16() && relativePath.toUtf8().size() <= 255;
}

QString BlobFolder::checkedPath(const QString &relativePath) const {
    if (!isValidBlobPath(relativePath))
        fail(Case::invalidBlobPath, QStringLiteral("\"%1\"").arg(relativePath));
    return m_folderPath + QLatin1Char('/') + relativePath;
}

std::optional<QString> BlobFolder::absolutePath(const QString &relativePath) const {
    if (!isValidBlobPath(relativePath))
        return std::nullopt;
    const QString path = m_folderPath + QLatin1Char('/') + relativePath;
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return path;
}

QStringList BlobFolder::blobPaths() const {
    QStringList names = QDir(m_folderPath).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // Hidden files are blobs being written (or left from an interrupted write).
    names.removeIf([](const QString &name) { return name.startsWith(QLatin1Char('.')); });
    return names;
}

QStringList BlobFolder::absolutePathsWithPrefix(const QString &prefix) const {
    QStringList paths;
    for (const QString &name : blobPaths()) {
        if (name.startsWith(prefix))
            paths.append(m_folderPath + QLatin1Char('/') + name);
    }
    return paths;
}

void BlobFolder::enumerateBlobPaths(const std::function<void(const QString &)> &block) const {
    for (const QString &name : blobPaths())
        block(name);
}

void BlobFolder::write(const QString &sourcePath, const QString &relativePath) const {
    const QString destination = checkedPath(relativePath);
    QFile source(sourcePath);
    if (!QFileInfo(sourcePath).isFile())
        fail(Case::blobNotFound, QStringLiteral("no file at ") + sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        fail(Case::blobFailure, sourcePath + QStringLiteral(": ") + source.errorString());
    if (!QDir().mkpath(m_folderPath))
        fail(Case::blobFailure, QStringLiteral("cannot make the folder ") + m_folderPath);

    QTemporaryFile incoming(m_folderPath + QStringLiteral("/.incoming-XXXXXX"));
    if (!incoming.open())
        fail(Case::blobFailure, m_folderPath + QStringLiteral(": ") + incoming.errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 count = source.read(buffer.data(), buffer.size());
        if (count < 0)
            fail(Case::blobFailure, sourcePath + QStringLiteral(": ") + source.errorString());
        if (count == 0)
            break;
        if (incoming.write(buffer.constData(), count) != count)
            fail(Case::blobFailure, destination + QStringLiteral(": ") + incoming.errorString());
    }
    if (!incoming.flush() || ::fsync(incoming.handle()) != 0)
        fail(Case::blobFailure, destination + QStringLiteral(": the content could not be written to disk"));
    // A plain rename replaces an existing blob in one step; QFile::rename
    // would refuse to replace it.
    if (std::rename(QFile::encodeName(incoming.fileName()).constData(), QFile::encodeName(destination).constData()) != 0)
        fail(Case::blobFailure, destination + QStringLiteral(": the blob could not be put in place"));
    incoming.setAutoRemove(false);
    syncFolder(m_folderPath);
}

void BlobFolder::remove(const QString &relativePath) const {
    const QString path = checkedPath(relativePath);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isDir() || !QFile::remove(path))
        fail(Case::blobFailure, QStringLiteral("cannot remove ") + path);
    syncFolder(m_folderPath);
}

QByteArray BlobFolder::read(const QString &relativePath) const {
    const QString path = checkedPath(relativePath);
    if (!QFileInfo(path).isFile())
        fail(Case::blobNotFound, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(Case::blobFailure, path + QStringLiteral(": ") + file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(Case::blobFailure, path + QStringLiteral(": ") + file.errorString());
    return data;
}

} // namespace orvex::detail
