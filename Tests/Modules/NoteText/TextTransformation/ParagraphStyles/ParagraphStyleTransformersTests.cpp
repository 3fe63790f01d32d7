/*
 * Checks how headings, preformatted paragraphs, lists and body text travel between the stored
 * paragraph and the editor. Reading back takes the editor's text, strips typed markers or stored
 * style attributes in place and returns the paragraph style; transformToView goes the other way
 * and adds the attributes and list markers. The tests cover typed markup, the conditions that
 * block it, and round trips that must return the same style and text. The last ones test the
 * limits and comparisons of ParagraphStyle and the mapping between styles and style tags, without
 * a transformer.
 */
#include <gtest/gtest.h>
#include <limits>
#include "Models/Paragraph.h"
#include "Support/TestSupport.h"
#include "TextTransformation/ParagraphStyles/BodyTransformer.h"
#include "TextTransformation/ParagraphStyles/HeadingTransformer.h"
#include "TextTransformation/ParagraphStyles/ListTransformer.h"
#include "TextTransformation/ParagraphStyles/PreformattedParagraphTransformer.h"
#include "TextTransformation/ParagraphStyles/StyleTags.h"
#include "TextTransformation/Transformers/TransformerSupport.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"

using namespace ondrix;
using namespace transformertest;
using platform::AttributedString;
using platform::MutableAttributedString;

// The signs must open the paragraph and be followed by white space, a tab included. Seven signs
// are not cut down to six: the whole text stays, as body.
TEST(HeadingTransformerTests, TypedNumberSignsBecomeAHeadingOnlyWithWhiteSpaceAndAtMostSix) {
    const struct {
        QString typed;
        std::optional<HeadingLevel> level;
        QString text;
    } cases[] = {
        {"### Word", HeadingLevel::heading3, "Word"},
        {"# Title here", HeadingLevel::heading1, "Title here"},
        {"######\tSix", HeadingLevel::heading6, "Six"},
        {"####### Seven", std::nullopt, "####### Seven"},
        {"###Word", std::nullopt, "###Word"},
        {"Not # heading", std::nullopt, "Not # heading"},
    };
    // A style of none in the table stands for body text at level 0, what the read returns when no
    // markup is recognised.
    for (const auto &c : cases) {
        HeadingTransformer transformer(genericSheet());
        MutableAttributedString text(c.typed);
        const ParagraphStyle style = readBack(transformer, text);
        EXPECT_EQ(style, c.level ? ParagraphStyle::heading(*c.level) : ParagraphStyle::body(0)) << c.typed;
        EXPECT_EQ(text.string(), c.text) << c.typed;
    }
}

// After a deletion the signs may be all that is left of something else, so they must not turn into
// a heading while the user is erasing.
TEST(HeadingTransformerTests, NoMarkupIsReadAfterADeletionWithoutParsingOrBesideATagOrLink) {
    HeadingTransformer transformer(genericSheet());
    MutableAttributedString deleted("### Word");
    EXPECT_EQ(readBack(transformer, deleted, context(true, true)), ParagraphStyle::body(0));
    MutableAttributedString unparsed("### Word");
    EXPECT_EQ(readBack(transformer, unparsed, context(false)), ParagraphStyle::body(0));

    // A tag or a link anywhere in the paragraph keeps it from becoming a heading, even behind text
    // that would qualify. The signs and the spacing must survive as typed.
    for (const InlineMetadata &blocking :
         {InlineMetadata::tag("due", std::nullopt, "T"), InlineMetadata::link("https://example.com")}) {
        MutableAttributedString text("### Word ");
        text.append(withMetadata("x", blocking));
        EXPECT_EQ(readBack(transformer, text), ParagraphStyle::body(0));
        EXPECT_EQ(text.string(), "### Word x");
    }
}

// The text holds no number signs, so the level can only come from the attribute set for the view.
// Reading removes it, otherwise the display attribute would end up in the stored text.
TEST(HeadingTransformerTests, AStoredHeadingAttributeDecidesAndGoesAway) {
    HeadingTransformer transformer(genericSheet());
    MutableAttributedString text("Title");
    transformer.transformToView(text, ParagraphStyle::heading(HeadingLevel::heading2), {});
    EXPECT_TRUE(text.attribute("heading", 0).isValid());
    EXPECT_EQ(readBack(transformer, text), ParagraphStyle::heading(HeadingLevel::heading2));
    EXPECT_FALSE(text.attribute("heading", 0).isValid());
}

