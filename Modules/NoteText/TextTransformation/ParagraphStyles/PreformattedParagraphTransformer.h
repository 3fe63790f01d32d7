#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// Preformatted paragraphs: three backquotes or the word marker
/// "ONDRIX-PREFORMATTED" at the start of a body paragraph make it one.
class ONDRIX_NOTE_TEXT_EXPORT PreformattedParagraphTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;
    /// "^((?:`{3}|ONDRIX\-PREFORMATTED)\s?)(.*)".
    [[nodiscard]] static const QString &markdownPattern();
    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;
};

} // namespace ondrix
