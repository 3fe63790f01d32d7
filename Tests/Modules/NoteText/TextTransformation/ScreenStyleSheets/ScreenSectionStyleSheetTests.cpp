/*
 * Checks the measurements of the screen style sheet and the changes it makes to attributed text.
 * The first tests set a text size and spacing through sheetWith and compare line heights, spacings
 * and indents with fixed tables. The later ones apply paragraph attributes, inline style repair,
 * tokens, highlights and alignment to small texts and read the attributes back by index, so the
 * positions in those texts matter. The test of empty lines also replaces the shared TextMeasurer,
 * which is state outside the sheet and has to be reset before the test ends.
 */
#include <gtest/gtest.h>
#include "Models/ParagraphStyle.h"
#include "Modules/NoteText/TextTransformation/ScreenStyleSheets/ScreenStyleSheetDouble.h"
#include "Platform/Values/Value.h"
#include "Platform/Images/Image.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "TextTransformation/StyleSheets/TextMeasurer.h"
#include "TextTransformation/Tokens/TextToken.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
namespace names = platform::TextAttributeName;

namespace {

// Returns a shared pointer because the token test hands the same sheet on to its TextToken
// objects.
std::shared_ptr<ScreenStyleSheetDouble> sheetWith(TextSize size, TextSpacing spacing = TextSpacing::standard) {
    auto sheet = std::make_shared<ScreenStyleSheetDouble>();
    sheet->setTextSize(size);
    sheet->setTextSpacing(spacing);
    return sheet;
}

// Looks at the first character only. Where no paragraph style is set, value() on the invalid
// variant gives a default-constructed style rather than an error.
platform::TextParagraphStyle paragraphOf(const AttributedString &text) {
    return text.attribute(names::paragraphStyle, 0).value<platform::TextParagraphStyle>();
}

} // namespace

