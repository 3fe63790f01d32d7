/*
 * Gives typed access to settings by joining two layers: the values in a DefaultsFile, and
 * in-memory defaults registered for the whole process. Readers go through object(), which prefers
 * the stored value, and then convert it. Writers check the value first or edit it inside a
 * DefaultsFile::modify callback, so their read and write happen under one lock. A suite handle
 * fixes its file when constructed, while a handle without a suite looks its file up on each
 * access. One static mutex guards the application identifier and the registered defaults; file()
 * may take it, so it must not be held when file() is called.
 */
#include "Platform/Defaults/UserDefaults.h"

#include "Platform/Core/Error.h"
#include "Platform/Defaults/DefaultsFile.h"
#include "Platform/Resources/Containers.h"
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/Value.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcDefaults)

namespace platform {

namespace {

// Being a local static, the mutex is made at its first use, so code that runs during static
// initialization can already lock it.
std::mutex &staticMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a bare reference: callers hold staticMutex() while they use it and copy the text
// before letting go.
QString &applicationIdentifierStorage() {
    static QString identifier;
    return identifier;
}

// Needs staticMutex() as well, for reading and for writing.
QVariantMap &registeredDefaults() {
    static QVariantMap defaults;
    return defaults;
}

// A slash would move the file to another folder, and a null character would end the path early in
// the C calls that open it.
bool isFileName(const QString &name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

/// Whether every file made from a suite's name fits a file name of at most
/// 255 bytes; the longest is the unreadable file kept aside. A longer name
/// would open, but no write could ever store anything.
bool fitsFileName(const QString &suiteName) {
    constexpr qsizetype longestFileNameBytes = 255;
    // sizeof counts the terminating null, hence the - 1: the suffix takes 17 bytes, which leaves
    // 238 for the name. Encoded bytes are counted, not characters, so in UTF-8 an "é" takes two.
    constexpr qsizetype longestSuffixBytes = sizeof(".plist.unreadable") - 1;
    return QFile::encodeName(suiteName).size() + longestSuffixBytes <= longestFileNameBytes;
}

// Works before a QCoreApplication exists by following the /proc link to the running program; if
// that gives nothing, a fixed name keeps the file name from being empty.
QString executableName() {
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return target.isEmpty() ? QStringLiteral("ondrix") : QFileInfo(target).fileName();
}

QString ownDefaultsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/ondrix-defaults");
}

// Error code 1 stands for a bad name; the constructors use 2 for a missing container and 3 for a
// missing folder.
void requireSuiteName(const QString &suiteName) {
    if (!isFileName(suiteName) || !fitsFileName(suiteName)) {
        throw Error(QStringLiteral("UserDefaults"), 1,
                    QStringLiteral("Cannot open the defaults suite \"%1\": the name cannot name a file").arg(suiteName));
    }
}

// ---- Conversions of stored values, as the typed readers give them ----

std::optional<double> numberFromText(const QString &text) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<double> numericValue(const QVariant &value) {
    if (value.typeId() == QMetaType::QString)
        return numberFromText(value.toString());
    return doubleValue(value);  // numbers, and Booleans as 0 and 1
}

// Tries the exact integer first and goes through double only when there is none, dropping the
// fraction: -3.9 gives -3. A value with no numeric reading gives 0.
qint64 truncatedInteger(const QVariant &value) {
    if (const auto exact = integerValue(value))
        return *exact;
    const std::optional<double> number = numericValue(value);
    // NaN has to leave here: it fails both range comparisons below and would reach the cast, whose
    // result is then undefined.
    if (!number || std::isnan(*number))
        return 0;
    // Saturate rather than overflow for texts and reals out of range.
    if (*number >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    // The upper literal rounds to 2^63 as a double, the first value too large for qint64, which is
    // why the test above uses >=. The lower bound is exact. Past both tests the final cast is in
    // range.
    if (*number <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // For example, "9007199254740993" becomes ...992 as a double, but toLongLong keeps the 3.
    // "12.7" is no integer text, so it falls through and is truncated to 12.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 exactText = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return exactText;  // keeps the digits a double would round
    }
    return static_cast<qint64>(std::trunc(*number));
}

QString numberText(const QVariant &value) {
    if (isBoolean(value))
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Reals are kept out of this branch even when they have an exact integer, so that they are
    // formatted as reals below.
    if (const auto exact = integerValue(value); exact && value.typeId() != QMetaType::Double &&
                                                value.typeId() != QMetaType::Float)
        return QString::number(*exact);
    // Unsigned values beyond the qint64 range have no signed form and are printed from their own
    // type.
    if (value.typeId() == QMetaType::ULongLong)
        return QString::number(value.toULongLong());
    // Formatted as a float, 0.1f gives "0.1"; widened to double first, it would give
    // "0.10000000149011612".
    if (value.typeId() == QMetaType::Float)
        return QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

/// A value as it is stored: URLs become texts, anything without a
/// property-list form is refused (nullopt), nothing means removal (invalid).
std::optional<QVariant> storableValue(const QVariant &value, const QString &key) {
    if (!value.isValid() || isNullValue(value))
        return QVariant();
    if (value.typeId() == QMetaType::QUrl) {
        const QUrl url = value.toUrl();
        return QVariant(url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    // A trial encoding whose bytes are thrown away. It stops one bad value here, before it could
    // enter the dictionary and make the encoding of the whole file fail.
    try {
        (void)writePropertyList(value, PropertyListFormat::binary);
    } catch (const Error &error) {
        qCWarning(lcDefaults).noquote() << "Cannot store the value for the defaults key" << key << "-"
                                        << error.description();
        return std::nullopt;
    }
    return value;
}

} // namespace

// Leaves the suite name and m_suiteFile empty, which is how filePath() and file() recognize the
// process's own defaults.
UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(const QString &suiteName) : m_suiteName(suiteName) {
    requireSuiteName(suiteName);
    const std::optional<QUrl> container = containerURL(suiteName);
    if (!container) {
        throw Error(QStringLiteral("UserDefaults"), 2,
                    QStringLiteral("Cannot open the defaults suite \"%1\": it has no app-group container").arg(suiteName));
    }
    // m_folder must be set before filePath() is called, as the path is built from it.
    m_folder = QDir(container->toLocalFile()).filePath(QStringLiteral("Library/Preferences"));
    m_suiteFile = DefaultsFile::forPath(filePath());
}

UserDefaults::UserDefaults(const QString &suiteName, const QString &folder) : m_suiteName(suiteName), m_folder(folder) {
    requireSuiteName(suiteName);
    // An empty folder would make the path "/<suite name>.plist", in the root folder.
    if (folder.isEmpty())
        throw Error(QStringLiteral("UserDefaults"), 3,
                    QStringLiteral("Cannot open the defaults suite \"%1\": no folder").arg(suiteName));
    m_suiteFile = DefaultsFile::forPath(filePath());
}

// A copied suite handle shares the same DefaultsFile, so both see each other's writes through one
// cache.
UserDefaults::UserDefaults(const UserDefaults &) = default;
UserDefaults &UserDefaults::operator=(const UserDefaults &) = default;
UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standard() {
    // Made once at the first call and never deleted, so references to the handle do not dangle.
    static auto *defaults = new UserDefaults;
    return *defaults;
}

void UserDefaults::setApplicationIdentifier(const QString &identifier) {
    // An empty identifier passes and brings back the executable's name. A refused one leaves the
    // earlier identifier in force.
    if (!identifier.isEmpty() && (!isFileName(identifier) || !fitsFileName(identifier))) {
        qCWarning(lcDefaults).noquote() << "Ignoring the application identifier" << identifier
                                        << "- it cannot name a defaults file";
        return;
    }
    std::lock_guard lock(staticMutex());
    applicationIdentifierStorage() = identifier;
}

QString UserDefaults::applicationIdentifier() {
    {
        // The inner scope frees the mutex before the executable's name is looked up, which needs
        // no shared state.
        std::lock_guard lock(staticMutex());
        if (!applicationIdentifierStorage().isEmpty())
            return applicationIdentifierStorage();
    }
    return executableName();
}

QString UserDefaults::suiteName() const {
    return m_suiteName;
}

QString UserDefaults::filePath() const {
    // An empty name is a sure sign of the process's own defaults, since the suite constructors
    // refuse one.
    if (m_suiteName.isEmpty())
        return ownDefaultsFolder() + QLatin1Char('/') + applicationIdentifier() + QStringLiteral(".plist");
    return m_folder + QLatin1Char('/') + m_suiteName + QStringLiteral(".plist");
}

std::shared_ptr<DefaultsFile> UserDefaults::file() const {
    // The process's own file follows the application identifier and the
    // configuration folder as they are now.
    return m_suiteFile ? m_suiteFile : DefaultsFile::forPath(filePath());
}

// Keys not in this call keep their earlier registration. The values are not checked for a
// property-list form and keep their type, so readers can meet a QUrl or a QVariantHash here.
void UserDefaults::registerDefaults(const QVariantMap &defaults) {
    std::lock_guard lock(staticMutex());
    QVariantMap &registered = registeredDefaults();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        registered.insert(it.key(), it.value());
}

// A stored value hides the registered one even when it has the wrong type: with a text stored over
// a registered dictionary, dictionary() gives nullopt, not the registered value.
QVariant UserDefaults::object(const QString &key) const {
    // Read before staticMutex() is locked: file() can take that mutex in applicationIdentifier(),
    // and locking it twice in one thread would deadlock.
    const QVariant stored = file()->value(key);
    if (stored.isValid())
        return stored;
    std::lock_guard lock(staticMutex());
    return registeredDefaults().value(key);
}

std::optional<QString> UserDefaults::string(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (isNumber(value) || isBoolean(value))
        return numberText(value);
    return std::nullopt;
}

// For texts, " Yes " and "2" give true, while "0.0", "on" and an empty text give false.
bool UserDefaults::boolValue(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 ||
            text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        const std::optional<double> number = numberFromText(text);
        return number && *number != 0;
    }
    // The qualification is needed because the member of the same name hides the free function.
    return platform::boolValue(value).value_or(false);
}

qint64 UserDefaults::integer(const QString &key) const {
    return truncatedInteger(object(key));
}

float UserDefaults::floatValue(const QString &key) const {
    return static_cast<float>(numericValue(object(key)).value_or(0));
}

double UserDefaults::doubleValue(const QString &key) const {
    return numericValue(object(key)).value_or(0);
}

std::optional<QUrl> UserDefaults::url(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QUrl)
        return value.toUrl();  // a registered default
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    // Without this test an empty text would be taken as a relative path below.
    if (text.isEmpty())
        return std::nullopt;
    // Only the user's own home is expanded: mid(1) drops the "~" and keeps the slash, so "~/a"
    // becomes the home path plus "/a", while "~bob/a" stays as it is.
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")))
        text = QDir::homePath() + text.mid(1);
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(QDir::cleanPath(text));
    // The scheme decides: "docs/a.txt" can parse as a valid URL but has no scheme, so it is
    // treated as a path.
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    // A relative path, as the original platform takes it: from the current folder.
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(text));
}

std::optional<QStringList> UserDefaults::stringArray(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    // One element that is not a text rejects the whole array, so no partial list is given. An
    // empty array gives an empty list, not nullopt.
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

std::optional<QVariantList> UserDefaults::array(const QString &key) const {
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    return std::nullopt;
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
    QVariantMap representation;
    {
        // The registered values are copied in a scope of their own, so the mutex is free again
        // when file() needs it. With a=0 and b=2 registered and a=1 stored, the result is a=1,
        // b=2.
        std::lock_guard lock(staticMutex());
        representation = registeredDefaults();
    }
    const QVariantMap stored = file()->values();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        representation.insert(it.key(), it.value());
    return representation;
}

// The value is checked before the file lock is taken. A failed write is logged but not reported to
// the caller. After a removal, a registered default for the key shows through again.
void UserDefaults::set(const QVariant &value, const QString &key) {
    const std::optional<QVariant> storable = storableValue(value, key);
    if (!storable)
        return;
    file()->modify([&](QVariantMap &values) {
        if (storable->isValid())
            values.insert(key, *storable);
        else
            values.remove(key);
    });
}

void UserDefaults::removeObject(const QString &key) {
    file()->modify([&](QVariantMap &values) { values.remove(key); });
}

bool UserDefaults::synchronize() {
    return file()->revalidate();
}

// The transform sees only the stored value, not a registered default. It runs with the file's
// mutex and lock held, so a slow one holds up other writers, and readers in this process.
QVariant UserDefaults::modifyAtomically(const QString &key,
                                        const std::function<QVariant(const QVariant &current)> &transform) {
    QVariant result;
    const bool written = file()->modify([&](QVariantMap &values) {
        const QVariant current = values.value(key);
        // Set beforehand, so that a refused new value, which leaves the dictionary unchanged,
        // still gives back what is stored.
        result = current;
        const std::optional<QVariant> storable = storableValue(transform(current), key);
        if (!storable)
            return;
        if (storable->isValid())
            values.insert(key, *storable);
        else
            values.remove(key);
        result = *storable;
    });
    // After a failed write the computed result is not what is stored, so the value is fetched from
    // the file.
    return written ? result : file()->value(key);
}

bool UserDefaults::appendToStringArrayIfMissing(const QString &key, const QString &text) {
    bool added = false;
    const bool written = file()->modify([&](QVariantMap &values) {
        QVariantList texts;
        const QVariant current = values.value(key);
        // With "b" to add, ["a"] becomes ["a", "b"], while ["a", 7] is not all texts, counts as
        // empty and is replaced by ["b"].
        if (current.typeId() == QMetaType::QVariantList || current.typeId() == QMetaType::QStringList) {
            texts = current.toList();
            const bool allTexts = std::all_of(texts.cbegin(), texts.cend(), [](const QVariant &element) {
                return element.typeId() == QMetaType::QString;
            });
            if (!allTexts)
                texts.clear();
        }
        const bool isListed = std::any_of(texts.cbegin(), texts.cend(),
                                          [&](const QVariant &element) { return element.toString() == text; });
        // Leaving the dictionary untouched lets modify see no difference and skip the write.
        if (isListed)
            return;
        texts.append(text);
        values.insert(key, texts);
        added = true;
    });
    // False stands both for a text already listed and for a write that failed.
    return written && added;
}

// Reading and removing happen under one file lock, so when two processes take the same key, only
// one of them gets the value.
QVariant UserDefaults::takeAndClear(const QString &key) {
    QVariant taken;
    const bool written = file()->modify([&](QVariantMap &values) { taken = values.take(key); });
    // If the write failed, the removal did not reach the disk; returning the value anyway would
    // let it be taken twice.
    return written ? taken : QVariant();
}

} // namespace platform
