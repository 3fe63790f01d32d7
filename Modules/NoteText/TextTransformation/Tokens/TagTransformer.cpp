/*
 * Converts tags between stored text and editor text. Ordinary tags become tokens through the base
 * class, while a tag whose name is the raw value of a `StandardTag` is shown as the style sheet's
 * symbol. From the view, tokens are read first, typed "#" tags are converted next, and standard
 * tags are restored last, so that step also sees any the conversion produced. Parsing a run and
 * finding typed tags share `tagMatches`, which gives their ranges the same meaning.
 */
#include "TextTransformation/Tokens/TagTransformer.h"

#include <QHash>
#include <QSet>
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Text/TextCheckingResult.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::Range;
using StandardTag = InlineMetadata::StandardTag;

namespace {

const QString &tagKey() {
    static const QString key = detail::metadataKey(InlineMetadata::AttributeKey::tag);
    return key;
}

std::optional<StandardTag> standardTagOf(const QVariant &value) {
    const std::optional<InlineMetadata> metadata =
        InlineMetadata::withStringAttributeValue(orvex::StringAttribute(tagKey(), value));
    const std::optional<InlineMetadata::TagPayload> tag = metadata ? metadata->tagPayload() : std::nullopt;
    if (!tag)
        return std::nullopt;
    return fromRawValue(std::type_identity<StandardTag>{}, tag->name);
}

std::optional<TagValue::Case> kindOf(const std::optional<TagValue> &value) {
    return value ? std::optional<TagValue::Case>(value->valueCase()) : std::nullopt;
}

// Whether a tag's identifier survives a change of its value: the kind stays
// (both without a value, or both a text, a date or a number). Reminders and
// relative days always count as changed.
bool sameKind(const std::optional<TagValue> &a, const std::optional<TagValue> &b) {
    const std::optional<TagValue::Case> first = kindOf(a);
    const std::optional<TagValue::Case> second = kindOf(b);
    if (!first && !second)
        return true;
    // Also true when a value was added or removed, so `applyMetadata` gives such a tag a new
    // identifier.
    if (!first || !second || *first != *second)
        return false;
    return *first == TagValue::Case::text || *first == TagValue::Case::date || *first == TagValue::Case::number;
}

// The attribute value is kept with the range because replacing or removing the symbol would
// otherwise lose it.
struct StandardTagRun {
    StandardTag tag;
    QVariant value;
    Range range;
};

QList<StandardTagRun> standardTagRuns(const platform::AttributedString &text) {
    QList<StandardTagRun> runs;
    orvex::enumerate(text, tagKey(), std::nullopt, {}, [&](const QVariant &value, Range range, bool &) {
        if (const std::optional<StandardTag> tag = standardTagOf(value))
            runs.append({*tag, value, range});
    });
    return runs;
}

} // namespace

const QString &TagTransformer::typedTagPattern() {
    // Groups are 1 the number sign, 2 the name, 3 the parentheses and 4 their content without
    // outer white space. The name must be followed by closed parentheses or by no opening one. In
    // "#plan(3" the `\b` keeps the name from shrinking to "pla", so there is no match.
    static const QString pattern = QStringLiteral(R"((?<=\s|^)(\#)([\w\d\-\_]+)\b(\(\s*(.*?)\s*\)|(?!\()))");
    return pattern;
}

const QString &TagTransformer::tagPattern() {
    // The same group numbers as in the typed pattern, with the sign optional, so `tagMatches` can
    // read either result alike.
    static const QString pattern = QStringLiteral(R"((\#)?([\w\d\-\_]+)\b(\(\s*(.*?)\s*\)|(?!\()))");
    return pattern;
}

QList<TagLayout> TagTransformer::tagMatches(const QString &in, bool withHash) {
    QList<TagLayout> layouts;
    // A typed tag starts with a number sign: a text without one has none.
    if (withHash && !in.contains(QLatin1Char('#')))
        return layouts;
    for (const platform::TextCheckingResult &match :
         detail::markupExpression(withHash ? typedTagPattern() : tagPattern()).matches(in)) {
        // The name is part of every match, but the other groups may be absent and are optional
        // ranges. "#plan( 3 )" gives the tag at 0 with length 10, the name at 1 with length 4, the
        // parentheses at 5 with length 5 and their content at 7 with length 1.
        layouts.append(TagLayout{match.range(), match.range(2), orvex::foundRange(match.range(3)),
                                 orvex::foundRange(match.range(4)), orvex::foundRange(match.range(1))});
    }
    return layouts;
}

