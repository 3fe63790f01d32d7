/*
 * Keeps one inotify watch per folder and translates the kernel's events, which carry only a watch
 * number and an item name, into full paths. Two hashes tie watch numbers to paths and back;
 * addWatch() and forgetWatch() keep them in step. addRoot() watches a tree through watchTree(),
 * and readChanges() then adds and drops watches as it reads of folders appearing and leaving.
 * Changes gather in m_changes, also those reported during addRoot(), and leave with the next
 * readChanges(). Nothing here locks, so calls must not overlap.
 */
#include "Platform/FileSystem/InotifyWatcher.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFileEvents, "ondrix.platform.fileevents")

namespace platform {

namespace {

// IN_ONLYDIR makes adding a watch fail with ENOTDIR for anything but a folder; IN_EXCL_UNLINK ends
// events for items already unlinked but still held open.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isRealDirectory(const QString &path) {
    // lstat() does not follow links, so a link to a folder gives false, as does a path that no
    // longer exists.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

InotifyWatcher::InotifyWatcher(std::size_t maximumWatches) : m_maximumWatches(maximumWatches) {
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        // Copied at once, because the logging calls may overwrite errno.
        const int error = errno;
        qCWarning(lcFileEvents).noquote() << "Cannot watch for file changes:" << errorText(error)
                                          << (error == EMFILE ? "(raise fs.inotify.max_user_instances)" : "");
    }
}

InotifyWatcher::~InotifyWatcher() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InotifyWatcher::addRoot(const QString &path) {
    if (!isValid())
        return false;
    const QString root = QDir::cleanPath(QDir(path).absolutePath());
    // Roots follow a symbolic link given as the root itself; below it, links
    // are reported as items and never followed.
    const int watch = addWatch(root, true);
    if (watch < 0)
        return false;
    if (!m_roots.contains(root))
        m_roots.append(root);
    watchTree(root, Scan::quiet);
    return true;
}

int InotifyWatcher::addWatch(const QString &path, bool isRoot) {
    int watch = -1;
    // Preset so that reaching m_maximumWatches, where the kernel is not asked at all, takes the
    // same branch as the kernel's own limit.
    int error = ENOSPC;
    if (static_cast<std::size_t>(m_pathsByWatch.size()) < m_maximumWatches) {
        watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(),
                                    folderEvents | (isRoot ? 0 : IN_DONT_FOLLOW));
        error = errno;
    }
    if (watch < 0) {
        if (error == ENOSPC) {
            // The warning is logged once per watcher, while the rescan report below is made for
            // each subfolder that gets no watch.
            if (!m_hasWarnedAboutLimit) {
                m_hasWarnedAboutLimit = true;
                qCWarning(lcFileEvents).noquote()
                    << "Cannot watch" << path
                    << "for changes: the limit of inotify watches is reached (raise fs.inotify.max_user_watches);"
                       " changes in folders beyond the limit are reported only as needing a rescan";
            }
            if (!isRoot)
                report(path, path, FileEventFlag::rescanNeeded);
        } else if (isRoot || (error != ENOENT && error != ENOTDIR)) {
            // A subfolder that vanished before its watch was added was
            // reported removed by its parent already.
            qCWarning(lcFileEvents).noquote() << "Cannot watch" << path << "for changes:" << errorText(error);
        }
        return -1;
    }
    // The same folder reached by a second path (a bind mount, nested roots)
    // keeps its first path and is not listed again.
    if (!m_pathsByWatch.contains(watch)) {
        m_pathsByWatch.insert(watch, path);
        m_watchesByPath.insert(path, watch);
    }
    return watch;
}

void InotifyWatcher::watchTree(const QString &path, Scan scan) {
    // Breadth first, without recursion: trees may be deep.
    QList<QString> pending{path};
    QSet<int> listed;
    bool isFirst = true;
    while (!pending.isEmpty()) {
        const QString folder = pending.takeFirst();
        int watch = -1;
        // The starting folder may already have its watch, from addRoot() for instance, but still
        // has to be listed. Later folders that were known are skipped unless this is a resync.
        if (isFirst && m_watchesByPath.contains(folder)) {
            watch = m_watchesByPath.value(folder);
        } else {
            // Asked before addWatch(), which records the path and would make each newly watched
            // folder look known.
            const bool wasKnown = m_watchesByPath.contains(folder);
            watch = addWatch(folder, false);
            if (watch < 0 || (wasKnown && scan != Scan::resync))
                continue;
        }
        isFirst = false;
        // Compares watches, not paths, because a folder reached by two paths has one watch and
        // should be listed once.
        if (watch < 0 || listed.contains(watch))
            continue;
        listed.insert(watch);

        // Listed only after the watch is in place: an item made in between shows up in the
        // listing, as an event or as both. The other order would leave a gap in which it is
        // missed.
        DIR *directory = ::opendir(QFile::encodeName(folder).constData());
        if (!directory)
            continue;
        while (const dirent *entry = ::readdir(directory)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const QString child = folder + QLatin1Char('/') + QFile::decodeName(entry->d_name);
            // Some file systems do not fill in d_type, hence the lstat() fallback. A link to a
            // folder counts as a file and is not entered.
            const bool isDirectory =
                entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && isRealDirectory(child));
            if (scan == Scan::reportContents) {
                report(child, folder,
                       FileEventFlag::created | (isDirectory ? FileEventFlag::isDirectory : FileEventFlag::isFile));
            }
            if (isDirectory)
                pending.append(child);
        }
        ::closedir(directory);
    }
}

