/*
 * Resolves each preference key to a domain and reads, writes or migrates its value there. An
 * untyped read tries the suite for a shared key, then the process's own defaults, then a table
 * registered in memory, and stops at the first that holds a value. The strict readers check the
 * type of what that search found, while the number and Boolean readers go through `typedLookup`
 * and let the platform convert stored values. Writes touch one domain only. The suite name and the
 * registered table are shared state under one mutex, which is released before platform defaults
 * are opened.
 */
#include "LibraryManager/Preferences/Preferences.h"

#include <QDateTime>
#include <QHash>
#include <mutex>
#include "LibraryManager/LibraryManager.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Core/Error.h"
#include "Platform/Defaults/UserDefaults.h"

namespace ondrix {

namespace {

// The mutex guards both fields after it and is not recursive, so no function may call another that
// locks it while holding it.
struct PreferencesState {
    std::mutex mutex;
    // Empty until the first read or set; once filled, the app-group identifier is not asked for
    // again.
    std::optional<QString> sharedSuiteName;
    // Indexed by text alone, so a default registered under a local key also answers for a shared
    // key of the same text.
    QHash<QString, QVariant> registeredDefaults;
};

// Built on the first call, which the language makes thread-safe, so it also works for calls made
// while other static objects are still being initialised.
PreferencesState &preferencesState() {
    static PreferencesState state;
    return state;
}

platform::UserDefaults &ownDefaults() {
    return platform::UserDefaults::standard();
}

// Looks the name up for each handle, so a changed suite name takes effect on the next access. A
// suite that cannot be opened goes to `fatalError` and is not thrown to the caller.
platform::UserDefaults sharedSuite() {
    const QString name = Preferences::sharedSuiteName();
    try {
        return platform::UserDefaults(name);
    } catch (const platform::Error &error) {
        orvex::fatalError(QStringLiteral("Cannot open the shared preferences suite '%1': %2").arg(name, error.description()));
    }
}

void storeInDomain(const QVariant &value, const PreferenceKey &key) {
    if (key.isShared())
        sharedSuite().set(value, key.key());
    else
        ownDefaults().set(value, key.key());
}

std::optional<QVariant> registeredDefault(const PreferenceKey &key) {
    PreferencesState &state = preferencesState();
    std::lock_guard lock(state.mutex);
    const auto found = state.registeredDefaults.constFind(key.key());
    if (found == state.registeredDefaults.constEnd())
        return std::nullopt;
    // Copied out while the lock is held, so a later registration cannot disturb the result.
    return *found;
}

// A variant can be valid and still null, for example one holding `nullptr`; that counts as nothing
// stored and sends the lookup on to the next source. Zero, false and an empty text are values and
// end it.
bool holdsValue(const QVariant &value) {
    return value.isValid() && !value.isNull();
}

// Bool is left out, so a default registered as `true` does not answer an integer lookup.
bool isIntegerKind(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

/// The three steps of every typed lookup: the suite (shared keys), the
/// process's own defaults, then a registered default of the right kind.
template <typename T, typename Reader, typename Accepts>
std::optional<T> typedLookup(const PreferenceKey &key, Reader read, Accepts acceptsRegistered) {
    if (key.isShared()) {
        const platform::UserDefaults suite = sharedSuite();
        // Presence is decided from the raw object, not from the typed reading, so a stored 0 or
        // false ends the search here instead of falling through.
        if (holdsValue(suite.object(key.key())))
            return read(suite, key.key());
    }
    if (holdsValue(ownDefaults().object(key.key())))
        return read(ownDefaults(), key.key());
    // The kind is checked before `value<T>()`, which could otherwise convert: an int 1 registered
    // for a key gives `boolValue` nothing, while `integer` accepts it and widens it to a qint64 1.
    if (const std::optional<QVariant> registered = registeredDefault(key); registered && acceptsRegistered(*registered))
        return registered->value<T>();
    return std::nullopt;
}

} // namespace

QString Preferences::sharedSuiteName() {
    PreferencesState &state = preferencesState();
    {
        std::lock_guard lock(state.mutex);
        if (state.sharedSuiteName)
            return *state.sharedSuiteName;
    }
    // Asked for with the mutex released, so a call from there back into the preferences would not
    // deadlock.
    const QString initial = LibraryManager::appGroupIdentifier();
    std::lock_guard lock(state.mutex);
    // Another thread may have set a name between the two locks; that name wins over the initial
    // one.
    if (!state.sharedSuiteName)
        state.sharedSuiteName = initial;
    return *state.sharedSuiteName;
}

// Redirects later accesses only; values already in the former suite are not moved.
void Preferences::setSharedSuiteName(const QString &name) {
    PreferencesState &state = preferencesState();
    std::lock_guard lock(state.mutex);
    state.sharedSuiteName = name;
}

QVariant Preferences::value(const PreferenceKey &key) {
    if (key.isShared()) {
        const QVariant shared = sharedSuite().object(key.key());
        if (holdsValue(shared))
            return shared;
    }
    // Shared keys come here too, so a value that only the own defaults hold is found even before
    // `migrateIfNeeded` has copied it.
    const QVariant own = ownDefaults().object(key.key());
    if (holdsValue(own))
        return own;
    return registeredDefault(key).value_or(QVariant());
}

// The type is checked after the search has ended, so a number in the suite gives none even when
// the own defaults hold a text under the same key.
std::optional<QString> Preferences::string(const PreferenceKey &key) {
    const QVariant found = value(key);
    if (found.typeId() != QMetaType::QString)
        return std::nullopt;
    return found.toString();
}

std::optional<QByteArray> Preferences::data(const PreferenceKey &key) {
    const QVariant found = value(key);
    if (found.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return found.toByteArray();
}

std::optional<platform::Date> Preferences::date(const PreferenceKey &key) {
    const QVariant found = value(key);
    if (found.typeId() == QMetaType::QDateTime)
        return platform::Date::fromQDateTime(found.toDateTime());
    // A registered default can hold a `platform::Date` directly, since the table keeps the variant
    // as it was given.
    if (found.metaType() == QMetaType::fromType<platform::Date>())
        return found.value<platform::Date>();
    return std::nullopt;
}

std::optional<bool> Preferences::boolValue(const PreferenceKey &key) {
    return typedLookup<bool>(
        key, [](const platform::UserDefaults &defaults, const QString &name) { return defaults.boolValue(name); },
        [](const QVariant &registered) { return registered.typeId() == QMetaType::Bool; });
}

std::optional<qint64> Preferences::integer(const PreferenceKey &key) {
    return typedLookup<qint64>(
        key, [](const platform::UserDefaults &defaults, const QString &name) { return defaults.integer(name); },
        [](const QVariant &registered) { return isIntegerKind(registered); });
}

// Float and double do not stand in for each other as registered defaults: 1.5 registered as a
// double answers `doubleValue` but not this.
std::optional<float> Preferences::floatValue(const PreferenceKey &key) {
    return typedLookup<float>(
        key, [](const platform::UserDefaults &defaults, const QString &name) { return defaults.floatValue(name); },
        [](const QVariant &registered) { return registered.typeId() == QMetaType::Float; });
}

std::optional<double> Preferences::doubleValue(const PreferenceKey &key) {
    return typedLookup<double>(
        key, [](const platform::UserDefaults &defaults, const QString &name) { return defaults.doubleValue(name); },
        [](const QVariant &registered) { return registered.typeId() == QMetaType::Double; });
}

std::optional<QUrl> Preferences::url(const PreferenceKey &key) {
    // The URL reading decides whether a domain holds a URL at all.
    if (key.isShared()) {
        // Unlike in `typedLookup`, a suite value that does not read as a URL lets the search go on
        // to the own defaults.
        if (const std::optional<QUrl> shared = sharedSuite().url(key.key()))
            return shared;
    }
    if (const std::optional<QUrl> own = ownDefaults().url(key.key()))
        return own;
    if (const std::optional<QVariant> registered = registeredDefault(key); registered && registered->typeId() == QMetaType::QUrl)
        return registered->toUrl();
    return std::nullopt;
}

std::optional<QVariantMap> Preferences::globalDefaults() {
    return std::nullopt;
}

void Preferences::set(const QVariant &value, const PreferenceKey &key) { storeInDomain(value, key); }
void Preferences::set(const QString &value, const PreferenceKey &key) { storeInDomain(value, key); }
// Without this overload a string literal would choose the `bool` one, because pointer to bool is a
// standard conversion and is preferred to the conversion to QString. A null pointer becomes an
// invalid variant.
void Preferences::set(const char *value, const PreferenceKey &key) {
    storeInDomain(value ? QVariant(QString::fromUtf8(value)) : QVariant(), key);
}
void Preferences::set(const QByteArray &value, const PreferenceKey &key) { storeInDomain(value, key); }
void Preferences::set(bool value, const PreferenceKey &key) { storeInDomain(value, key); }
void Preferences::set(float value, const PreferenceKey &key) { storeInDomain(value, key); }
void Preferences::set(double value, const PreferenceKey &key) { storeInDomain(value, key); }
// Widened so that int and qint64 values are handed to the defaults as one type.
void Preferences::set(int value, const PreferenceKey &key) { storeInDomain(qint64(value), key); }
void Preferences::set(qint64 value, const PreferenceKey &key) { storeInDomain(value, key); }
void Preferences::set(const std::optional<QUrl> &value, const PreferenceKey &key) {
    storeInDomain(value ? QVariant(*value) : QVariant(), key);
}
void Preferences::set(const QUrl &value, const PreferenceKey &key) { storeInDomain(value, key); }

// Clears one domain only. A shared key can still read as a value from the own defaults or as a
// registered default afterwards.
void Preferences::remove(const PreferenceKey &key) {
    if (key.isShared())
        sharedSuite().removeObject(key.key());
    else
        ownDefaults().removeObject(key.key());
}

void Preferences::registerDefault(const QVariant &value, const PreferenceKey &key) {
    PreferencesState &state = preferencesState();
    std::lock_guard lock(state.mutex);
    state.registeredDefaults.insert(key.key(), value);
}

// Opens the suite even if the caller has used only local keys, so the suite must be available.
void Preferences::synchronize() {
    ownDefaults().synchronize();
    sharedSuite().synchronize();
}

void Preferences::migrateIfNeeded(const QList<PreferenceKey> &keys) {
    for (const PreferenceKey &key : keys) {
        if (!key.isShared())
            continue;   // the own defaults are the key's domain already
        const QVariant own = ownDefaults().object(key.key());
        if (!holdsValue(own))
            continue;
        // The own copy stays where it is and a suite value is not overwritten. With "light" in the
        // own defaults, an empty suite receives "light", while a suite holding "default" keeps it.
        platform::UserDefaults suite = sharedSuite();
        if (!holdsValue(suite.object(key.key())))
            suite.set(own, key.key());
    }
}

} // namespace ondrix
