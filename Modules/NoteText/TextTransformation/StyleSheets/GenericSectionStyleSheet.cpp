#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/TextStyles/TextAttachment.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;

GenericSectionStyleSheet::~GenericSectionStyleSheet() = default;

// No calendar is consulted, so every name gives none; callers must handle that as a normal answer.
std::optional<QString> GenericSectionStyleSheet::reminderList(const QString &) {
    return std::nullopt;
}

std::optional<CalendarManagerReminder> GenericSectionStyleSheet::scheduledReminder(const CalendarManagerReminder &,
                                                                                     const QString &) {
    return std::nullopt;
}

// The link is dropped silently, and a later scheduledReminder() still answers none.
void GenericSectionStyleSheet::addLinkToReminder(const CalendarManagerReminder &, const QString &) {}

std::optional<QUrl> GenericSectionStyleSheet::fileURL(const QString &) {
    return std::nullopt;
}

void GenericSectionStyleSheet::applyVisualAttributes(MutableAttributedString &, const ParagraphStyle &) {}
void GenericSectionStyleSheet::removeVisualAttributes(MutableAttributedString &) {}
void GenericSectionStyleSheet::applyVisualAttributes(MutableAttributedString &, InlineStyle, Range) {}
void GenericSectionStyleSheet::removeVisualAttributes(MutableAttributedString &, InlineStyle, Range) {}
void GenericSectionStyleSheet::repairInlineStylesAttributes(MutableAttributedString &, Range) {}
void GenericSectionStyleSheet::addToken(TokenType, MutableAttributedString &, const orvex::StringAttribute &, Range) {}
void GenericSectionStyleSheet::removeTokens(MutableAttributedString &) {}
void GenericSectionStyleSheet::addFontTraits(MutableAttributedString &, InlineStyle, Range) {}

AttributedString GenericSectionStyleSheet::symbol(InlineMetadata::StandardTag) {
    return AttributedString(QStringLiteral("star"));
}

// The range is not checked against the text symbol() gives, so the caller must pass the symbol's
// exact range. Removing the four characters of "star" moves all later positions back by four.
void GenericSectionStyleSheet::removeSymbol(InlineMetadata::StandardTag, MutableAttributedString &from, Range in) {
    from.replaceCharacters(in, QString());
}

// A reminder and a picture must survive a conversion without a screen: an
// empty stand-in would take their metadata with it, and the note would lose
// the reminder or the attachment on its way back. The reminder stands as its
// stored word, the picture as one attachment character.
AttributedString GenericSectionStyleSheet::reminderIcon(const CalendarManagerReminder &) {
    return AttributedString(QStringLiteral("reminder"));
}

AttributedString GenericSectionStyleSheet::attributedString(const AttachmentDisplayInfo &) {
    // Each call makes a new, bare attachment; nothing from the display info is copied into it.
    return platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>());
}

void GenericSectionStyleSheet::addSearchMatchHighlight(MutableAttributedString &, Range, bool) {}
void GenericSectionStyleSheet::removeSearchMatchHighlights(MutableAttributedString &) {}

void GenericSectionStyleSheet::addLink(MutableAttributedString &to, Range in, const QString &urlString) {
    // The URL is stored as a string, so link() returns it through its string branch, unchanged.
    to.addAttributes(platform::Attributes{{linkAttributeKey(), urlString}}, in);
}

// Adding, finding and removing links all go through this one key. Text already marked under
// another key would no longer be found.
QString GenericSectionStyleSheet::linkAttributeKey() const {
    return QStringLiteral("LinksNotUsedInGenericStyles");
}

void GenericSectionStyleSheet::updateIndentation(MutableAttributedString &, const ParagraphStyle &) {}

QString GenericSectionStyleSheet::listMarkerSymbol() const {
    return QStringLiteral("\u2013");
}

// The text stays unchanged and the checked state is ignored. The empty range at the start tells
// the caller that no characters were added, so no offsets need shifting.
Range GenericSectionStyleSheet::insertCheckbox(MutableAttributedString &, bool) {
    return Range(0, 0);
}

} // namespace ondrix
