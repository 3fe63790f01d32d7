#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"

namespace ondrix {

/// Screen style sheets for text that leaves the application as rich text
/// (copied, or exported as RTF or Word), where attachment cells and custom
/// backgrounds cannot be drawn: check boxes, tokens and the star symbol
/// become plain characters with colours and fonts.
class ONDRIX_NOTE_TEXT_EXPORT RichTextSectionStyleSheet : public ScreenSectionStyleSheet {
public:
    ~RichTextSectionStyleSheet() override;

    /// "◉" (checked) or "◯" and a tab, styled as a bulleted item, at the
    /// start of the paragraph; their range.
    virtual platform::Range insertCheckboxInRichText(platform::MutableAttributedString &atBeginningOf, bool isChecked);
    /// "★" in the note font at the body size, in gold.
    [[nodiscard]] virtual platform::AttributedString symbolInRichText(InlineMetadata::StandardTag representing);
    /// The token's text in its type's colour and the medium system font,
    /// with a space and its sign ("#", "@", ":") before it and a space
    /// after it, all carrying the token's metadata.
    virtual void addTokenInRichText(TokenType type, platform::MutableAttributedString &to,
                                    const orvex::StringAttribute &stringAttribute, platform::Range in);

    platform::Range insertCheckbox(platform::MutableAttributedString &atBeginningOf, bool isChecked) override;
    [[nodiscard]] platform::AttributedString symbol(InlineMetadata::StandardTag representing) override;
    void addToken(TokenType type, platform::MutableAttributedString &to, const orvex::StringAttribute &stringAttribute,
                  platform::Range in) override;

    /// The colour of a token type in rich text.
    [[nodiscard]] static platform::Color tokenColor(TokenType type);

    // The same rules for any screen style sheet, so that a style sheet of
    // another family can turn its decorations into characters too.
    static platform::Range insertCheckboxInRichText(ScreenSectionStyleSheet &styleSheet,
                                                    platform::MutableAttributedString &atBeginningOf, bool isChecked);
    [[nodiscard]] static platform::AttributedString symbolInRichText(const ScreenSectionStyleSheet &styleSheet);
    static void addTokenInRichText(const ScreenSectionStyleSheet &styleSheet, TokenType type,
                                   platform::MutableAttributedString &to,
                                   const orvex::StringAttribute &stringAttribute, platform::Range in);

protected:
    RichTextSectionStyleSheet() = default;
};

} // namespace ondrix
