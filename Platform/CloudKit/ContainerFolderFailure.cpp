/*
 * Picks the error for a failed write by testing causes in a fixed order, where the first match
 * decides even if several apply.
 */
#include "Platform/CloudKit/ContainerFolderFailure.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

CKError containerFolderFailure(const QString &folder, int errorNumber, const QString &failure) {
    const QFileInfo info(folder);
    // Tested first because the access check below also fails on a missing folder, which would then
    // be reported as read-only.
    if (!info.exists() || !info.isDir() || errorNumber == ENOENT || errorNumber == ENOTDIR)
        return CKError(CKError::Code::networkUnavailable, QStringLiteral("the container folder is missing: ") + folder);
    const QByteArray path = QFile::encodeName(folder);
    struct statvfs disk {};
    // When this call fails the struct stays zeroed, and its zero f_bavail would pass for a full
    // disk without the haveDisk guard.
    const bool haveDisk = ::statvfs(path.constData(), &disk) == 0;
    // Checked with the rights the process writes with, not its real ones.
    const bool writable = ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
    if (errorNumber == EROFS || errorNumber == EACCES || errorNumber == EPERM || (haveDisk && (disk.f_flag & ST_RDONLY))
        || !writable)
        return CKError(CKError::Code::permissionFailure, QStringLiteral("the container folder is read-only: ") + folder);
    // A user's quota can run out while the disk still has free blocks, so EDQUOT counts even when
    // f_bavail is above zero.
    if (errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG || (haveDisk && disk.f_bavail == 0))
        return CKError(CKError::Code::quotaExceeded, QStringLiteral("no space is left for the container folder: ") + folder);
    return CKError(CKError::Code::networkFailure, failure + QStringLiteral(" in the container folder ") + folder);
}

} // namespace platform
