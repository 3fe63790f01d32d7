/*
 * Turns two dates into one localized text with ICU's interval formats. A call takes the explicit
 * template, or builds one from the two styles, finds the matching ICU format in a process-wide
 * table and runs it under that entry's own lock. The table's lock is released before the entry's
 * is taken, so formatting holds up only callers that share the entry.
 */
#include "Platform/Dates/DateIntervalFormatter.h"

#include "Platform/Dates/IcuDateSupport.h"

#include <QHash>
#include <QMutex>
#include <mutex>
#include <unicode/dtitvfmt.h>

namespace platform {

namespace {

// The format is set before the entry enters the table and its pointer does not change afterwards,
// so it can be tested for null without the lock; `mutex` covers its use.
struct IntervalEntry {
    std::mutex mutex;
    std::unique_ptr<icu::DateIntervalFormat> format;
};

// Date letters come first, then time letters: a medium date with a short time gives "yMMMdjm". Two
// `noStyle` values give an empty text.
QString skeleton(DateIntervalFormatter::Style dateStyle, DateIntervalFormatter::Style timeStyle) {
    using Style = DateIntervalFormatter::Style;
    QString result;
    switch (dateStyle) {
    case Style::noStyle: break;
    case Style::shortStyle: result += QStringLiteral("yyMd"); break;
    case Style::mediumStyle: result += QStringLiteral("yMMMd"); break;
    case Style::longStyle: result += QStringLiteral("yMMMMd"); break;
    case Style::fullStyle: result += QStringLiteral("yMMMMEEEEd"); break;
    }
    switch (timeStyle) {
    case Style::noStyle: break;
    case Style::shortStyle: result += QStringLiteral("jm"); break;
    case Style::mediumStyle: result += QStringLiteral("jms"); break;
    case Style::longStyle: result += QStringLiteral("jmsz"); break;
    case Style::fullStyle: result += QStringLiteral("jmszzzz"); break;
    }
    return result;
}

std::shared_ptr<IntervalEntry> cachedEntry(const QString &skeleton, const Locale &locale, const TimeZone &zone,
                                           Calendar::Identifier calendar) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<IntervalEntry>> entries;
    constexpr qsizetype capacity = 128;
    // The separator keeps neighbouring fields from running together into another setting's key.
    const QString key = QStringList{skeleton, locale.identifier(), zone.identifier(), Calendar::rawValue(calendar)}
                            .join(QChar(0x1f));
    QMutexLocker locker(&mutex);
    if (const auto found = entries.constFind(key); found != entries.cend())
        return found.value();
    // At 128 entries the whole table is dropped; a caller still formatting keeps its entry alive
    // through the shared pointer.
    if (entries.size() >= capacity)
        entries.clear();
    auto entry = std::make_shared<IntervalEntry>();
    UErrorCode status = U_ZERO_ERROR;
    entry->format.reset(icu::DateIntervalFormat::createInstance(detail::toUnicodeString(skeleton),
                                                                detail::icuLocale(locale, calendar), status));
    // A failed build is stored too, as a null format, so the same settings are not tried again
    // while the entry lasts.
    if (U_FAILURE(status))
        entry->format.reset();
    else
        entry->format->setTimeZone(*zone.data().zone);
    entries.insert(key, entry);
    return entry;
}

} // namespace

DateIntervalFormatter::DateIntervalFormatter()
    : m_locale(Locale::current()), m_timeZone(TimeZone::current()),
      m_calendarIdentifier(Calendar::current().identifier()) {}

QString DateIntervalFormatter::string(Date from, Date to) const {
    const QString pattern = m_template.isEmpty() ? skeleton(m_dateStyle, m_timeStyle) : m_template;
    if (pattern.isEmpty())
        return {};
    const auto entry = cachedEntry(pattern, m_locale, m_timeZone, m_calendarIdentifier);
    if (!entry->format)
        return {};
    if (to < from)
        std::swap(from, to);
    const icu::DateInterval interval(from.toUDate(), to.toUDate());
    icu::UnicodeString text;
    icu::FieldPosition position;
    UErrorCode status = U_ZERO_ERROR;
    std::lock_guard lock(entry->mutex);
    entry->format->format(&interval, text, position, status);
    return U_SUCCESS(status) ? detail::toQString(text) : QString();
}

} // namespace platform
