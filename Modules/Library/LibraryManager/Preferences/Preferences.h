#pragma once
#include "OndrixLibraryExport.h"
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

/// The system's preferences and small cross-process flags, over the
/// platform's user defaults. A shared key lives in the app-group suite, any
/// other in the process's own defaults. A read falls back from the suite
/// (shared keys only) to the process's own defaults and then to the
/// defaults registered in memory; a write goes to the key's own domain only.
///
/// No member throws. Every access opens its own handle to the suite, and the
/// platform's defaults are safe from any thread; so is this class.
class ONDRIX_LIBRARY_EXPORT Preferences {
public:
    Preferences() = delete;

    /// The suite of the shared keys: the app-group identifier unless set.
    [[nodiscard]] static QString sharedSuiteName();
    static void setSharedSuiteName(const QString &name);

    // Reading. Nothing, or a value of another kind, gives none.

    /// Invalid when there is none.
    [[nodiscard]] static QVariant value(const PreferenceKey &key);
    /// `value(key)` as `T`, else `defaultValue`.
    template <typename T>
    [[nodiscard]] static T value(const PreferenceKey &key, const T &defaultValue) {
        const QVariant found = value(key);
        if (found.metaType() == QMetaType::fromType<T>())
            return found.value<T>();
        return defaultValue;
    }
    [[nodiscard]] static std::optional<QString> string(const PreferenceKey &key);
    [[nodiscard]] static std::optional<QByteArray> data(const PreferenceKey &key);
    [[nodiscard]] static std::optional<platform::Date> date(const PreferenceKey &key);
    /// An array whose every element is a `T`.
    template <typename T>
    [[nodiscard]] static std::optional<QList<T>> array(const PreferenceKey &key) {
        const QVariant found = value(key);
        if (found.metaType() == QMetaType::fromType<QList<T>>())
            return found.value<QList<T>>();
        if (found.typeId() != QMetaType::QVariantList && found.typeId() != QMetaType::QStringList)
            return std::nullopt;
        QList<T> elements;
        for (const QVariant &element : found.toList()) {
            if (element.metaType() != QMetaType::fromType<T>())
                return std::nullopt;
            elements.append(element.value<T>());
        }
        return elements;
    }
    /// A dictionary whose every value is a `T` (`QVariant` takes any).
    template <typename T>
    [[nodiscard]] static std::optional<QMap<QString, T>> dictionary(const PreferenceKey &key) {
        const QVariant found = value(key);
        if (found.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        QMap<QString, T> entries;
        const QVariantMap map = found.toMap();
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
            if constexpr (std::is_same_v<T, QVariant>) {
                entries.insert(entry.key(), entry.value());
            } else {
                if (entry.value().metaType() != QMetaType::fromType<T>())
                    return std::nullopt;
                entries.insert(entry.key(), entry.value().template value<T>());
            }
        }
        return entries;
    }

    // Typed lookups: a stored value of another kind is converted as the
    // platform converts it (a stored number read as a Boolean); a registered
    // default counts only when it is of the kind asked for.

    [[nodiscard]] static std::optional<bool> boolValue(const PreferenceKey &key);
    [[nodiscard]] static std::optional<qint64> integer(const PreferenceKey &key);
    [[nodiscard]] static std::optional<float> floatValue(const PreferenceKey &key);
    [[nodiscard]] static std::optional<double> doubleValue(const PreferenceKey &key);
    [[nodiscard]] static std::optional<QUrl> url(const PreferenceKey &key);

    /// The platform's global domain; this platform keeps none.
    [[nodiscard]] static std::optional<QVariantMap> globalDefaults();

    // Writing, each in the key's own domain.

    /// An invalid value (or the null object) removes the key.
    static void set(const QVariant &value, const PreferenceKey &key);
    static void set(const QString &value, const PreferenceKey &key);
    static void set(const char *value, const PreferenceKey &key);
    static void set(const QByteArray &value, const PreferenceKey &key);
    static void set(bool value, const PreferenceKey &key);
    static void set(float value, const PreferenceKey &key);
    static void set(double value, const PreferenceKey &key);
    static void set(int value, const PreferenceKey &key);
    static void set(qint64 value, const PreferenceKey &key);
    /// No URL removes the key.
    static void set(const std::optional<QUrl> &value, const PreferenceKey &key);
    static void set(const QUrl &value, const PreferenceKey &key);
    static void remove(const PreferenceKey &key);

    /// Puts `value` under the key in the registered defaults of this process
    /// (replacing an earlier one); nothing is written to disk.
    static void registerDefault(const QVariant &value, const PreferenceKey &key);
    /// The process's own defaults, then the shared suite.
    static void synchronize();
    /// For each key in order: a value the process's own defaults hold is
    /// carried into the key's domain when that domain has none yet. Only
    /// shared keys have another domain to carry into.
    static void migrateIfNeeded(const QList<PreferenceKey> &keys);
};

} // namespace ondrix
