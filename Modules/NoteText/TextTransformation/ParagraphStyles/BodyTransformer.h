#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// Lays the base styling of every paragraph (it runs first towards the
/// editor), marks body paragraphs with their indentation, and reads the
/// indentation back when no other transformer claimed the paragraph.
class ONDRIX_NOTE_TEXT_EXPORT BodyTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;
    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;
};

} // namespace ondrix
