#include "OndrixMacEditor/TextEditor/MacRichTextSectionStyleSheet.h"

#include "OndrixMacEditor/ThemedDrawing.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "StyleKit/StyleKit.h"
#include "TextTransformation/ScreenStyleSheets/RichTextSectionStyleSheet.h"

namespace ondrix {

MacRichTextSectionStyleSheet::~MacRichTextSectionStyleSheet() = default;

platform::Range MacRichTextSectionStyleSheet::insertCheckbox(platform::MutableAttributedString &atBeginningOf,
                                                             bool isChecked) {
    return RichTextSectionStyleSheet::insertCheckboxInRichText(*this, atBeginningOf, isChecked);
}

void MacRichTextSectionStyleSheet::addToken(TokenType type, platform::MutableAttributedString &to,
                                            const orvex::StringAttribute &stringAttribute, platform::Range in) {
    RichTextSectionStyleSheet::addTokenInRichText(*this, type, to, stringAttribute, in);
}

void MacRichTextSectionStyleSheet::addLink(platform::MutableAttributedString &to, platform::Range in,
                                           const QString &urlString) {
    to.addAttributes({{platform::TextAttributeName::link, urlString},
                      {platform::TextAttributeName::foregroundColor,
                       QVariant::fromValue(toPlatformColor(StyleKit::linkColor()))}},
                     in);
}

platform::AttributedString MacRichTextSectionStyleSheet::symbol(InlineMetadata::StandardTag) {
    return RichTextSectionStyleSheet::symbolInRichText(*this);
}

} // namespace ondrix
