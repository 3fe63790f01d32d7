#include "Platform/Dates/DateFormatter.h"

#include "Platform/Dates/IcuDateSupport.h"

#include <QHash>
#include <QMutex>
#include <mutex>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace platform {

namespace {

/// One configured ICU format, shared by every formatter with the same settings.
struct FormatEntry {
    std::mutex mutex;
    /// Null when neither a style nor a pattern asks for any text.
    std::unique_ptr<icu::DateFormat> format;
    /// For relative formats only: the non-relative twin in the formatter's
    /// capitalisation, which writes the days that have no word and reads
    /// dates first; and the twin in the relative format's capitalisation,
    /// to tell a day word from a plain date.
    std::unique_ptr<icu::DateFormat> plain;
    std::unique_ptr<icu::DateFormat> plainAlike;
    /// Scratch calendar in the format's zone, for day arithmetic.
    std::unique_ptr<icu::Calendar> calendar;
};

struct FormatSettings {
    DateFormatter::Style dateStyle;
    DateFormatter::Style timeStyle;
    std::optional<QString> pattern;
    Locale locale;
    TimeZone timeZone;
    Calendar calendar;
    DateFormatter::Context context;
    bool relative;
    bool lenient;

    [[nodiscard]] bool isRelative() const { return relative && !pattern && dateStyle != DateFormatter::Style::noStyle; }

    [[nodiscard]] QString key() const {
        return QStringList{
            locale.identifier(),
            timeZone.identifier(),
            Calendar::rawValue(calendar.identifier()),
            QString::number(calendar.firstWeekday()),
            QString::number(calendar.minimumDaysInFirstWeek()),
            pattern ? QStringLiteral("p") + *pattern
                    : QStringLiteral("s%1%2").arg(int(dateStyle)).arg(int(timeStyle)),
            QString::number(int(context)),
            isRelative() ? QStringLiteral("r") : QStringLiteral("-"),
            lenient ? QStringLiteral("l") : QStringLiteral("-"),
        }.join(QChar(0x1f));
    }
};

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
    case DateFormatter::Style::noStyle: return icu::DateFormat::kNone;
    case DateFormatter::Style::shortStyle: return icu::DateFormat::kShort;
    case DateFormatter::Style::mediumStyle: return icu::DateFormat::kMedium;
    case DateFormatter::Style::longStyle: return icu::DateFormat::kLong;
    case DateFormatter::Style::fullStyle: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

/// The capitalisation a context asks for; `relativeWords` is whether it is
/// for the day words of a relative format.
UDisplayContext icuCapitalization(DateFormatter::Context context, bool relativeWords) {
    switch (context) {
    case DateFormatter::Context::unknown:
    case DateFormatter::Context::dynamic:
        // "Today" stands on its own in a list or a label.
        return relativeWords ? UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE : UDISPCTX_CAPITALIZATION_NONE;
    case DateFormatter::Context::standalone: return UDISPCTX_CAPITALIZATION_FOR_STANDALONE;
    case DateFormatter::Context::listItem: return UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU;
    case DateFormatter::Context::beginningOfSentence: return UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE;
    case DateFormatter::Context::middleOfSentence: return UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE;
    }
    return UDISPCTX_CAPITALIZATION_NONE;
}

std::unique_ptr<icu::Calendar> calendarFor(const FormatSettings &settings) {
    std::unique_ptr<icu::Calendar> calendar = detail::makeIcuCalendar(settings.calendar);
    calendar->setTimeZone(*settings.timeZone.data().zone);
    return calendar;
}

std::unique_ptr<icu::DateFormat> configure(icu::DateFormat *format, const FormatSettings &settings,
                                           UDisplayContext capitalization) {
    std::unique_ptr<icu::DateFormat> owned(format);
    if (!owned)
        return nullptr;
    owned->adoptCalendar(calendarFor(settings).release());
    owned->setLenient(settings.lenient);
    UErrorCode status = U_ZERO_ERROR;
    owned->setContext(capitalization, status);
    return owned;
}

std::shared_ptr<FormatEntry> makeEntry(const FormatSettings &settings) {
    auto entry = std::make_shared<FormatEntry>();
    entry->calendar = calendarFor(settings);
    const icu::Locale locale = detail::icuLocale(settings.locale, settings.calendar.identifier());
    const UDisplayContext plainCapitalization = icuCapitalization(settings.context, false);
    UErrorCode status = U_ZERO_ERROR;
    if (settings.pattern) {
        auto format = std::make_unique<icu::SimpleDateFormat>(detail::toUnicodeString(*settings.pattern), locale, status);
        if (U_SUCCESS(status))
            entry->format = configure(format.release(), settings, plainCapitalization);
        return entry;
    }
    if (settings.dateStyle == DateFormatter::Style::noStyle && settings.timeStyle == DateFormatter::Style::noStyle)
        return entry;
    const auto dateStyle = icuStyle(settings.dateStyle);
    const auto timeStyle = icuStyle(settings.timeStyle);
    const auto plainFormat = [&](UDisplayContext capitalization) {
        return configure(icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, locale), settings, capitalization);
    };
    if (!settings.isRelative()) {
        entry->format = plainFormat(plainCapitalization);
        return entry;
    }
    const UDisplayContext wordCapitalization = icuCapitalization(settings.context, true);
    entry->format = configure(icu::DateFormat::createDateTimeInstance(
                                  icu::DateFormat::EStyle(dateStyle | icu::DateFormat::kRelative), timeStyle, locale),
                              settings, wordCapitalization);
    entry->plain = plainFormat(plainCapitalization);
    entry->plainAlike = plainFormat(wordCapitalization);
    if (!entry->plain || !entry->plainAlike)
        entry->format.reset();
    return entry;
}