QString TagTransformer::cleanedTagText(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar character) {
        // The category test takes in the no-break space; line breaks are not blank here and stay.
        return character == QLatin1Char(' ') || character == QLatin1Char('\t') ||
               character.category() == QChar::Separator_Space;
    };
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return detail::withoutPlaceholder(text.mid(start, end - start));
}

// Takes the first match only. The returned range is relative to `text` and includes the number
// sign and the parentheses, while name and value are cleaned copies.
std::optional<TagTransformer::ParsedTag> TagTransformer::parseTag(const QString &text) {
    const QList<TagLayout> layouts = tagMatches(text, false);
    if (layouts.isEmpty())
        return std::nullopt;
    const TagLayout &layout = layouts.first();
    ParsedTag parsed;
    parsed.name = cleanedTagText(text.mid(layout.nameRange.location, layout.nameRange.length));
    if (layout.valueContentRange)
        parsed.value = TagValue::withStringValue(
            cleanedTagText(text.mid(layout.valueContentRange->location, layout.valueContentRange->length)));
    parsed.range = layout.tagRange;
    return parsed;
}

QString TagTransformer::attributedStringKey() const {
    return tagKey();
}

// A value that cannot be decoded is tokenized as well; standard tags are left to
// `transformToView`.
bool TagTransformer::shouldTokenize(const QVariant &value) const {
    return !standardTagOf(value).has_value();
}

// Rebuilds a tag's metadata from the text of its run. An ordinary tag takes name and value from
// the text, so edits reach the metadata; a standard tag keeps the name from its old metadata and
// gets no value.
void TagTransformer::applyMetadata(const orvex::StringAttribute &attribute, platform::MutableAttributedString &text,
                                   Range range) {
    const std::optional<InlineMetadata> previous = InlineMetadata::withStringAttributeValue(attribute);
    const std::optional<InlineMetadata::TagPayload> previousTag = previous ? previous->tagPayload() : std::nullopt;
    std::optional<StandardTag> standard;
    if (previousTag)
        standard = fromRawValue(std::type_identity<StandardTag>{}, previousTag->name);

    const QString runText = text.string().mid(range.location, range.length);
    const QList<TagLayout> layouts = tagMatches(runText, false);
    // A standard tag goes on without a match, because its run may show a symbol in which no name
    // can be found.
    if (layouts.isEmpty() && !standard)
        return;
    const bool symbolCase = layouts.isEmpty();
    const std::optional<TagLayout> layout = symbolCase ? std::nullopt : std::optional<TagLayout>(layouts.first());

    // `layout` is empty only for a standard tag, and that takes the first branch, so the second
    // can rely on it.
    const QString name = standard ? rawValue(*standard)
                                  : cleanedTagText(runText.mid(layout->nameRange.location, layout->nameRange.length));
    std::optional<TagValue> value;
    std::optional<QString> raw;
    if (!standard && layout && layout->valueContentRange) {
        raw = runText.mid(layout->valueContentRange->location, layout->valueContentRange->length);
        value = TagValue::withStringValue(cleanedTagText(*raw));
    }
    // A value that does not parse has no canonical form: the metadata then stores none and the
    // text stays as typed.
    const std::optional<QString> canonical = value ? std::optional<QString>(value->stringValue()) : std::nullopt;
    const bool same = raw == canonical;

    QString identifier;
    // The identifier survives an edit that keeps the kind of value, such as the number 3 becoming
    // 5, but not a number becoming a text.
    if (previousTag && !previousTag->identifier.isEmpty() &&
        sameKind(TagValue::withStringValue(cleanedTagText(previousTag->valueString.value_or(QString()))), value))
        identifier = previousTag->identifier;
    else
        identifier = newRecordIdentifier();

    const qsizetype length = symbolCase ? range.length : layout->tagRange.length;
    // Applied before the value is rewritten, because `length` counts the text as it stands now.
    addInlineMetadata(text, InlineMetadata::tag(name, canonical, identifier), Range(range.location, length));
    if (layout && layout->valueContentRange && !same && !symbolCase && value) {
        // The shown value takes its canonical form (a date in its own format).
        text.replaceCharacters(Range(range.location + layout->valueContentRange->location,
                                     layout->valueContentRange->length),
                               *canonical);
    }
}

void TagTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &,
                                     std::span<const Paragraph>) {
    addTokens(text);
    const QList<StandardTagRun> runs = standardTagRuns(text);
    // A symbol can differ in length from the run it replaces, so the runs are handled from the
    // end.
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        const platform::AttributedString symbol = sectionStyleSheet()->symbol(it->tag);
        // Taken from the run's first character before it is replaced. The attachment attribute is
        // left out so that the symbol keeps its own.
        const QVariantMap kept =
            detail::attributesWithout(text, it->range.location, {platform::TextAttributeName::attachment});
        text.replaceCharacters(it->range, symbol);
        const Range replaced(it->range.location, symbol.length());
        text.addAttributes(kept, replaced);
        // The tag value has to lie over the whole symbol, since `restoreStandardTags` finds it by
        // this attribute on the way back.
        text.addAttribute(tagKey(), it->value, replaced);
    }
}

void TagTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) {
    readTokens(text);
    // Only the conversion of typed tags depends on these conditions; reading tokens and restoring
    // standard tags happen in every case.
    if (paragraphStyle.styleCase() != ParagraphStyle::Case::preformatted &&
        !transformContext()->behaviorFlags().textWasDeleted)
        replaceMarkdownMatches(text);
    restoreStandardTags(text);
}

void TagTransformer::replaceMarkdownMatches(platform::MutableAttributedString &in) {
    const QString plain = in.string();
    QList<TagLayout> kept;
    // The layouts refer to `plain`, a copy taken before any edit, and are used below to read names
    // and values even after the text has changed.
    for (const TagLayout &layout : tagMatches(plain, true)) {
        if (markdownMayBeConvertedIn(in, layout.tagRange))
            kept.append(layout);
    }
    if (kept.isEmpty())
        return;
    transformContext()->mutableResults().paragraphChildrenWereAlteredByMarkdown = true;
    // From the end, so that a changed value or a removed sign does not move the tags still to be
    // handled.
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        const std::optional<QString> value =
            it->valueContentRange
                ? std::optional<QString>(plain.mid(it->valueContentRange->location, it->valueContentRange->length))
                : std::nullopt;
        const QString name = plain.mid(it->nameRange.location, it->nameRange.length);
        // A value that does not parse leaves the metadata without one, while the parentheses stay
        // in the text.
        const std::optional<TagValue> tagValue = TagValue::withStringValue(value.value_or(QString()));
        const std::optional<QString> canonical =
            tagValue ? std::optional<QString>(tagValue->stringValue()) : std::nullopt;
        addInlineMetadata(in, InlineMetadata::tag(name, canonical, newRecordIdentifier()), it->tagRange);
        // The value is rewritten before the sign is deleted because it stands behind it: in
        // "#plan( 3 )" the content is at 7, and deleting the sign first would move it to 6.
        if (value && canonical && cleanedTagText(*value) != *canonical)
            in.replaceCharacters(*it->valueContentRange, *canonical);
        if (it->hashRange)
            in.deleteCharacters(*it->hashRange);
    }
}

// Replaces the symbols of standard tags by their stored form. Every run is removed, wherever it
// stands, and one run for each distinct tag is inserted at the end of the first paragraph's
// content, so two symbols of the same tag become one.
void TagTransformer::restoreStandardTags(platform::MutableAttributedString &in) {
    QList<StandardTag> found;
    QHash<int, QString> identifiers;
    const QList<StandardTagRun> runs = standardTagRuns(in);
    // The first star's identifier is kept: collect in text order, remove from the end.
    for (const StandardTagRun &run : runs) {
        // Keeps the order of first appearance, which is the order in which the tags are inserted
        // again.
        if (!found.contains(run.tag))
            found.append(run.tag);
        if (!identifiers.contains(int(run.tag))) {
            const std::optional<InlineMetadata> metadata =
                InlineMetadata::withStringAttributeValue(orvex::StringAttribute(tagKey(), run.value));
            if (metadata && metadata->tagPayload())
                identifiers.insert(int(run.tag), metadata->tagPayload()->identifier);
        }
    }
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        // The attribute goes first, while the range still fits; removing the symbol may change the
        // text's length.
        in.removeAttribute(tagKey(), it->range);
        sectionStyleSheet()->removeSymbol(it->tag, in, it->range);
    }
    for (const StandardTag tag : found) {
        const QString identifier = identifiers.value(int(tag), newRecordIdentifier());
        const orvex::StringAttribute attribute =
            InlineMetadata::tag(rawValue(tag), std::nullopt, identifier).stringAttributeValue();
        // The stored form is the raw value as text with the tag's metadata on it, which
        // `transformToView` turns back into a symbol.
        const platform::AttributedString star(rawValue(tag), attribute.dictionaryRepresentation());
        const QString string = in.string();
        qsizetype location = 0;
        if (!string.isEmpty())
            location = platform::paragraphRanges(string, Range(0, 0)).first().contentRange.end();
        in.insert(star, location);
    }
}

} // namespace ondrix
