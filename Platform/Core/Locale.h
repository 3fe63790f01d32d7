#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <optional>

namespace platform {

/// A locale, named by its ICU identifier ("en_US", "de_DE", "en_US_POSIX").
/// Calendars and date formatters read their words and patterns through it.
class ONDRIX_PLATFORM_EXPORT Locale {
public:
    /// The POSIX locale ("en_US_POSIX"): fixed texts for machine-readable dates.
    Locale();
    explicit Locale(QString identifier);

    /// The user's locale: the one a test or the application set with
    /// `setCurrent`, else the process's own (from the environment).
    static Locale current();
    /// Overrides `current()` for the whole process (thread-safe); none restores
    /// the process's own locale.
    static void setCurrent(const std::optional<Locale> &locale);

    [[nodiscard]] QString identifier() const { return m_identifier; }

    friend bool operator==(const Locale &, const Locale &) = default;

private:
    QString m_identifier;
};

} // namespace platform
