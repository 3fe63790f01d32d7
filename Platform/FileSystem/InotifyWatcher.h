#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/FileSystem/FileEvent.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <limits>

namespace platform {

/// The kernel side of `FileEventStream`: one inotify instance watching folder
/// trees recursively, turning the kernel's events into changes of paths.
/// Not thread-safe: one thread owns it (the stream's worker).
///
/// inotify watches single folders, so every folder of a tree gets its own
/// watch. A folder that appears later is watched when its creation is read,
/// and then listed: what was created inside it before its watch existed is
/// reported as created too, so nothing made in a new folder tree goes unseen.
class ONDRIX_PLATFORM_EXPORT InotifyWatcher {
public:
    /// One change: the item's path, the folder it belongs to (its parent; the
    /// root itself for root and overflow changes) and what happened.
    struct Change {
        QString path;
        QString folder;
        FileEventFlags flags;
    };

    /// `maximumWatches` caps the watches this instance adds, on top of the
    /// kernel's own limit (fs.inotify.max_user_watches); both are handled alike.
    explicit InotifyWatcher(std::size_t maximumWatches = std::numeric_limits<std::size_t>::max());
    ~InotifyWatcher();
    InotifyWatcher(const InotifyWatcher &) = delete;
    InotifyWatcher &operator=(const InotifyWatcher &) = delete;

    /// False when the kernel refused an inotify instance (the reason is logged).
    [[nodiscard]] bool isValid() const { return m_fd >= 0; }
    /// Readable when changes are waiting; for poll().
    [[nodiscard]] int fileDescriptor() const { return m_fd; }

    /// Watches the folder tree at `path` (made clean and absolute). False, with
    /// the reason logged, when the root itself is missing, not a folder or
    /// cannot be watched; a subfolder that cannot be watched is logged and
    /// reported as needing a rescan by the next `readChanges()`.
    bool addRoot(const QString &path);
    [[nodiscard]] QStringList roots() const { return m_roots; }

    /// Reads everything the kernel queued, without blocking, and gives the
    /// changes in order.
    QList<Change> readChanges();

    [[nodiscard]] int watchCount() const { return static_cast<int>(m_pathsByWatch.size()); }

private:
    // quiet: watch a tree; reportContents: also report everything in it as
    // created; resync: walk into folders already watched too, to find new ones.
    enum class Scan { quiet, reportContents, resync };
    void watchTree(const QString &path, Scan scan);
    int addWatch(const QString &path, bool isRoot);
    void unwatchTree(const QString &path);
    void forgetWatch(int watch);
    void handleOverflow();
    void report(const QString &path, const QString &folder, FileEventFlags flags);

    int m_fd = -1;
    std::size_t m_maximumWatches;
    bool m_hasWarnedAboutLimit = false;
    QStringList m_roots;
    QHash<int, QString> m_pathsByWatch;
    QHash<QString, int> m_watchesByPath;
    QList<Change> m_changes;  // collected while reading, handed out at the end
};

} // namespace platform
