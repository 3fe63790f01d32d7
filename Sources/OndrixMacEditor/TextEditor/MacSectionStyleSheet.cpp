#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include <QImage>
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/TextEditor/MacFileAttachment.h"
#include "OndrixMacEditor/TextEditor/MacTextToken.h"
#include "OndrixMacEditor/TextEditor/TextTokenAttachmentCell.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Images/QtImage.h"
#include "StyleKit/StyleKitImage.h"
#include "TextTransformation/Attachments/FileTypeRegistry.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"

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
#include "Platform/Values/Value.h"
#include "StyleKit/StyleKit.h"
#include "TextTransformation/StyleSheets/CalendarRepository.h"
#include "TextTransformation/StyleSheets/ReadableBlobRepository.h"
#include "TextTransformation/Tokens/TextToken.h"

namespace ondrix {

namespace {

namespace names = platform::TextAttributeName;


/// Artwork is rendered for the sharpest screen, and at least for a 2× one.
double macStyleSheetRenderScale() { return std::max(2.0, AttachmentDisplayInfo::maximumBackingScale()); }

/// The picture as one attachment character drawn by a fixed-size cell.
platform::AttributedString macStyleSheetCellString(const platform::Image &image, double baselineOffset) {
    const QSizeF size = MacSectionStyleSheet::displaySize(image);
    return platform::attributedStringWithAttachment(
        std::make_shared<CellTextAttachment>(std::make_shared<TextTokenAttachmentCell>(size, baselineOffset, image)));
}

QString macStyleSheetDateText(const std::optional<platform::Date> &date, bool allDay) {
    if (!date)
        return {};
    platform::DateFormatter formatter;
    formatter.setDateStyle(platform::DateFormatter::Style::mediumStyle);
    formatter.setTimeStyle(allDay ? platform::DateFormatter::Style::noStyle : platform::DateFormatter::Style::shortStyle);
    return formatter.string(*date);
}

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

platform::Font MacSectionStyleSheet::attachmentTitleFont() const { return platform::Font(noteFontFamily(), 13); }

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

// -- Attachment colours -----------------------------------------------------

platform::Color MacSectionStyleSheet::attachmentTitleColor() const {
    return toPlatformColor(m_theme->attachmentTitleColor());
}
platform::Color MacSectionStyleSheet::attachmentBehindImageColor() const {
    return toPlatformColor(m_theme->attachmentBehindImageColor());
}
platform::Color MacSectionStyleSheet::attachmentBorderColor() const {
    return toPlatformColor(m_theme->attachmentBorderColor());
}
platform::Color MacSectionStyleSheet::attachmentContainerBackgroundColor() const {
    return toPlatformColor(m_theme->attachmentContainerBackgroundColor());
}

// -- Images ------------------------------------------------------------------

QString MacSectionStyleSheet::imageCacheKey(StyleKitImage image, QSizeF size, const std::optional<Color> &tintColor) {
    QString key = image.rawValue() + QLatin1Char('-') + cacheKeyNumber(size.width()) + QLatin1Char(':') +
                  cacheKeyNumber(size.height());
    if (tintColor)
        key += QLatin1Char('-') + QStringLiteral("rgb %1 %2 %3 %4")
                                      .arg(cacheKeyNumber(tintColor->red()), cacheKeyNumber(tintColor->green()),
                                           cacheKeyNumber(tintColor->blue()), cacheKeyNumber(tintColor->alpha()));
    return key;
}

QSizeF MacSectionStyleSheet::displaySize(const platform::Image &image) {
    return image.isNull() ? QSizeF() : image.qImage().deviceIndependentSize();
}

platform::Image MacSectionStyleSheet::withDisplaySize(const platform::Image &image, QSizeF size) {
    if (image.isNull() || size.width() <= 0)
        return image;
    QImage pixels = image.qImage();
    pixels.setDevicePixelRatio(pixels.width() / size.width());
    return platform::Image(pixels);
}

platform::Image MacSectionStyleSheet::image(StyleKitImage image, QSizeF size, const std::optional<Color> &tintColor) {
    const QString key = imageCacheKey(image, size, tintColor);
    const std::shared_ptr<ImageCache> cache = imageCache();
    if (cache)
        if (std::optional<platform::Image> cached = cache->value(key))
            return *cached;
    ImagePtr drawn = image.cachedImage(size, false, ResizingBehavior::aspectFit);
    // Theme colours are plain colours here: there is nothing to resolve for
    // the theme's appearance first.
    if (drawn && tintColor)
        drawn = drawn->coloredVariant(*tintColor, CompositingOperation::sourceAtop);
    const double scale = macStyleSheetRenderScale();
    QImage pixels = drawn ? drawn->render(scale) : QImage();
    pixels.setDevicePixelRatio(scale);
    const platform::Image rendered(pixels);
    if (cache)
        cache->setValue(rendered, key);
    return rendered;
}

QSizeF MacSectionStyleSheet::checkboxImageSize() const {
    const double side = scaledSize(16, 1, RoundingMethod::ceil);
    return QSizeF(side, side);
}

QSizeF MacSectionStyleSheet::tokenBadgeImageSize() const { return checkboxImageSize(); }

QSizeF MacSectionStyleSheet::symbolImageSize() const {
    return QSizeF(scaledSize(20, 1, RoundingMethod::ceil), scaledSize(16, 1, RoundingMethod::ceil));
}

platform::AttributedString MacSectionStyleSheet::attributedString(const platform::Image &with) {
    return macStyleSheetCellString(with, scaledSize(4, 0.9, RoundingMethod::round));
}

// -- Tokens, symbols, check boxes, attachments -------------------------------

Color MacSectionStyleSheet::tokenColor(TokenType type) {
    switch (type) {
    case TokenType::tag:
        return Color(255 / 255.0, 128 / 255.0, 43 / 255.0, 1);
    case TokenType::person:
        return Color(81 / 255.0, 174 / 255.0, 203 / 255.0, 1);
    case TokenType::attachment:
        break;
    }
    return Color(124 / 255.0, 197 / 255.0, 132 / 255.0, 1);
}

StyleKitImage MacSectionStyleSheet::tokenBadgeImage(TokenType type, const orvex::StringAttribute &stringAttribute) {
    switch (type) {
    case TokenType::tag:
        return StyleKitImage::tag;
    case TokenType::person:
        return StyleKitImage::author;
    case TokenType::attachment:
        break;
    }
    const std::optional<InlineMetadata> metadata = InlineMetadata::withStringAttributeValue(stringAttribute);
    const std::optional<InlineMetadata::AttachmentInfo> info = metadata ? metadata->attachmentPayload() : std::nullopt;
    if (!info)
        return StyleKitImage::attachmentIconFile;
    const QString icon = FileTypeRegistry::shared().bestRepresentation(info->fileExtension()).inlineIconIdentifier();
    return StyleKitImage::fromRawValue(icon).value_or(StyleKitImage::attachmentIconFile);
}

void MacSectionStyleSheet::addToken(TokenType type, platform::MutableAttributedString &to,
                                    const orvex::StringAttribute &stringAttribute, platform::Range in) {
    const Color color = tokenColor(type);
    const bool light = retrieve<TokenStylePreference>() == TokenStylePreference::light;
    const Color textColor = light ? color : m_theme->tokenTextColor();
    // Shown at the screen's check-box size, however large the sheet renders it.
    const platform::Image badge = withDisplaySize(image(tokenBadgeImage(type, stringAttribute), tokenBadgeImageSize(), textColor),
                                                  MacSectionStyleSheet::checkboxImageSize());
    const platform::Font body = font(ParagraphStyle::body(0));
    QVariantMap textAttributes{{names::foregroundColor, QVariant::fromValue(toPlatformColor(textColor))},
                               {names::font, QVariant::fromValue(body.withSize(bodyFontSize() - 2))},
                               {names::baselineOffset, 0.0}};
    if (in.location < to.length()) {
        const QVariant paragraphStyle = to.attribute(names::paragraphStyle, in.location);
        if (paragraphStyle.isValid())
            textAttributes.insert(names::paragraphStyle, paragraphStyle);
    }
    ScreenSectionStyleSheet::addToken(
        to, std::make_shared<MacTextToken>(shared_from_this(), stringAttribute, textAttributes, badge, 0, color), in);
}

platform::AttributedString MacSectionStyleSheet::symbol(InlineMetadata::StandardTag) {
    return attributedString(image(StyleKitImage::inlineStar, symbolImageSize(), m_theme->accentColor()));
}

QString MacSectionStyleSheet::reminderStatusText(const CalendarManagerReminder &reminder) {
    switch (reminder.state()) {
    case CalendarManagerReminder::State::unscheduled:
        return localizedText(QStringLiteral("sectionList.reminderUnscheduledToolTip"), QStringLiteral("Not scheduled"));
    case CalendarManagerReminder::State::scheduled:
    case CalendarManagerReminder::State::overdue: {
        const QString date = macStyleSheetDateText(reminder.dueDate(), reminder.isAllDay());
        if (date.isEmpty())
            return localizedText(QStringLiteral("textEditor.reminderDueOnUnknownDateToolTip"),
                                 QStringLiteral("Due on an unknown date"));
        return localizedText(QStringLiteral("textEditor.reminderDueOnDateToolTip"), QStringLiteral("Due %1")).arg(date);
    }
    case CalendarManagerReminder::State::completed: {
        const QString date = macStyleSheetDateText(reminder.completionDate(), false);
        if (date.isEmpty())
            return localizedText(QStringLiteral("textEditor.reminderCompletedOnUnknownDateToolTip"),
                                 QStringLiteral("Completed on an unknown date"));
        return localizedText(QStringLiteral("textEditor.reminderCompletedOnDateToolTip"), QStringLiteral("Completed %1"))
            .arg(date);
    }
    case CalendarManagerReminder::State::deleted:
        break;
    }
    return localizedText(QStringLiteral("textEditor.reminderDeletedInRemindersAppToolTip"),
                         QStringLiteral("Deleted in the reminders application"));
}

platform::AttributedString MacSectionStyleSheet::reminderIcon(const CalendarManagerReminder &representing) {
    StyleKitImage picture = StyleKitImage::inlineReminder;
    Color tint = m_theme->accentColor();
    switch (representing.state()) {
    case CalendarManagerReminder::State::unscheduled:
        picture = StyleKitImage::inlineReminderUnscheduled;
        tint = m_theme->unscheduledReminderColor();
        break;
    case CalendarManagerReminder::State::scheduled:
        break;
    case CalendarManagerReminder::State::overdue:
        tint = StyleKit::dueColor();
        break;
    case CalendarManagerReminder::State::completed:
        picture = StyleKitImage::inlineReminderCompleted;
        tint = m_theme->completedReminderColor();
        break;
    case CalendarManagerReminder::State::deleted:
        picture = representing.isCompleted() ? StyleKitImage::inlineReminderCompleted : StyleKitImage::inlineReminderDeleted;
        tint = m_theme->completedReminderColor();
        break;
    }
    platform::MutableAttributedString icon(
        attributedString(image(m_theme->themedImage(picture), symbolImageSize(), tint)));
    const QString toolTip = localizedText(QStringLiteral("textEditor.reminderToolTip"), QStringLiteral("%1 (%2)"))
                                .arg(representing.title(), reminderStatusText(representing));
    icon.addAttribute(names::toolTip, toolTip, icon.wholeRange());
    return icon;
}

platform::Range MacSectionStyleSheet::insertCheckbox(platform::MutableAttributedString &atBeginningOf, bool isChecked) {
    const platform::Image picture =
        isChecked ? image(StyleKitImage::checkboxChecked, checkboxImageSize(), StyleKit::inspectorLightGrayTextColor())
                  : image(StyleKitImage::checkboxUnchecked, checkboxImageSize(), m_theme->textColor());
    const platform::Image shown = withDisplaySize(picture, MacSectionStyleSheet::checkboxImageSize());
    platform::Attributes first = atBeginningOf.length() > 0 ? atBeginningOf.attributes(0) : platform::Attributes();
    // A paragraph may begin with a picture or a token (its badge): the box
    // takes the paragraph's look, never that picture or a part in the token.
    first.remove(names::attachment);
    if (const auto token = platform::identityObjectAs<TextToken>(first.value(TextToken::attributeName()))) {
        first.remove(TextToken::attributeName());
        first.remove(token->tokenizedAttribute().key());
    }
    platform::MutableAttributedString prefix(macStyleSheetCellString(shown, 0));
    prefix.addAttribute(names::baselineOffset, -3.0, platform::Range(0, 1));
    prefix.append(platform::AttributedString(QStringLiteral("\t")));
    prefix.addAttributes(first, prefix.wholeRange());
    atBeginningOf.insert(prefix, 0);
    return platform::Range(0, prefix.length());
}

platform::AttributedString MacSectionStyleSheet::attributedString(const AttachmentDisplayInfo &forInfo) {
    const bool printing = isForPrinting();
    AttachmentAppearance appearance(attachmentTitleFont(), attachmentTitleColor(), attachmentBehindImageColor(),
                                    attachmentBorderColor(), attachmentContainerBackgroundColor(), printing);
    auto attachment =
        std::make_shared<MacFileAttachment>(std::make_shared<const AttachmentDisplayInfo>(forInfo), std::move(appearance));
    attachment->setImageCache(attachmentImageCache());
    if (printing)
        attachment->setBackingScale(4);
    platform::MutableAttributedString text(platform::attributedStringWithAttachment(attachment));
    text.addAttribute(names::toolTip, forInfo.title, text.wholeRange());
    return text;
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
