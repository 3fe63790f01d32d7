/*
 * Stores blobs as plain files in one folder, checking each name before it becomes a path. A write
 * copies into a hidden temporary file, flushes it, renames it over the destination and then
 * flushes the folder, or leaves that last flush to a write batch. The copy keeps holes of sparse
 * files and reports progress to the calling thread's monitor, which can stop it. Failures in
 * writing, reading and removing surface as ChangeLogStoreError, while the lookups simply leave out
 * what is not there.
 */
#include "OrvexFoundation/KeyValueStore/BlobFolder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "OrvexFoundation/KeyValueStore/BlobCopyMonitor.h"
#include "OrvexFoundation/KeyValueStore/BlobWriteBatch.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"

namespace orvex::detail {

namespace {

using Case = ChangeLogStoreError::Case;

[[noreturn]] void fail(Case errorCase, const QString &detail) {
    throw ChangeLogStoreError(errorCase, detail);
}

// Stopped is kept apart from failed so that write can say in its error that the copy was ended on
// request.
enum class CopyResult { copied, failed, stopped };

/// Copies `length` bytes from `offset` of one descriptor to the same offset
/// of the other, in pieces of a fixed size, telling the thread's copy
/// monitor after each piece how far the whole file of `size` bytes is.
CopyResult copyRange(int from, int to, off_t offset, off_t length, off_t size) {
    static constexpr qint64 pieceSize = 1 << 20;
    // A short range gets a buffer of its own length, and a long one gets a single piece that is
    // reused. Uninitialized memory is fine because only the bytes pread delivered are written.
    QByteArray buffer(int(std::min<qint64>(pieceSize, std::max<off_t>(length, 1))), Qt::Uninitialized);
    while (length > 0) {
        const ssize_t count = ::pread(from, buffer.data(), size_t(std::min<off_t>(length, buffer.size())), offset);
        // A signal interrupted the call before it read anything, so the same piece is tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)   // the file got shorter meanwhile: copy what there was
            return count == 0 ? CopyResult::copied : CopyResult::failed;
        // pwrite may take fewer bytes than offered, so it is repeated from where it stopped until
        // the piece is complete.
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = ::pwrite(to, buffer.constData() + written, size_t(count - written), offset + written);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                return CopyResult::failed;
            written += step;
        }
        // With full reads, a 2.5 MiB file without holes has pieces ending at 1, 2 and 2.5 MiB. The
        // first two are reported here; at the third, offset equals size and copyContent reports
        // it.
        offset += count;
        length -= count;
        // The whole file's end is told once, by the caller.
        if (offset < size && !BlobCopyMonitor::report(qint64(offset), qint64(size)))
            return CopyResult::stopped;
    }
    return CopyResult::copied;
}

/// Copies the file's content, data ranges only: a hole of a sparse file
/// stays a hole (a file of gigabytes of nothing takes no room and no time).
/// Reads and writes a megabyte at a time, however large the file.
CopyResult copyContent(int from, int to) {
    struct stat status {};
    if (::fstat(from, &status) != 0)
        return CopyResult::failed;
    const off_t size = status.st_size;
    off_t position = 0;
    while (position < size) {
        // Finds the next data at or after position. In a 10 MiB file with data only in its first
        // and last MiB, the first pass copies 0 to 1 MiB, and the second jumps to 9 MiB and ends
        // at 10.
        off_t data = ::lseek(from, position, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;   // only a hole is left
            data = position;   // no hole support: copy everything
        }
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0)
            hole = size;
        // The range is capped at the size read at the start, so a file that grows during the copy
        // is not followed past it.
        const CopyResult range = copyRange(from, to, data, std::min(hole, size) - data, size);
        if (range != CopyResult::copied)
            return range;
        position = hole;
    }
    // Skipped holes write nothing, so a file ending in a hole would come out too short; setting
    // the length restores it.
    if (::ftruncate(to, size) != 0)
        return CopyResult::failed;
    // Also the only report for an empty file, as (0, 0). A handler can still stop the copy at this
    // point.
    return BlobCopyMonitor::report(qint64(size), qint64(size)) ? CopyResult::copied : CopyResult::stopped;
}

} // namespace

