#pragma once
// Helpers shared by the file-system observer tests: an observer object that
// records what it is called with, file writing, and the number of kernel
// watchers the process holds (each running stream holds one).
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include "LibraryManager/FileSystemObserver/FDFileSystemEvent.h"

namespace filesystemobservertests {

/// Records its calls; called on the delivery queue, read by the test.
class Recorder {
public:
    virtual ~Recorder() = default;

    void didChange(const ondrix::FDFileSystemEvent &event) {
        std::lock_guard lock(m_mutex);
        m_events.append(event);
    }

    [[nodiscard]] QList<ondrix::FDFileSystemEvent> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    [[nodiscard]] QStringList paths() const {
        QStringList paths;
        for (const auto &event : events())
            paths.append(event.path());
        return paths;
    }
    [[nodiscard]] qsizetype count(const QString &path) const { return paths().count(path); }

private:
    mutable std::mutex m_mutex;
    QList<ondrix::FDFileSystemEvent> m_events;
};

inline void writeFile(const QString &path, const QByteArray &contents = "text") {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

/// The inotify instances this process holds open.
inline int inotifyInstanceCount() {
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &name : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[256];
        const ssize_t length =
            ::readlink(descriptors.filePath(name).toLocal8Bit().constData(), target, sizeof target - 1);
        if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == "anon_inode:inotify")
            ++count;
    }
    return count;
}

} // namespace filesystemobservertests