TEST(ScreenSectionStyleSheetTests, LineMetricsFollowSizeAndSpacing) {
    // At standard size the columns hang together simply: line height is 16 plus line spacing, the
    // spacing before paragraphs is half that of major headings, and minor headings get 0.8 of
    // major ones. With wide spacing that is 16 + 4.5 = 20.5, 22 / 2 = 11 and 22 × 0.8 = 17.6.
    // Fractions occur at this size only; the other sizes have whole numbers throughout.
    const struct {
        TextSize size;
        TextSpacing spacing;
        double lineHeight, lineSpacing, before, majorHeadings, minorHeadings, listItems;
    } cases[] = {
        // Every size with every spacing. Among them the places where the
        // order of the double products shows: extraLarge with extraWide
        // (minor headings 33), largest with compacter (line spacing 5) and
        // extraSmall with compacter (line spacing 1).
        {TextSize::print, TextSpacing::minimum, 14, 1, 0, 0, 0, 0},
        {TextSize::print, TextSpacing::compacter, 15, 1, 0, 0, 0, 1},
        {TextSize::print, TextSpacing::compact, 15, 2, 4, 8, 7, 2},
        {TextSize::print, TextSpacing::smaller, 15, 2, 7, 13, 11, 2},
        {TextSize::print, TextSpacing::standard, 16, 2, 9, 16, 13, 3},
        {TextSize::print, TextSpacing::wide, 16, 2, 10, 18, 14, 3},
        {TextSize::print, TextSpacing::wider, 17, 3, 10, 19, 16, 3},
        {TextSize::print, TextSpacing::extraWide, 17, 3, 12, 22, 18, 4},
        {TextSize::extraSmall, TextSpacing::minimum, 15, 1, 0, 0, 0, 0},
        {TextSize::extraSmall, TextSpacing::compacter, 16, 1, 0, 0, 0, 1},
        {TextSize::extraSmall, TextSpacing::compact, 16, 2, 5, 9, 7, 2},
        {TextSize::extraSmall, TextSpacing::smaller, 17, 2, 8, 14, 11, 2},
        {TextSize::extraSmall, TextSpacing::standard, 17, 2, 9, 18, 14, 3},
        {TextSize::extraSmall, TextSpacing::wide, 18, 3, 10, 19, 16, 3},
        {TextSize::extraSmall, TextSpacing::wider, 18, 3, 11, 21, 17, 4},
        {TextSize::extraSmall, TextSpacing::extraWide, 19, 4, 13, 24, 20, 5},
        {TextSize::small, TextSpacing::minimum, 17, 1, 0, 0, 0, 0},
        {TextSize::small, TextSpacing::compacter, 17, 2, 0, 0, 0, 1},
        {TextSize::small, TextSpacing::compact, 18, 2, 5, 10, 8, 2},
        {TextSize::small, TextSpacing::smaller, 18, 2, 8, 15, 12, 3},
        {TextSize::small, TextSpacing::standard, 19, 3, 10, 19, 15, 3},
        {TextSize::small, TextSpacing::wide, 19, 3, 11, 21, 17, 4},
        {TextSize::small, TextSpacing::wider, 20, 3, 12, 23, 18, 4},
        {TextSize::small, TextSpacing::extraWide, 20, 4, 14, 26, 21, 5},
        {TextSize::standard, TextSpacing::minimum, 18, 2, 0, 0, 0, 0},
        {TextSize::standard, TextSpacing::compacter, 18.5, 2.5, 0, 0, 0, 1},
        {TextSize::standard, TextSpacing::compact, 19, 3, 5, 10, 8, 2},
        {TextSize::standard, TextSpacing::smaller, 19.5, 3.5, 8, 16, 12.8, 2.5},
        {TextSize::standard, TextSpacing::standard, 20, 4, 10, 20, 16, 3},
        {TextSize::standard, TextSpacing::wide, 20.5, 4.5, 11, 22, 17.6, 3.5},
        {TextSize::standard, TextSpacing::wider, 21, 5, 12, 24, 19.2, 4},
        {TextSize::standard, TextSpacing::extraWide, 22, 6, 14, 28, 22.4, 5},
        {TextSize::large, TextSpacing::minimum, 21, 3, 0, 0, 0, 0},
        {TextSize::large, TextSpacing::compacter, 21, 4, 0, 0, 0, 1},
        {TextSize::large, TextSpacing::compact, 22, 5, 6, 12, 10, 3},
        {TextSize::large, TextSpacing::smaller, 22, 6, 10, 19, 15, 3},
        {TextSize::large, TextSpacing::standard, 23, 6, 13, 23, 19, 4},
        {TextSize::large, TextSpacing::wide, 23, 7, 14, 26, 21, 4},
        {TextSize::large, TextSpacing::wider, 24, 8, 15, 28, 22, 5},
        {TextSize::large, TextSpacing::extraWide, 25, 10, 18, 32, 26, 6},
        {TextSize::larger, TextSpacing::minimum, 23, 4, 0, 0, 0, 0},
        {TextSize::larger, TextSpacing::compacter, 24, 5, 0, 0, 0, 1},
        {TextSize::larger, TextSpacing::compact, 24, 5, 7, 13, 11, 3},
        {TextSize::larger, TextSpacing::smaller, 25, 6, 11, 21, 17, 4},
        {TextSize::larger, TextSpacing::standard, 26, 7, 14, 26, 21, 4},
        {TextSize::larger, TextSpacing::wide, 26, 8, 16, 29, 23, 5},
        {TextSize::larger, TextSpacing::wider, 27, 9, 17, 31, 25, 6},
        {TextSize::larger, TextSpacing::extraWide, 28, 11, 20, 36, 29, 7},
        {TextSize::extraLarge, TextSpacing::minimum, 29, 4, 0, 0, 0, 0},
        {TextSize::extraLarge, TextSpacing::compacter, 29, 5, 0, 0, 0, 2},
        {TextSize::extraLarge, TextSpacing::compact, 29, 6, 8, 15, 12, 3},
        {TextSize::extraLarge, TextSpacing::smaller, 29, 7, 13, 23, 19, 4},
        {TextSize::extraLarge, TextSpacing::standard, 29, 8, 16, 29, 23, 5},
        {TextSize::extraLarge, TextSpacing::wide, 29, 9, 17, 32, 26, 6},
        {TextSize::extraLarge, TextSpacing::wider, 30, 10, 19, 35, 28, 6},
        {TextSize::extraLarge, TextSpacing::extraWide, 31, 12, 22, 40, 33, 8},
        {TextSize::largest, TextSpacing::minimum, 35, 4, 0, 0, 0, 0},
        {TextSize::largest, TextSpacing::compacter, 35, 5, 0, 0, 0, 2},
        {TextSize::largest, TextSpacing::compact, 35, 7, 9, 16, 13, 3},
        {TextSize::largest, TextSpacing::smaller, 35, 8, 14, 26, 21, 4},
        {TextSize::largest, TextSpacing::standard, 35, 9, 17, 32, 26, 5},
        {TextSize::largest, TextSpacing::wide, 35, 10, 19, 35, 28, 6},
        {TextSize::largest, TextSpacing::wider, 35, 11, 21, 38, 31, 7},
        {TextSize::largest, TextSpacing::extraWide, 35, 13, 24, 44, 36, 9},
    };
    for (const auto &c : cases) {
        const auto sheet = sheetWith(c.size, c.spacing);
        // The trace names size and spacing in each failure message of this round, since the 64
        // rows share the same checks.
        SCOPED_TRACE(::testing::Message() << rawValue(c.size) << "/" << rawValue(c.spacing));
        EXPECT_EQ(sheet->defaultLineHeight(), c.lineHeight);
        EXPECT_EQ(sheet->defaultSpacingBetweenLines(), c.lineSpacing);
        EXPECT_EQ(sheet->defaultSpacingBeforeParagraphs(), c.before);
        EXPECT_EQ(sheet->spacingBeforeParagraphsOfMajorHeadings(), c.majorHeadings);
        // Values such as 12.8 or 17.6 have no exact binary form, so this column allows the tiny
        // rounding difference of a product. The others are whole or half numbers and are compared
        // exactly.
        EXPECT_DOUBLE_EQ(sheet->spacingBeforeParagraphsOfMinorHeadings(), c.minorHeadings);
        EXPECT_EQ(sheet->spacingBeforeListItems(), c.listItems);
        EXPECT_EQ(sheet->spacingBeforePreformattedParagraphs(), 0);
        EXPECT_EQ(sheet->spacingBetweenLinesOfMajorHeadings(), 0);
    }
}

