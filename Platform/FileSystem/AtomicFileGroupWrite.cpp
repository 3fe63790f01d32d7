#include "Platform/FileSystem/AtomicFileGroupWrite.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Platform/FileSystem/AtomicFileWrite.h"

namespace platform {

namespace {

/// One file of the group: its data in a file without a name yet (-1 when
/// the file system cannot make one: it is then written the usual way).
struct AtomicGroupFile {
    int descriptor = -1;
    int error = 0;
};

bool atomicGroupWriteAll(int descriptor, const QByteArray &bytes) {
    const char *next = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(descriptor, next, size_t(remaining));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        next += written;
        remaining -= written;
    }
    return true;
}

void atomicGroupClose(std::vector<AtomicGroupFile> &group) {
    for (AtomicGroupFile &file : group) {
        if (file.descriptor >= 0)
            ::close(file.descriptor);
        file.descriptor = -1;
    }
}

} // namespace

qsizetype writeFilesAtomicallyInOrder(const QList<std::pair<QString, QByteArray>> &files, QString *errorText) {
    const auto fail = [&](int error, const QString &reason) {
        if (errorText)
            *errorText = reason;
        errno = error;
    };
    std::vector<AtomicGroupFile> group(size_t(files.size()));
    // The data of each in a file of no name, in the folder it goes to.
    for (qsizetype index = 0; index < files.size(); ++index) {
        const QByteArray folder = QFile::encodeName(QFileInfo(files.at(index).first).absolutePath());
        const int descriptor = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor < 0)
            continue;   // written the usual way when its turn comes
        group[size_t(index)].descriptor = descriptor;
        if (!atomicGroupWriteAll(descriptor, files.at(index).second)) {
            const int error = errno;
            atomicGroupClose(group);
            fail(error, QString::fromLocal8Bit(std::strerror(error)));
            return 0;
        }
    }
    // Flushed side by side: the file system takes them to disk in one go.
    std::vector<std::thread> helpers;
    for (size_t index = 1; index < group.size(); ++index)
        if (group[index].descriptor >= 0)
            helpers.emplace_back([&file = group[index]] { file.error = ::fdatasync(file.descriptor) == 0 ? 0 : errno; });
    if (!group.empty() && group[0].descriptor >= 0)
        group[0].error = ::fdatasync(group[0].descriptor) == 0 ? 0 : errno;
    for (std::thread &helper : helpers)
        helper.join();
    for (const AtomicGroupFile &file : group) {
        if (file.error != 0) {
            atomicGroupClose(group);
            fail(file.error, QString::fromLocal8Bit(std::strerror(file.error)));
            return 0;
        }
    }
    // Named in order. A name taken already (a file written again) or a file
    // that got no unnamed file is written the usual way, which replaces.
    for (qsizetype index = 0; index < files.size(); ++index) {
        AtomicGroupFile &file = group[size_t(index)];
        const QString &path = files.at(index).first;
        if (file.descriptor >= 0) {
            const QByteArray source = "/proc/self/fd/" + QByteArray::number(file.descriptor);
            const int linked = ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_FOLLOW);
            ::close(file.descriptor);
            file.descriptor = -1;
            if (linked == 0)
                continue;
        }
        QString reason;
        if (!writeFileAtomically(path, files.at(index).second, &reason)) {
            const int error = errno;
            atomicGroupClose(group);
            fail(error, reason);
            return index;
        }
    }
    return files.size();
}

} // namespace platform
