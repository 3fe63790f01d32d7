#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// Headings: number signs, white space and text typed in a body paragraph
/// become a heading of that many levels.
class ONDRIX_NOTE_TEXT_EXPORT HeadingTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;
    /// "^(\#{1,6})([\s\t]+)(\X+)".
    [[nodiscard]] static const QString &markdownPattern();
    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;
};

} // namespace ondrix
