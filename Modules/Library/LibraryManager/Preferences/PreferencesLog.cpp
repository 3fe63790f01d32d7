/*
 * Keeps log lines as a list of texts under one preference key. An append reads the stored list,
 * adds a line and writes the whole list back, then synchronises and passes the line to the logger
 * if those switches are on. The switches are atomics, while the key sits behind a mutex because it
 * is made on first use. `appendLine` does not look at `isActive`; the `append` template does so
 * before calling it.
 */
#include "LibraryManager/Preferences/PreferencesLog.h"

#include <QUuid>
#include <QVariant>
#include <atomic>
#include <mutex>
#include <optional>
#include "LibraryManager/Preferences/Preferences.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

namespace {

struct LogSettings {
    std::atomic<bool> isActive{false};
    std::atomic<bool> isVerbose{true};
    std::atomic<bool> synchronizeAfterAppend{true};
    std::mutex mutex;
    std::optional<PreferenceKey> key;
};

LogSettings &settings() {
    static LogSettings value;
    return value;
}

// Accepts a string list as well as a generic list whose elements are all texts.
QStringList storedLines(const PreferenceKey &key) {
    const QVariant stored = Preferences::value(key);
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList();
    if (stored.typeId() != QMetaType::QVariantList)
        return {};
    QStringList lines;
    for (const QVariant &line : stored.toList()) {
        // One element of another type rejects the whole list: "a" followed by the number 5 gives
        // no lines, not one.
        if (line.typeId() != QMetaType::QString)
            return {};
        lines.append(line.toString());
    }
    return lines;
}

} // namespace

bool PreferencesLog::isActive() { return settings().isActive.load(); }
void PreferencesLog::setIsActive(bool isActive) { settings().isActive.store(isActive); }
bool PreferencesLog::isVerbose() { return settings().isVerbose.load(); }
void PreferencesLog::setIsVerbose(bool isVerbose) { settings().isVerbose.store(isVerbose); }
bool PreferencesLog::synchronizeAfterAppend() { return settings().synchronizeAfterAppend.load(); }
void PreferencesLog::setSynchronizeAfterAppend(bool synchronize) { settings().synchronizeAfterAppend.store(synchronize); }

PreferenceKey PreferencesLog::preferenceKey() {
    LogSettings &log = settings();
    std::lock_guard lock(log.mutex);
    // Tested and made under one lock, so two threads asking first get the same key.
    if (!log.key)
        log.key = PreferenceKey(QStringLiteral("Log-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return *log.key;
}

void PreferencesLog::setPreferenceKey(const PreferenceKey &key) {
    LogSettings &log = settings();
    std::lock_guard lock(log.mutex);
    log.key = key;
}

QStringList PreferencesLog::retrieve() {
    return storedLines(preferenceKey());
}

void PreferencesLog::clear() {
    Preferences::remove(preferenceKey());
}

void PreferencesLog::appendLine(const QString &message) {
    const QString line = platform::Date::now().description() + QLatin1Char('\t') + message;
    // Taken once, so a key changed meanwhile cannot make the read and the write use different
    // keys.
    const PreferenceKey key = preferenceKey();
    QStringList lines = storedLines(key);
    lines.append(line);
    Preferences::set(QVariant(lines), key);
    if (synchronizeAfterAppend())
        Preferences::synchronize();
    if (isVerbose())
        orvex::Log().verbose(line);
}

} // namespace ondrix
