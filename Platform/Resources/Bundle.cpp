/*
 * Finds resources under a bundle's root and reads its Info.plist and string tables when first
 * asked. A Bundle is a thin handle to a BundleStorage, and the registry holds one storage for each
 * cleaned root, so handles of one root share what was read. File lookups go through `path`, which
 * `url` and `data` build on; single dictionary entries go through `object`. One mutex guards the
 * registry and the main bundle, while a storage guards its own caches. A handle without storage is
 * the empty bundle.
 */
#include "Platform/Resources/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QtDebug>
#include <mutex>
#include "Platform/Values/Json.h"
#include "Platform/Values/PropertyList.h"

namespace platform {

// The shared state behind all handles of one root: a fixed path and two caches filled on demand.
// Failures are cached too, so a file that was absent or broken at first use stays empty for this
// storage even if it appears later.
class BundleStorage {
public:
    explicit BundleStorage(QString root) : root(std::move(root)) {}

    const QString root;

    const QVariantMap &infoDictionary() {
        // Threads that arrive during the first read wait for it. Afterwards `m_info` no longer
        // changes, which is why a reference to it can be handed out without a lock.
        std::call_once(m_infoOnce, [this] { m_info = readInfoDictionary(); });
        return m_info;
    }

    QString string(const QString &table, const QString &key, bool *found) {
        // Held while the table file is read as well, so two threads asking for the same new table
        // do not both read it.
        std::lock_guard lock(m_tablesMutex);
        auto it = m_tables.find(table);
        if (it == m_tables.end())
            it = m_tables.insert(table, readTable(table));
        // Only the one entry is turned into a text: a short program (an
        // automation link) asks a table for one or two of its strings.
        const QJsonValue entry = it->table.value(key);
        *found = entry.isString();
        // An absent key is undefined and stays silent, as the caller has a fallback for it; an
        // entry such as 5 or null is reported at each lookup.
        if (!*found && !entry.isUndefined())
            qWarning("Bundle: %s: the entry \"%s\" is not a text", qUtf8Printable(it->path), qUtf8Printable(key));
        return *found ? entry.toString() : QString();
    }

private:
    std::once_flag m_infoOnce;
    QVariantMap m_info;
    std::mutex m_tablesMutex;
    struct Table {
        // Kept for the warning about entries that are not texts; empty when the table name was
        // refused.
        QString path;
        QJsonObject table;
    };
    QHash<QString, Table> m_tables;

    QVariantMap readInfoDictionary() const {
        const QString path = root + QStringLiteral("/Info.plist");
        // Having no Info.plist is a normal state and gives no warning, unlike one that cannot be
        // parsed or holds something other than a dictionary.
        if (root.isEmpty() || !QFileInfo::exists(path))
            return {};
        try {
            const QVariant value = readPropertyListFile(path);
            if (value.typeId() == QMetaType::QVariantMap)
                return value.toMap();
            qWarning("Bundle: %s does not hold a dictionary", qUtf8Printable(path));
        } catch (const PropertyListError &error) {
            qWarning("Bundle: %s", error.what());
        }
        return {};
    }

    Table readTable(const QString &table) const {
        Table strings;
        // With "/" refused, a table can only be a file directly in the root: "Localizable" becomes
        // "<root>/Localizable.strings.json".
        if (root.isEmpty() || table.contains(QLatin1Char('/')))
            return strings;
        QFile file(root + QLatin1Char('/') + table + QStringLiteral(".strings.json"));
        strings.path = file.fileName();
        if (!file.exists())
            return strings;
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("Bundle: cannot read %s: %s", qUtf8Printable(file.fileName()), qUtf8Printable(file.errorString()));
            return strings;
        }
        try {
            // When this throws, `strings.table` keeps its empty object, and the caller caches
            // that.
            strings.table = readJsonObjectUnconverted(file.readAll());
        } catch (const JsonError &error) {
            qWarning("Bundle: %s: %s", qUtf8Printable(file.fileName()), error.what());
        }
        return strings;
    }
};

namespace {

// Must be held around every use of `registry` and `mainStorage`, which do no locking of their own.
std::mutex registryMutex;

// Entries are never removed, so a storage and its caches outlive the last Bundle that used them.
// The local static is built at the first call, whatever the order in which other globals are set
// up.
QHash<QString, std::shared_ptr<BundleStorage>> &registry() {
    static QHash<QString, std::shared_ptr<BundleStorage>> bundles;
    return bundles;
}

std::shared_ptr<BundleStorage> &mainStorage() {
    static std::shared_ptr<BundleStorage> storage;
    return storage;
}

bool isResourcePath(const QString &path) {
    return path.startsWith(QLatin1Char(':'));
}

} // namespace

Bundle::Bundle() = default;
Bundle::Bundle(std::shared_ptr<BundleStorage> storage) : d(std::move(storage)) {}
Bundle::Bundle(const Bundle &) = default;
Bundle &Bundle::operator=(const Bundle &) = default;
Bundle::~Bundle() = default;