bool BlobFolder::isValidBlobPath(const QString &relativePath) {
    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('.')))
        return false;   // also ".", ".." and hidden files
    for (const QChar character : relativePath) {
        if (character == QLatin1Char('/') || character == QLatin1Char('\\') || character.unicode() == 0)
            return false;
    }
    // The limit counts bytes, not characters: 100 characters of three bytes each are 300 bytes and
    // refused. Unpaired surrogates are refused because the conversion would replace them, and
    // different names could then mean the same file.
    return relativePath.isValidUtf16() && relativePath.toUtf8().size() <= 255;
}

// Gives the path whether or not the blob exists; write, remove and read go through it so that a
// bad name throws before the disk is touched.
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
    // The names are collected before the first call, so block may add or remove blobs without
    // disturbing the loop.
    for (const QString &name : blobPaths())
        block(name);
}

// A rename or removal changes the folder itself, so the folder's own descriptor is synced. This is
// best effort: a folder that cannot be opened is passed over without an error.
void BlobFolder::flushFolder(const QString &folderPath) {
    const int descriptor = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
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

    // The temporary file lies in the blob folder because a rename works only within one file
    // system. Its leading dot keeps it out of blobPaths and apart from every valid blob name.
    // Until the rename succeeds, a throw below lets QTemporaryFile delete it.
    QTemporaryFile incoming(m_folderPath + QStringLiteral("/.incoming-XXXXXX"));
    if (!incoming.open())
        fail(Case::blobFailure, m_folderPath + QStringLiteral(": ") + incoming.errorString());
    switch (copyContent(source.handle(), incoming.handle())) {
    case CopyResult::copied:
        break;
    case CopyResult::failed:
        fail(Case::blobFailure, destination + QStringLiteral(": the content could not be copied from ") + sourcePath);
    case CopyResult::stopped:
        fail(Case::blobFailure, destination + QStringLiteral(": the copy from ") + sourcePath +
                                    QStringLiteral(" was stopped"));
    }
    // The content must reach the disk before the rename; otherwise a power loss could leave the
    // blob's name on incomplete data.
    if (::fsync(incoming.handle()) != 0)
        fail(Case::blobFailure, destination + QStringLiteral(": the content could not be written to disk"));
    // A plain rename replaces an existing blob in one step; QFile::rename
    // would refuse to replace it.
    if (std::rename(QFile::encodeName(incoming.fileName()).constData(), QFile::encodeName(destination).constData()) != 0)
        fail(Case::blobFailure, destination + QStringLiteral(": the blob could not be put in place"));
    // The file now belongs to the store under its new name, so the temporary object must no longer
    // try to delete it.
    incoming.setAutoRemove(false);
    // When the batch takes the flush over, many writes can share one; otherwise it happens here.
    if (!BlobWriteBatch::deferFolderFlush(m_folderPath))
        flushFolder(m_folderPath);
}

void BlobFolder::remove(const QString &relativePath) const {
    const QString path = checkedPath(relativePath);
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link itself is checked as
    // well and still gets removed.
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isDir() || !QFile::remove(path))
        fail(Case::blobFailure, QStringLiteral("cannot remove ") + path);
    // Unlike write, a removal flushes at once and does not ask the batch.
    flushFolder(m_folderPath);
}

QByteArray BlobFolder::read(const QString &relativePath) const {
    const QString path = checkedPath(relativePath);
    if (!QFileInfo(path).isFile())
        fail(Case::blobNotFound, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(Case::blobFailure, path + QStringLiteral(": ") + file.errorString());
    QByteArray data = file.readAll();
    // readAll returns what it got even when reading fails, so the error state is checked before
    // the data is handed out.
    if (file.error() != QFileDevice::NoError)
        fail(Case::blobFailure, path + QStringLiteral(": ") + file.errorString());
    return data;
}

} // namespace orvex::detail
