#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OndrixMacEditor/ThemedDrawing.h"

#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "Models/CalendarManagerReminder.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OrvexFoundation/Core/Color.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "StyleKit/StyleKit.h"
#include "TextTransformation/StyleSheets/CalendarRepository.h"
#include "TextTransformation/StyleSheets/ReadableBlobRepository.h"
#include "TextTransformation/Tokens/TextToken.h"

namespace ondrix {

namespace {

namespace names = platform::TextAttributeName;


/// Preformatted and fixed-width text: "Menlo" as designed (the font
/// resolution falls back to "Courier", then to the system font).
platform::Font macStyleSheetFixedWidthFont(double size) { return platform::Font(QStringLiteral("Menlo"), size); }

} // namespace

MacSectionStyleSheet::MacSectionStyleSheet(std::weak_ptr<CalendarRepository> calendarRepository,
                                           std::weak_ptr<ReadableBlobRepository> readableBlobRepository)
    : m_theme(std::make_shared<MacOndrixLightTheme>()) {
    setCalendarRepository(std::move(calendarRepository));
    setReadableBlobRepository(std::move(readableBlobRepository));
}

MacSectionStyleSheet::~MacSectionStyleSheet() = default;

void MacSectionStyleSheet::setTextSize(TextSize textSize) {
    const bool bodySizeChanges = rawValue(textSize) != rawValue(m_textSize);
    m_textSize = textSize;
    if (bodySizeChanges) {
        m_cachedFontsByStyle.reset();
        m_cachedEmptyLineHeight.reset();
    }
}

double MacSectionStyleSheet::emptyLineHeight() const {
    if (!m_cachedEmptyLineHeight)
        m_cachedEmptyLineHeight = const_cast<MacSectionStyleSheet *>(this)->calculatedEmptyLineHeight();
    return *m_cachedEmptyLineHeight;
}

void MacSectionStyleSheet::setTheme(std::shared_ptr<const MacTheme> theme) {
    if (theme)
        m_theme = std::move(theme);
}

// -- Fonts ---------------------------------------------------------------

platform::Font MacSectionStyleSheet::boldVariant(const platform::Font &of) {
    // The note font's bold is its demi-bold face; italic stays italic.
    return of.addingTraits(platform::FontTrait::bold);
}

platform::Font MacSectionStyleSheet::italicVariant(const platform::Font &of) {
    return of.addingTraits(platform::FontTrait::italic);
}

platform::Font MacSectionStyleSheet::attachmentTitleFont() { return platform::Font(noteFontFamily(), 13); }

QMap<FontStyle, platform::Font> MacSectionStyleSheet::fontsByStyle() const {
    if (m_cachedFontsByStyle)
        return *m_cachedFontsByStyle;
    const double body = bodyFontSize();
    const platform::Font base(noteFontFamily(), body);
    QMap<FontStyle, platform::Font> fonts;
    fonts.insert(FontStyle::heading1, boldVariant(base.withSize(body + 1.5)));
    fonts.insert(FontStyle::heading2, italicVariant(base.withSize(body + 1.5)));
    fonts.insert(FontStyle::heading3, boldVariant(base));
    fonts.insert(FontStyle::heading4, italicVariant(base));
    fonts.insert(FontStyle::heading5, boldVariant(base.withSize(body - 1)));
    fonts.insert(FontStyle::heading6, italicVariant(base.withSize(body - 1)));
    fonts.insert(FontStyle::body, base);
    fonts.insert(FontStyle::checklist, base);
    fonts.insert(FontStyle::list, base);
    fonts.insert(FontStyle::preformatted, macStyleSheetFixedWidthFont(body - 2));
    m_cachedFontsByStyle = fonts;
    return fonts;
}

platform::Font MacSectionStyleSheet::font(InlineStyle byAdding, const platform::Font &to) const {
    switch (byAdding) {
    case InlineStyle::bold:
        return boldVariant(to);
    case InlineStyle::italic:
        return italicVariant(to);
    case InlineStyle::fixedWidth:
        return macStyleSheetFixedWidthFont(bodyFontSize() - 2);
    case InlineStyle::subscriptStyle:
    case InlineStyle::superscript:
        return to.withSize(superScriptFontSize());
    case InlineStyle::none:
    case InlineStyle::strikethrough:
    case InlineStyle::underline:
        break;
    }
    return to;
}

QList<orvex::StringAttribute> MacSectionStyleSheet::visualAttributes(InlineStyle forStyle) const {
    switch (forStyle) {
    case InlineStyle::subscriptStyle:
        return {orvex::StringAttribute(names::baselineOffset, -superScriptBaselineOffset())};
    case InlineStyle::superscript:
        return {orvex::StringAttribute(names::baselineOffset, superScriptBaselineOffset())};
    case InlineStyle::strikethrough:
        return {orvex::StringAttribute(names::strikethroughStyle, 1)};
    case InlineStyle::underline:
        return {orvex::StringAttribute(names::underlineStyle, 1)};
    case InlineStyle::none:
    case InlineStyle::bold:
    case InlineStyle::italic:
    case InlineStyle::fixedWidth:
        break;
    }
    return {};
}

// -- Colours -------------------------------------------------------------

platform::Color MacSectionStyleSheet::textColor() const { return toPlatformColor(m_theme->textColor()); }
platform::Color MacSectionStyleSheet::horizontalRuleColor() const {
    return toPlatformColor(m_theme->horizontalRuleColor());
}
platform::Color MacSectionStyleSheet::tableHighlightColor() const { return toPlatformColor(m_theme->accentColor()); }
platform::Color MacSectionStyleSheet::tableButtonForegroundColorForHighlightedCell() const {
    return toPlatformColor(m_theme->tableButtonForegroundColorForHighlightedCell());
}
platform::Color MacSectionStyleSheet::tableButtonForegroundColorForTraversingSelection() const {
    return toPlatformColor(m_theme->tableButtonForegroundColorForTraversingSelection());
}
bool MacSectionStyleSheet::drawAttachmentsWithDarkAppearance() const {
    return m_theme->drawAttachmentsWithDarkAppearance();
}

// -- Links, lists, checked items -------------------------------------------

void MacSectionStyleSheet::addLink(platform::MutableAttributedString &to, platform::Range in, const QString &urlString) {
    to.addAttribute(names::link, urlString, in);
}

QString MacSectionStyleSheet::linkAttributeKey() const { return names::link; }

QString MacSectionStyleSheet::listMarkerSymbol() const { return ondrix::symbol(retrieve<ListStylePreference>()); }

void MacSectionStyleSheet::applyListMarkerAttributes(platform::MutableAttributedString &to, platform::Range in,
                                                     const ParagraphStyle &forParagraphStyle) {
    const platform::Font paragraphFont = font(forParagraphStyle);
    const std::optional<ParagraphStyle::ListProperties> list = forParagraphStyle.listProperties();
    if (list && list->listStyle == ListStyle::numbered) {
        to.addAttribute(names::font, QVariant::fromValue(paragraphFont.withSize(paragraphFont.pointSize() - 2)), in);
    } else {
        // A checked item's strikethrough never crosses its marker.
        to.addAttribute(names::font, QVariant::fromValue(paragraphFont), in);
        to.removeAttribute(names::strikethroughStyle, in);
    }
    to.addAttribute(names::foregroundColor, QVariant::fromValue(textColor()), in);
}

void MacSectionStyleSheet::applyCheckedListItemAttributes(platform::MutableAttributedString &to) {
    switch (retrieve<CheckedStylePreference>()) {
    case CheckedStylePreference::default_:
        break;
    case CheckedStylePreference::strikethrough:
        to.addAttribute(names::strikethroughStyle, 1, to.wholeRange());
        break;
    case CheckedStylePreference::grayedout:
        to.addAttribute(names::foregroundColor,
                        QVariant::fromValue(toPlatformColor(StyleKit::inspectorLightGrayTextColor())), to.wholeRange());
        break;
    }
}

// -- Tokens, symbols, check boxes, attachments -------------------------------

void MacSectionStyleSheet::addToken(TokenType, platform::MutableAttributedString &to,
                                    const orvex::StringAttribute &stringAttribute, platform::Range in) {
    const QVariantMap textAttributes{{names::font, QVariant::fromValue(font(ParagraphStyle::body(0)))},
                                     {names::foregroundColor, QVariant::fromValue(toPlatformColor(m_theme->tokenTextColor()))}};
    ScreenSectionStyleSheet::addToken(to, std::make_shared<TextToken>(shared_from_this(), stringAttribute, textAttributes),
                                      in);
}

platform::AttributedString MacSectionStyleSheet::symbol(InlineMetadata::StandardTag) {
    return platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>());
}

