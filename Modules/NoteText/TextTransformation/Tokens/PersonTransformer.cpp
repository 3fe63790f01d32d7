/*
 * Keeps person metadata in step with the text of its token and turns typed mentions into new
 * people. On the way from the view, existing tokens are read back before mentions are looked for,
 * and the transform context supplies the flags and receives the result. Editing a token and
 * converting a mention both take the alias from `parsePerson`, so they agree on what an alias is.
 */
#include "TextTransformation/Tokens/PersonTransformer.h"

#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/TextCheckingResult.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::Range;

const QString &PersonTransformer::aliasPattern() {
    static const QString pattern = QStringLiteral(R"(([\w\d\-\_]+))");
    return pattern;
}

const QString &PersonTransformer::mentionPattern() {
    // Group 1 is the at sign and group 2 the alias; `convertTypedAliases` relies on these numbers.
    // The lookbehind rejects "a@b", where a letter stands before the sign.
    static const QString pattern = QStringLiteral(R"((?<=\s|^)(\@)([\w\d\-\_]+))");
    return pattern;
}

// The match is not anchored, so "@max" gives "max" with location 1 and length 3. The range counts
// the text before the placeholder is removed and can be longer than the returned alias.
std::optional<std::pair<QString, Range>> PersonTransformer::parsePerson(const QString &text) {
    const std::optional<platform::TextCheckingResult> match = detail::markupExpression(aliasPattern()).firstMatch(text);
    if (!match)
        return std::nullopt;
    const Range alias = match->range(1);
    return std::make_pair(detail::withoutPlaceholder(text.mid(alias.location, alias.length)), alias);
}

QString PersonTransformer::attributedStringKey() const {
    return detail::metadataKey(InlineMetadata::AttributeKey::person);
}

void PersonTransformer::applyMetadata(const orvex::StringAttribute &attribute, platform::MutableAttributedString &text,
                                      Range range) {
    const QString runText = text.string().mid(range.location, range.length);
    const std::optional<std::pair<QString, Range>> parsed = parsePerson(runText);
    if (!parsed)
        return;
    QString identifier;
    std::optional<QString> contactIdentifier;
    const std::optional<InlineMetadata> previous = InlineMetadata::withStringAttributeValue(attribute);
    const std::optional<InlineMetadata::PersonPayload> person = previous ? previous->personPayload() : std::nullopt;
    // Editing the alias keeps the person's identifier and contact; a new identifier is made only
    // where the old metadata has none.
    if (person && !person->identifier.isEmpty()) {
        identifier = person->identifier;
        contactIdentifier = person->contactIdentifier;
    } else {
        identifier = newRecordIdentifier();
    }
    // The metadata covers the alias itself, wherever in the run it stands.
    addInlineMetadata(text, InlineMetadata::person(parsed->first, identifier, contactIdentifier),
                      Range(range.location + parsed->second.location, parsed->second.length));
}

void PersonTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) {
    readTokens(text);
    // Tokens have been read by now, so only the conversion of typed text is skipped for
    // preformatted paragraphs and after a deletion.
    if (paragraphStyle.styleCase() == ParagraphStyle::Case::preformatted)
        return;
    if (transformContext()->behaviorFlags().textWasDeleted)
        return;
    convertTypedAliases(text);
}

void PersonTransformer::convertTypedAliases(platform::MutableAttributedString &in) {
    const QString plain = in.string();
    // A mention starts with an at sign: a text without one has none.
    if (!plain.contains(QLatin1Char('@')))
        return;
    // Filtered before the flag is set, so a paragraph where no match may be converted is not
    // reported as altered.
    QList<platform::TextCheckingResult> kept;
    for (const platform::TextCheckingResult &match : detail::markupExpression(mentionPattern()).matches(plain)) {
        if (markdownMayBeConvertedIn(in, match.range()))
            kept.append(match);
    }
    if (kept.isEmpty())
        return;
    transformContext()->mutableResults().paragraphChildrenWereAlteredByMarkdown = true;
    // Each conversion removes one character, so working from the end keeps the ranges of earlier
    // matches valid.
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        const QString typed = detail::groupText(*it, 2, plain).value_or(QString());
        const std::optional<std::pair<QString, Range>> parsed = parsePerson(typed);
        if (!parsed)
            continue;
        // The metadata is laid over the whole match and the at sign is then cut out: "@max" at 4
        // is covered from 4 to 8, and afterwards "max" from 4 to 7.
        addInlineMetadata(in, InlineMetadata::person(parsed->first, newRecordIdentifier(), std::nullopt), it->range());
        in.replaceCharacters(it->range(1), QString());
    }
}

} // namespace ondrix
