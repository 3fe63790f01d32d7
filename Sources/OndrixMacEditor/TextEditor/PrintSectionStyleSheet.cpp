#include "OndrixMacEditor/TextEditor/PrintSectionStyleSheet.h"
#include "OndrixMacEditor/Themes/SystemColors.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "StyleKit/StyleKit.h"

namespace ondrix {

PrintSectionStyleSheet::~PrintSectionStyleSheet() = default;

platform::Font PrintSectionStyleSheet::attachmentTitleFont() const {
    return platform::Font(QStringLiteral("Avenir Next"), 13);
}

platform::Color PrintSectionStyleSheet::attachmentTitleColor() const {
    return toPlatformColor(systemColor(SystemColorName::secondaryLabel, false));
}

platform::Color PrintSectionStyleSheet::attachmentBehindImageColor() const { return platform::Color::withWhite(0.96); }
platform::Color PrintSectionStyleSheet::attachmentBorderColor() const { return platform::Color::withWhite(0.86); }
platform::Color PrintSectionStyleSheet::attachmentContainerBackgroundColor() const {
    return platform::Color::withWhite(1.0);
}

void PrintSectionStyleSheet::addLink(platform::MutableAttributedString &to, platform::Range in, const QString &urlString) {
    to.addAttributes({{platform::TextAttributeName::link, urlString},
                      {platform::TextAttributeName::foregroundColor,
                       QVariant::fromValue(toPlatformColor(StyleKit::linkColor()))}},
                     in);
}

} // namespace ondrix