platform::AttributedString MacSectionStyleSheet::reminderIcon(const CalendarManagerReminder &) {
    return platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>());
}

platform::Range MacSectionStyleSheet::insertCheckbox(platform::MutableAttributedString &atBeginningOf, bool) {
    platform::MutableAttributedString prefix(platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>()));
    prefix.append(platform::AttributedString(QStringLiteral("\t")));
    atBeginningOf.insert(prefix, 0);
    return platform::Range(0, prefix.length());
}

platform::AttributedString MacSectionStyleSheet::attributedString(const AttachmentDisplayInfo &) {
    return platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>());
}

// -- Repositories ----------------------------------------------------------

std::optional<QString> MacSectionStyleSheet::reminderList(const QString &withName) {
    const std::shared_ptr<CalendarRepository> repository = calendarRepository().lock();
    return repository ? repository->reminderList(withName) : std::nullopt;
}

std::optional<CalendarManagerReminder> MacSectionStyleSheet::scheduledReminder(const CalendarManagerReminder &reminder,
                                                                              const QString &forTagIdentifier) {
    const std::shared_ptr<CalendarRepository> repository = calendarRepository().lock();
    return repository ? repository->scheduledReminder(reminder, forTagIdentifier) : std::nullopt;
}

void MacSectionStyleSheet::addLinkToReminder(const CalendarManagerReminder &reminder, const QString &forTagIdentifier) {
    if (const std::shared_ptr<CalendarRepository> repository = calendarRepository().lock())
        repository->addLinkToReminder(reminder, forTagIdentifier);
}

std::optional<QUrl> MacSectionStyleSheet::fileURL(const QString &forBlobIdentifiedBy) {
    const std::shared_ptr<ReadableBlobRepository> repository = readableBlobRepository().lock();
    return repository ? repository->fileURL(forBlobIdentifiedBy) : std::nullopt;
}

} // namespace ondrix
