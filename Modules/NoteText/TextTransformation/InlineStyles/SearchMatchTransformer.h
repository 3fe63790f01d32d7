#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// Paints the runs that carry search-match metadata when a note is shown,
/// and strips every highlight when the text goes back to the note.
class ONDRIX_NOTE_TEXT_EXPORT SearchMatchTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;
    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;
};

} // namespace ondrix