// Three backquotes are enough without a space after them, and alone they give an empty
// preformatted paragraph. One space after the marker is swallowed, so "``` spaced" becomes
// "spaced". Two backquotes, or three further into the text, change nothing.
TEST(PreformattedParagraphTransformerTests, BackquotesOrTheWordMarkerStartAPreformattedParagraph) {
    const struct {
        QString typed;
        bool preformatted;
        QString text;
    } cases[] = {
        {"```", true, ""},
        {"```code()", true, "code()"},
        {"``` spaced", true, "spaced"},
        {"ONDRIX-PREFORMATTED text", true, "text"},
        {"`` two", false, "`` two"},
        {"a ```", false, "a ```"},
    };
    for (const auto &c : cases) {
        PreformattedParagraphTransformer transformer(genericSheet());
        MutableAttributedString text(c.typed);
        const ParagraphStyle style = readBack(transformer, text);
        EXPECT_EQ(style == ParagraphStyle::preformatted(PreformattedContentType::text, 0), c.preformatted) << c.typed;
        EXPECT_EQ(text.string(), c.text) << c.typed;
    }
}

// Leading white space sets the level: a tab counts as one, and so do four spaces, so eight spaces
// give level 2. In "   \t-" the three spaces do not fill a level of their own and the tab
// completes it, which gives 1. A marker needs both a space and some content after it, so "- "
// remains body text until more is typed.
TEST(ListTransformerTests, TypedMarkersBecomeListItemsWithTheirLevels) {
    const struct {
        QString typed;
        std::optional<ParagraphStyle> style;
        QString text;
    } cases[] = {
        {"- [x] done", ParagraphStyle::checklist(0, true), "done"},
        {"- [X] done", ParagraphStyle::checklist(0, true), "done"},
        {"[ ] open", ParagraphStyle::checklist(0, false), "open"},
        {"- [] open", ParagraphStyle::checklist(0, false), "open"},
        {"\t\t\u2022 deep", ParagraphStyle::list(ListStyle::bulleted, 2), "deep"},
        {"        - spaced", ParagraphStyle::list(ListStyle::bulleted, 2), "spaced"},
        {"   \t- tab resets", ParagraphStyle::list(ListStyle::bulleted, 1), "tab resets"},
        {"12. twelve", ParagraphStyle::list(ListStyle::numbered, 0), "twelve"},
        {"* star", ParagraphStyle::list(ListStyle::bulleted, 0), "star"},
        {"+ plus", ParagraphStyle::list(ListStyle::bulleted, 0), "plus"},
        {"- ", std::nullopt, "- "},
        {"-no space", std::nullopt, "-no space"},
    };
    // A new transformer per case, so that no result can depend on an earlier one.
    for (const auto &c : cases) {
        ListTransformer transformer(genericSheet());
        MutableAttributedString text(c.typed);
        const ParagraphStyle style = readBack(transformer, text);
        EXPECT_EQ(style, c.style.value_or(ParagraphStyle::body(0))) << c.typed;
        EXPECT_EQ(text.string(), c.text) << c.typed;
    }
}

// A paragraph that cannot open with a marker skips the list expression; any
// white space or number the expression takes must still reach it.
TEST(ListTransformerTests, EveryParagraphTheExpressionMatchesBecomesAnItem) {
    // Unusual white space and digits from other scripts come first, then text that should not
    // match, down to the empty string. The mathematical digit lies beyond the basic plane and
    // takes two UTF-16 units.
    const QString typed[] = {
        QStringLiteral("\u3000- wide space"), QStringLiteral("\u00A0* no-break space"),
        QStringLiteral("\u2028- line separator"), QStringLiteral("\u0663. arabic-indic three"),
        QStringLiteral("\u2167. roman eight"), QString::fromUcs4(U"\U0001D7CF. mathematical one"),
        QStringLiteral("plain words"), QStringLiteral("a - b"), QStringLiteral(" "), QString(),
    };
    // The expression itself is the measure, so this compares the transformer with its own pattern
    // and needs no list of expected answers. If the pattern is widened, the test follows it.
    const platform::RegularExpression expression = detail::markupExpression(ListTransformer::markdownPattern());
    for (const QString &string : typed) {
        ListTransformer transformer(genericSheet());
        MutableAttributedString text(string);
        EXPECT_EQ(readBack(transformer, text).isList(), expression.firstMatch(string).has_value()) << string;
    }
}

