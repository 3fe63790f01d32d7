#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <optional>
#include <utility>
#include "Models/InlineMetadata.h"
#include "Platform/Core/Range.h"
#include "Platform/TextStyles/Color.h"
#include "Models/InlineStyle.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"
#include "TextTransformation/StyleSheets/CalendarRepository.h"
#include "TextTransformation/StyleSheets/ReadableBlobRepository.h"
#include "TextTransformation/StyleSheets/TextSize.h"
#include "TextTransformation/StyleSheets/TextSpacing.h"
#include "TextTransformation/StyleSheets/TokenType.h"

namespace orvex {
class StringAttribute;
}
namespace platform {
class AttributedString;
class Image;
class MutableAttributedString;
} // namespace platform

namespace ondrix {

class ParagraphStyle;

/// How note text is styled, measured and decorated: fonts and paragraph
/// attributes by paragraph and inline style, tokens, links, symbols, widget
/// and table metrics, indentation and list markers. Every transformer of
/// note text works through one. The screen style sheets of the editors draw;
/// `GenericSectionStyleSheet` converts text without a screen and leaves it plain.
class ONDRIX_NOTE_TEXT_EXPORT SectionStyleSheet : public CalendarRepository, public ReadableBlobRepository {
public:
    ~SectionStyleSheet() override;

    [[nodiscard]] virtual TextSize textSize() const = 0;
    virtual void setTextSize(TextSize textSize) = 0;
    [[nodiscard]] virtual TextSpacing textSpacing() const = 0;
    virtual void setTextSpacing(TextSpacing textSpacing) = 0;
    [[nodiscard]] virtual double emptyLineHeight() const = 0;
    virtual void setEmptyLineHeight(double emptyLineHeight) = 0;

    /// The display attributes of a paragraph style over the whole text.
    virtual void applyVisualAttributes(platform::MutableAttributedString &to, const ParagraphStyle &forStyle) = 0;
    /// Every display attribute this style sheet sets.
    virtual void removeVisualAttributes(platform::MutableAttributedString &from) = 0;
    virtual void applyVisualAttributes(platform::MutableAttributedString &to, InlineStyle forStyle,
                                       platform::Range in) = 0;
    virtual void removeVisualAttributes(platform::MutableAttributedString &from, InlineStyle forStyle,
                                        platform::Range in) = 0;
    /// Puts back the font traits of the inline styles present in the range.
    virtual void repairInlineStylesAttributes(platform::MutableAttributedString &in, platform::Range range) = 0;
    /// Draws the run as a token of the type, standing for the attribute.
    virtual void addToken(TokenType type, platform::MutableAttributedString &to,
                          const orvex::StringAttribute &stringAttribute, platform::Range in) = 0;
    /// Removes the token caps and decorations.
    virtual void removeTokens(platform::MutableAttributedString &from) = 0;
    /// The character units of a token's caps; 0 when tokens have none.
    [[nodiscard]] virtual char16_t leadingTokenAttachmentCharacter() const = 0;
    [[nodiscard]] virtual char16_t trailingTokenAttachmentCharacter() const = 0;
    /// The attribute that holds text attachments ("" when there is none).
    [[nodiscard]] virtual QString attachmentAttributeKey() const = 0;
    virtual void addFontTraits(platform::MutableAttributedString &to, InlineStyle forStyle, platform::Range in) = 0;

    [[nodiscard]] virtual platform::Color horizontalRuleColor() const = 0;
    [[nodiscard]] virtual double tableCellMaximumWidth() const = 0;
    [[nodiscard]] virtual double tableCellTextAreaMinimumHeight() const = 0;
    [[nodiscard]] virtual platform::Color tableHighlightColor() const = 0;
    [[nodiscard]] virtual platform::Color tableSelectionColor() const = 0;
    [[nodiscard]] virtual platform::Color tableButtonForegroundColorForHighlightedCell() const = 0;
    [[nodiscard]] virtual platform::Color tableButtonForegroundColorForTraversingSelection() const = 0;
    /// Also the line spacing and spacing before a widget paragraph.
    [[nodiscard]] virtual double verticalPaddingAroundWidget() const = 0;

    [[nodiscard]] virtual platform::AttributedString symbol(InlineMetadata::StandardTag representing) = 0;
    virtual void removeSymbol(InlineMetadata::StandardTag representing, platform::MutableAttributedString &from,
                              platform::Range in) = 0;
    [[nodiscard]] virtual platform::AttributedString reminderIcon(const CalendarManagerReminder &representing) = 0;
    [[nodiscard]] virtual bool drawAttachmentsWithDarkAppearance() const = 0;
    /// The text that shows an attachment as a picture.
    [[nodiscard]] virtual platform::AttributedString attributedString(const AttachmentDisplayInfo &forInfo) = 0;
    /// One character showing the picture; the empty text by default (no screen).
    [[nodiscard]] virtual platform::AttributedString attributedString(const platform::Image &with);
    /// The height a line of body text needs here, in whole points: a "|"
    /// with the body style's attributes, measured by the shared measurer.
    [[nodiscard]] double calculatedEmptyLineHeight();
    virtual void addSearchMatchHighlight(platform::MutableAttributedString &to, platform::Range in, bool selected) = 0;
    virtual void removeSearchMatchHighlights(platform::MutableAttributedString &from) = 0;

    virtual void addLink(platform::MutableAttributedString &to, platform::Range in, const QString &urlString) = 0;
    /// Removes `linkAttributeKey()` from the whole text.
    virtual void removeLinks(platform::MutableAttributedString &from);
    /// The link at a location: its URL text (a string value, or a URL's
    /// text) and the whole run over which it holds; none otherwise.
    [[nodiscard]] virtual std::optional<std::pair<QString, platform::Range>> link(const platform::AttributedString &in,
                                                                                  qsizetype at);
    [[nodiscard]] virtual QString linkAttributeKey() const = 0;

    virtual void updateIndentation(platform::MutableAttributedString &in, const ParagraphStyle &forStyle) = 0;
    [[nodiscard]] virtual double listItemHeadIndent(const ParagraphStyle &forStyle) const = 0;
    [[nodiscard]] virtual double listItemFirstLineHeadIndent(const ParagraphStyle &forStyle) const = 0;
    [[nodiscard]] virtual double indent(const ParagraphStyle &forStyle) const = 0;
    [[nodiscard]] virtual double tabSpacing(const ParagraphStyle &forStyle) const = 0;
    /// The marker text of bulleted list items.
    [[nodiscard]] virtual QString listMarkerSymbol() const = 0;
    /// Inserts a check box at the start of the text; its range.
    virtual platform::Range insertCheckbox(platform::MutableAttributedString &atBeginningOf, bool isChecked) = 0;
    /// Styles the marker of a list item; nothing by default.
    virtual void applyListMarkerAttributes(platform::MutableAttributedString &to, platform::Range in,
                                           const ParagraphStyle &forStyle);
    /// Styles the text of a checked checklist item; nothing by default.
    virtual void applyCheckedListItemAttributes(platform::MutableAttributedString &to);

protected:
    SectionStyleSheet() = default;
};

} // namespace ondrix
