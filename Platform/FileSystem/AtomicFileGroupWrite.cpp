#include "Platform/FileSystem/AtomicFileGroupWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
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

qsizetype writeFilesAtomicallyInOrder(const QList<std::pair<QString, QByteArray>> &files, QString *errorText, qsizetype *failed) {
    const auto fail = [&](qsizetype index, int error, const QString &reason) {
        if (errorText)
            *errorText = reason;
        if (failed)
            *failed = index;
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
            fail(index, error, QString::fromLocal8Bit(std::strerror(error)));
            return 0;
        }
    }
    // Flushed side by side: the file system takes them to disk in one go.
    const auto flush = [](AtomicGroupFile &file) { file.error = ::fdatasync(file.descriptor) == 0 ? 0 : errno; };
    std::vector<std::thread> helpers;
    for (size_t index = 1; index < group.size(); ++index) {
        if (group[index].descriptor < 0)
            continue;
        try {
            helpers.emplace_back(flush, std::ref(group[index]));
        } catch (const std::system_error &) {
            flush(group[index]);   // no thread to spare: flushed here
        }
    }
    if (!group.empty() && group[0].descriptor >= 0)
        flush(group[0]);
    for (std::thread &helper : helpers)
        helper.join();
    for (size_t index = 0; index < group.size(); ++index) {
        const int error = group[index].error;
        if (error != 0) {
            atomicGroupClose(group);
            fail(qsizetype(index), error, QString::fromLocal8Bit(std::strerror(error)));
            return 0;
        }
    }
    // Named in order, replacing a file of that name. One that got no file
    // without a name, or could not be named so, is written the usual way.
    for (qsizetype index = 0; index < files.size(); ++index) {
        AtomicGroupFile &file = group[size_t(index)];
        const QString &path = files.at(index).first;
        if (file.descriptor >= 0) {
            const QByteArray source = "/proc/self/fd/" + QByteArray::number(file.descriptor);
            const QByteArray target = QFile::encodeName(path);
            bool placed = ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
            if (!placed && errno == EEXIST) {
                // A file replaced: named beside it first (hidden, as a save
                // file's), then renamed over it in one step.
                const int slash = int(path.lastIndexOf(QLatin1Char('/')));
                const QByteArray beside = QFile::encodeName(path.left(slash + 1) + QStringLiteral(".") + path.mid(slash + 1)
                                                            + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128)
                                                            + QStringLiteral(".tmp"));
                if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, beside.constData(), AT_SYMLINK_FOLLOW) == 0) {
                    placed = ::rename(beside.constData(), target.constData()) == 0;
                    if (!placed)
                        ::unlink(beside.constData());
                }
            }
            ::close(file.descriptor);
            file.descriptor = -1;
            if (placed)
                continue;
        }
        QString reason;
        if (!writeFileAtomically(path, files.at(index).second, &reason)) {
            const int error = errno;
            atomicGroupClose(group);
            fail(index, error, reason);
            return index;
        }
    }
    return files.size();
}

} // namespace platform
