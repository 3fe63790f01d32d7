/*
 * Turns search-match metadata into highlights through the style sheet, with the payload telling
 * the selected match from the others; the way back needs no ranges, since the removal is asked for
 * the text as a whole.
 */
#include "TextTransformation/InlineStyles/SearchMatchTransformer.h"

#include "Models/InlineMetadata.h"
#include "Platform/Values/AttributedString.h"
#include "Models/InlineMetadataText.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

void SearchMatchTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &,
                                             std::span<const Paragraph>) {
    // Gathered before painting, so the text stays unchanged during the enumeration; a run without
    // a search-match payload is left out.
    QList<std::pair<platform::Range, bool>> matches;
    enumerateInlineMetadata(text, InlineMetadata::AttributeKey::searchMatch, std::nullopt,
                            [&](platform::Range range, const InlineMetadata &metadata) {
                                if (const auto style = metadata.searchMatchPayload())
                                    matches.append({range, *style == InlineMetadata::SearchMatchStyle::selected});
                            });
    for (const auto &[range, selected] : matches)
        sectionStyleSheet()->addSearchMatchHighlight(text, range, selected);
}

void SearchMatchTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &) {
    sectionStyleSheet()->removeSearchMatchHighlights(text);
}

} // namespace ondrix
