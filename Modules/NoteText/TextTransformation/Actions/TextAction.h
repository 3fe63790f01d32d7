#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include "Platform/Core/Range.h"
#include "Platform/Text/RegularExpression.h"

namespace ondrix {

/// One text action typed into note text: a backslash at the start or after
/// white space, an action name, and optionally a parenthesised list of
/// values ("\date(format: d MMM, locale: de)").
struct ONDRIX_NOTE_TEXT_EXPORT TextAction {
    /// The whole action, backslash included.
    platform::Range range;
    /// The parenthesised part; an empty range after the name without one.
    std::optional<platform::Range> fullValueRange;
    /// Inside the parentheses, without surrounding white space.
    std::optional<platform::Range> valueContentRange;
    QString action;
    /// The named values, and the unnamed one under "default"; empty without
    /// parentheses. Items split at ", " only; "\," and "\:" escape.
    QMap<QString, QString> values;

    struct RegExPattern {
        /// The expression text for the given action names.
        [[nodiscard]] static QString pattern(const QStringList &forActions);
        /// The expression for a pattern (comments and white space allowed),
        /// compiled once per process; throws RegexError for an invalid one.
        [[nodiscard]] static platform::RegularExpression regularExpression(const QString &withPattern);
    };

    /// Whether the text may hold an action: every action starts with a
    /// backslash. A text without one needs no expression (which takes
    /// milliseconds to compile, once per process).
    [[nodiscard]] static bool mayHoldActions(const QString &text) { return text.contains(QLatin1Char('\\')); }
    /// The expression of the text commands date, time and now.
    [[nodiscard]] static platform::RegularExpression textCommandsRegularExpression();
    /// The actions of a text, in text order; without an expression those of
    /// the text commands.
    [[nodiscard]] static QList<TextAction> parse(const QString &text,
                                                 const std::optional<platform::RegularExpression> &expression = std::nullopt);
};

} // namespace ondrix