void InotifyWatcher::unwatchTree(const QString &path) {
    // The slash keeps siblings apart: unwatching /data/photo must not touch /data/photos. Matches
    // are collected first because forgetWatch() changes the hash being walked.
    const QString prefix = path + QLatin1Char('/');
    QList<int> watches;
    for (auto it = m_pathsByWatch.cbegin(); it != m_pathsByWatch.cend(); ++it) {
        if (it.value() == path || it.value().startsWith(prefix))
            watches.append(it.key());
    }
    for (const int watch : watches) {
        ::inotify_rm_watch(m_fd, watch);  // its IN_IGNORED finds no entry any more
        forgetWatch(watch);
    }
}

void InotifyWatcher::forgetWatch(int watch) {
    const QString path = m_pathsByWatch.take(watch);
    // A folder removed and made again under the same name already has a new
    // watch for the path; keep that one.
    if (m_watchesByPath.value(path, -1) == watch)
        m_watchesByPath.remove(path);
}

void InotifyWatcher::handleOverflow() {
    // Creations and removals of folders may be among the lost events: drop the
    // watches of folders that are gone and watch the folders that are new.
    QList<int> gone;
    for (auto it = m_pathsByWatch.cbegin(); it != m_pathsByWatch.cend(); ++it) {
        // A root may be a symbolic link, which fails this check although its folder exists, so
        // roots are exempt.
        if (!isRealDirectory(it.value()) && !m_roots.contains(it.value()))
            gone.append(it.key());
    }
    for (const int watch : gone) {
        ::inotify_rm_watch(m_fd, watch);
        forgetWatch(watch);
    }
    for (const QString &root : std::as_const(m_roots)) {
        // A root without an entry of its own is not walked, but its rescan is still reported.
        if (m_watchesByPath.contains(root))
            watchTree(root, Scan::resync);
        report(root, root, FileEventFlag::rescanNeeded);
    }
}

void InotifyWatcher::report(const QString &path, const QString &folder, FileEventFlags flags) {
    m_changes.append(Change{path, folder, flags});
}

QList<InotifyWatcher::Change> InotifyWatcher::readChanges() {
    if (!isValid())
        return {};
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                qCWarning(lcFileEvents).noquote() << "Cannot read file changes:" << errorText(errno);
            break;
        }
        if (length == 0)
            break;
        for (const char *position = buffer; position < buffer + length;) {
            inotify_event event;
            std::memcpy(&event, position, sizeof event);
            const char *name = position + sizeof event;
            // Records vary in length: a 16-byte header with a len of 16 moves on by 32 bytes.
            // Advancing here lets each continue below go on to the next record.
            position += sizeof event + event.len;

            // Must precede the lookup: an overflow event carries watch -1, which has no path and
            // would be skipped.
            if (event.mask & IN_Q_OVERFLOW) {
                handleOverflow();
                continue;
            }
            const auto found = m_pathsByWatch.constFind(event.wd);
            if (found == m_pathsByWatch.cend())
                continue;
            // A copy, since the calls below may remove the hash entry it comes from.
            const QString folder = found.value();
            if (event.mask & IN_IGNORED) {
                forgetWatch(event.wd);
                continue;
            }
            // len includes padding with zero bytes, so the name ends at the first of them.
            const QString itemName = event.len > 0 ? QFile::decodeName(QByteArray(name, ::strnlen(name, event.len)))
                                                   : QString();
            if (itemName.isEmpty()) {
                // The watched folder itself: only a root's own fate is news,
                // a subfolder's is reported by its parent.
                if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && m_roots.contains(folder)) {
                    report(folder, folder, FileEventFlag::rootChanged);
                    // From here on the path is no longer a root, and a folder made there later is
                    // not picked up by this watcher.
                    m_roots.removeAll(folder);
                    unwatchTree(folder);
                }
                continue;
            }
            const QString path = folder + QLatin1Char('/') + itemName;
            const bool isDirectory = event.mask & IN_ISDIR;
            const FileEventFlags kind = isDirectory ? FileEventFlag::isDirectory : FileEventFlag::isFile;
            if (event.mask & IN_CREATE) {
                report(path, folder, FileEventFlag::created | kind);
                if (isDirectory)
                    watchTree(path, Scan::reportContents);
            }
            if (event.mask & IN_MOVED_FROM) {
                report(path, folder, FileEventFlag::renamed | kind);
                // A watch follows the folder itself, not its name, and would go on reporting under
                // the old path after the move.
                if (isDirectory)
                    unwatchTree(path);
            }
            if (event.mask & IN_MOVED_TO) {
                report(path, folder, FileEventFlag::renamed | kind);
                // A folder moved in is reported as one rename; its contents are watched but not
                // reported as created.
                if (isDirectory)
                    watchTree(path, Scan::quiet);
            }
            if (event.mask & IN_DELETE)
                report(path, folder, FileEventFlag::removed | kind);
            if (event.mask & (IN_MODIFY | IN_ATTRIB))
                report(path, folder, FileEventFlag::modified | kind);
        }
    }
    return std::exchange(m_changes, {});
}

} // namespace platform
