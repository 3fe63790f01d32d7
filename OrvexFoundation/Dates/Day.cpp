/*
 * Implements a calendar day as plain Gregorian fields, with its arithmetic done on day numbers
 * counted from 1970-01-01. Two functions convert between fields and day numbers, and construction,
 * moving, comparing and hashing rest on them. A zone matters only when moments are involved, and
 * those conversions go through a Gregorian calendar whatever calendar the user has chosen.
 * Calendars, formatters and the vocabulary for natural-language reading are kept in mutex-guarded
 * caches, whose keys hold the settings they were built from.
 */
#include "OrvexFoundation/Dates/Day.h"

#include "OrvexFoundation/Dates/DayTexts.h"

#include <QHash>
#include <QHashFunctions>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <atomic>

namespace orvex {

using platform::Calendar;
using platform::Date;
using platform::DateFormatter;
using platform::Locale;
using platform::TimeZone;

namespace {

// Proleptic Gregorian day numbers (days since 1970-01-01), after Howard
// Hinnant's civil-date algorithms.
qint64 daysFromCivil(qint64 year, int month, int day) {
    // Counts years from March, so January and February belong to the year before and a leap day is
    // the last day of its year.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1
    // and yearOfEra 399, never a negative remainder.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 moves the origin from 0000-03-01 to 1970-01-01. That
    // date itself gives 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil, working with the same eras and years that begin in March.
void civilFromDays(qint64 dayNumber, int &year, int &month, int &day) {
    dayNumber += 719468;
    const qint64 era = (dayNumber >= 0 ? dayNumber : dayNumber - 146096) / 146097;
    const qint64 dayOfEra = dayNumber - era * 146097;
    // The corrections take out leap days before dividing by 365. On the last day of an era,
    // 146096, they give (146096 - 100 + 4 - 1) / 365 = 399; a plain division would give 400.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    // Shifted months 10 and 11 are January and February, which belong to the next civil year; the
    // line below adds that year back.
    month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds down rather than toward zero, so -1 / 12 is -1. The divisor must be positive.
qint64 floorDivide(qint64 value, qint64 divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// 0 means that nothing was chosen. The value is part of the cache keys in calendar() and
// dateFormatter(), so a change takes effect without clearing them.
std::atomic<int> chosenFirstWeekDay{0};

// Gregorian on purpose: a Day's fields are Gregorian, and the user's own calendar could number
// years and months differently.
Calendar conversionCalendar(const TimeZone &zone) {
    return Day::calendar(Calendar::Identifier::gregorian, zone, Locale());
}

/// The words and names the natural-language reading knows, for one locale
/// and one today; building them asks ICU a good many times.
struct Vocabulary {
    QList<QPair<QString, int>> dayWords;      // folded word, offset from today
    QList<QPair<QString, int>> weekdayNames;  // folded name without a final ".", weekday
};

// Dropping final dots lets an abbreviation match with or without them: "Sun." and "sun" both
// become "sun". Vocabulary and input must both pass through here to be comparable.
QString folded(QString text) {
    text = text.trimmed().toCaseFolded();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

Vocabulary makeVocabulary(const Day &today, const TimeZone &zone) {
    Vocabulary vocabulary;
    // Looks two days either way, since a locale may have words for more than yesterday and
    // tomorrow; offsets without a word are skipped.
    for (int offset = -2; offset <= 2; ++offset) {
        if (const auto word = detail::relativeDayWord(today.addingDays(offset), Day::Style::mediumStyle, zone, false))
            vocabulary.dayWords.append({folded(*word), offset});
    }
    // The English words come after the locale's own. Readers stop at the first match, so the
    // locale wins and duplicates do no harm.
    vocabulary.dayWords.append({QStringLiteral("today"), 0});
    vocabulary.dayWords.append({QStringLiteral("tomorrow"), 1});
    vocabulary.dayWords.append({QStringLiteral("yesterday"), -1});
    for (const Locale &locale : {Locale::current(), Locale(QStringLiteral("en_US"))}) {
        Calendar calendar = conversionCalendar(zone);
        calendar.setLocale(locale);
        for (const QStringList &names : {calendar.weekdaySymbols(), calendar.shortWeekdaySymbols()}) {
            // Index 0 becomes weekday 1, Sunday in the numbering of Day::weekday().
            for (qsizetype index = 0; index < names.size(); ++index)
                vocabulary.weekdayNames.append({folded(names.at(index)), int(index) + 1});
        }
    }
    return vocabulary;
}

Vocabulary vocabulary(const Day &today, const TimeZone &zone) {
    static QMutex mutex;
    static QHash<QString, Vocabulary> cache;
    // Today is part of the key because the words are found relative to it; after midnight the
    // lookup misses and builds a new entry. The separator keeps neighbouring parts from running
    // together.
    const QString key = QStringList{Locale::current().identifier(), zone.identifier(), today.stringValue()}.join(QChar(0x1f));
    {
        QMutexLocker locker(&mutex);
        if (const auto found = cache.constFind(key); found != cache.cend())
            return found.value();
    }
    // Built without holding the lock, so other readers need not wait for ICU. Two threads may
    // build the same entry; the later insert just replaces the earlier.
    Vocabulary made = makeVocabulary(today, zone);
    QMutexLocker locker(&mutex);
    // Entries for past days are not removed one by one, so the whole cache is emptied once it has
    // grown past 64.
    if (cache.size() > 64)
        cache.clear();
    cache.insert(key, made);
    return made;
}

} // namespace

Day::Day() = default;

// Settles the month first, then adds the days as a day number. Month 0 of 2026 has index -1, which
// gives year 2025 and month 12; day 0 is the last day of the month before. The 64-bit steps keep
// extreme arguments from overflowing the month and day subtractions.
Day::Day(int year, int month, int day) {
    const qint64 monthIndex = qint64(month) - 1;
    const qint64 normalizedYear = qint64(year) + floorDivide(monthIndex, 12);
    const int normalizedMonth = int(monthIndex - floorDivide(monthIndex, 12) * 12) + 1;
    civilFromDays(daysFromCivil(normalizedYear, normalizedMonth, 1) + (qint64(day) - 1), m_year, m_month, m_day);
}

qint64 Day::dayNumber() const {
    return daysFromCivil(m_year, m_month, m_day);
}

Day Day::withDayNumber(qint64 dayNumber) {
    Day day;
    civilFromDays(dayNumber, day.m_year, day.m_month, day.m_day);
    return day;
}

Day Day::forDate(Date date, const TimeZone &in) {
    using Component = Calendar::Component;
    // The calendar must be in the zone asked about, since one moment can fall on different days in
    // different zones. A missing component falls back to its part of 2001-01-01.
    const auto components = conversionCalendar(in).dateComponents(Component::year | Component::month | Component::day, date);
    return Day(components.year.value_or(2001), components.month.value_or(1), components.day.value_or(1));
}

Day Day::today(const TimeZone &in) {
    return forDate(Date::now(), in);
}

Day Day::relativeDaysFromToday(int days) {
    return today(TimeZone::current()).addingDays(days);
}

QString Day::stringValue() const {
    // Years keep at least four digits; years before 1 and after 9999 take a
    // sign or more digits, so every day has a text that reads back.
    return QStringLiteral("%1%2-%3-%4")
        .arg(m_year < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(qint64(m_year)), 4, 10, QLatin1Char('0'))
        .arg(m_month, 2, 10, QLatin1Char('0'))
        .arg(m_day, 2, 10, QLatin1Char('0'));
}

std::optional<Day> Day::withStringValue(const QString &stringValue) {
    // At most nine digits, so the year always fits an int.
    static const QRegularExpression iso(QStringLiteral("^(-?\\d{4,9})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = iso.match(stringValue);
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.capturedView(1).toInt();
    const int month = match.capturedView(2).toInt();
    const int day = match.capturedView(3).toInt();
    const Day result(year, month, day);
    // The constructor rolls invalid dates over, so a changed field exposes them.
    if (result.year() != year || result.month() != month || result.day() != day)
        return std::nullopt; // "2026-02-30" names no day
    return result;
}

// The readings are tried from strict to loose, and the first that fits wins: ISO text, day words,
// weekday names, then the locale's date styles.
std::optional<Day> Day::withNaturalLanguage(const QString &naturalLanguage, const TimeZone &in) {
    const QString text = naturalLanguage.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A plain number is never a day: "2.5" in a tag is a number.
    bool isNumber = false;
    text.toDouble(&isNumber);
    if (isNumber)
        return std::nullopt;
    if (const auto iso = withStringValue(text))
        return iso;

    // Taken once and used for both the vocabulary and the offsets, so they agree even if midnight
    // passes during the call.
    const Day today = Day::today(in);
    const Vocabulary words = vocabulary(today, in);
    const QString key = folded(text);
    for (const auto &[word, offset] : words.dayWords) {
        if (key == word)
            return today.addingDays(offset);
    }
    for (const auto &[name, weekday] : words.weekdayNames) {
        // Adding 7 keeps the remainder from going negative: from Friday (6) to Monday (2) is (2 -
        // 6 + 7) % 7 = 3 days. Today's own weekday gives 0 and so means today, not next week.
        if (key == name)
            return today.addingDays((weekday - today.weekday() + 7) % 7);
    }

    // The framework's own day texts, in each style, with or without the weekday.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar character) { return character.isDigit(); }))
        return std::nullopt;
    DateFormatter formatter = dateFormatter(std::nullopt, in, currentCalendarIdentifier(), Locale::current());
    // The order matters for text that more than one style can parse, as the first success is
    // returned.
    for (const Style style : {Style::mediumStyle, Style::shortStyle, Style::longStyle, Style::fullStyle}) {
        formatter.setDateStyle(style);
        if (const auto date = formatter.date(text))
            return forDate(*date, in);
        // The full style is tried only as it stands; the other three get a second attempt with a
        // pattern from detail::styleTemplate.
        if (style == Style::fullStyle)
            continue;
        formatter.setDateFormat(DateFormatter::dateFormat(detail::styleTemplate(style, true), Locale::current()));
        if (const auto date = formatter.date(text))
            return forDate(*date, in);
    }
    return std::nullopt;
}

int Day::dayInMonth(const TimeZone &) const {
    return m_day;
}

// Day 0 gives 4 + 1 = 5. The second remainder handles days before 1970: day -5 gives -1, then 6,
// then 7, a Saturday.
int Day::weekday() const {
    // 1970-01-01 was a Thursday (5).
    return int(((dayNumber() + 4) % 7 + 7) % 7) + 1;
}

QString Day::weekdayAbbreviation() const {
    // Formatter and moment both use GMT; with different zones the moment could fall on a
    // neighbouring day.
    DateFormatter formatter = dateFormatter(QStringLiteral("EEE"), TimeZone::gmt(), currentCalendarIdentifier(), Locale::current());
    return formatter.string(noon(TimeZone::gmt()));
}

Date Day::start(const TimeZone &in) const {
    const Calendar calendar = conversionCalendar(in);
    // Starts from noon because midnight may not exist on a day with a daylight-saving change; the
    // calendar then finds the first moment of the day around it.
    return calendar.startOfDay(noon(in));
}

Date Day::noon(const TimeZone &in) const {
    platform::DateComponents components;
    components.year = m_year;
    components.month = m_month;
    components.day = m_day;
    components.hour = 12;
    // If the calendar cannot form the moment, a default-constructed Date is returned and callers
    // get no other sign of it.
    return conversionCalendar(in).date(components).value_or(Date());
}

Date Day::end(const TimeZone &in) const {
    // Asks for the next day's start instead of adding 24 hours, so days of 23 or 25 hours come out
    // right and neighbouring days meet without a gap.
    return addingDays(1).start(in);
}

bool Day::contains(Date date, const TimeZone &in) const {
    return date >= start(in) && date < end(in);
}

Day Day::addingDays(int days) const {
    // Going through the day number carries across months and leap years, and the sum is formed in
    // 64 bits.
    return withDayNumber(dayNumber() + days);
}

Day Day::adding(int days, const TimeZone &) const {
    return addingDays(days);
}

int Day::days(const Day &since) const {
    return int(dayNumber() - since.dayNumber());
}

QString Day::stringValue(Style style, const TimeZone &in) const {
    return detail::dayText(*this, style, in, false, false);
}

QString Day::naturalLanguageStringValue(Style style, const TimeZone &in, bool includeWeekDay, bool lowercase) const {
    if (const auto word = detail::relativeDayWord(*this, style, in, lowercase))
        return *word;
    return detail::dayText(*this, style, in, includeWeekDay, lowercase);
}

int Day::firstWeekDay() {
    // Loaded once, so the value tested is the value returned even if another thread changes it in
    // between.
    const int chosen = chosenFirstWeekDay.load();
    return chosen != 0 ? chosen : Calendar::current().firstWeekday();
}

void Day::setFirstWeekDay(int firstWeekDay) {
    // Storing 0 for a value out of range is what restores the current calendar's first day in
    // firstWeekDay().
    chosenFirstWeekDay.store(firstWeekDay >= 1 && firstWeekDay <= 7 ? firstWeekDay : 0);
}

Calendar::Identifier Day::currentCalendarIdentifier() {
    return Calendar::current().identifier();
}

Calendar Day::calendar(Calendar::Identifier withIdentifier, const TimeZone &in, const Locale &locale) {
    static QMutex mutex;
    static QHash<QString, Calendar> cache;
    // Read once for both the key and the calendar, so an entry cannot be filed under a different
    // first weekday than it has.
    const int firstWeekDay = chosenFirstWeekDay.load();
    const QString key = QStringList{Calendar::rawValue(withIdentifier), in.identifier(), locale.identifier(),
                                    QString::number(firstWeekDay)}
                            .join(QChar(0x1f));
    QMutexLocker locker(&mutex);
    if (const auto found = cache.constFind(key); found != cache.cend())
        return found.value();
    // Zones and locales are few; the bound only guards against a flood.
    if (cache.size() > 256)
        cache.clear();
    Calendar calendar(withIdentifier);
    calendar.setLocale(locale);
    calendar.setTimeZone(in);
    if (firstWeekDay != 0)
        calendar.setFirstWeekday(firstWeekDay);
    cache.insert(key, calendar);
    return calendar;
}

DateFormatter Day::dateFormatter(const std::optional<QString> &withFormat, const TimeZone &in,
                                 Calendar::Identifier calendarIdentifier, const Locale &locale) {
    static QMutex mutex;
    static QHash<QString, DateFormatter> cache;
    // The "p" keeps a given pattern apart from none: the pattern "-" becomes "p-", while no
    // pattern is just "-".
    const QString key = QStringList{withFormat ? QStringLiteral("p") + *withFormat : QStringLiteral("-"), in.identifier(),
                                    Calendar::rawValue(calendarIdentifier), locale.identifier(),
                                    QString::number(chosenFirstWeekDay.load())}
                            .join(QChar(0x1f));
    QMutexLocker locker(&mutex);
    if (const auto found = cache.constFind(key); found != cache.cend())
        return found.value();
    if (cache.size() > 256)
        cache.clear();
    DateFormatter formatter;
    formatter.setLocale(locale);
    formatter.setTimeZone(in);
    // Takes the calendar cache's mutex while this one is held. calendar() never calls back into
    // dateFormatter(), and that must stay so, or the two locks could deadlock.
    formatter.setCalendar(calendar(calendarIdentifier, in, locale));
    if (withFormat)
        formatter.setDateFormat(*withFormat);
    cache.insert(key, formatter);
    return formatter;
}

size_t qHash(const Day &day, size_t seed) {
    // Equal days have equal day numbers, so the hash agrees with operator==. The leading :: is
    // needed because this function hides the global overloads.
    return ::qHash(day.dayNumber(), seed);
}

} // namespace orvex
