/*
 * Checks that inline markup such as stars, tildes and backquotes turns into style attributes when
 * editor text is read back. Most cases go through readBackStyle, which runs one transformer over
 * typed text and reports two things: the text left after the markers are removed, and the ranges
 * that now carry the style. A rejected pattern shows up as unchanged text and no ranges. The later
 * tests cover the static attribute helpers of InlineStyles, which need no transformer, and the
 * search match transformer, whose round trip must leave the text as it was.
 */
#include <gtest/gtest.h>
#include "Support/TestSupport.h"
#include "TextTransformation/InlineStyles/InlineStyleTransformer.h"
#include "TextTransformation/InlineStyles/SearchMatchTransformer.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"

using namespace ondrix;
using namespace transformertest;
using platform::MutableAttributedString;
using platform::Range;

namespace {

// The typed text read back by the transformer: the plain result and the
// ranges that carry the style.
struct Outcome {
    QString text;
    QList<Range> styled;
};

// The transformer edits the string in place, so the ranges returned refer to the shortened text
// and not to what was typed. The default pass suits ordinary typing; callers hand in another one
// to switch conversion off.
Outcome readBackStyle(InlineStyleTransformer &transformer, const QString &typed,
                      const std::shared_ptr<TransformContext> &pass = context()) {
    MutableAttributedString text(typed);
    readBack(transformer, text, pass);
    Outcome outcome{text.string(), {}};
    // Enumeration also visits stretches that lack the attribute, with an invalid value, so the
    // validity check keeps unstyled text out of the result.
    text.enumerateAttribute(rawValue(transformer.inlineStyle()), text.wholeRange(), {},
                            [&](const QVariant &value, Range range, bool &) {
                                if (value.isValid())
                                    outcome.styled.append(range);
                            });
    return outcome;
}

} // namespace

// Both delimiters must match and no space may follow the opening one. Ranges count in the stripped
// text: "**a** and **b**" becomes "a and b", where the second bold letter stands at 6, although it
// was typed at 12.
TEST(InlineStyleTransformerTests, BoldAndFixedWidthMarkupFollowTheirPatterns) {
    const struct {
        QString typed;
        QString text;
        QList<Range> styled;
    } bold[] = {
        {"**x**", "x", {Range(0, 1)}},
        {"__x__", "x", {Range(0, 1)}},
        {"a **b c** d", "a b c d", {Range(2, 3)}},
        {"**x* and **x__", "**x* and **x__", {}},
        {"** x**", "** x**", {}},
        {"**a** and **b**", "a and b", {Range(0, 1), Range(6, 1)}},
    };
    for (const auto &c : bold) {
        BoldTransformer transformer(genericSheet());
        const Outcome outcome = readBackStyle(transformer, c.typed);
        EXPECT_EQ(outcome.text, c.text) << c.typed;
        EXPECT_EQ(outcome.styled, c.styled) << c.typed;
    }
    // Fixed width follows the same rule as bold: a space right after the opening backquote keeps
    // the markup literal.
    FixedWidthFontTransformer code(genericSheet());
    EXPECT_EQ(readBackStyle(code, "`let x`").text, "let x");
    EXPECT_EQ(readBackStyle(code, "` let`").text, "` let`");
}

// Single delimiters are common in ordinary text, so a letter touching the outside of either star
// blocks the style, while brackets, punctuation, spaces and the text's ends allow it. Mixed
// delimiters such as "*word_" do not pair up.
TEST(InlineStyleTransformerTests, ItalicNeedsWordBoundariesAndMatchingDelimiters) {
    const struct {
        QString typed;
        bool styled;
    } cases[] = {
        {"*word*", true},         {"a _word_ b", true},      {"x*word*", false},       {"*word*x", false},
        {"* word*", false},       {"*word_", false},         {"(*word*)", true},       {"[*word*]", true},
        {"*word*.", true},        {"*word*,", true},         {"*word*:", true},        {"*word*;", true},
        {"*word*?", true},        {"*word*!", true},         {"*word*-", true},
    };
    for (const auto &c : cases) {
        ItalicTransformer transformer(genericSheet());
        EXPECT_EQ(!readBackStyle(transformer, c.typed).styled.isEmpty(), c.styled) << c.typed;
    }
}

// Unlike italic, strikethrough may begin and end inside a word: "in~~side~~word" loses its four
// tildes and reads "insideword". One tilde on either side is not enough, and a space after the
// opening pair prevents the style.
TEST(InlineStyleTransformerTests, StrikethroughWorksAnywhereWithTwoTildes) {
    StrikethroughTransformer transformer(genericSheet());
    EXPECT_EQ(readBackStyle(transformer, "in~~side~~word").text, "insideword");
    EXPECT_EQ(readBackStyle(transformer, "~one~").text, "~one~");
    EXPECT_EQ(readBackStyle(transformer, "~~ x~~").text, "~~ x~~");
}