std::shared_ptr<FormatEntry> cachedEntry(const FormatSettings &settings) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<FormatEntry>> entries;
    // Bounded: an unusual run of distinct patterns must not grow memory
    // without end. Entries in use live on through their shared pointers.
    constexpr qsizetype capacity = 256;
    const QString key = settings.key();
    QMutexLocker locker(&mutex);
    if (const auto found = entries.constFind(key); found != entries.cend())
        return found.value();
    if (entries.size() >= capacity)
        entries.clear();
    auto entry = makeEntry(settings);
    entries.insert(key, entry);
    return entry;
}

int32_t julianDay(icu::Calendar &calendar, double milliseconds) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(milliseconds, status);
    return calendar.get(UCAL_JULIAN_DAY, status);
}

/// ICU decides "today" by the system clock. To honour `Date::now()` (which a
/// test or the application may pin), a date is moved by the whole days
/// between the two "todays" before ICU sees it, and moved back after parsing.
int32_t dayShift(FormatEntry &entry, Date now) {
    return julianDay(*entry.calendar, icu::Calendar::getNow()) - julianDay(*entry.calendar, now.toUDate());
}

double shiftedByDays(FormatEntry &entry, double milliseconds, int32_t days) {
    if (days == 0)
        return milliseconds;
    UErrorCode status = U_ZERO_ERROR;
    entry.calendar->setTime(milliseconds, status);
    entry.calendar->add(UCAL_DATE, days, status);
    const double shifted = entry.calendar->getTime(status);
    return U_SUCCESS(status) ? shifted : milliseconds;
}

/// ICU gives a parsed day word the system clock's time of day, which moves
/// between two parses of the same text. The day it names is kept and the time
/// of day taken from `now`, so equal texts parse to equal dates.
double onDayAtTimeOf(FormatEntry &entry, double milliseconds, Date now) {
    const int32_t days = julianDay(*entry.calendar, milliseconds) - julianDay(*entry.calendar, now.toUDate());
    return shiftedByDays(entry, now.toUDate(), days);
}

std::optional<double> parseWhole(const icu::DateFormat *format, const icu::UnicodeString &text) {
    if (!format)
        return std::nullopt;
    icu::ParsePosition position(0);
    const double milliseconds = format->parse(text, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length())
        return std::nullopt;
    return milliseconds;
}

} // namespace

DateFormatter::DateFormatter()
    : m_locale(Locale::current()), m_timeZone(TimeZone::current()), m_calendar(Calendar::current()) {}

void DateFormatter::setLocale(const Locale &locale) {
    m_locale = locale;
    m_calendar.setLocale(locale);
}

void DateFormatter::setDateStyle(Style style) {
    m_dateStyle = style;
    m_pattern.reset();
}

void DateFormatter::setTimeStyle(Style style) {
    m_timeStyle = style;
    m_pattern.reset();
}

void DateFormatter::setDateFormat(const QString &dateFormat) {
    m_pattern = dateFormat;
}

