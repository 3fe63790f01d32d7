// The metrics, paragraph attributes and indentation of screen style sheets.
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"

#include <cmath>
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

namespace {

// The body size at which fontScaleFactor() is 1; a body size of 21 gives 1.5.
constexpr double standardBodySize = 14;

bool isStandard(TextSize size) {
    return size == TextSize::standard;
}

// Raw values are body font sizes, as bodyFontSize() shows, so comparing them orders the sizes.
bool isBelowStandard(TextSize size) {
    return rawValue(size) < rawValue(TextSize::standard);
}

// To the nearest integer, halves away from zero.
double nearest(double value) {
    return std::round(value);
}

// Picks the key for fontsByStyle(). A heading without a level counts as level 1.
FontStyle fontStyleOf(const ParagraphStyle &style) {
    switch (style.styleCase()) {
    case ParagraphStyle::Case::heading:
        switch (style.headingLevel().value_or(HeadingLevel::heading1)) {
        case HeadingLevel::heading1: return FontStyle::heading1;
        case HeadingLevel::heading2: return FontStyle::heading2;
        case HeadingLevel::heading3: return FontStyle::heading3;
        case HeadingLevel::heading4: return FontStyle::heading4;
        case HeadingLevel::heading5: return FontStyle::heading5;
        case HeadingLevel::heading6: return FontStyle::heading6;
        }
        return FontStyle::heading1;
    case ParagraphStyle::Case::body: return FontStyle::body;
    case ParagraphStyle::Case::checklist: return FontStyle::checklist;
    case ParagraphStyle::Case::list: return FontStyle::list;
    case ParagraphStyle::Case::preformatted: return FontStyle::preformatted;
    }
    return FontStyle::body;
}

// Levels 1 and 2 are major. A style without a heading level is not.
bool isMajorHeading(const ParagraphStyle &style) {
    const std::optional<HeadingLevel> level = style.headingLevel();
    return level && (*level == HeadingLevel::heading1 || *level == HeadingLevel::heading2);
}

} // namespace

ScreenSectionStyleSheet::~ScreenSectionStyleSheet() = default;

double ScreenSectionStyleSheet::bodyFontSize() const {
    return double(rawValue(textSize()));
}

double ScreenSectionStyleSheet::fontScaleFactor() const {
    return bodyFontSize() / standardBodySize;
}

// At the standard size the value comes back untouched, with neither the adjustment factor nor the
// rounding applied. Otherwise, with a body size of 16, 10 becomes 11.43 at a factor of 1: 11 when
// rounded or floored, 12 with ceil.
double ScreenSectionStyleSheet::scaledSize(double from, double adjustmentFactor, RoundingMethod roundingMethod) const {
    if (isStandard(textSize()))
        return from;
    const double scaled = from * fontScaleFactor() * adjustmentFactor;
    switch (roundingMethod) {
    case RoundingMethod::round: return nearest(scaled);
    case RoundingMethod::floor: return std::floor(scaled);
    case RoundingMethod::ceil: return std::ceil(scaled);
    case RoundingMethod::none: return scaled;
    }
    return scaled;
}

// The line is never planned lower than the body font. With a base height of 17 and a body size of
// 16, the larger value 17 is scaled to 19.43 and rounded to 19.
double ScreenSectionStyleSheet::defaultLineHeight() const {
    const double height = std::max(bodyFontSize(), metrics(textSpacing()).baseLineHeight);
    return isStandard(textSize()) ? height : nearest(height * fontScaleFactor());
}

double ScreenSectionStyleSheet::defaultSpacingBetweenLines() const {
    const double base = metrics(textSpacing()).baseLineSpacing;
    if (isStandard(textSize()))
        return base;
    // Sizes below standard halve the base before scaling, which tightens small text further. A
    // base of 2 gives 1.2, so 1, at body size 12, and 4.2, so 4, at body size 21.
    const double spacing = isBelowStandard(textSize()) ? base * 0.5 : base;
    return nearest(spacing * fontScaleFactor() * 1.4);
}

double ScreenSectionStyleSheet::defaultSpacingBeforeParagraphs() const {
    const double base = metrics(textSpacing()).baseParagraphSpacing;
    return isStandard(textSize()) ? base : nearest(base * fontScaleFactor() * 1.1);
}

double ScreenSectionStyleSheet::spacingBetweenLinesOfMajorHeadings() const {
    return 0;
}

double ScreenSectionStyleSheet::spacingBetweenLinesOfMinorHeadings() const {
    return 0;
}

