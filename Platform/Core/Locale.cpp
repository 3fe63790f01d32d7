/*
 * Keeps a process-wide locale override behind a read-write lock, with ICU's default locale as the
 * fallback.
 */
#include "Platform/Core/Locale.h"

#include <QReadWriteLock>
#include <unicode/locid.h>

namespace platform {

namespace {

struct CurrentLocale {
    QReadWriteLock lock;
    std::optional<Locale> override;
};

CurrentLocale &currentLocale() {
    static CurrentLocale current;
    return current;
}

} // namespace

Locale::Locale() : m_identifier(QStringLiteral("en_US_POSIX")) {}

Locale::Locale(QString identifier) : m_identifier(std::move(identifier)) {}

Locale Locale::current() {
    {
        CurrentLocale &current = currentLocale();
        // The copy is returned while the lock is held, so setCurrent cannot change it midway.
        QReadLocker locker(&current.lock);
        if (current.override)
            return *current.override;
    }
    // Read from ICU on the first call without an override, then fixed.
    static const Locale process(QString::fromLatin1(icu::Locale::getDefault().getName()));
    return process;
}

void Locale::setCurrent(const std::optional<Locale> &locale) {
    CurrentLocale &current = currentLocale();
    QWriteLocker locker(&current.lock);
    current.override = locale;
}

} // namespace platform
