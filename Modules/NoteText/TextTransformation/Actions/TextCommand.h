#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include <optional>
#include "Platform/Dates/DateFormatter.h"

namespace ondrix {

struct TextAction;
class TransformPreferences;

/// The text actions the framework executes itself: the current date, time
/// or moment, formatted. A format given with a command is remembered in the
/// shared preferences for the next bare command; "default" or "reset"
/// forgets it. The preferences are the ones given, else the standard
/// provider of transformations.
class ONDRIX_NOTE_TEXT_EXPORT TextCommand {
public:
    enum class Kind { date, time, now };

    /// The three commands in the order date, time, now, without values.
    [[nodiscard]] static const QList<TextCommand> &allCases();
    /// The command of a parsed action; none for any other name.
    [[nodiscard]] static std::optional<TextCommand> from(const TextAction &action);
    [[nodiscard]] static TextCommand date(std::optional<QString> format = std::nullopt,
                                          std::optional<QString> locale = std::nullopt,
                                          std::optional<QString> timeZone = std::nullopt,
                                          std::optional<QString> offset = std::nullopt);
    [[nodiscard]] static TextCommand time(std::optional<QString> format = std::nullopt,
                                          std::optional<QString> locale = std::nullopt,
                                          std::optional<QString> timeZone = std::nullopt);
    [[nodiscard]] static TextCommand now(std::optional<QString> format = std::nullopt);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// "date", "time" or "now".
    [[nodiscard]] QString action() const;
    [[nodiscard]] const std::optional<QString> &format() const { return m_format; }
    [[nodiscard]] const std::optional<QString> &locale() const { return m_locale; }
    [[nodiscard]] const std::optional<QString> &timeZone() const { return m_timeZone; }
    [[nodiscard]] const std::optional<QString> &offset() const { return m_offset; }

    /// The text that replaces the action, with the standard preferences.
    [[nodiscard]] QString execute() const;
    /// The same with these preferences; none: no format is read or remembered.
    [[nodiscard]] QString execute(TransformPreferences *preferences) const;

    /// A formatter for a date part and a time part, each a style word
    /// ("full", "long", "medium", "short") or a pattern, in a locale and zone
    /// (the current ones when absent or unknown).
    [[nodiscard]] static platform::DateFormatter dateFormatter(const std::optional<QString> &withDateFormat,
                                                               const std::optional<QString> &timeFormat,
                                                               const std::optional<QString> &localeIdentifier,
                                                               const std::optional<QString> &timeZoneIdentifier);

    /// The names of the shared preferences that remember the formats.
    [[nodiscard]] static const QString &defaultDateFormat();
    [[nodiscard]] static const QString &defaultTimeFormat();
    [[nodiscard]] static const QString &defaultNowFormat();

private:
    explicit TextCommand(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    std::optional<QString> m_format;
    std::optional<QString> m_locale;
    std::optional<QString> m_timeZone;
    std::optional<QString> m_offset;
};

} // namespace ondrix