// Twice the paragraph spacing, rounded up and not to the nearest: a base of 8 gives 16 at the
// standard size and 18.29, so 19, at body size 16.
double ScreenSectionStyleSheet::spacingBeforeParagraphsOfMajorHeadings() const {
    const double base = metrics(textSpacing()).baseParagraphSpacing;
    return isStandard(textSize()) ? 2 * base : std::ceil(2 * base * fontScaleFactor());
}

double ScreenSectionStyleSheet::spacingBeforeParagraphsOfMinorHeadings() const {
    const double base = metrics(textSpacing()).baseParagraphSpacing;
    return isStandard(textSize()) ? 1.6 * base : std::ceil(base * 1.6 * fontScaleFactor());
}

double ScreenSectionStyleSheet::spacingBeforeListItems() const {
    const double base = metrics(textSpacing()).baseListSpacing;
    return isStandard(textSize()) ? base : nearest(base * fontScaleFactor() * 1.1);
}

double ScreenSectionStyleSheet::spacingBeforePreformattedParagraphs() const {
    return 0;
}

double ScreenSectionStyleSheet::superScriptFontSize() const {
    return isStandard(textSize()) ? 9 : nearest(fontScaleFactor() * 9 * 1.05);
}

double ScreenSectionStyleSheet::superScriptBaselineOffset() const {
    if (isStandard(textSize()))
        return 4;
    // The raise shrinks a little faster than the font below the standard size and grows faster
    // above it: 3.09, so 3, at body size 12, and 8.4, so 8, at body size 21.
    return nearest(fontScaleFactor() * 4 * (isBelowStandard(textSize()) ? 0.9 : 1.4));
}

// The same at every text size, unlike the checklist's indent and the tab spacing.
double ScreenSectionStyleSheet::firstLineHeadIndentForListExcludingTabs() const {
    return 8;
}

double ScreenSectionStyleSheet::firstLineHeadIndentForChecklistExcludingTabs() const {
    return isStandard(textSize()) ? 3 : nearest(fontScaleFactor() * 3 * 1.1);
}

double ScreenSectionStyleSheet::spacingBetweenTabs() const {
    return isStandard(textSize()) ? 30 : nearest(fontScaleFactor() * 30);
}

// What is left of one tab step after the first-line indent, so that wrapped lines start exactly on
// a tab step: 30 - 8 = 22 at the standard size.
double ScreenSectionStyleSheet::additionalHeadIndentWhenNotFirstLineOfList() const {
    return spacingBetweenTabs() - firstLineHeadIndentForListExcludingTabs();
}

double ScreenSectionStyleSheet::additionalHeadIndentWhenNotFirstLineOfChecklist() const {
    return spacingBetweenTabs() - firstLineHeadIndentForChecklistExcludingTabs();
}

// A style sheet must supply a font for each font style that its paragraphs use; a missing entry
// ends the program through fatalError.
platform::Font ScreenSectionStyleSheet::font(const ParagraphStyle &forStyle) const {
    const QMap<FontStyle, platform::Font> fonts = fontsByStyle();
    const auto found = fonts.constFind(fontStyleOf(forStyle));
    if (found == fonts.cend())
        orvex::fatalError(QStringLiteral("The style sheet has no font for a paragraph style"));
    return *found;
}

// Sets up the body's values first and then overrides what differs by style. List items and
// preformatted text change only the space before the paragraph, and headings also change the line
// spacing; the minimum line height is common to all. Indents are left to updateIndentation.
platform::TextParagraphStyle ScreenSectionStyleSheet::attributedParagraphStyle(const ParagraphStyle &forStyle) const {
    platform::TextParagraphStyle paragraph = platform::TextParagraphStyle::defaultParagraphStyle();
    paragraph.lineSpacing = defaultSpacingBetweenLines();
    paragraph.paragraphSpacingBefore = defaultSpacingBeforeParagraphs();
    paragraph.minimumLineHeight = defaultLineHeight();
    paragraph.alignment = platform::TextAlignment::natural;
    switch (forStyle.styleCase()) {
    case ParagraphStyle::Case::heading:
        if (isMajorHeading(forStyle)) {
            paragraph.lineSpacing = spacingBetweenLinesOfMajorHeadings();
            paragraph.paragraphSpacingBefore = spacingBeforeParagraphsOfMajorHeadings();
        } else {
            paragraph.lineSpacing = spacingBetweenLinesOfMinorHeadings();
            paragraph.paragraphSpacingBefore = spacingBeforeParagraphsOfMinorHeadings();
        }
        break;
    case ParagraphStyle::Case::list:
    case ParagraphStyle::Case::checklist:
        paragraph.paragraphSpacingBefore = spacingBeforeListItems();
        break;
    case ParagraphStyle::Case::preformatted:
        paragraph.paragraphSpacingBefore = spacingBeforePreformattedParagraphs();
        break;
    case ParagraphStyle::Case::body:
        break;
    }
    return paragraph;
}