// The same typed text, "**x**", converts in the first test, so here the surviving stars can only
// come from the blocking condition under test: the pass, an attribute on the run or the
// paragraph's style.
TEST(InlineStyleTransformerTests, NothingIsConvertedWithoutParsingAfterDeletionOrInsideBlockingRuns) {
    BoldTransformer transformer(genericSheet());
    EXPECT_EQ(readBackStyle(transformer, "**x**", context(false)).text, "**x**");
    EXPECT_EQ(readBackStyle(transformer, "**x**", context(true, true)).text, "**x**");

    // Text already in fixed width is treated as literal, so stars inside it stay characters.
    MutableAttributedString text("**x**");
    text.addAttribute("fixedWidth", true, text.wholeRange());
    readBack(transformer, text);
    EXPECT_EQ(text.string(), "**x**");

    // Here nothing on the text itself blocks the markup; the preformatted style handed to the read
    // does.
    MutableAttributedString preformatted("**x**");
    readBack(transformer, preformatted, context(), ParagraphStyle::preformatted(PreformattedContentType::text, 0));
    EXPECT_EQ(preformatted.string(), "**x**");
}

// These three styles have no Markdown form, so the transformer offers no expression and foreign
// markup passes through untouched.
TEST(InlineStyleTransformerTests, StylesWithoutMarkupOnlyLoseTheirDisplayAttributes) {
    for (InlineStyleTransformer *transformer :
         std::initializer_list<InlineStyleTransformer *>{new UnderlineTransformer(genericSheet()),
                                                         new SuperscriptTransformer(genericSheet()),
                                                         new SubscriptTransformer(genericSheet())}) {
        // Takes ownership of the raw pointer from the list, so each transformer is freed at the
        // end of its own turn.
        std::unique_ptr<InlineStyleTransformer> owned(transformer);
        EXPECT_FALSE(owned->markdownRegularExpression());
        EXPECT_EQ(readBackStyle(*owned, "**x** _y_").text, "**x** _y_");
    }
}

// The presence of a key decides, not its value: "italic" set to false still counts as italic. Keys
// that name no inline style, such as "NSFont", are left out of the extracted set.
TEST(InlineStyleTests, AttributesAreReadByKeyOnly) {
    const QSet<InlineStyle> extracted =
        InlineStyles::extractAttributes({{"bold", true}, {"italic", false}, {"NSFont", "Helvetica"}});
    EXPECT_EQ(extracted, (QSet<InlineStyle>{InlineStyle::bold, InlineStyle::italic}));
    // The given set acts as a filter on the style keys: "underline" goes because it is not in the
    // set, "italic" is not added because the attributes lacked it, and "NSFont" stays because it
    // is no inline style. The map lists its keys sorted, capitals first.
    const QVariantMap overridden = InlineStyles::overriden({{"bold", true}, {"underline", true}, {"NSFont", "f"}},
                                                           {InlineStyle::bold, InlineStyle::italic});
    EXPECT_EQ(overridden.keys(), (QStringList{"NSFont", "bold"}));
    EXPECT_EQ(InlineStyles::attributesAfterAdding({InlineStyle::superscript}, {{"bold", true}}).keys(),
              (QStringList{"bold", "superscript"}));
    // A false value still yields the style, but the key is case-sensitive, so "Strikethrough"
    // gives nothing.
    EXPECT_EQ(InlineStyles::withStringAttributeValue({"strikethrough", false}), InlineStyle::strikethrough);
    EXPECT_FALSE(InlineStyles::withStringAttributeValue({"Strikethrough", true}));
    EXPECT_EQ(InlineStyles::mutuallyExclusiveInlineStyles(InlineStyle::superscript),
              QSet<InlineStyle>{InlineStyle::subscriptStyle});
    EXPECT_TRUE(InlineStyles::mutuallyExclusiveInlineStyles(InlineStyle::bold).isEmpty());
}

// The highlight must vanish without trace: going to the view and back has to preserve the
// characters and the search match metadata alike.
TEST(SearchMatchTransformerTests, TheGenericStyleSheetShowsNoHighlightsAndChangesNothing) {
    SearchMatchTransformer transformer(genericSheet());
    MutableAttributedString text(withMetadata("hit", InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::selected)));
    // Taken before the transformer runs, since both later calls modify the text in place.
    const platform::AttributedString before = text;
    transformer.transformToView(text, ParagraphStyle::body(0), {});
    readBack(transformer, text);
    EXPECT_EQ(platform::AttributedString(text), before);
}
