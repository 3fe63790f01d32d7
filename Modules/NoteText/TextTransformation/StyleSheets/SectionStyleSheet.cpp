/*
 * Supplies the shared behaviour of style sheets: measuring an empty line, finding and removing
 * links, and defaults that do nothing. The shared code calls the virtual methods of the concrete
 * sheet, so its styling and link key decide the result. It also holds the destructors of the two
 * repository interfaces.
 */
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

#include <QUrl>
#include <cmath>
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/StyleSheets/TextMeasurer.h"

namespace ondrix {

CalendarRepository::~CalendarRepository() = default;
ReadableBlobRepository::~ReadableBlobRepository() = default;
SectionStyleSheet::~SectionStyleSheet() = default;

platform::AttributedString SectionStyleSheet::attributedString(const platform::Image &) {
    return {};
}

double SectionStyleSheet::calculatedEmptyLineHeight() {
    platform::MutableAttributedString line(QStringLiteral("|"));
    applyVisualAttributes(line, ParagraphStyle::body(0));
    // Rounds up so the line is not cut off. With no font set and the fixed measurer, 12 × 1.2 =
    // 14.4 becomes 15.
    return std::ceil(TextMeasurer::shared()->size(line).height);
}

void SectionStyleSheet::removeLinks(platform::MutableAttributedString &from) {
    orvex::removeAttribute(from, linkAttributeKey());
}

std::optional<std::pair<QString, platform::Range>> SectionStyleSheet::link(const platform::AttributedString &in,
                                                                            qsizetype at) {
    // The end position is refused too, as no character there could carry an attribute.
    if (at < 0 || at >= in.length())
        return std::nullopt;
    platform::Range range;
    // Searching the whole text makes the range cover the full run, not just the part after the
    // location.
    const QVariant value = in.attribute(linkAttributeKey(), at, &range, in.wholeRange());
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString)
        return std::make_pair(value.toString(), range);
    if (value.typeId() == QMetaType::QUrl)
        return std::make_pair(value.toUrl().toString(), range);
    // A value of any other type counts as no link.
    return std::nullopt;
}

void SectionStyleSheet::applyListMarkerAttributes(platform::MutableAttributedString &, platform::Range,
                                                  const ParagraphStyle &) {}

void SectionStyleSheet::applyCheckedListItemAttributes(platform::MutableAttributedString &) {}

} // namespace ondrix
