#pragma once
#include "OndrixNoteTextExport.h"
#include <optional>
#include <utility>
#include "TextTransformation/Tokens/TokenizedAttributeTransformer.h"

namespace ondrix {

/// People mentioned in note text: "@" and an alias typed at the start of a
/// paragraph or after white space becomes a person token; existing tokens
/// are kept consistent with their text.
class ONDRIX_NOTE_TEXT_EXPORT PersonTransformer : public TokenizedAttributeTransformer {
public:
    using TokenizedAttributeTransformer::TokenizedAttributeTransformer;

    /// "([\w\d\-\_]+)".
    [[nodiscard]] static const QString &aliasPattern();
    /// "(?<=\s|^)(\@)([\w\d\-\_]+)".
    [[nodiscard]] static const QString &mentionPattern();

    /// The first alias in a text (the placeholder text removed) and its range.
    [[nodiscard]] static std::optional<std::pair<QString, platform::Range>> parsePerson(const QString &text);

    [[nodiscard]] QString attributedStringKey() const override;
    [[nodiscard]] TokenType tokenType() const override { return TokenType::person; }
    void applyMetadata(const orvex::StringAttribute &attribute, platform::MutableAttributedString &text,
                       platform::Range range) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;
    /// Turns typed mentions of one paragraph into person tokens.
    virtual void convertTypedAliases(platform::MutableAttributedString &in);
};

} // namespace ondrix
