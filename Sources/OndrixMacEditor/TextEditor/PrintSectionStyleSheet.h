#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"

namespace ondrix {

/// The editor's style sheet for paper: attachment cards in fixed light greys
/// on white, their titles at a fixed font, links in a visible colour, and
/// check boxes, badges and inline icons rendered from large images.
/// Everything else, the font table and metrics included, is the screen's.
class ONDRIX_MAC_EDITOR_EXPORT PrintSectionStyleSheet final : public MacSectionStyleSheet {
public:
    using MacSectionStyleSheet::MacSectionStyleSheet;
    ~PrintSectionStyleSheet() override;

    [[nodiscard]] bool isForPrinting() const override { return true; }
    [[nodiscard]] QSizeF checkboxImageSize() const override { return QSizeF(128, 128); }
    [[nodiscard]] QSizeF tokenBadgeImageSize() const override { return QSizeF(128, 128); }
    [[nodiscard]] QSizeF symbolImageSize() const override { return QSizeF(160, 128); }

    /// "Avenir Next" at 13 points (the note font here).
    [[nodiscard]] platform::Font attachmentTitleFont() const override;
    [[nodiscard]] platform::Color attachmentTitleColor() const override;
    [[nodiscard]] platform::Color attachmentBehindImageColor() const override;
    [[nodiscard]] platform::Color attachmentBorderColor() const override;
    [[nodiscard]] platform::Color attachmentContainerBackgroundColor() const override;

    /// The link and the artwork's link colour.
    void addLink(platform::MutableAttributedString &to, platform::Range in, const QString &urlString) override;
};

} // namespace ondrix
