/*
 * Recognises typed actions with a regular expression and splits their parenthesised part into
 * named values. pattern builds an expression with three groups (name, whole parentheses, content),
 * and parse turns each match into a TextAction, passing the content to valuesOf. The ranges refer
 * to the text as parsed, so they go stale once it is edited.
 */
#include "TextTransformation/Actions/TextAction.h"

#include <algorithm>
#include "Platform/Text/RegularExpressionCache.h"
#include "Platform/Text/TextCheckingResult.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

namespace {

const QString escapedComma = QStringLiteral("ESCAPED-COMMA");
const QString escapedColon = QStringLiteral("ESCAPED-COLON");

bool holdsDecimalDigit(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar character) { return character.isDigit(); });
}

// "format: d MMM, locale: de" gives format "d MMM" and locale "de". A repeated name, or a second
// unnamed item, overwrites the earlier one. Empty content still yields one entry, an empty
// "default".
QMap<QString, QString> valuesOf(QString content) {
    QMap<QString, QString> values;
    content.replace(QStringLiteral("\\,"), escapedComma);
    content.replace(QStringLiteral("\\:"), escapedColon);
    const QStringList items = content.split(QStringLiteral(", "));
    for (QString item : items) {
        item.replace(escapedComma, QStringLiteral(","));
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        // A colon names a value only with two or more characters after it and no digit before it:
        // "10:30" stays a default value, while "HH:mm" would become the name "HH" unless typed as
        // "HH\:mm".
        if (colon >= 0 && item.size() - colon - 1 >= 2) {
            const QString key = item.left(colon).trimmed();
            if (!holdsDecimalDigit(key)) {
                QString value = item.mid(colon + 1);
                // Restored only now, so that an escaped colon is never mistaken for the separator.
                value.replace(escapedColon, QStringLiteral(":"));
                values.insert(key, value.trimmed());
                continue;
            }
        }
        item.replace(escapedColon, QStringLiteral(":"));
        values.insert(QStringLiteral("default"), item);
    }
    return values;
}

} // namespace

// The names enter the expression unescaped. The closing alternative keeps an unfinished
// "\date(long" from matching as a plain "\date".
QString TextAction::RegExPattern::pattern(const QStringList &forActions) {
    return QStringLiteral(R"((?<=\s|^))") + QStringLiteral(R"((?:\\)()") + forActions.join(QLatin1Char('|')) +
           QStringLiteral(R"()\b)") + QStringLiteral("(") + QStringLiteral(R"(\(\s*(.*?)\s*\))") +
           QStringLiteral("|") + QStringLiteral(R"((?!\())") + QStringLiteral(")");
}

platform::RegularExpression TextAction::RegExPattern::regularExpression(const QString &withPattern) {
    return platform::cachedRegularExpression(withPattern,
                                             platform::RegularExpression::Option::allowCommentsAndWhitespace);
}

platform::RegularExpression TextAction::textCommandsRegularExpression() {
    static const QString pattern =
        RegExPattern::pattern({QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("now")});
    return detail::markupExpression(pattern);
}

QList<TextAction> TextAction::parse(const QString &text, const std::optional<platform::RegularExpression> &expression) {
    if (!mayHoldActions(text))
        return {};
    const platform::RegularExpression used = expression ? *expression : textCommandsRegularExpression();
    QList<TextAction> actions;
    for (const platform::TextCheckingResult &match : used.matches(text)) {
        TextAction action;
        action.range = match.range();
        action.action = detail::groupText(match, 1, text).value_or(QString());
        if (!match.range(2).isNotFound())
            action.fullValueRange = match.range(2);
        if (!match.range(3).isNotFound()) {
            action.valueContentRange = match.range(3);
            action.values = valuesOf(text.mid(match.range(3).location, match.range(3).length));
        }
        actions.append(action);
    }
    return actions;
}

} // namespace ondrix
