#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// Bulleted, numbered and checklist items: inserts and numbers their markers
/// towards the editor, and reads typed list markup (bullets, numbers, check
/// boxes, indented by tabs or four spaces a level) back.
class ONDRIX_NOTE_TEXT_EXPORT ListTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;
    [[nodiscard]] static const QString &markdownPattern();
    /// The number of a numbered item at a level after the given paragraphs.
    [[nodiscard]] static quint64 itemNumber(quint64 level, std::span<const Paragraph> precedingParagraphs);
    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;
    /// Only paragraphs shown as widgets block list markup.
    [[nodiscard]] QList<QString> markdownBlockingAttributeKeys() const override;
};

} // namespace ondrix