TEST(ScreenSectionStyleSheetTests, SizeOnlyMetrics) {
    // The arrays below run parallel to this one, so an entry belongs to the size at the same
    // index. A new size needs a new entry in each of them and a higher loop bound.
    const TextSize sizes[] = {TextSize::print, TextSize::extraSmall, TextSize::small, TextSize::standard,
                              TextSize::large, TextSize::larger, TextSize::extraLarge, TextSize::largest};
    const double superScriptSize[] = {7, 8, 9, 9, 11, 12, 14, 15};
    const double superScriptOffset[] = {3, 3, 3, 4, 6, 7, 8, 9};
    const double checklistIndent[] = {3, 3, 3, 3, 4, 4, 5, 5};
    const double tabs[] = {24, 26, 28, 30, 34, 39, 43, 47};
    // Wrapped lines must start where the first tab stop puts the text, so each value is the tab
    // width less the first line's indent. For large text that is 34 - 8 = 26 for lists, and 34 - 4
    // = 30 for checklists in the next array.
    const double listRest[] = {16, 18, 20, 22, 26, 31, 35, 39};
    const double checklistRest[] = {21, 23, 25, 27, 30, 35, 38, 42};
    for (int index = 0; index < 8; ++index) {
        const auto sheet = sheetWith(sizes[index]);
        SCOPED_TRACE(rawValue(sizes[index]));
        EXPECT_EQ(sheet->bodyFontSize(), double(rawValue(sizes[index])));
        EXPECT_EQ(sheet->superScriptFontSize(), superScriptSize[index]);
        EXPECT_EQ(sheet->superScriptBaselineOffset(), superScriptOffset[index]);
        // The list indent is 8 at every size, unlike the checklist indent, which grows from 3 to
        // 5.
        EXPECT_EQ(sheet->firstLineHeadIndentForListExcludingTabs(), 8);
        EXPECT_EQ(sheet->firstLineHeadIndentForChecklistExcludingTabs(), checklistIndent[index]);
        EXPECT_EQ(sheet->spacingBetweenTabs(), tabs[index]);
        EXPECT_EQ(sheet->additionalHeadIndentWhenNotFirstLineOfList(), listRest[index]);
        EXPECT_EQ(sheet->additionalHeadIndentWhenNotFirstLineOfChecklist(), checklistRest[index]);
    }
    // At standard size the value comes back as it is, and the factor 2 has no effect. At large
    // size it is scaled by 16/14 and then by the factor: 10 × 16/14 × 2 = 22.86, which gives 23
    // rounded up and 22 rounded down. Without rounding, 7 × 16/14 × 1 is 8.
    EXPECT_EQ(sheetWith(TextSize::standard)->scaledSize(10, 2, RoundingMethod::ceil), 10);
    EXPECT_EQ(sheetWith(TextSize::large)->scaledSize(10, 2, RoundingMethod::ceil), 23);
    EXPECT_EQ(sheetWith(TextSize::large)->scaledSize(10, 2, RoundingMethod::floor), 22);
    EXPECT_DOUBLE_EQ(sheetWith(TextSize::large)->scaledSize(7, 1, RoundingMethod::none), 8);
}

