/*
 * Works out the text that replaces a date, time or now command. from turns a parsed action into a
 * command, and execute chooses a format, has dateFormatter build a formatter, and applies it to
 * the present moment or, for a date with an offset, to another day. Each kind keeps its last typed
 * format under its own preferences key, so one command can change what a later one without a
 * format prints.
 */
#include "TextTransformation/Actions/TextCommand.h"

#include "OrvexFoundation/Dates/Day.h"
#include "Platform/Dates/Date.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include "TextTransformation/Actions/TextAction.h"
#include "TextTransformation/Transformers/TransformPreferences.h"

namespace ondrix {

using Style = platform::DateFormatter::Style;

namespace {

// The match is exact and case-sensitive; dateFormatter takes a word not listed here as a format
// pattern.
std::optional<Style> styleNamed(const QString &word) {
    if (word == QLatin1String("full"))
        return Style::fullStyle;
    if (word == QLatin1String("long"))
        return Style::longStyle;
    if (word == QLatin1String("medium"))
        return Style::mediumStyle;
    if (word == QLatin1String("short"))
        return Style::shortStyle;
    return std::nullopt;
}

std::optional<QString> valueFor(const TextAction &action, const QString &key) {
    const auto found = action.values.constFind(key);
    if (found == action.values.cend())
        return std::nullopt;
    return *found;
}

} // namespace

const QString &TextCommand::defaultDateFormat() {
    static const QString key(QStringLiteral("defaultDateFormat"));
    return key;
}

const QString &TextCommand::defaultTimeFormat() {
    static const QString key(QStringLiteral("defaultTimeFormat"));
    return key;
}

const QString &TextCommand::defaultNowFormat() {
    static const QString key(QStringLiteral("defaultNowFormat"));
    return key;
}

const QList<TextCommand> &TextCommand::allCases() {
    static const QList<TextCommand> cases{date(), time(), now()};
    return cases;
}

TextCommand TextCommand::date(std::optional<QString> format, std::optional<QString> locale,
                              std::optional<QString> timeZone, std::optional<QString> offset) {
    TextCommand command(Kind::date);
    command.m_format = std::move(format);
    command.m_locale = std::move(locale);
    command.m_timeZone = std::move(timeZone);
    command.m_offset = std::move(offset);
    return command;
}

TextCommand TextCommand::time(std::optional<QString> format, std::optional<QString> locale,
                              std::optional<QString> timeZone) {
    TextCommand command(Kind::time);
    command.m_format = std::move(format);
    command.m_locale = std::move(locale);
    command.m_timeZone = std::move(timeZone);
    return command;
}

TextCommand TextCommand::now(std::optional<QString> format) {
    TextCommand command(Kind::now);
    command.m_format = std::move(format);
    return command;
}

// "\date(long, in: 3 days)" arrives with default "long" and in "3 days", and becomes a date
// command with that format and offset. A value called "format" is preferred to the unnamed one.
std::optional<TextCommand> TextCommand::from(const TextAction &action) {
    std::optional<QString> format = valueFor(action, QStringLiteral("format"));
    if (!format)
        format = valueFor(action, QStringLiteral("default"));
    if (action.action == QLatin1String("date")) {
        // Three names for one offset; if several are typed, "in" goes before "for" and "for"
        // before "offset".
        std::optional<QString> offset = valueFor(action, QStringLiteral("in"));
        if (!offset)
            offset = valueFor(action, QStringLiteral("for"));
        if (!offset)
            offset = valueFor(action, QStringLiteral("offset"));
        return date(format, valueFor(action, QStringLiteral("locale")), valueFor(action, QStringLiteral("timeZone")),
                    offset);
    }
    if (action.action == QLatin1String("time"))
        return time(format, valueFor(action, QStringLiteral("locale")), valueFor(action, QStringLiteral("timeZone")));
    // Other values are ignored here, so now is written with the current locale and time zone.
    if (action.action == QLatin1String("now"))
        return now(format);
    return std::nullopt;
}

QString TextCommand::action() const {
    switch (m_kind) {
    case Kind::date: return QStringLiteral("date");
    case Kind::time: return QStringLiteral("time");
    case Kind::now: return QStringLiteral("now");
    }
    return {};
}

platform::DateFormatter TextCommand::dateFormatter(const std::optional<QString> &withDateFormat,
                                                   const std::optional<QString> &timeFormat,
                                                   const std::optional<QString> &localeIdentifier,
                                                   const std::optional<QString> &timeZoneIdentifier) {
    const platform::Locale locale = localeIdentifier ? platform::Locale(*localeIdentifier) : platform::Locale::current();
    platform::TimeZone zone = platform::TimeZone::current();
    // A full identifier is tried before an abbreviation, and a name that is neither leaves the
    // current zone in place without an error.
    if (timeZoneIdentifier) {
        if (const auto named = platform::TimeZone::withIdentifier(*timeZoneIdentifier))
            zone = *named;
        else if (const auto abbreviated = platform::TimeZone::withAbbreviation(*timeZoneIdentifier))
            zone = *abbreviated;
    }
    platform::DateFormatter formatter =
        orvex::Day::dateFormatter(std::nullopt, zone, orvex::Day::currentCalendarIdentifier(), locale);
    // Styles first: setting a style drops a pattern set before it.
    const std::optional<Style> dateStyle = withDateFormat ? styleNamed(*withDateFormat) : std::nullopt;
    const std::optional<Style> timeStyle = timeFormat ? styleNamed(*timeFormat) : std::nullopt;
    formatter.setDateStyle(dateStyle.value_or(Style::noStyle));
    formatter.setTimeStyle(timeStyle.value_or(Style::noStyle));
    // A now command passes the same word twice: "short" sets both styles and no pattern, while "d
    // MMM HH" is no style and becomes the whole pattern through the first branch.
    if (withDateFormat && !dateStyle)
        formatter.setDateFormat(*withDateFormat);
    else if (timeFormat && !timeStyle)
        formatter.setDateFormat(withDateFormat ? *withDateFormat : *timeFormat);
    return formatter;
}

QString TextCommand::execute() const {
    return execute(TransformPreferences::standard().get());
}

// Order of choice: the typed format, then the remembered one, then the built-in style. Null
// preferences are allowed; nothing is then read or stored.
QString TextCommand::execute(TransformPreferences *preferences) const {
    const QString &key =
        m_kind == Kind::date ? defaultDateFormat() : (m_kind == Kind::time ? defaultTimeFormat() : defaultNowFormat());
    const QString builtIn = m_kind == Kind::time ? QStringLiteral("short") : QStringLiteral("medium");
    QString used;
    std::optional<QString> remembered;
    if (!m_format) {
        const QVariant stored = preferences ? preferences->value(key) : QVariant();
        used = stored.typeId() == QMetaType::QString ? stored.toString() : builtIn;
    } else if (*m_format == QLatin1String("default") || *m_format == QLatin1String("reset")) {
        // "\date(reset)" forgets the stored format and prints the medium style; remembered stays
        // empty, so the word itself is not stored below.
        if (preferences)
            preferences->setValue(QVariant(), key);
        used = builtIn;
    } else {
        used = *m_format;
        remembered = *m_format;
    }

    platform::DateFormatter formatter = [&] {
        switch (m_kind) {
        case Kind::date: return dateFormatter(used, std::nullopt, m_locale, m_timeZone);
        case Kind::time: return dateFormatter(std::nullopt, used, m_locale, m_timeZone);
        case Kind::now: break;
        }
        return dateFormatter(used, used, std::nullopt, std::nullopt);
    }();

    platform::Date date = platform::Date::now();
    if (m_kind == Kind::date && m_offset) {
        // The offset is resolved in the current zone even if the command names another for output.
        // Noon leaves room for the difference: noon UTC shown five hours behind is 07:00 on the
        // same day, where midnight would fall on the day before. An offset that is not understood
        // leaves the present moment.
        const platform::TimeZone zone = platform::TimeZone::current();
        if (const std::optional<orvex::Day> day = orvex::Day::withNaturalLanguage(*m_offset, zone))
            date = day->noon(zone);
    }
    const QString result = formatter.string(date);
    // Stored only once it has produced text, so a format that prints nothing is not remembered.
    // After "\date(long)" a plain "\date" uses the long style too; locale, zone and offset are not
    // kept.
    if (!result.isEmpty() && remembered && preferences)
        preferences->setValue(*remembered, key);
    return result;
}

} // namespace ondrix