// Replaces the whole paragraph style, including indents set earlier, so updateIndentation has to
// run after this.
void ScreenSectionStyleSheet::applyVisualAttributes(platform::MutableAttributedString &to, const ParagraphStyle &forStyle) {
    const platform::Range whole = to.wholeRange();
    to.addAttribute(platform::TextAttributeName::font, QVariant::fromValue(font(forStyle)), whole);
    to.addAttribute(platform::TextAttributeName::foregroundColor, QVariant::fromValue(textColor()), whole);
    to.addAttribute(platform::TextAttributeName::paragraphStyle, QVariant::fromValue(attributedParagraphStyle(forStyle)),
                    whole);
}

// The step per level, equal for every style here. The extra indent of wrapped list lines takes
// spacingBetweenTabs() directly, so the two must agree for wrapped lines to stay on a step.
double ScreenSectionStyleSheet::tabSpacing(const ParagraphStyle &) const {
    return spacingBetweenTabs();
}

// Preformatted text sits one step further in than body text: at the standard size, level 2 gives
// 60 for body and 90 for preformatted. List items have their own two methods and get 0 here.
double ScreenSectionStyleSheet::indent(const ParagraphStyle &forStyle) const {
    // Levels are clamped where they are decoded, so these products stay small.
    const double level = double(forStyle.indentationLevel().value_or(0));
    switch (forStyle.styleCase()) {
    case ParagraphStyle::Case::body: return tabSpacing(forStyle) * level;
    case ParagraphStyle::Case::preformatted: return tabSpacing(forStyle) * (level + 1);
    default: return 0;
    }
}

// Where the bullet, number or check box starts: at level 1 and the standard size, 8 + 30 = 38 for
// a list and 3 + 30 = 33 for a checklist.
double ScreenSectionStyleSheet::listItemFirstLineHeadIndent(const ParagraphStyle &forStyle) const {
    const double level = double(forStyle.indentationLevel().value_or(0));
    switch (forStyle.styleCase()) {
    case ParagraphStyle::Case::list: return firstLineHeadIndentForListExcludingTabs() + tabSpacing(forStyle) * level;
    case ParagraphStyle::Case::checklist:
        return firstLineHeadIndentForChecklistExcludingTabs() + tabSpacing(forStyle) * level;
    default: return 0;
    }
}

// Where wrapped lines start. The differing first-line indents cancel out, so lists and checklists
// line up: at level 1, 38 + 22 and 33 + 27 both give 60.
double ScreenSectionStyleSheet::listItemHeadIndent(const ParagraphStyle &forStyle) const {
    const double first = listItemFirstLineHeadIndent(forStyle);
    switch (forStyle.styleCase()) {
    case ParagraphStyle::Case::list: return first + additionalHeadIndentWhenNotFirstLineOfList();
    case ParagraphStyle::Case::checklist: return first + additionalHeadIndentWhenNotFirstLineOfChecklist();
    default: return first;
    }
}

void ScreenSectionStyleSheet::updateIndentation(platform::MutableAttributedString &in, const ParagraphStyle &forStyle) {
    if (forStyle.styleCase() == ParagraphStyle::Case::heading)
        return;
    // Builds on the first paragraph style found in the text, which keeps its spacing and line
    // height. Without a usable one it starts from the style sheet's own. The result then covers
    // the whole text, so the text should be a single paragraph style's worth.
    const std::optional<orvex::AttributeMatch> existing = orvex::firstMatch(in, platform::TextAttributeName::paragraphStyle);
    platform::TextParagraphStyle paragraph = existing && existing->value.canConvert<platform::TextParagraphStyle>()
                                                 ? existing->value.value<platform::TextParagraphStyle>()
                                                 : attributedParagraphStyle(forStyle);
    if (forStyle.isList()) {
        paragraph.headIndent = listItemHeadIndent(forStyle);
        paragraph.firstLineHeadIndent = listItemFirstLineHeadIndent(forStyle);
        paragraph.tabStops.clear();
        // The first stop equals the head indent, so the tab after a marker brings the text to
        // where wrapped lines begin. At level 0 and the standard size the stops are 30, 60 and so
        // on to 300; at level 1 they are 60 apart.
        for (int stop = 1; stop <= 10; ++stop)
            paragraph.tabStops.append(platform::TextTab{platform::TextAlignment::natural, paragraph.headIndent * stop});
    } else {
        paragraph.headIndent = indent(forStyle);
        paragraph.firstLineHeadIndent = indent(forStyle);
    }
    in.addAttribute(platform::TextAttributeName::paragraphStyle, QVariant::fromValue(paragraph), in.wholeRange());
}

} // namespace ondrix