TEST(ScreenSectionStyleSheetTests, ParagraphAttributesAndIndentation) {
    const auto sheet = sheetWith(TextSize::standard);
    MutableAttributedString heading("Title");
    sheet->applyVisualAttributes(heading, ParagraphStyle::heading(HeadingLevel::heading2));
    EXPECT_EQ(heading.attribute(names::font, 0).value<platform::Font>(), sheet->fontsByStyle().value(FontStyle::heading2));
    EXPECT_EQ(heading.attribute(names::foregroundColor, 0).value<platform::Color>(), platform::Color::black());
    // A second-level heading gets the major heading values: 20 before the paragraph and no extra
    // space between its lines.
    EXPECT_EQ(paragraphOf(heading).paragraphSpacingBefore, 20);
    EXPECT_EQ(paragraphOf(heading).lineSpacing, 0);
    EXPECT_EQ(paragraphOf(heading).minimumLineHeight, 20);
    // Headings are not indented, so updating the indentation must leave the whole paragraph style
    // as it was, not just its indents.
    const platform::TextParagraphStyle before = paragraphOf(heading);
    sheet->updateIndentation(heading, ParagraphStyle::heading(HeadingLevel::heading2));
    EXPECT_EQ(paragraphOf(heading), before);

    MutableAttributedString body("text");
    // Level 2 at 30 points per tab gives 60, for the first line and the wrapped lines alike.
    sheet->applyVisualAttributes(body, ParagraphStyle::body(2));
    sheet->updateIndentation(body, ParagraphStyle::body(2));
    EXPECT_EQ(paragraphOf(body).headIndent, 60);
    EXPECT_EQ(paragraphOf(body).firstLineHeadIndent, 60);
    EXPECT_EQ(paragraphOf(body).paragraphSpacingBefore, 10); // the existing attributes are kept

    MutableAttributedString code("code"); // without paragraph attributes: the style's own
    // Nothing was applied to this text before, so the update has to supply a full paragraph style.
    // Preformatted text is indented by one tab, 30, even at level 0, and has no space before it.
    sheet->updateIndentation(code, ParagraphStyle::preformatted(PreformattedContentType::text, 0));
    EXPECT_EQ(paragraphOf(code).headIndent, 30);
    EXPECT_EQ(paragraphOf(code).paragraphSpacingBefore, 0);

    MutableAttributedString item("item");
    // Level 1 adds one tab of 30 to both indents: 30 + 3 = 33 for the first line with its
    // checkbox, and 33 + 27 = 60 for wrapped lines.
    sheet->updateIndentation(item, ParagraphStyle::checklist(1, false));
    EXPECT_EQ(paragraphOf(item).firstLineHeadIndent, 33);
    EXPECT_EQ(paragraphOf(item).headIndent, 60);
    // The size is asserted first because front() and back() need a non-empty list. The first stop
    // equals the head indent, so the text after the checkbox's tab lines up with the wrapped lines
    // below it.
    ASSERT_EQ(paragraphOf(item).tabStops.size(), 10);
    EXPECT_EQ(paragraphOf(item).tabStops.front().location, 60);
    EXPECT_EQ(paragraphOf(item).tabStops.back().location, 600);
    // At level 0 the two indents are 8 for the bullet and 8 + 22 = 30 for the text.
    EXPECT_EQ(sheet->listItemHeadIndent(ParagraphStyle::list(ListStyle::bulleted, 0)), 30);
    EXPECT_EQ(sheet->listItemFirstLineHeadIndent(ParagraphStyle::list(ListStyle::bulleted, 0)), 8);
    EXPECT_EQ(sheet->indent(ParagraphStyle::heading(HeadingLevel::heading1)), 0);
}

