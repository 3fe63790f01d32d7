/*
 * Finds the style of a paragraph by walking its attribute runs and stopping at the first one that
 * carries a style key. One function returns the raw match with its key, run and value; the other
 * turns that match into a ParagraphStyle.
 */
#include "TextTransformation/Transformers/DominantParagraphStyle.h"

#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

std::optional<ParagraphStyleAttributeMatch> dominantParagraphStyleAttribute(const platform::AttributedString &text,
                                                                             std::optional<platform::Range> in,
                                                                             bool ignoringDecorativeKeys) {
    // Both key lists are built on the first call and reused by later ones.
    static const QList<QString> decorative = orvex::attributedStringKeys(InlineMetadata::decorativeKeys());
    static const QList<QString> styleKeys = orvex::attributedStringKeys(ParagraphStyle::allAttributeKeys());
    std::optional<ParagraphStyleAttributeMatch> found;
    if (text.isEmpty())
        return found;
    text.enumerateAttributes(in.value_or(text.wholeRange()), {},
                             [&](const platform::Attributes &attributes, platform::Range range, bool &stop) {
                                 if (ignoringDecorativeKeys) {
                                     // Leaves only this callback, so the search goes on with the
                                     // next run. If a marker at 0 to 2 carries a list style and
                                     // the text from 2 to 7 a body style, the body style is found
                                     // when decorative keys are ignored, otherwise the list style.
                                     for (const QString &key : decorative) {
                                         if (attributes.contains(key))
                                             return;
                                     }
                                 }
                                 // The order of the list decides when one run carries several
                                 // style keys.
                                 for (const QString &key : styleKeys) {
                                     const auto value = attributes.constFind(key);
                                     if (value != attributes.cend()) {
                                         found = ParagraphStyleAttributeMatch{key, range, *value};
                                         stop = true;
                                         return;
                                     }
                                 }
                             });
    return found;
}

std::optional<ParagraphStyle> dominantParagraphStyle(const platform::AttributedString &text,
                                                     std::optional<platform::Range> in, bool ignoringDecorativeKeys) {
    const std::optional<ParagraphStyleAttributeMatch> match =
        dominantParagraphStyleAttribute(text, in, ignoringDecorativeKeys);
    // No match stays an empty result and does not become body text, so the caller chooses the
    // default.
    if (!match)
        return std::nullopt;
    return ParagraphStyle::withStringAttributeValue(orvex::StringAttribute(match->key, match->value));
}

} // namespace ondrix
