#pragma once
#include "OndrixMacEditorExport.h"
#include <QMap>
#include <memory>
#include <optional>
#include "OrvexFoundation/Core/Color.h"
#include "StyleKit/StyleKitImage.h"
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"

namespace ondrix {

class MacTheme;

/// The style sheet of the share extension's note editor: the font table of
/// the user's text size, the fonts and attributes of inline styles, list
/// markers, checked items and the theme's colours. Everything that follows
/// the text size goes through the screen style sheet's metrics.
///
/// Fonts are built once per body size and the empty line height measured
/// once; a change of the text size to another body size clears both. The
/// text spacing is a plain value and clears nothing. Theme colours are read
/// at every request, so a theme change takes effect at once.
///
/// The repositories are held weakly: the style sheet never keeps its owner
/// alive. Main thread only.
class ONDRIX_MAC_EDITOR_EXPORT MacSectionStyleSheet : public ScreenSectionStyleSheet,
                             public std::enable_shared_from_this<MacSectionStyleSheet> {
public:
    MacSectionStyleSheet(std::weak_ptr<CalendarRepository> calendarRepository = {},
                         std::weak_ptr<ReadableBlobRepository> readableBlobRepository = {});
    ~MacSectionStyleSheet() override;
    MacSectionStyleSheet(const MacSectionStyleSheet &) = delete;
    MacSectionStyleSheet &operator=(const MacSectionStyleSheet &) = delete;

    // Text size and spacing.
    [[nodiscard]] TextSize textSize() const override { return m_textSize; }
    void setTextSize(TextSize textSize) override;
    [[nodiscard]] TextSpacing textSpacing() const override { return m_textSpacing; }
    void setTextSpacing(TextSpacing textSpacing) override { m_textSpacing = textSpacing; }
    [[nodiscard]] double emptyLineHeight() const override;
    void setEmptyLineHeight(double emptyLineHeight) override { m_cachedEmptyLineHeight = emptyLineHeight; }
    [[nodiscard]] bool hasCachedFonts() const { return m_cachedFontsByStyle.has_value(); }
    [[nodiscard]] bool hasCachedEmptyLineHeight() const { return m_cachedEmptyLineHeight.has_value(); }

    [[nodiscard]] const std::shared_ptr<const MacTheme> &theme() const { return m_theme; }
    void setTheme(std::shared_ptr<const MacTheme> theme);

    // Fonts.
    [[nodiscard]] QMap<FontStyle, platform::Font> fontsByStyle() const override;
    [[nodiscard]] platform::Font font(InlineStyle byAdding, const platform::Font &to) const override;
    using ScreenSectionStyleSheet::font;
    [[nodiscard]] QList<orvex::StringAttribute> visualAttributes(InlineStyle forStyle) const override;
    [[nodiscard]] static platform::Font boldVariant(const platform::Font &of);
    [[nodiscard]] static platform::Font italicVariant(const platform::Font &of);
    /// Attachment titles: the note font at 13 points, whatever the text size.
    [[nodiscard]] virtual platform::Font attachmentTitleFont() const;

    // Colours and metrics.
    [[nodiscard]] platform::Color textColor() const override;
    [[nodiscard]] platform::Color horizontalRuleColor() const override;
    [[nodiscard]] double tableCellMaximumWidth() const override { return 200; }
    [[nodiscard]] double tableCellTextAreaMinimumHeight() const override { return emptyLineHeight(); }
    [[nodiscard]] platform::Color tableHighlightColor() const override;
    [[nodiscard]] platform::Color tableSelectionColor() const override { return tableHighlightColor(); }
    [[nodiscard]] platform::Color tableButtonForegroundColorForHighlightedCell() const override;
    [[nodiscard]] platform::Color tableButtonForegroundColorForTraversingSelection() const override;
    [[nodiscard]] double verticalPaddingAroundWidget() const override { return defaultSpacingBetweenLines(); }
    [[nodiscard]] bool drawAttachmentsWithDarkAppearance() const override;

    // Links, lists and checked items.
    void addLink(platform::MutableAttributedString &to, platform::Range in, const QString &urlString) override;
    [[nodiscard]] QString linkAttributeKey() const override;
    [[nodiscard]] QString listMarkerSymbol() const override;
    void applyListMarkerAttributes(platform::MutableAttributedString &to, platform::Range in,
                                   const ParagraphStyle &forParagraphStyle) override;
    void applyCheckedListItemAttributes(platform::MutableAttributedString &to) override;

    /// Whether the text is laid out for paper: attachment cards then draw
    /// for print, at a higher backing scale.
    [[nodiscard]] virtual bool isForPrinting() const { return false; }
    // The four colours of attachment cards: the theme's.
    [[nodiscard]] virtual platform::Color attachmentTitleColor() const;
    [[nodiscard]] virtual platform::Color attachmentBehindImageColor() const;
    [[nodiscard]] virtual platform::Color attachmentBorderColor() const;
    [[nodiscard]] virtual platform::Color attachmentContainerBackgroundColor() const;

    // Inline pictures. Every artwork image goes through `imageCache` under
    // its key, rendered at the screens' scale (at least 2) and carrying its
    // size in points as its device pixel ratio.
    [[nodiscard]] virtual platform::Image image(StyleKitImage image, QSizeF size, const std::optional<Color> &tintColor);
    /// "checkboxUnchecked-16.0:16.0", with "-" and the tint's description
    /// appended when there is a tint.
    [[nodiscard]] static QString imageCacheKey(StyleKitImage image, QSizeF size, const std::optional<Color> &tintColor);
    /// The size an image is shown at in points.
    [[nodiscard]] static QSizeF displaySize(const platform::Image &image);
    /// The same pixels shown at another size in points.
    [[nodiscard]] static platform::Image withDisplaySize(const platform::Image &image, QSizeF size);
    [[nodiscard]] virtual QSizeF checkboxImageSize() const;
    [[nodiscard]] virtual QSizeF tokenBadgeImageSize() const;
    [[nodiscard]] virtual QSizeF symbolImageSize() const;
    [[nodiscard]] static Color tokenColor(TokenType type);
    /// The badge artwork of a token; for an attachment the inline icon of
    /// its file type, else "attachmentIconFile".
    [[nodiscard]] static StyleKitImage tokenBadgeImage(TokenType type, const orvex::StringAttribute &stringAttribute);
    [[nodiscard]] static QString reminderStatusText(const CalendarManagerReminder &reminder);

    // Tokens, symbols, reminders, check boxes and attachments: attachment
    // characters whose cells the editor's text view draws.
    /// The picture as one attachment character, 4 points (scaled) below the baseline.
    [[nodiscard]] platform::AttributedString attributedString(const platform::Image &with) override;
    void addToken(TokenType type, platform::MutableAttributedString &to, const orvex::StringAttribute &stringAttribute,
                  platform::Range in) override;
    [[nodiscard]] platform::AttributedString symbol(InlineMetadata::StandardTag representing) override;
    [[nodiscard]] platform::AttributedString reminderIcon(const CalendarManagerReminder &representing) override;
    platform::Range insertCheckbox(platform::MutableAttributedString &atBeginningOf, bool isChecked) override;
    [[nodiscard]] platform::AttributedString attributedString(const AttachmentDisplayInfo &forInfo) override;
    using ScreenSectionStyleSheet::attributedString;

    // The repositories, passed on while their owner lives.
    std::optional<QString> reminderList(const QString &withName) override;
    std::optional<CalendarManagerReminder> scheduledReminder(const CalendarManagerReminder &reminder,
                                                               const QString &forTagIdentifier) override;
    void addLinkToReminder(const CalendarManagerReminder &reminder, const QString &forTagIdentifier) override;
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override;

private:
    TextSize m_textSize = TextSize::standard;
    TextSpacing m_textSpacing = TextSpacing::standard;
    mutable std::optional<double> m_cachedEmptyLineHeight;
    mutable std::optional<QMap<FontStyle, platform::Font>> m_cachedFontsByStyle;
    std::shared_ptr<const MacTheme> m_theme;
};

} // namespace ondrix