TEST(ScreenSectionStyleSheetTests, InlineStylesAreRecoveredFromWhatTextCarries) {
    const auto sheet = sheetWith(TextSize::standard);
    // This is 4 at standard size. Only a shift of exactly that much up or down counts as
    // superscript or subscript; the last case, raised by 2, must give neither.
    const double offset = sheet->superScriptBaselineOffset();
    // A style can be recognised from the font's traits, from its weight or from words in its name,
    // and "Oblique" counts as italic. "Boldoni-Regular" guards against taking the start of a
    // family name for a bold face. Of the underline values, 1 is recovered and 2 is not.
    const struct {
        const char *name;
        platform::Attributes attributes;
        QStringList expected;
    } cases[] = {
        {"demi-bold italic note font",
         {{names::font, QVariant::fromValue(platform::Font("AvenirNext-DemiBoldItalic", 14,
                                                           platform::FontTrait::bold | platform::FontTrait::italic))}},
         {"bold", "italic"}},
        {"bold Lato", {{names::font, QVariant::fromValue(platform::Font("Lato", 14, platform::FontTrait::bold))}}, {"bold"}},
        {"bold face of another family",
         {{names::font, QVariant::fromValue(platform::Font("DejaVu Sans", 14, platform::FontTrait::bold))}}, {"bold"}},
        {"italic face of another family",
         {{names::font, QVariant::fromValue(platform::Font("Times", 12, platform::FontTrait::italic))}}, {"italic"}},
        {"heavy weight of another family",
         {{names::font, QVariant::fromValue(platform::Font("Georgia", 12, {}, platform::Font::boldWeight))}}, {"bold"}},
        {"bold named in a PostScript name",
         {{names::font, QVariant::fromValue(platform::Font("Helvetica-BoldOblique", 12))}}, {"bold", "italic"}},
        {"italic named in a PostScript name",
         {{names::font, QVariant::fromValue(platform::Font("TimesNewRomanPS-ItalicMT", 12))}}, {"italic"}},
        {"bold and italic named after the family",
         {{names::font, QVariant::fromValue(platform::Font("Arial Bold Italic", 12))}}, {"bold", "italic"}},
        {"regular face named", {{names::font, QVariant::fromValue(platform::Font("Boldoni-Regular", 12))}}, {}},
        {"plain family", {{names::font, QVariant::fromValue(platform::Font("Helvetica", 12))}}, {}},
        {"single underline", {{names::underlineStyle, 1}}, {"underline"}},
        {"double underline", {{names::underlineStyle, 2}}, {}},
        {"strikethrough", {{names::strikethroughStyle, 1}}, {"strikethrough"}},
        {"raised", {{names::baselineOffset, offset}}, {"superscript"}},
        {"lowered", {{names::baselineOffset, -offset}}, {"subscriptStyle"}},
        {"half raised", {{names::baselineOffset, offset / 2}}, {}},
    };
    for (const auto &c : cases) {
        MutableAttributedString text("ab");
        // Only the second character gets the attributes. The first stays plain, so the loop below
        // can tell whether a repaired style spreads beyond the run that gave rise to it.
        text.addAttributes(c.attributes, Range(1, 1));
        sheet->repairInlineStylesAttributes(text, text.wholeRange());
        QStringList found;
        // Names are collected in the order of allAttributeNames(), so the expected lists have to
        // follow it, with "bold" ahead of "italic".
        for (const QString &style : InlineStyles::allAttributeNames()) {
            if (text.attribute(style, 1).isValid())
                found.append(style);
            EXPECT_FALSE(text.attribute(style, 0).isValid()) << c.name;
        }
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST(ScreenSectionStyleSheetTests, TokensGetCapsAndLoseThemAgain) {
    const auto sheet = sheetWith(TextSize::standard);
    MutableAttributedString text("0123456789tokenXYZ");
    // Marks the first letter of the coming token only, to show later where the caps take their
    // attributes from.
    text.addAttribute("before", true, Range(10, 1));
    auto token = std::make_shared<TextToken>(sheet, orvex::StringAttribute("tag", "value"),
                                             QVariantMap{{names::foregroundColor, QVariant::fromValue(platform::Color::white())}});
    // Range(10, 5) is the word "token". A cap character goes in on each side, so the text grows
    // from 18 to 20 and the token takes up indexes 10 to 16.
    ScreenSectionStyleSheet::addToken(text, token, Range(10, 5));
    ASSERT_EQ(text.length(), 20);
    EXPECT_EQ(text.string().mid(10, 7), QString(QChar(0xFFFC)) + "token" + QChar(0xFFFC));
    Range tokenRange;
    ASSERT_TRUE(text.attribute(TextToken::attributeName(), 10, &tokenRange, text.wholeRange()).isValid());
    // The token attribute must form one unbroken run over both caps and the word, five letters
    // plus two.
    EXPECT_EQ(tokenRange, Range(10, 7));
    EXPECT_TRUE(text.attribute(names::foregroundColor, 15).isValid());
    // Index 16 is the closing cap. It carries the attachment and the tag but not the token's text
    // colour, which stops at the last letter, index 15. It also has "before", although that was
    // set on the word's first letter and not on its last.
    const platform::Attributes trailing = text.attributes(16);
    EXPECT_FALSE(trailing.contains(names::foregroundColor));
    EXPECT_TRUE(trailing.contains(names::attachment));
    EXPECT_TRUE(trailing.contains("before"));
    EXPECT_EQ(trailing.value("tag"), "value");

    // A second token at the very start pushes the first one two places on. Removing both then has
    // to cope with positions that shift as caps disappear, and the original 18 characters must
    // come back.
    auto second = std::make_shared<TextToken>(sheet, orvex::StringAttribute("tag", "other"), QVariantMap());
    ScreenSectionStyleSheet::addToken(text, second, Range(0, 2));
    sheet->removeTokens(text);
    EXPECT_EQ(text.string(), "0123456789tokenXYZ");
    EXPECT_FALSE(text.attribute(TextToken::attributeName(), 0).isValid());
    EXPECT_FALSE(text.attribute(TextToken::attributeName(), 10).isValid());
}

TEST(ScreenSectionStyleSheetTests, SymbolsHighlightsAndAlignment) {
    const auto sheet = sheetWith(TextSize::standard);
    MutableAttributedString text("star one \u2605 star");
    // The range ends just before the last word. Within it both forms of the symbol go, the word
    // "star" at 0 and the character at 9, while the "star" at index 11 lies outside and stays. The
    // spaces around them are kept, hence the double space.
    sheet->removeSymbol(InlineMetadata::StandardTag::star, text, Range(0, 11));
    EXPECT_EQ(text.string(), " one  star");

    MutableAttributedString match("find me");
    // The flag picks between two yellows: true gives the stronger one, false the paler one. A
    // highlighted match also gets a dark text colour of its own.
    sheet->addSearchMatchHighlight(match, Range(0, 4), true);
    sheet->addSearchMatchHighlight(match, Range(5, 2), false);
    EXPECT_EQ(match.attribute(names::backgroundColor, 0).value<platform::Color>(), platform::Color::deviceRGB(1, 0.91, 0.05));
    EXPECT_EQ(match.attribute(names::backgroundColor, 5).value<platform::Color>(), platform::Color::deviceRGB(1, 0.98, 0.66));
    EXPECT_EQ(match.attribute(names::foregroundColor, 0).value<platform::Color>(), platform::Color::withWhite(0.15));
    // Takes no range, so one call has to clear the highlights of both matches.
    sheet->removeSearchMatchHighlights(match);
    EXPECT_FALSE(match.attribute(names::backgroundColor, 0).isValid());
    EXPECT_FALSE(match.attribute(names::backgroundColor, 5).isValid());

    MutableAttributedString paragraphs;
    // A right-to-left line, a left-to-right line and one without any letters, which must end up
    // aligned left.
    for (const QString &line : {QStringLiteral("שלום עולם\n"), QStringLiteral("hello world\n"), QStringLiteral("123 !?")}) {
        platform::TextParagraphStyle style;
        style.lineSpacing = paragraphs.length(); // a different value per paragraph keeps the runs apart
        paragraphs.append(AttributedString(line, {{names::paragraphStyle, QVariant::fromValue(style)}}));
    }
    ScreenSectionStyleSheet::alignParagraphsAccordingToLanguageDirection(paragraphs);
    EXPECT_EQ(paragraphOf(paragraphs).alignment, platform::TextAlignment::right);
    // The Hebrew line is ten characters long with its line break, so index 11 lies in the second
    // paragraph. The last index of the text lies in the third.
    EXPECT_EQ(paragraphs.attribute(names::paragraphStyle, 11).value<platform::TextParagraphStyle>().alignment,
              platform::TextAlignment::left);
    EXPECT_EQ(paragraphs.attribute(names::paragraphStyle, paragraphs.length() - 1).value<platform::TextParagraphStyle>().alignment,
              platform::TextAlignment::left);
}

namespace {

// Stands in for the drawing layer's font metrics.
class ScaledMeasurer final : public TextMeasurer {
public:
    // The height depends only on the font of the first character. 14-point text gives 14 × 1.37 =
    // 19.18, deliberately not a whole number, so that rounding comes into play; the width has no
    // part in the checks.
    Size size(const platform::AttributedString &text) const override {
        const platform::Font font = text.attribute(names::font, 0).value<platform::Font>();
        return {1, font.pointSize() * 1.37};
    }
};

} // namespace

TEST(ScreenSectionStyleSheetTests, EmptyLinesAreMeasuredInWholePoints) {
    const auto sheet = sheetWith(TextSize::standard);
    // Fixed metrics: 14-point body text, 16.8 high, within a 20-point minimum line.
    EXPECT_EQ(sheet->calculatedEmptyLineHeight(), 20);
    // At 22 points the measured height is 22 × 1.2 = 26.4, well below the minimum line, so the
    // minimum decides.
    EXPECT_EQ(sheetWith(TextSize::largest, TextSpacing::minimum)->calculatedEmptyLineHeight(), 35); // the minimum line, N(22 × 22/14)
    EXPECT_EQ(GenericSectionStyleSheet().calculatedEmptyLineHeight(), 15); // no fonts: 12 points × 1.2, up

    // The measurer is shared by all sheets, so the existing sheet uses the new one at once without
    // being rebuilt.
    TextMeasurer::setShared(std::make_shared<ScaledMeasurer>());
    EXPECT_EQ(sheet->calculatedEmptyLineHeight(), 20); // 19.18 up
    // Must be reached even if the check above fails, which is why that one is an EXPECT and not an
    // ASSERT. Otherwise later tests in the same process would go on measuring with the scaled
    // heights.
    TextMeasurer::setShared(nullptr);
    // Both the line break and U+2028, the line separator, start a new line, so this text has
    // three. It has no font attribute and is measured at 12 points, 12 × 1.2 = 14.4 per line.
    EXPECT_EQ(FixedMetricTextMeasurer().size(AttributedString("ab\ncd\u2028ef")).height, 3 * 12 * 1.2);
}

TEST(ScreenSectionStyleSheetTests, PicturesBecomeOneAttachmentCharacter) {
    const auto sheet = sheetWith(TextSize::standard);
    const AttributedString picture = sheet->attributedString(platform::Image::filled(3, 2, 0x00FF00));
    ASSERT_EQ(picture.string(), QString(QChar(0xFFFC)));
    // The attribute holds a pointer to a general base type. The cast gives null if the object is
    // not a TextAttachment, so it is asserted before its contents are read.
    const auto attachment = std::dynamic_pointer_cast<platform::TextAttachment>(
        picture.attribute(names::attachment, 0).value<platform::IdentityObjectPointer>());
    ASSERT_TRUE(attachment);
    // These four bytes open each PNG file, so the picture must be stored in encoded form and not
    // as raw pixels.
    EXPECT_TRUE(attachment->contents().startsWith("\x89PNG"));
    // An empty picture gives an empty text instead of an attachment character with nothing behind
    // it. The generic sheet gives an empty text even for a real picture.
    EXPECT_TRUE(sheet->attributedString(platform::Image()).isEmpty());
    EXPECT_TRUE(GenericSectionStyleSheet().attributedString(platform::Image::filled(3, 2, 0)).isEmpty());
}