QString DateFormatter::dateFormat() const {
    if (m_pattern)
        return *m_pattern;
    const FormatSettings settings{m_dateStyle, m_timeStyle, std::nullopt, m_locale, m_timeZone, m_calendar,
                                  Context::unknown, false, m_lenient};
    const auto entry = cachedEntry(settings);
    std::lock_guard lock(entry->mutex);
    const auto *simple = dynamic_cast<const icu::SimpleDateFormat *>(entry->format.get());
    if (!simple)
        return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return detail::toQString(pattern);
}

QString DateFormatter::dateFormat(const QString &fromTemplate, const Locale &locale) {
    // A pattern generator loads much of the locale's data; one per locale.
    struct Generator {
        std::mutex mutex;
        std::unique_ptr<icu::DateTimePatternGenerator> generator;
    };
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<Generator>> generators;
    std::shared_ptr<Generator> generator;
    {
        QMutexLocker locker(&mutex);
        std::shared_ptr<Generator> &slot = generators[locale.identifier()];
        if (!slot) {
            slot = std::make_shared<Generator>();
            UErrorCode status = U_ZERO_ERROR;
            slot->generator.reset(icu::DateTimePatternGenerator::createInstance(
                icu::Locale(locale.identifier().toUtf8().constData()), status));
            if (U_FAILURE(status))
                slot->generator.reset();
        }
        generator = slot;
    }
    if (!generator->generator || fromTemplate.isEmpty())
        return {};
    std::lock_guard lock(generator->mutex);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generator->generator->getBestPattern(detail::aliasUnicodeString(fromTemplate), status);
    return U_SUCCESS(status) ? detail::toQString(pattern) : QString();
}

QString DateFormatter::string(Date from) const {
    const FormatSettings settings{m_dateStyle, m_timeStyle, m_pattern, m_locale, m_timeZone, m_calendar,
                                  m_context, m_relative, m_lenient};
    const auto entry = cachedEntry(settings);
    const Date now = settings.isRelative() ? Date::now() : Date();
    std::lock_guard lock(entry->mutex);
    if (!entry->format)
        return {};
    icu::UnicodeString text;
    if (!settings.isRelative()) {
        entry->format->format(from.toUDate(), text);
        return detail::toQString(text);
    }
    // Repeated only when the system clock crossed midnight meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int32_t shift = dayShift(*entry, now);
        const double shifted = shiftedByDays(*entry, from.toUDate(), shift);
        text.remove();
        entry->format->format(shifted, text);
        icu::UnicodeString plain;
        entry->plain->format(shifted, plain);
        icu::UnicodeString alike;
        entry->plainAlike->format(shifted, alike);
        if (dayShift(*entry, now) != shift)
            continue;
        // A day without a word of its own comes out in the plain pattern;
        // it must not show the shifted date.
        if (text != plain && text != alike)
            return detail::toQString(text);
        plain.remove();
        entry->plain->format(from.toUDate(), plain);
        return detail::toQString(plain);
    }
    return detail::toQString(text);
}

std::optional<Date> DateFormatter::date(const QString &from) const {
    if (from.isEmpty())
        return std::nullopt;
    const FormatSettings settings{m_dateStyle, m_timeStyle, m_pattern, m_locale, m_timeZone, m_calendar,
                                  m_context, m_relative, m_lenient};
    const auto entry = cachedEntry(settings);
    const Date now = settings.isRelative() ? Date::now() : Date();
    const icu::UnicodeString text = detail::aliasUnicodeString(from);
    std::lock_guard lock(entry->mutex);
    if (!settings.isRelative()) {
        const auto parsed = parseWhole(entry->format.get(), text);
        return parsed ? std::optional<Date>(Date::fromUDate(*parsed)) : std::nullopt;
    }
    if (!entry->format)
        return std::nullopt;
    if (const auto parsed = parseWhole(entry->plain.get(), text))
        return Date::fromUDate(*parsed);
    const int32_t shift = dayShift(*entry, now);
    // ICU matches the day words only as its data spells them ("today"),
    // while formatting may capitalise them ("Today").
    QString lowered = from;
    lowered[0] = lowered.at(0).toLower();
    for (const QString &candidate : {from, lowered}) {
        if (const auto parsed = parseWhole(entry->format.get(), detail::aliasUnicodeString(candidate)))
            return Date::fromUDate(onDayAtTimeOf(*entry, shiftedByDays(*entry, *parsed, -shift), now));
    }
    return std::nullopt;
}

} // namespace platform