// A number is computed from the paragraphs before the item, not stored. Deeper items are passed
// over, so two numbered items and a nested bullet give 3. Body text in between restarts at 1.
TEST(ListTransformerTests, NumbersCountSameLevelItemsAndRestartAfterOtherParagraphs) {
    const auto paragraph = [](const ParagraphStyle &style) { return Paragraph::withText(AttributedString("x"), style); };
    const Paragraph one = paragraph(ParagraphStyle::list(ListStyle::numbered, 0));
    const Paragraph nested = paragraph(ParagraphStyle::list(ListStyle::bulleted, 1));
    const Paragraph body = paragraph(ParagraphStyle::body(0));
    const QList<Paragraph> straight{one, one, nested};
    // The span only points into the list, so the list has to be a named variable that outlives the
    // call.
    const auto span = [](const QList<Paragraph> &list) { return std::span<const Paragraph>(list.constData(), list.size()); };
    EXPECT_EQ(ListTransformer::itemNumber(0, span(straight)), 3u);
    const QList<Paragraph> interrupted{one, one, body};
    EXPECT_EQ(ListTransformer::itemNumber(0, span(interrupted)), 1u);
    // At level 1 the nested item before it counts, giving 2; the item at level 0 adds nothing.
    const QList<Paragraph> shallower{one, paragraph(ParagraphStyle::list(ListStyle::numbered, 1))};
    EXPECT_EQ(ListTransformer::itemNumber(1, span(shallower)), 2u);
    // The first item below a parent starts at 1, whatever the parent's own number.
    const QList<Paragraph> parent{paragraph(ParagraphStyle::list(ListStyle::numbered, 0))};
    EXPECT_EQ(ListTransformer::itemNumber(1, span(parent)), 1u);

    ListTransformer transformer(genericSheet());
    MutableAttributedString text("third");
    transformer.transformToView(text, ParagraphStyle::list(ListStyle::numbered, 0), span(straight));
    // The marker "3.", with its tab, fills places 0 to 2, so the list marker metadata must be
    // there at 0 and gone at 3, where the item's own text begins.
    EXPECT_EQ(text.string(), "3.\tthird");
    EXPECT_TRUE(inlineMetadata(text, InlineMetadata::AttributeKey::listMarker, 0).has_value());
    EXPECT_FALSE(inlineMetadata(text, InlineMetadata::AttributeKey::listMarker, 3).has_value());
}

// What the view added has to be taken off again: the marker from the text and the style attributes
// from its characters. Levels and the checked state must survive too.
TEST(ListTransformerTests, AnItemGoesToTheEditorAndBackUnchanged) {
    for (const ParagraphStyle &style : {ParagraphStyle::list(ListStyle::bulleted, 3),
                                        ParagraphStyle::list(ListStyle::numbered, 0),
                                        ParagraphStyle::checklist(1, true), ParagraphStyle::checklist(0, false)}) {
        ListTransformer transformer(genericSheet());
        MutableAttributedString text("item");
        transformer.transformToView(text, style, {});
        EXPECT_EQ(readBack(transformer, text), style) << style.debugDescription().toStdString();
        EXPECT_EQ(text.string(), "item");
        EXPECT_FALSE(text.attribute("list", 0).isValid());
        EXPECT_FALSE(text.attribute("checklist", 0).isValid());
    }
}

// The attribute still says numbered list while the text has no marker, which is the state left
// when the user deletes it. In a pass after a deletion the missing marker wins over the attribute,
// and the words stay.
TEST(ListTransformerTests, AnItemWhoseMarkerWasDeletedBecomesBodyText) {
    ListTransformer transformer(genericSheet());
    MutableAttributedString text("item");
    text.addAttribute("list", ParagraphStyle::list(ListStyle::numbered, 0).stringAttributeValue().value(),
                      text.wholeRange());
    EXPECT_EQ(readBack(transformer, text, context(true, true)), ParagraphStyle::body(0));
    EXPECT_EQ(text.string(), "item");
}