Bundle Bundle::withResourcePrefix(const QString &prefix) {
    if (prefix.isEmpty())
        return Bundle();
    // The cleaned path is the registry key: "/a/b/" and "/a/./b" both give "/a/b" and share one
    // storage. A relative folder is resolved against the working directory at the time of this
    // call, so a later change of directory does not move the bundle.
    const QString root = isResourcePath(prefix) ? QDir::cleanPath(prefix)
                                                : QDir::cleanPath(QFileInfo(prefix).absoluteFilePath());
    std::lock_guard lock(registryMutex);
    // The lookup inserts a null pointer for a new root; it is filled before the lock is released,
    // so no other thread sees it null.
    std::shared_ptr<BundleStorage> &storage = registry()[root];
    if (!storage)
        storage = std::make_shared<BundleStorage>(root);
    return Bundle(storage);
}

Bundle Bundle::named(const QString &name) {
    return withResourcePrefix(QStringLiteral(":/bundles/") + name);
}

Bundle Bundle::main() {
    std::lock_guard lock(registryMutex);
    return Bundle(mainStorage());
}

void Bundle::setMain(const Bundle &bundle) {
    std::lock_guard lock(registryMutex);
    // Bundles obtained from `main` earlier keep the storage they had.
    mainStorage() = bundle.d;
}

bool Bundle::isEmpty() const {
    return !d;
}

QString Bundle::bundlePath() const {
    return d ? d->root : QString();
}

QUrl Bundle::bundleUrl() const {
    if (!d)
        return QUrl();
    // A resource root already starts with ":", so the prefix completes the scheme:
    // ":/bundles/Ondrix" becomes "qrc:/bundles/Ondrix".
    return isResourcePath(d->root) ? QUrl(QStringLiteral("qrc") + d->root) : QUrl::fromLocalFile(d->root);
}

QVariantMap Bundle::infoDictionary() const {
    return d ? d->infoDictionary() : QVariantMap();
}

QVariant Bundle::object(const QString &forInfoDictionaryKey) const {
    return infoDictionary().value(forInfoDictionaryKey);
}

std::optional<QString> Bundle::bundleIdentifier() const {
    const QVariant identifier = object(QStringLiteral("CFBundleIdentifier"));
    if (identifier.typeId() == QMetaType::QString)
        return identifier.toString();
    return std::nullopt;
}

QString Bundle::bundleName() const {
    const QVariant name = object(QStringLiteral("CFBundleName"));
    if (name.typeId() == QMetaType::QString && !name.toString().isEmpty())
        return name.toString();
    const QString root = bundlePath();
    // For ":/bundles/Ondrix" this is "Ondrix". Without any slash the index is -1 and the whole
    // root is returned, which for the empty bundle is an empty text.
    return root.mid(root.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> Bundle::path(const QString &forResource, const QString &ofType, const QString &inDirectory) const {
    if (!d || forResource.isEmpty())
        return std::nullopt;
    // "icon" with type ".png" in directory "img" gives "img/icon.png"; the same comes out for type
    // "png".
    QString relative = inDirectory.isEmpty() ? forResource : inDirectory + QLatin1Char('/') + forResource;
    const QString extension = ofType.startsWith(QLatin1Char('.')) ? ofType.mid(1) : ofType;
    if (!extension.isEmpty())
        relative += QLatin1Char('.') + extension;
    // Cleaning has to come before the checks: it folds inner ".." parts, so only the start needs
    // testing. "a/../x" becomes "x" and passes, while "a/../../x" becomes "../x" and is refused.
    relative = QDir::cleanPath(relative);
    // Resource names come from code, but a name such as "../x" must still not reach outside the root.
    if (relative.startsWith(QLatin1Char('/')) || relative == QLatin1String("..") || relative.startsWith(QLatin1String("../"))
        || relative == QLatin1String(".") || relative.contains(QChar(0)))
        return std::nullopt;
    const QString path = d->root + QLatin1Char('/') + relative;
    // A folder passes this test too, so the path found need not be that of a file.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

std::optional<QUrl> Bundle::url(const QString &forResource, const QString &withExtension, const QString &subdirectory) const {
    const std::optional<QString> found = path(forResource, withExtension, subdirectory);
    if (!found)
        return std::nullopt;
    return isResourcePath(*found) ? QUrl(QStringLiteral("qrc") + *found) : QUrl::fromLocalFile(*found);
}

std::optional<QByteArray> Bundle::data(const QString &forResource, const QString &withExtension, const QString &subdirectory) const {
    const std::optional<QString> found = path(forResource, withExtension, subdirectory);
    if (!found)
        return std::nullopt;
    QFile file(*found);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // `readAll` returns whatever it got before a failure, so the error state is checked to avoid
    // passing on a truncated resource.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString Bundle::localizedString(const QString &forKey, const QString &value, const QString &table) const {
    if (d) {
        bool found = false;
        const QString text = d->string(table.isEmpty() ? QStringLiteral("Localizable") : table, forKey, &found);
        // Tested through the flag rather than the text, so an entry that is deliberately empty is
        // returned and not replaced by the fallback.
        if (found)
            return text;
    }
    return value.isEmpty() ? forKey : value;
}

} // namespace platform
