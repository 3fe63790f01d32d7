/*
 * Carries character styles between the stored note and the editor. Towards the editor, the runs
 * that hold the style's key get display attributes from the style sheet. On the way back, typed
 * markup is turned into that key first, and the display attributes are stripped last. The
 * subclasses differ in the style they name and in the pattern their constructors pass to
 * setMarkup; a style without a pattern has no content group, so its markup step ends at once.
 */
#include "TextTransformation/InlineStyles/InlineStyleTransformer.h"

#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/TextCheckingResult.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformerSupport.h"
#include <algorithm>

namespace ondrix {

using platform::Range;
using Key = InlineMetadata::AttributeKey;

InlineStyleTransformer::InlineStyleTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : ParagraphAttributeTransformer(std::move(sectionStyleSheet)) {}

InlineStyle InlineStyleTransformer::inlineStyle() const {
    return InlineStyle::none;
}

// Drops an expression set earlier, because markdownRegularExpression prefers that one to the
// pattern. A match that holds none of the characters would be missed, as replaceMarkdownMatches
// gives up before matching.
void InlineStyleTransformer::setMarkup(const QString &pattern, qsizetype contentGroup, QStringView characters) {
    m_markdownRegularExpression.reset();
    m_markupPattern = pattern;
    m_markupCharacters = characters.toString();
    m_markdownRegularExpressionContentGroup = contentGroup;
}

std::optional<platform::RegularExpression> InlineStyleTransformer::markdownRegularExpression() const {
    if (m_markdownRegularExpression || m_markupPattern.isEmpty())
        return m_markdownRegularExpression;
    return detail::markupExpression(m_markupPattern);
}

void InlineStyleTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &,
                                             std::span<const Paragraph>) {
    const QString key = rawValue(inlineStyle());
    // The runs are collected first, so the text is not changed while it is being enumerated.
    QList<Range> runs;
    orvex::enumerate(text, key, std::nullopt, {}, [&](const QVariant &, Range range, bool &) { runs.append(range); });
    for (const Range &range : runs)
        sectionStyleSheet()->applyVisualAttributes(text, inlineStyle(), range);
}

void InlineStyleTransformer::transformFromView(platform::MutableAttributedString &text,
                                               ParagraphStyle &paragraphStyle) {
    // Preformatted text keeps its asterisks and backquotes as typed, but still loses its display
    // attributes below.
    if (paragraphStyle.styleCase() != ParagraphStyle::Case::preformatted)
        replaceMarkdownMatches(text);
    sectionStyleSheet()->removeVisualAttributes(text, inlineStyle(), text.wholeRange());
}

QList<QString> InlineStyleTransformer::markdownBlockingAttributeKeys() const {
    return {sectionStyleSheet()->linkAttributeKey(), detail::metadataKey(Key::link),
            rawValue(InlineStyle::fixedWidth),       detail::metadataKey(Key::tag),
            detail::metadataKey(Key::reminder),      detail::metadataKey(Key::person)};
}

void InlineStyleTransformer::replaceMarkdownMatches(platform::MutableAttributedString &in) {
    if (!m_markdownRegularExpressionContentGroup)
        return;
    const QString plain = in.string();
    // This cheap test applies only to a pattern from setMarkup. An expression set directly clears
    // the pattern and is matched against every text.
    if (!m_markupPattern.isEmpty() &&
        std::none_of(m_markupCharacters.cbegin(), m_markupCharacters.cend(),
                     [&](QChar character) { return plain.contains(character); }))
        return;
    const std::optional<platform::RegularExpression> expression = markdownRegularExpression();
    if (!expression)
        return;
    QList<platform::TextCheckingResult> kept;
    for (const platform::TextCheckingResult &match : expression->matches(plain)) {
        if (markdownMayBeConvertedIn(in, match.range()))
            kept.append(match);
    }
    const QString key = rawValue(inlineStyle());
    // Each replacement shortens the text, so going backwards keeps the earlier ranges right. In "a
    // **b** c **d**" the match at 10 shrinks from five characters to one, and the match at 2 does
    // not move.
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        if (!noBlockingAttributeIn(in, it->range()))
            continue;
        const Range content = it->range(*m_markdownRegularExpressionContentGroup);
        if (content.isNotFound())
            continue;
        // The style goes on while the range still fits: once the markers are gone, the same range
        // would reach past the content.
        in.addAttribute(key, true, it->range());
        in.replaceCharacters(it->range(), plain.mid(content.location, content.length));
    }
}

BoldTransformer::BoldTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : InlineStyleTransformer(std::move(sectionStyleSheet)) {
    // Group 1 of the pattern is the marker and group 2 the words between the markers, which are
    // what stays.
    setMarkup(markdownPattern(), 2, u"*_");
}

const QString &BoldTransformer::markdownPattern() {
    // The closing marker must equal the opening one, and the content may not begin or end with a
    // space or a marker character. "** a**" is left alone, while "***a***" matches from its second
    // asterisk and becomes "*a*".
    static const QString pattern = QStringLiteral(R"((\*\*|\_\_)(?=\S)(?!(?:\*|\_))(\X+?)(?<=\S)(?<!(?:\*|\_))\1)");
    return pattern;
}

ItalicTransformer::ItalicTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : InlineStyleTransformer(std::move(sectionStyleSheet)) {
    setMarkup(markdownPattern(), 2, u"*_");
}

const QString &ItalicTransformer::markdownPattern() {
    // The marker must follow a bracket, white space or the start, and a bracket, white space,
    // punctuation or the end must come after it. So "snake_case_name" and "2*3*4" stay as they
    // are.
    static const QString pattern = QStringLiteral(
        R"((?<=[\(\[\s]|^)(\*|\_)(?=\S)(?!(?:\*|\_))(\X+?)(?<=\S)(?<!(?:\*|\_))\1(?=[\)\]\s,.:;?!-]|$))");
    return pattern;
}

FixedWidthFontTransformer::FixedWidthFontTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : InlineStyleTransformer(std::move(sectionStyleSheet)) {
    setMarkup(markdownPattern(), 2, u"`");
}

const QString &FixedWidthFontTransformer::markdownPattern() {
    // Spaces may stand inside the code but not next to a backquote: "`a b`" matches and "` a`"
    // does not.
    static const QString pattern = QStringLiteral(R"((\`)(?=\S)(\X+?)(?<=\S)\1)");
    return pattern;
}

StrikethroughTransformer::StrikethroughTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : InlineStyleTransformer(std::move(sectionStyleSheet)) {
    setMarkup(markdownPattern(), 2, u"~");
}

const QString &StrikethroughTransformer::markdownPattern() {
    // A single tilde, as in "~5", passes the character test but does not match here.
    static const QString pattern = QStringLiteral(R"((\~\~)(?=\S)(?!\~)(\X+?)(?<=\S)(?<!\~)\1)");
    return pattern;
}

} // namespace ondrix
