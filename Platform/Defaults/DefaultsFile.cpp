/*
 * Keeps a parsed copy of a property-list dictionary in memory and brings it in line with the disk
 * before each read or change. Reads take the instance's mutex, let revalidateLocked compare file
 * identities, and parse only on a difference. modify takes the mutex first and the lock file
 * second, refreshes the copy, lets the callback edit a duplicate and hands that to writeLocked.
 * The methods ending in Locked expect m_mutex to be held already; it is not recursive, so they
 * must not call the public methods that take it.
 */
#include "Platform/Defaults/DefaultsFile.h"

#include "Platform/FileSystem/AtomicFileWrite.h"

#include "Platform/Values/PropertyList.h"
#include "Platform/Values/Value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDefaults, "ondrix.platform.defaults")

namespace platform {

namespace {

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Widening to qint64 comes before the multiplication, so a 32-bit tv_sec cannot overflow it: 2 s
// and 5 ns give 2000000005.
qint64 nanoseconds(const timespec &time) {
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

/// An exclusive flock() on a lock file, held for the object's lifetime.
class ExclusiveFileLock {
public:
    // Blocks until the lock is granted, with no timeout. The lock sits on a file of its own
    // because a rename gives the defaults path a new inode, and a lock on the old inode would not
    // hold back later writers.
    explicit ExclusiveFileLock(const QString &path) {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            // A signal can interrupt the wait, which is then started again. After another error
            // the descriptor is given up, and -1 makes isLocked() false and the destructor do
            // nothing.
            if (errno != EINTR) {
                m_error = errno;
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~ExclusiveFileLock() {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor a second time.
    ExclusiveFileLock(const ExclusiveFileLock &) = delete;
    ExclusiveFileLock &operator=(const ExclusiveFileLock &) = delete;

    [[nodiscard]] bool isLocked() const { return m_fd >= 0; }
    [[nodiscard]] int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// Identity is a private nested type of DefaultsFile, so the member functions pass it in as a
// template argument. The values fill its fields in declaration order; the leading true keeps a
// default-made Identity from ever equalling that of an existing file.
template <typename Identity>
Identity identityOf(const struct stat &status) {
    return Identity{true,
                    quint64(status.st_dev),
                    quint64(status.st_ino),
                    qint64(status.st_size),
                    nanoseconds(status.st_mtim),
                    nanoseconds(status.st_ctim)};
}

} // namespace

std::shared_ptr<DefaultsFile> DefaultsFile::forPath(const QString &path) {
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<DefaultsFile>> files;
    // Cleaning makes "/a/./b" and "/a/b" share one instance; symbolic links are not resolved.
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::lock_guard lock(mutex);
    // The reference points into the hash, so it is used only while the mutex is held. Entries are
    // not removed, so later callers find the same instance and its cached values.
    auto &file = files[cleanPath];
    if (!file)
        file = std::make_shared<DefaultsFile>(cleanPath);
    return file;
}

DefaultsFile::DefaultsFile(QString path) : m_path(std::move(path)) {}

QVariantMap DefaultsFile::values() {
    std::lock_guard lock(m_mutex);
    // The result is not needed here: after a failed stat or open the earlier values are still in
    // place, and contents that did not parse have left an empty map.
    revalidateLocked();
    return m_values;
}

QVariant DefaultsFile::value(const QString &key) {
    std::lock_guard lock(m_mutex);
    revalidateLocked();
    return m_values.value(key);
}

bool DefaultsFile::revalidate() {
    std::lock_guard lock(m_mutex);
    return revalidateLocked();
}

// False has two meanings, which modify tells apart by m_isUnreadable. When set, the contents last
// read were no dictionary; when clear, the file could not be examined or opened just now and
// m_values still holds what was read before.
bool DefaultsFile::revalidateLocked() {
    const QByteArray encodedPath = QFile::encodeName(m_path);
    struct stat info {};
    if (::stat(encodedPath.constData(), &info) != 0) {
        const int error = errno;
        // A missing file is a normal state that holds no defaults, so it counts as success.
        if (error == ENOENT || error == ENOTDIR) {
            m_values.clear();
            m_identity = {};
            m_isUnreadable = false;
            return true;
        }
        qCWarning(lcDefaults).noquote() << "Cannot examine the defaults file" << m_path << "-" << errorText(error);
        return false;
    }
    // The earlier verdict is repeated, so a malformed file keeps giving false without being parsed
    // and logged on each access.
    if (identityOf<Identity>(info) == m_identity)
        return !m_isUnreadable;

    // Read through one descriptor, so that the identity kept belongs to the
    // bytes read even when another process replaces the file meanwhile.
    const int fd = ::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return revalidateLocked();  // removed since the stat
        qCWarning(lcDefaults).noquote() << "Cannot read the defaults file" << m_path << "-" << errorText(error);
        return false;
    }
    QFile file;
    if (::fstat(fd, &info) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        qCWarning(lcDefaults).noquote() << "Cannot read the defaults file" << m_path;
        return false;
    }
    const QByteArray bytes = file.readAll();
    m_identity = identityOf<Identity>(info);
    m_isUnreadable = false;
    m_values.clear();
    if (bytes.isEmpty())
        return true;  // an empty file holds no defaults yet
    try {
        // A well-formed list whose root is, say, an array goes to the same handler as malformed
        // bytes.
        const QVariant contents = readPropertyList(bytes);
        if (contents.typeId() != QMetaType::QVariantMap)
            throw Error(QStringLiteral("UserDefaults"), 0, QStringLiteral("the property list is not a dictionary"));
        m_values = contents.toMap();
    } catch (const Error &error) {
        m_isUnreadable = true;
        qCWarning(lcDefaults).noquote()
            << "The defaults file" << m_path << "cannot be read and counts as empty:" << error.description()
            << "- it is kept beside as \".unreadable\" at the next write";
    }
    return !m_isUnreadable;
}

bool DefaultsFile::modify(const std::function<void(QVariantMap &values)> &change) {
    std::lock_guard lock(m_mutex);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcDefaults).noquote() << "Cannot make the defaults folder" << folder;
        return false;
    }
    // Declared after the mutex guard, so it is released before it, and only once writeLocked has
    // returned.
    ExclusiveFileLock fileLock(m_path + QStringLiteral(".lock"));
    if (!fileLock.isLocked()) {
        qCWarning(lcDefaults).noquote() << "Cannot lock the defaults file" << m_path << "-"
                                        << errorText(fileLock.error());
        return false;
    }
    // Merge with what is on disk now, not with what this process read last.
    if (!revalidateLocked() && !m_isUnreadable)
        return false;  // present but unreadable for now: writing would lose it
    // The callback gets a duplicate, so m_values goes on describing the disk if the write fails.
    QVariantMap updated = m_values;
    change(updated);
    // Equal dictionaries spare the disk a write. An unreadable file is replaced even when the
    // callback changed nothing.
    if (!m_isUnreadable && dictionariesEqual(updated, m_values))
        return true;
    return writeLocked(updated);
}

bool DefaultsFile::writeLocked(const QVariantMap &values) {
    QByteArray bytes;
    // Encoding comes before any step on disk, so a value without a property-list form leaves the
    // files as they are.
    try {
        bytes = writePropertyList(values, PropertyListFormat::binary);
    } catch (const Error &error) {
        qCWarning(lcDefaults).noquote() << "Cannot write the defaults file" << m_path << "-" << error.description();
        return false;
    }
    if (m_isUnreadable) {
        // Keep what could not be read rather than overwrite it.
        const QString aside = m_path + QStringLiteral(".unreadable");
        QFile::remove(aside);
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0) {
            qCWarning(lcDefaults).noquote() << "Cannot keep the unreadable defaults file" << m_path << "aside -"
                                            << errorText(errno);
            return false;
        }
    }
    QString reason;
    if (!writeFileAtomically(m_path, bytes, &reason)) {
        qCWarning(lcDefaults).noquote() << "Cannot write the defaults file" << m_path << "-" << reason;
        m_identity = {};  // read again next time, whatever is there
        return false;
    }
    // Read back our own identity (other writers wait for our lock), so the
    // next read need not parse the file again.
    m_values = values;
    m_isUnreadable = false;
    // Cleared before the stat: should that fail, the empty identity matches no existing file and
    // the next access reads it again.
    m_identity = {};
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) == 0)
        m_identity = identityOf<Identity>(info);
    return true;
}

} // namespace platform
