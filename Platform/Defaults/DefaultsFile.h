#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

/// One defaults file (a property-list dictionary) shared by every process
/// that opens it. Internal to `UserDefaults`.
///
/// Readers never lock: the file is only ever replaced whole (write to a
/// temporary file, then rename), so a reader sees the old or the new contents,
/// never a mix. Before each read the file's identity (device, inode, size and
/// change times) is compared with the one last read, and the file is read
/// again when another process replaced it. Writers take an exclusive flock()
/// on the sibling "<file>.lock" (released by the kernel if the process dies),
/// read the current contents, apply their change and replace the file, so no
/// two writers in any processes lose each other's changes.
class ONDRIX_PLATFORM_EXPORT DefaultsFile {
public:
    /// The one instance per path in this process.
    static std::shared_ptr<DefaultsFile> forPath(const QString &path);

    explicit DefaultsFile(QString path);
    DefaultsFile(const DefaultsFile &) = delete;
    DefaultsFile &operator=(const DefaultsFile &) = delete;

    [[nodiscard]] QString path() const { return m_path; }

    /// The current contents.
    [[nodiscard]] QVariantMap values();
    [[nodiscard]] QVariant value(const QString &key);

    /// Runs `change` on the current contents while holding the file lock and
    /// writes the result when it differs. `change` must not use this file
    /// again (it runs under its locks). False, with the reason logged, when
    /// the lock could not be taken or the file could not be written; the file
    /// is then unchanged.
    bool modify(const std::function<void(QVariantMap &values)> &change);

    /// Reads the file again if it changed; false when it exists but cannot be
    /// read as a dictionary.
    bool revalidate();

private:
    struct Identity {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modificationNanoseconds = 0;
        qint64 changeNanoseconds = 0;
        friend bool operator==(const Identity &, const Identity &) = default;
    };
    bool revalidateLocked();
    bool writeLocked(const QVariantMap &values);

    std::mutex m_mutex;  // in-process readers and writers of this file
    QString m_path;
    QVariantMap m_values;
    Identity m_identity;
    bool m_isUnreadable = false;  // the file exists but holds no dictionary
};

} // namespace platform
