#pragma once
#include "OndrixLibraryExport.h"
#include <QHashFunctions>
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The name of a preference and where it lives: a shared key in the
/// app-group suite that the main application and its extensions share, any
/// other in the process's own defaults. Keys compare and hash by their text
/// alone, so a shared and a local key of one text are the same key.
class ONDRIX_LIBRARY_EXPORT PreferenceKey {
public:
    /// A key that is not shared.
    explicit PreferenceKey(QString key) : m_key(std::move(key)) {}
    PreferenceKey(QString key, bool shared) : m_key(std::move(key)), m_isShared(shared) {}

    [[nodiscard]] const QString &key() const { return m_key; }
    [[nodiscard]] bool isShared() const { return m_isShared; }

    friend bool operator==(const PreferenceKey &a, const PreferenceKey &b) { return a.m_key == b.m_key; }

    // The text styles of note text, shared with the share extension.
    static const PreferenceKey tokenStyle;
    static const PreferenceKey listStyle;
    static const PreferenceKey checkedStyle;

private:
    QString m_key;
    bool m_isShared = false;
};

[[nodiscard]] inline QString rawValue(const PreferenceKey &key) { return key.key(); }
/// A key that is not shared.
[[nodiscard]] inline std::optional<PreferenceKey> fromRawValue(std::type_identity<PreferenceKey>, const QString &rawValue) {
    return PreferenceKey(rawValue);
}

[[nodiscard]] inline size_t qHash(const PreferenceKey &key, size_t seed = 0) {
    return ::qHash(key.key(), seed);
}

} // namespace ondrix
