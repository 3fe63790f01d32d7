#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"

namespace ondrix {

/// The editor's style sheet for note text that leaves as rich text (a copy
/// for other programs): check boxes, the star and tokens become characters
/// with fonts and colours instead of pictures and token cells the editor
/// draws itself, and links carry the link colour as well. Everything else
/// (fonts, paragraph styles, metrics) is the editor's, so the rich text
/// looks like the note.
class ONDRIX_MAC_EDITOR_EXPORT MacRichTextSectionStyleSheet final : public MacSectionStyleSheet {
public:
    using MacSectionStyleSheet::MacSectionStyleSheet;
    ~MacRichTextSectionStyleSheet() override;

    platform::Range insertCheckbox(platform::MutableAttributedString &atBeginningOf, bool isChecked) override;
    void addToken(TokenType type, platform::MutableAttributedString &to, const orvex::StringAttribute &stringAttribute,
                  platform::Range in) override;
    void addLink(platform::MutableAttributedString &to, platform::Range in, const QString &urlString) override;
    [[nodiscard]] platform::AttributedString symbol(InlineMetadata::StandardTag representing) override;
};

} // namespace ondrix
