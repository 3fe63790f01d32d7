/*
 * Draws check boxes, tokens and symbols as ordinary characters with fonts and colours. Each
 * override of the style sheet interface calls a virtual rich-text method, which in turn calls a
 * static function with this style sheet as its argument. The static functions do the work and take
 * what depends on the style sheet, such as the body size, from that argument, so they also serve
 * style sheets outside this class.
 */
#include "TextTransformation/ScreenStyleSheets/RichTextSectionStyleSheet.h"

#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

using platform::Color;
using platform::MutableAttributedString;
using platform::Range;
namespace names = platform::TextAttributeName;

namespace {

QString signOf(TokenType type) {
    switch (type) {
    case TokenType::tag: return QStringLiteral("#");
    case TokenType::person: return QStringLiteral("@");
    case TokenType::attachment: return QStringLiteral(":");
    }
    return QStringLiteral("#");
}

} // namespace

RichTextSectionStyleSheet::~RichTextSectionStyleSheet() = default;

Color RichTextSectionStyleSheet::tokenColor(TokenType type) {
    switch (type) {
    case TokenType::tag: return Color::deviceRGB(1.0, 128.0 / 255, 43.0 / 255, 1);
    case TokenType::person: return Color::deviceRGB(81.0 / 255, 174.0 / 255, 203.0 / 255, 1);
    case TokenType::attachment: return Color::deviceRGB(124.0 / 255, 197.0 / 255, 132.0 / 255, 1);
    }
    // Only a value outside the enumerators gets here.
    return Color::black();
}

// The style sheet is passed as non-const because applyVisualAttributes is a non-const method. Both
// circles fit in one UTF-16 unit, so with the tab the returned range is always location 0, length
// 2.
Range RichTextSectionStyleSheet::insertCheckboxInRichText(ScreenSectionStyleSheet &styleSheet,
                                                         MutableAttributedString &atBeginningOf, bool isChecked) {
    MutableAttributedString checkbox(QString(isChecked ? QChar(0x25C9) : QChar(0x25EF)) + QLatin1Char('\t'));
    // Styled before the insertion, so only the box and its tab get these attributes and the
    // paragraph's own text is untouched.
    styleSheet.applyVisualAttributes(checkbox, ParagraphStyle::list(ListStyle::bulleted, 0));
    atBeginningOf.insert(checkbox, 0);
    return Range(0, checkbox.length());
}

// Only the size comes from the style sheet passed in; the font family is the common note font and
// the colour is fixed.
platform::AttributedString RichTextSectionStyleSheet::symbolInRichText(const ScreenSectionStyleSheet &styleSheet) {
    return platform::AttributedString(
        QString(QChar(0x2605)),
        {{names::font, QVariant::fromValue(platform::Font(noteFontFamily(), styleSheet.bodyFontSize()))},
         {names::foregroundColor, QVariant::fromValue(Color::deviceRGB(1.0, 0.71, 0.0, 1.0))}});
}

void RichTextSectionStyleSheet::addTokenInRichText(const ScreenSectionStyleSheet &styleSheet, TokenType type,
                                                   MutableAttributedString &to,
                                                   const orvex::StringAttribute &stringAttribute, Range in) {
    // Starts from the token's metadata and adds the look, so the text and the added characters all
    // carry both.
    platform::Attributes attributes = stringAttribute.dictionaryRepresentation();
    attributes.insert(names::foregroundColor, QVariant::fromValue(tokenColor(type)));
    attributes.insert(names::font, QVariant::fromValue(
                                       platform::Font::systemFont(styleSheet.bodyFontSize(), platform::Font::mediumWeight)));
    to.addAttributes(attributes, in);
    // The space at the end goes in first, because inserting at the front would move in.end(). For
    // a tag "work" at location 5, length 4, the space goes in at 9 and then " #" at 5, giving "
    // #work " from 5 to 12.
    to.insert(platform::AttributedString(QStringLiteral(" "), attributes), in.end());
    to.insert(platform::AttributedString(QLatin1Char(' ') + signOf(type), attributes), in.location);
}

Range RichTextSectionStyleSheet::insertCheckboxInRichText(MutableAttributedString &atBeginningOf, bool isChecked) {
    return insertCheckboxInRichText(*this, atBeginningOf, isChecked);
}

// The tag is ignored: every standard tag gets the same star.
platform::AttributedString RichTextSectionStyleSheet::symbolInRichText(InlineMetadata::StandardTag) {
    return symbolInRichText(*this);
}

void RichTextSectionStyleSheet::addTokenInRichText(TokenType type, MutableAttributedString &to,
                                                   const orvex::StringAttribute &stringAttribute, Range in) {
    addTokenInRichText(*this, type, to, stringAttribute, in);
}

// Goes through the virtual method, not straight to the static one, so a subclass can change the
// rich-text form alone.
Range RichTextSectionStyleSheet::insertCheckbox(MutableAttributedString &atBeginningOf, bool isChecked) {
    return insertCheckboxInRichText(atBeginningOf, isChecked);
}

platform::AttributedString RichTextSectionStyleSheet::symbol(InlineMetadata::StandardTag representing) {
    return symbolInRichText(representing);
}

void RichTextSectionStyleSheet::addToken(TokenType type, MutableAttributedString &to,
                                         const orvex::StringAttribute &stringAttribute, Range in) {
    addTokenInRichText(type, to, stringAttribute, in);
}

} // namespace ondrix
