#pragma once
#include "OndrixNoteTextExport.h"
#include <optional>
#include "Platform/Text/RegularExpression.h"
#include "Platform/TextStyles/Color.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace ondrix {

/// Colours every recognised action so the user sees that it will act; it
/// never changes the characters.
class ONDRIX_NOTE_TEXT_EXPORT HighlightActionTransformer : public ParagraphAttributeTransformer {
public:
    HighlightActionTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet,
                               std::optional<platform::Color> highlightColor);

    [[nodiscard]] const std::optional<platform::Color> &highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const std::optional<platform::Color> &color) { m_highlightColor = color; }

    /// The text commands, the template actions, "remind" and "reminder".
    [[nodiscard]] static platform::RegularExpression regularExpression();

    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;

private:
    std::optional<platform::Color> m_highlightColor;
};

} // namespace ondrix
