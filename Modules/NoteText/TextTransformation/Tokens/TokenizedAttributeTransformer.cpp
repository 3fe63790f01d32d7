/*
 * Carries one attribute between its stored form and the tokens the editor shows. Both passes list
 * the attribute's runs first and then work from the last to the first, so an edit to a later run
 * leaves the earlier ranges valid. The subclass supplies the key, the token type and the metadata
 * writer. Its shouldTokenize is asked in both directions: whether to draw a run, and whether caps
 * count when that run is read back.
 */
#include "TextTransformation/Tokens/TokenizedAttributeTransformer.h"

#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Models/InlineMetadataText.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::Range;

namespace {

struct Run {
    QVariant value;
    Range range;
};

// Copies the runs into a list first, because the callers change the text while they walk them.
QList<Run> runsOf(const platform::AttributedString &text, const QString &key) {
    QList<Run> runs;
    orvex::enumerate(text, key, std::nullopt, {},
                     [&](const QVariant &value, Range range, bool &) { runs.append({value, range}); });
    return runs;
}

} // namespace

// Both passes ask for the key before they look at the text, so a subclass without an override
// stops on its first paragraph.
QString TokenizedAttributeTransformer::attributedStringKey() const {
    orvex::fatalError(QStringLiteral("Must override attributedStringKey in subclass"));
}

// Asked only when a run is about to be drawn, so a missing override stays unnoticed until then.
TokenType TokenizedAttributeTransformer::tokenType() const {
    orvex::fatalError(QStringLiteral("Must override tokenType"));
}

void TokenizedAttributeTransformer::applyMetadata(const orvex::StringAttribute &, platform::MutableAttributedString &,
                                                  Range) {
    orvex::fatalError(QStringLiteral("Must override applyMetadata"));
}

bool TokenizedAttributeTransformer::shouldTokenize(const QVariant &) const {
    return true;
}

bool TokenizedAttributeTransformer::shouldReadToken(const QVariant &) const {
    return true;
}

void TokenizedAttributeTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &,
                                                    std::span<const Paragraph>) {
    addTokens(text);
}

void TokenizedAttributeTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &) {
    readTokens(text);
}

void TokenizedAttributeTransformer::addTokens(platform::MutableAttributedString &text) {
    const QString key = attributedStringKey();
    const QList<Run> runs = runsOf(text, key);
    // From the last run to the first: a token's caps move only what follows it.
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        if (!shouldTokenize(it->value))
            continue;
        sectionStyleSheet()->addToken(tokenType(), text, orvex::StringAttribute(key, it->value), it->range);
    }
}

void TokenizedAttributeTransformer::readTokens(platform::MutableAttributedString &text) {
    const QString key = attributedStringKey();
    const char16_t lead = sectionStyleSheet()->leadingTokenAttachmentCharacter();
    const char16_t trail = sectionStyleSheet()->trailingTokenAttachmentCharacter();
    const QList<Run> runs = runsOf(text, key);
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        const Run &run = *it;
        // A refused run keeps its attribute and its text as they are.
        if (!shouldReadToken(run.value))
            continue;
        // Fetched again for each run, because applyMetadata may have changed the text on the turn
        // before.
        const QString string = text.string();
        const QString &placeholder = detail::insertionPointPlaceholderText();
        // Only the editor's own placeholder counts, never the same letters typed by the user.
        const bool startsWithPlaceholder =
            QStringView(string).mid(run.range.location, run.range.length).startsWith(placeholder) &&
            !insertionPointPlaceholderIsAbsent(text, run.range.location);
        const qsizetype p = startsWithPlaceholder ? placeholder.size() : 0;
        // The caps are looked for behind the placeholder: a run at 10 of length 6 with p = 1 gives
        // start 11, rest 5 and last 15.
        const qsizetype start = run.range.location + p;
        const qsizetype rest = run.range.length - p;
        const qsizetype last = start + rest - 1;
        const bool tokenised = shouldTokenize(run.value);

        // A style sheet without caps (their character 0) never matches one.
        qsizetype skip = 0;
        bool drop = false;
        // The two empty branches only keep at() inside the string. The trailing cap is examined
        // only if no leading cap was found, so drop means that the front of the token is gone and
        // its end is still there.
        if (start >= string.size()) {
        } else if (lead != 0 && string.at(start).unicode() == lead) {
            skip = 1;
        } else if (last >= string.size() || last < 0) {
        } else if (trail != 0 && string.at(last).unicode() == trail) {
            drop = true;
        }

        text.removeAttribute(key, run.range);
        if (tokenised && drop)
            continue;
        // A value that is not drawn as a token has no caps, so a character that looks like one is
        // content and stays in the range.
        if (!tokenised)
            skip = 0;
        // With start 10, rest 6 and a leading cap, this is location 11 and length 5. The lower
        // bound of 0 matters when the run holds nothing but the placeholder.
        const Range inner(start + skip, std::max<qsizetype>(0, rest - skip));
        const Range trimmed = orvex::trimCharacterRange(string, inner, orvex::isNewlineCharacter);
        const orvex::StringAttribute attribute(key, run.value);
        applyMetadata(attribute, text, trimmed);
        // The placeholder lies before the token text, so it is written second and cannot shift the
        // range used above.
        if (p > 0)
            applyMetadata(attribute, text, Range(run.range.location, p));
    }
}

} // namespace ondrix
