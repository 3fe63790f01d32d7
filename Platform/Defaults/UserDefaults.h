#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class DefaultsFile;

/// Small persistent settings: the process's own defaults, and named suites
/// that several processes share (the app-group suite of the main application
/// and its extensions). Values are property-list values held in QVariant.
///
/// Where they live:
/// - the process's own: "$XDG_CONFIG_HOME/ondrix-defaults/<application
///   identifier>.plist" (`setApplicationIdentifier`, else the executable's
///   name);
/// - a suite: "<folder>/<suite name>.plist", the folder being
///   "Library/Preferences" in the app-group container named by the suite.
///
/// Every handle reads the file as it is now: each access notices when another
/// process (or handle) replaced it, without `synchronize()`. Every write is
/// on disk when it returns; it reads, merges and replaces the file under a
/// lock shared by all processes, so concurrent writers of different keys never
/// lose each other's values, and the read–modify–write operations below are
/// atomic across processes too.
///
/// Reads fall back to the registered defaults, which are held in memory only,
/// once per process, and shared by every handle.
///
/// No reader or writer throws: a file that cannot be read reads as empty (and
/// is kept aside as "<file>.unreadable" at the next write), and a write that
/// fails is logged and leaves the file as it was.
class ONDRIX_PLATFORM_EXPORT UserDefaults {
public:
    /// The process's own defaults.
    UserDefaults();
    /// The suite `suiteName` in the app-group container of that name
    /// ("<container>/Library/Preferences/<suiteName>.plist"). Throws
    /// `platform::Error` when the name cannot name a file (empty, "." or "..",
    /// holding '/', or longer than a file name can be with the suite's
    /// suffixes) or the container cannot be made: a suite the platform
    /// refuses to open.
    explicit UserDefaults(const QString &suiteName);
    /// The suite `suiteName` kept in `folder` instead of its container; same
    /// rules for the name.
    UserDefaults(const QString &suiteName, const QString &folder);
    UserDefaults(const UserDefaults &);
    UserDefaults &operator=(const UserDefaults &);
    ~UserDefaults();

    /// The process's own defaults (a shared handle).
    static UserDefaults &standard();

    /// Names the process's own defaults file; set it before the first use.
    static void setApplicationIdentifier(const QString &identifier);
    [[nodiscard]] static QString applicationIdentifier();

    /// The suite's name; empty for the process's own defaults.
    [[nodiscard]] QString suiteName() const;
    [[nodiscard]] QString filePath() const;

    // Reading. A missing key, or a value that does not convert, gives the
    // empty result: an invalid QVariant, nullopt, false or zero.

    /// The stored value, else the registered default.
    [[nodiscard]] QVariant object(const QString &key) const;
    /// A text; a number gives its text (a Boolean "1" or "0").
    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    /// A Boolean; a number is true when not zero; a text is true for "YES",
    /// "yes", "true" (in any case) or a number that is not zero.
    [[nodiscard]] bool boolValue(const QString &key) const;
    /// A number (reals truncated towards zero) or a numeric text.
    [[nodiscard]] qint64 integer(const QString &key) const;
    [[nodiscard]] float floatValue(const QString &key) const;
    [[nodiscard]] double doubleValue(const QString &key) const;
    /// A text holding an absolute URL, or a file path ("~" is the home folder).
    [[nodiscard]] std::optional<QUrl> url(const QString &key) const;
    /// An array whose elements are all texts.
    [[nodiscard]] std::optional<QStringList> stringArray(const QString &key) const;
    [[nodiscard]] std::optional<QVariantMap> dictionary(const QString &key) const;
    [[nodiscard]] std::optional<QByteArray> data(const QString &key) const;
    [[nodiscard]] std::optional<QVariantList> array(const QString &key) const;

    /// Every stored value over the registered defaults.
    [[nodiscard]] QVariantMap dictionaryRepresentation() const;

    // Writing.

    /// Stores a property-list value. An invalid QVariant or the null object
    /// removes the key; a URL is stored as its text (a file URL as its path).
    /// A value with no property-list form is refused with a warning.
    void set(const QVariant &value, const QString &key);
    void removeObject(const QString &key);

    /// Writes are on disk already; this reads the file again when it changed.
    /// False when the file exists but cannot be read.
    bool synchronize();

    /// Puts `defaults` under the stored values of every handle in this
    /// process, replacing earlier registrations of the same keys.
    static void registerDefaults(const QVariantMap &defaults);

    // Atomic read–modify–write, across processes. The functions run under
    // the file's lock and must not use this defaults file themselves.

    /// Replaces the stored value of `key` (invalid when there is none) by
    /// `transform(current)`, under the same rules as `set`. Gives the value
    /// stored afterwards.
    QVariant modifyAtomically(const QString &key, const std::function<QVariant(const QVariant &current)> &transform);
    /// Adds `text` to the array of texts under `key` unless it is there
    /// already; a value that is not an array of texts counts as an empty one.
    /// True when it was added.
    bool appendToStringArrayIfMissing(const QString &key, const QString &text);
    /// Removes `key` and gives the value it had (invalid when none).
    QVariant takeAndClear(const QString &key);

private:
    [[nodiscard]] std::shared_ptr<DefaultsFile> file() const;

    QString m_suiteName;
    QString m_folder;  // empty: the process's own defaults, found anew on each access
    std::shared_ptr<DefaultsFile> m_suiteFile;
};

} // namespace platform
