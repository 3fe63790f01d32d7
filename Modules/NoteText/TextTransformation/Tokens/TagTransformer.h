#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <optional>
#include "Models/TagValue.h"
#include "TextTransformation/Tokens/TokenizedAttributeTransformer.h"

namespace ondrix {

/// One match of a tag pattern: ranges in UTF-16 units of the matched text.
struct ONDRIX_NOTE_TEXT_EXPORT TagLayout {
    platform::Range tagRange;
    platform::Range nameRange;
    /// The value with its parentheses.
    std::optional<platform::Range> fullValueRange;
    /// The value without parentheses and the spaces inside them.
    std::optional<platform::Range> valueContentRange;
    std::optional<platform::Range> hashRange;
};

/// Inline tags: "#" and a name, optionally with a value in parentheses,
/// typed at the start of a paragraph or after white space, become tag
/// metadata over the name (and value) without the hash; the editor shows it
/// as a token. The standard tag "star" is shown as the style sheet's symbol
/// and stored once, at the end of its paragraph.
class ONDRIX_NOTE_TEXT_EXPORT TagTransformer : public TokenizedAttributeTransformer {
public:
    using TokenizedAttributeTransformer::TokenizedAttributeTransformer;

    /// Typed tags: the hash required, after white space or at the start.
    [[nodiscard]] static const QString &typedTagPattern();
    /// Stored and shown tags: the hash optional.
    [[nodiscard]] static const QString &tagPattern();

    struct ParsedTag {
        QString name;
        std::optional<TagValue> value;
        platform::Range range;
    };
    /// The first tag of a text (hash optional), its name and value cleaned.
    [[nodiscard]] static std::optional<ParsedTag> parseTag(const QString &text);
    /// Every match of the chosen pattern, in order.
    [[nodiscard]] static QList<TagLayout> tagMatches(const QString &in, bool withHash);
    /// Trimmed of spaces and tabs at both ends, the placeholder text removed.
    [[nodiscard]] static QString cleanedTagText(const QString &text);

    [[nodiscard]] QString attributedStringKey() const override;
    [[nodiscard]] TokenType tokenType() const override { return TokenType::tag; }
    /// Standard tags are shown as symbols, not tokens.
    [[nodiscard]] bool shouldTokenize(const QVariant &value) const override;
    void applyMetadata(const orvex::StringAttribute &attribute, platform::MutableAttributedString &text,
                       platform::Range range) override;
    void transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                         std::span<const Paragraph> precedingParagraphs) override;
    void transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) override;

    /// Typed tags to tag metadata, from the last to the first.
    virtual void replaceMarkdownMatches(platform::MutableAttributedString &in);
    /// One "star" tag text at the paragraph's end, whatever symbols it held.
    virtual void restoreStandardTags(platform::MutableAttributedString &in);
};

} // namespace ondrix