// Body text has no marker to carry its level, so the level travels in the "body" attribute, which
// is removed on the way back.
TEST(BodyTransformerTests, BodyIndentationGoesToTheEditorAndBack) {
    BodyTransformer transformer(genericSheet());
    MutableAttributedString text("indented");
    transformer.transformToView(text, ParagraphStyle::body(4), {});
    EXPECT_EQ(readBack(transformer, text), ParagraphStyle::body(4));
    EXPECT_FALSE(text.attribute("body", 0).isValid());
}

// The stored level of 2 to the power of 63 does not fit a signed 64-bit number, so it must be
// limited before any arithmetic.
TEST(ParagraphStyleTests, StoredIndentationIsClampedAndIndentingSaturates) {
    const std::optional<ParagraphStyle> huge = ParagraphStyle::withStringAttributeValue(
        orvex::StringAttribute("body", QVariantMap{{"indentationLevel", QVariant::fromValue(quint64(1) << 63)}}));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->indentationLevel(), ParagraphStyle::maximumIndentationLevel);
    // Adding the largest change to a level already at the maximum must stop there and not wrap
    // round.
    EXPECT_EQ(huge->paragraphStyleAfterChangingIndentationLevel(std::numeric_limits<qint64>::max())->indentationLevel(),
              ParagraphStyle::maximumIndentationLevel);
    // The smallest signed value has no positive counterpart, so code that simply negates it would
    // overflow.
    EXPECT_EQ(ParagraphStyle::body(2).paragraphStyleAfterChangingIndentationLevel(std::numeric_limits<qint64>::min())
                  ->indentationLevel(),
              0u);
    // Two minus five stops at 0; in unsigned arithmetic it would become a huge level.
    EXPECT_EQ(ParagraphStyle::body(2).paragraphStyleAfterChangingIndentationLevel(-5)->indentationLevel(), 0u);
    // Headings have no indentation, so the answer is no style at all, not an unchanged heading.
    EXPECT_FALSE(ParagraphStyle::heading(HeadingLevel::heading1).paragraphStyleAfterChangingIndentationLevel(1));
}

// Equivalence looks past both the level and the checked state, while equality ignoring indentation
// still sees the checkbox. An inherited style keeps a checklist's level but starts unchecked, and
// a heading passes on plain body text.
TEST(ParagraphStyleTests, ComparisonsAndInheritance) {
    EXPECT_TRUE(ParagraphStyle::checklist(0, true).isEquivalent(ParagraphStyle::checklist(2, false)));
    EXPECT_FALSE(ParagraphStyle::checklist(0, true).isEqualIgnoringIndentation(ParagraphStyle::checklist(2, false)));
    EXPECT_EQ(ParagraphStyle::heading(HeadingLevel::heading2).inheritedStyle(), ParagraphStyle::body(0));
    EXPECT_EQ(ParagraphStyle::checklist(1, true).inheritedStyle(), ParagraphStyle::checklist(1, false));
}

// The mapping has gaps: a level 5 heading has no tag and underline is not among the six inline
// tags, so callers must handle an empty answer. A list's tag depends on its kind and does not
// carry the level.
TEST(StyleTagTests, TagsMapToStylesAndBack) {
    EXPECT_FALSE(StyleTags::paragraphStyleTag(ParagraphStyle::heading(HeadingLevel::heading5)));
    EXPECT_EQ(StyleTags::paragraphStyleTag(ParagraphStyle::heading(HeadingLevel::heading4)),
              ParagraphStyleTag::minorSubheading);
    EXPECT_FALSE(StyleTags::allInlineStyleTags().contains(InlineStyleTag::underline));
    EXPECT_EQ(StyleTags::allInlineStyleTags().size(), 6);
    EXPECT_EQ(StyleTags::listStyleTag(ParagraphStyle::list(ListStyle::numbered, 3)), ListStyleTag::number);
    // The first argument exists only to name the enum; a number that matches none of its values
    // gives nothing, not an invalid tag.
    EXPECT_FALSE(fromRawValue(std::type_identity<InlineStyleTag>{}, 7));
}
