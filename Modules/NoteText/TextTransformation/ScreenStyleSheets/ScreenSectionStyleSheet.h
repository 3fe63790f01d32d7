#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QMap>
#include <memory>
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace orvex {
class StringAttribute;
template <typename Key, typename Value>
class Cache;
} // namespace orvex
namespace platform {
class Image;
}

namespace ondrix {

class TextToken;

/// How a scaled metric becomes a length: to the nearest integer (halves
/// away from zero), down, up, or as computed.
enum class RoundingMethod { round, floor, ceil, none };

/// The fonts a screen style sheet keeps.
enum class FontStyle { heading1, heading2, heading3, heading4, heading5, heading6, body, checklist, list, preformatted };

/// The style sheets that draw note text on screen. A conforming sheet gives
/// the fonts, the text colour and how inline styles are drawn; everything
/// else follows here from the user's text size and spacing: line heights,
/// spacings, indents and tab stops (exact at the standard size, scaled and
/// taken to whole points at the others), the attributes of paragraph and
/// inline styles, tokens, symbols and search highlights.
///
/// Note text is set in "Avenir Next" where that exists; this platform
/// resolves it to Lato (see the font resolution of the drawing layer), so
/// both names count as the note font when inline styles are recovered from
/// fonts.
class ONDRIX_NOTE_TEXT_EXPORT ScreenSectionStyleSheet : public SectionStyleSheet {
public:
    using ImageCache = orvex::Cache<QString, platform::Image>;

    ~ScreenSectionStyleSheet() override;

    // Where the drawing layer finds files and calendars, and keeps pictures;
    // none until it sets them.
    [[nodiscard]] virtual std::weak_ptr<ReadableBlobRepository> readableBlobRepository() const {
        return m_readableBlobRepository;
    }
    virtual void setReadableBlobRepository(std::weak_ptr<ReadableBlobRepository> repository) {
        m_readableBlobRepository = std::move(repository);
    }
    [[nodiscard]] virtual std::weak_ptr<CalendarRepository> calendarRepository() const { return m_calendarRepository; }
    virtual void setCalendarRepository(std::weak_ptr<CalendarRepository> repository) {
        m_calendarRepository = std::move(repository);
    }
    [[nodiscard]] virtual std::shared_ptr<ImageCache> imageCache() const { return m_imageCache; }
    virtual void setImageCache(std::shared_ptr<ImageCache> cache) { m_imageCache = std::move(cache); }
    [[nodiscard]] virtual std::shared_ptr<ImageCache> attachmentImageCache() const { return m_attachmentImageCache; }
    virtual void setAttachmentImageCache(std::shared_ptr<ImageCache> cache) { m_attachmentImageCache = std::move(cache); }

    // What a conforming style sheet supplies.
    [[nodiscard]] virtual platform::Color textColor() const = 0;
    /// A font for every `FontStyle`.
    [[nodiscard]] virtual QMap<FontStyle, platform::Font> fontsByStyle() const = 0;
    /// The font of a run with the inline style's traits added.
    [[nodiscard]] virtual platform::Font font(InlineStyle byAdding, const platform::Font &to) const = 0;
    /// The attributes that draw an inline style.
    [[nodiscard]] virtual QList<orvex::StringAttribute> visualAttributes(InlineStyle forStyle) const = 0;

    // Metrics, in points.
    [[nodiscard]] virtual double fontScaleFactor() const;
    /// `size` unchanged at the standard text size; else size × scale ×
    /// factor, rounded as asked.
    [[nodiscard]] virtual double scaledSize(double from, double adjustmentFactor, RoundingMethod roundingMethod) const;
    [[nodiscard]] virtual double bodyFontSize() const;
    [[nodiscard]] virtual double defaultLineHeight() const;
    [[nodiscard]] virtual double superScriptFontSize() const;
    [[nodiscard]] virtual double superScriptBaselineOffset() const;
    [[nodiscard]] virtual double defaultSpacingBetweenLines() const;
    [[nodiscard]] virtual double firstLineHeadIndentForListExcludingTabs() const;
    [[nodiscard]] virtual double firstLineHeadIndentForChecklistExcludingTabs() const;
    [[nodiscard]] virtual double additionalHeadIndentWhenNotFirstLineOfList() const;
    [[nodiscard]] virtual double additionalHeadIndentWhenNotFirstLineOfChecklist() const;
    [[nodiscard]] virtual double spacingBetweenTabs() const;
    [[nodiscard]] virtual double defaultSpacingBeforeParagraphs() const;
    [[nodiscard]] virtual double spacingBetweenLinesOfMajorHeadings() const;
    [[nodiscard]] virtual double spacingBetweenLinesOfMinorHeadings() const;
    [[nodiscard]] virtual double spacingBeforeParagraphsOfMajorHeadings() const;
    [[nodiscard]] virtual double spacingBeforeParagraphsOfMinorHeadings() const;
    [[nodiscard]] virtual double spacingBeforeListItems() const;
    [[nodiscard]] virtual double spacingBeforePreformattedParagraphs() const;

