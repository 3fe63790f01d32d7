#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QVariant>
#include "TextTransformation/StyleSheets/TokenType.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

namespace orvex {
class StringAttribute;
}

namespace ondrix {

/// The base of the transformers whose feature the editor shows as tokens
/// (tags, people, inline attachments). Towards the editor it has the style
/// sheet draw every run of its attribute as a token; back towards the note it
/// recognises the token's caps, takes the attribute off the run and lets the
/// subclass write the stored metadata again (`applyMetadata`). A token whose
/// leading cap is gone is taken as plain text.
class ONDRIX_NOTE_TEXT_EXPORT TokenizedAttributeTransformer : public ParagraphAttributeTransformer {
public:
    using ParagraphAttributeTransformer::ParagraphAttributeTransformer;

    /// The attribute of the feature; subclasses must override it.
    [[nodiscard]] virtual QString attributedStringKey() const;
    [[nodiscard]] virtual TokenType tokenType() const;
    /// Writes the stored metadata for the token text in `range`.
    virtual void applyMetadata(const orvex::StringAttribute &attribute, platform::MutableAttributedString &text,
                               platform::Range range);
    /// Whether a run with this value is drawn as a token; true here.
    [[nodiscard]] virtual bool shouldTokenize(const QVariant &value) const;
    /// Whether a run with this value is read back; true here.
    [[nodiscard]] virtual bool shouldReadToken(const QVariant &value) const;

    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;

protected:
    /// The token pass towards the editor.
    void addTokens(platform::MutableAttributedString &text);
    /// The token pass towards the note.
    void readTokens(platform::MutableAttributedString &text);
};

} // namespace ondrix
