#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/Tokens/TokenizedAttributeTransformer.h"

namespace ondrix {

/// File attachments. An inline attachment is a token whose text is the
/// attachment's name; one shown as a picture is, in stored text, one space
/// carrying the attachment's metadata and, in the editor, the style sheet's
/// picture with line separators or spaces around it, so pictures sit on
/// lines of their own or side by side.
class ONDRIX_NOTE_TEXT_EXPORT AttachmentTransformer : public TokenizedAttributeTransformer {
public:
    AttachmentTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet, bool lowResolution);

    [[nodiscard]] bool lowResolution() const { return m_lowResolution; }
    void setLowResolution(bool lowResolution) { m_lowResolution = lowResolution; }

    /// White space, newlines and the attachment character.
    [[nodiscard]] static bool isAttachmentTrimCharacter(char32_t character);

    [[nodiscard]] QString attributedStringKey() const override;
    [[nodiscard]] TokenType tokenType() const override { return TokenType::attachment; }
    /// Inline attachments only.
    [[nodiscard]] bool shouldTokenize(const QVariant &value) const override;
    [[nodiscard]] bool shouldReadToken(const QVariant &value) const override;
    void applyMetadata(const orvex::StringAttribute &attribute, platform::MutableAttributedString &text,
                       platform::Range range) override;
    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;

private:
    bool m_lowResolution;
};

} // namespace ondrix
