/*
 * Stateless helpers for the transformers: they name attributes, look for them in a range, compile
 * markup patterns, read match groups and strip the insertion-point placeholder. None of them
 * changes the text it is given. An empty key list, an absent group or a location outside the text
 * gives an empty or negative answer, whereas a pattern that does not compile is fatal.
 */
#include "TextTransformation/Transformers/TransformerSupport.h"

#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/RegexError.h"
#include "Platform/Text/RegularExpressionCache.h"
#include "Platform/Text/TextCheckingResult.h"

namespace ondrix::detail {

QString metadataKey(InlineMetadata::AttributeKey key) {
    return orvex::attributedStringKey(key);
}

bool anyKeyOccurs(const platform::AttributedString &text, platform::Range range, const QList<QString> &keys) {
    if (keys.isEmpty() || range.length <= 0)
        return false;
    bool found = false;
    // Neighbouring runs with equal attributes may arrive separately; that does no harm, as only
    // the presence of a key counts.
    text.enumerateAttributes(range, platform::AttributedString::EnumerationOption::longestEffectiveRangeNotRequired,
                             [&](const platform::Attributes &attributes, platform::Range, bool &stop) {
                                 for (const QString &key : keys) {
                                     if (attributes.contains(key)) {
                                         found = true;
                                         stop = true;
                                         // Leaves only the callback; it is `stop` that ends the
                                         // enumeration.
                                         return;
                                     }
                                 }
                             });
    return found;
}

bool anyKeyOccurs(const platform::AttributedString &text, const QList<QString> &keys) {
    return anyKeyOccurs(text, text.wholeRange(), keys);
}

platform::RegularExpression markupExpression(const QString &pattern,
                                             platform::RegularExpression::Options further) {
    try {
        // Under this option unescaped white space and # are not matched literally, so a pattern
        // that needs them must escape them.
        return platform::cachedRegularExpression(
            pattern, platform::RegularExpression::Option::allowCommentsAndWhitespace | further);
    } catch (const platform::RegexError &error) {
        orvex::fatalError(QStringLiteral("Could not compile the pattern ") + pattern);
    }
}

std::optional<QString> groupText(const platform::TextCheckingResult &match, qsizetype group, const QString &in) {
    const platform::Range range = match.range(group);
    // A group that matched an empty stretch gives an empty string, not none.
    if (range.isNotFound())
        return std::nullopt;
    return in.mid(range.location, range.length);
}

const QString &insertionPointPlaceholderText() {
    static const QString text = QStringLiteral("ONDRIX-INSERTION-POINT");
    return text;
}

QString withoutPlaceholder(const QString &text) {
    QString result = text;
    result.remove(insertionPointPlaceholderText());
    return result;
}

QVariantMap attributesWithout(const platform::AttributedString &text, qsizetype at, const QList<QString> &keys) {
    // The length itself is already outside: in a text of 3 characters, locations 0 to 2 are valid.
    if (at < 0 || at >= text.length())
        return {};
    QVariantMap attributes = text.attributes(at);
    for (const QString &key : keys)
        attributes.remove(key);
    return attributes;
}

} // namespace ondrix::detail
