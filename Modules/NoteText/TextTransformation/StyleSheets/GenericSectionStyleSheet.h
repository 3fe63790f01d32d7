/*
 * Declares a concrete style sheet whose answers depend on nothing but three stored settings and
 * fixed values. Text size, text spacing and empty line height can be set and read back, but no
 * method here uses them to change text. Short answers are given inline, while operations on text
 * are defined in the source file. Link lookup, link removal and the measured empty line height
 * come from the base class and work through the overrides declared here.
 */
#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

/// The section style sheet for converting note text without a screen
/// (templates, copies with fresh identifiers, imports): it produces plain,
/// unstyled text. Every visual operation does nothing and every metric is a
/// fixed constant. Each use makes its own instance; instances share nothing.
class ONDRIX_NOTE_TEXT_EXPORT GenericSectionStyleSheet : public SectionStyleSheet {
public:
    /// Standard text size and spacing, empty lines 40 points high.
    GenericSectionStyleSheet() = default;
    // Copying is ruled out, so a sheet is shared by reference or pointer and a setting changed
    // through one holder is seen by all of them.
    GenericSectionStyleSheet(const GenericSectionStyleSheet &) = delete;
    GenericSectionStyleSheet &operator=(const GenericSectionStyleSheet &) = delete;
    ~GenericSectionStyleSheet() override;

    // The size is only kept for callers to read; changing it does not restyle text, as
    // applyVisualAttributes() does nothing here.
    [[nodiscard]] TextSize textSize() const override { return m_textSize; }
    void setTextSize(TextSize textSize) override { m_textSize = textSize; }
    // Like the size, the spacing is stored without any effect on text.
    [[nodiscard]] TextSpacing textSpacing() const override { return m_textSpacing; }
    void setTextSpacing(TextSpacing textSpacing) override { m_textSpacing = textSpacing; }
    // Returns the stored number and never measures. The inherited calculatedEmptyLineHeight() is
    // separate: its result takes effect only if the caller passes it to setEmptyLineHeight().
    [[nodiscard]] double emptyLineHeight() const override { return m_emptyLineHeight; }
    // Any value is accepted as given, including zero or a negative one, so range checks are up to
    // the caller.
    void setEmptyLineHeight(double emptyLineHeight) override { m_emptyLineHeight = emptyLineHeight; }

    // The calendar lookups give none for every argument, so no reminder is ever resolved through
    // this sheet.
    std::optional<QString> reminderList(const QString &withName) override;
    std::optional<CalendarManagerReminder> scheduledReminder(const CalendarManagerReminder &reminder,
                                                               const QString &forTagIdentifier) override;
    void addLinkToReminder(const CalendarManagerReminder &reminder, const QString &forTagIdentifier) override;
    // Gives none for every blob, so an attachment's file cannot be reached through this sheet.
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override;

    // This overload takes a whole paragraph style and the one with a range takes an inline style;
    // both must be overridden, as the base declares each one pure.
    void applyVisualAttributes(platform::MutableAttributedString &to, const ParagraphStyle &forStyle) override;
    void removeVisualAttributes(platform::MutableAttributedString &from) override;
    void applyVisualAttributes(platform::MutableAttributedString &to, InlineStyle forStyle, platform::Range in) override;
    void removeVisualAttributes(platform::MutableAttributedString &from, InlineStyle forStyle,
                                platform::Range in) override;
    // Nothing needs repair, since addFontTraits() sets no traits here.
    void repairInlineStylesAttributes(platform::MutableAttributedString &in, platform::Range range) override;
    void addToken(TokenType type, platform::MutableAttributedString &to, const orvex::StringAttribute &stringAttribute,
                  platform::Range in) override;
    void removeTokens(platform::MutableAttributedString &from) override;
    // Zero means that tokens have no caps, in keeping with addToken(), which inserts nothing. Code
    // that searches for caps must treat zero as absent and not as a character to look for.
    [[nodiscard]] char16_t leadingTokenAttachmentCharacter() const override { return 0; }
    [[nodiscard]] char16_t trailingTokenAttachmentCharacter() const override { return 0; }
    [[nodiscard]] QString attachmentAttributeKey() const override { return {}; }
    void addFontTraits(platform::MutableAttributedString &to, InlineStyle forStyle, platform::Range in) override;