    /// The title of a note in rich-text export: the note font at 19 points
    /// in black.
    [[nodiscard]] virtual QList<orvex::StringAttribute> sectionTitleAttributes() const;
    /// The date beside a note's title in rich-text export: the note font at
    /// 12 points in the grey of disabled controls.
    [[nodiscard]] virtual QList<orvex::StringAttribute> sectionDateAttributes() const;

    /// The font of a paragraph style, from `fontsByStyle`.
    [[nodiscard]] virtual platform::Font font(const ParagraphStyle &forStyle) const;
    /// Line spacing, spacing before and minimum line height of a paragraph
    /// style; no indents (see `updateIndentation`).
    [[nodiscard]] platform::TextParagraphStyle attributedParagraphStyle(const ParagraphStyle &forStyle) const;

    // Paragraph styles.
    using SectionStyleSheet::applyVisualAttributes;
    using SectionStyleSheet::removeVisualAttributes;
    /// Font, text colour and paragraph attributes over the whole text.
    void applyVisualAttributes(platform::MutableAttributedString &to, const ParagraphStyle &forStyle) override;
    [[nodiscard]] double listItemHeadIndent(const ParagraphStyle &forStyle) const override;
    [[nodiscard]] double listItemFirstLineHeadIndent(const ParagraphStyle &forStyle) const override;
    [[nodiscard]] double indent(const ParagraphStyle &forStyle) const override;
    [[nodiscard]] double tabSpacing(const ParagraphStyle &forStyle) const override;
    /// The indents (and for list items the tab stops) of the style on the
    /// text's paragraph attributes; headings are left alone.
    void updateIndentation(platform::MutableAttributedString &in, const ParagraphStyle &forStyle) override;

    // Inline styles, tokens, symbols and search matches.
    void applyVisualAttributes(platform::MutableAttributedString &to, InlineStyle forStyle,
                               platform::Range in) override;
    void removeVisualAttributes(platform::MutableAttributedString &from, InlineStyle forStyle,
                                platform::Range in) override;
    /// Fonts and colours; paragraph attributes stay.
    void removeVisualAttributes(platform::MutableAttributedString &from) override;
    void addFontTraits(platform::MutableAttributedString &to, InlineStyle forStyle, platform::Range in) override;
    /// Adds the inline styles that fonts, underlines, strikethroughs and
    /// baseline offsets show (pasted text carries only those).
    void repairInlineStylesAttributes(platform::MutableAttributedString &in, platform::Range range) override;
    void removeTokens(platform::MutableAttributedString &from) override;
    [[nodiscard]] char16_t leadingTokenAttachmentCharacter() const override;
    [[nodiscard]] char16_t trailingTokenAttachmentCharacter() const override;
    [[nodiscard]] QString attachmentAttributeKey() const override;
    /// Deletes the word and the symbol of the tag inside the range.
    void removeSymbol(InlineMetadata::StandardTag representing, platform::MutableAttributedString &from,
                      platform::Range in) override;
    void addSearchMatchHighlight(platform::MutableAttributedString &to, platform::Range in, bool selected) override;
    void removeSearchMatchHighlights(platform::MutableAttributedString &from) override;

    /// The attachment character carrying the picture as PNG data.
    [[nodiscard]] platform::AttributedString attributedString(const platform::Image &with) override;
    using SectionStyleSheet::attributedString;

    /// Puts the token's caps around its text at `range` and marks the whole
    /// token with it.
    static void addToken(platform::MutableAttributedString &to, const std::shared_ptr<TextToken> &token,
                         platform::Range range);
    /// Right-aligns paragraphs written in a right-to-left script (Hebrew,
    /// Arabic, Persian), left-aligns all others.
    static void alignParagraphsAccordingToLanguageDirection(platform::MutableAttributedString &text);
    /// The family note text is set in: "Avenir Next" as designed, resolved
    /// to Lato on this platform.
    [[nodiscard]] static QString noteFontFamily();
    [[nodiscard]] static platform::Color searchMatchBackgroundColor(bool selected);
    [[nodiscard]] static platform::Color searchMatchTextColor();

protected:
    ScreenSectionStyleSheet() = default;

private:
    std::weak_ptr<ReadableBlobRepository> m_readableBlobRepository;
    std::weak_ptr<CalendarRepository> m_calendarRepository;
    std::shared_ptr<ImageCache> m_imageCache;
    std::shared_ptr<ImageCache> m_attachmentImageCache;
};

} // namespace ondrix