    [[nodiscard]] platform::Color horizontalRuleColor() const override { return platform::Color::black(); }
    // The table sizes are constants and do not follow the text size: a cell is at most 150 wide
    // and its text area at least 40 high, even after setTextSize().
    [[nodiscard]] double tableCellMaximumWidth() const override { return 150; }
    [[nodiscard]] double tableCellTextAreaMinimumHeight() const override { return 40; }
    // Highlight and selection share one colour, so the two cannot be told apart by colour with
    // this sheet.
    [[nodiscard]] platform::Color tableHighlightColor() const override { return platform::Color::orange(); }
    [[nodiscard]] platform::Color tableSelectionColor() const override { return platform::Color::orange(); }
    [[nodiscard]] platform::Color tableButtonForegroundColorForHighlightedCell() const override {
        return platform::Color::lightGray();
    }
    [[nodiscard]] platform::Color tableButtonForegroundColorForTraversingSelection() const override {
        return platform::Color::white();
    }
    // A constant that stays 10 whatever text spacing is set.
    [[nodiscard]] double verticalPaddingAroundWidget() const override { return 10; }

    /// The plain text "star".
    platform::AttributedString symbol(InlineMetadata::StandardTag representing) override;
    /// Deletes the range, whatever it holds.
    void removeSymbol(InlineMetadata::StandardTag representing, platform::MutableAttributedString &from,
                      platform::Range in) override;
    /// The plain word "reminder".
    platform::AttributedString reminderIcon(const CalendarManagerReminder &representing) override;
    // Fixed to the light appearance, so the result does not depend on any system setting.
    [[nodiscard]] bool drawAttachmentsWithDarkAppearance() const override { return false; }
    /// One attachment character without a picture.
    platform::AttributedString attributedString(const AttachmentDisplayInfo &forInfo) override;
    using SectionStyleSheet::attributedString;
    // The selected flag makes no difference, and since no highlight is added, the removal below
    // has nothing to undo.
    void addSearchMatchHighlight(platform::MutableAttributedString &to, platform::Range in, bool selected) override;
    void removeSearchMatchHighlights(platform::MutableAttributedString &from) override;

    /// Sets `linkAttributeKey()` to the URL text over the range.
    void addLink(platform::MutableAttributedString &to, platform::Range in, const QString &urlString) override;
    /// "LinksNotUsedInGenericStyles": a key nothing draws.
    [[nodiscard]] QString linkAttributeKey() const override;

    // Leaves paragraph attributes as they are, in line with the zero indents below.
    void updateIndentation(platform::MutableAttributedString &in, const ParagraphStyle &forStyle) override;
    // The four zeros ignore the paragraph style, so a nested list item gets the same indent as a
    // top-level one.
    [[nodiscard]] double listItemHeadIndent(const ParagraphStyle &) const override { return 0; }
    [[nodiscard]] double listItemFirstLineHeadIndent(const ParagraphStyle &) const override { return 0; }
    [[nodiscard]] double indent(const ParagraphStyle &) const override { return 0; }
    [[nodiscard]] double tabSpacing(const ParagraphStyle &) const override { return 0; }
    /// "–" (an en dash).
    [[nodiscard]] QString listMarkerSymbol() const override;
    /// Inserts nothing; (0, 0).
    platform::Range insertCheckbox(platform::MutableAttributedString &atBeginningOf, bool isChecked) override;

private:
    // The defaults sit on the members, so the defaulted constructor needs no code of its own.
    TextSize m_textSize = TextSize::standard;
    TextSpacing m_textSpacing = TextSpacing::standard;
    // The starting value is a constant and not a measurement; it holds until setEmptyLineHeight()
    // replaces it.
    double m_emptyLineHeight = 40;
};

} // namespace ondrix
