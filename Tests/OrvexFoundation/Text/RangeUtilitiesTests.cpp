#include "OrvexFoundation/Text/RangeUtilities.h"

#include <gtest/gtest.h>
#include <vector>
#include "Platform/Core/RangeError.h"
#include "Platform/Values/ValueTestSupport.h"
#include "Support/TestSupport.h"

using orvex::SearchDirection;
using platform::Range;

namespace {
const Range notFound = Range::notFoundRange();
}

TEST(RangeUtilitiesTests, FoundRangeAndNullTellASearchThatFoundNothing) {
    const struct { Range range; std::optional<Range> found; bool null; } cases[] = {
        {Range(3, 2), Range(3, 2), false},
        {Range(0, 0), Range(0, 0), false},
        {notFound, std::nullopt, true},
        {Range(Range::notFound, 5), std::nullopt, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orvex::foundRange(c.range), c.found);
        EXPECT_EQ(orvex::isNull(c.range), c.null);
    }
}

TEST(RangeUtilitiesTests, SelectionIntersectionClampsASelectionToTheText) {
    const struct { const char *what; Range selection, range; std::optional<Range> expected; } cases[] = {
        {"inside", Range(2, 3), Range(0, 10), Range(2, 3)},
        {"running past the end", Range(8, 5), Range(0, 10), Range(8, 2)},
        {"starting before", Range(3, 4), Range(5, 10), Range(5, 2)},
        {"insertion point at the start", Range(0, 0), Range(0, 10), Range(0, 0)},
        {"insertion point at the end", Range(10, 0), Range(0, 10), Range(10, 0)},
        {"insertion point beyond", Range(11, 0), Range(0, 10), std::nullopt},
        {"touching only", Range(10, 2), Range(0, 10), std::nullopt},
        {"apart", Range(12, 3), Range(0, 10), std::nullopt},
        {"against an emptied text", Range(0, 3), Range(0, 0), std::nullopt},
        {"insertion point in an empty text", Range(0, 0), Range(0, 0), Range(0, 0)},
        {"no selection", notFound, Range(0, 10), std::nullopt},
        {"no range", Range(1, 1), notFound, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::selectionIntersection(c.selection, c.range), c.expected) << c.what;
}

TEST(RangeUtilitiesTests, ParagraphRangesOverlappingARangeIncludeTheirBreaks) {
    const QString text = QStringLiteral("a\nbb\r\n\nccc");
    const struct { const char *what; Range overlapping; std::vector<Range> expected; } cases[] = {
        {"whole text", Range(0, text.size()), {Range(0, 2), Range(2, 4), Range(6, 1), Range(7, 3)}},
        {"inside one paragraph", Range(3, 1), {Range(2, 4)}},
        {"across a break", Range(1, 2), {Range(0, 2), Range(2, 4)}},
        {"insertion point", Range(6, 0), {Range(6, 1)}},
        {"insertion point at the end", Range(text.size(), 0), {Range(7, 3)}},
    };
    for (const auto &c : cases) {
        std::vector<Range> visited;
        orvex::enumerateParagraphRanges(text, c.overlapping, [&](Range paragraph, bool &) { visited.push_back(paragraph); });
        EXPECT_EQ(visited, c.expected) << c.what;
    }
    std::vector<Range> visited;
    orvex::enumerateParagraphRanges(text, Range(0, text.size()), [&](Range paragraph, bool &stop) {
        visited.push_back(paragraph);
        stop = visited.size() == 2;
    });
    EXPECT_EQ(visited.size(), 2u);
    EXPECT_THROW(orvex::enumerateParagraphRanges(text, Range(9, 5), [](Range, bool &) {}), platform::RangeError);
}

TEST(RangeUtilitiesTests, ExtendWidensByWholeCharactersWithinTheText) {
    const QString text = QString::fromUtf16(u"a\U0001F600be\u0301");   // a, emoji (2 units), b, e + accent (2 units)
    const struct { Range range; SearchDirection direction; qsizetype by; Range expected; } cases[] = {
        {Range(3, 0), SearchDirection::backward, 1, Range(1, 2)},   // the whole surrogate pair
        {Range(1, 0), SearchDirection::forward, 1, Range(1, 2)},
        {Range(4, 0), SearchDirection::forward, 1, Range(4, 2)},    // the letter with its accent
        {Range(3, 1), SearchDirection::backward, 2, Range(0, 4)},
        {Range(0, 1), SearchDirection::backward, 1, Range(0, 1)},   // nothing before the start
        {Range(6, 0), SearchDirection::forward, 3, Range(6, 0)},    // nothing after the end
        {Range(2, 3), SearchDirection::backward, 1, Range(1, 4)},   // from inside a pair: to its start
        {Range(1, 1), SearchDirection::forward, 0, Range(1, 1)},
        {Range(7, 0), SearchDirection::backward, 1, Range(7, 0)},   // outside the text: unchanged
        {notFound, SearchDirection::forward, 1, notFound},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orvex::extend(text, c.range, c.direction, c.by), c.expected)
            << c.range.location << "," << c.range.length << " by " << c.by;
    }
}

TEST(RangeUtilitiesTests, TrimmingTakesSetCharactersOffBothEnds) {
    const auto newlines = [](char32_t c) { return orvex::isNewlineCharacter(c); };
    const auto grinning = [](char32_t c) { return c == 0x1F600; };
    const struct {
        const char16_t *text;
        Range range;
        std::function<bool(char32_t)> set;
        Range expected;
    } cases[] = {
        {u"\nab\n", Range(0, 4), newlines, Range(1, 2)},
        {u"ab", Range(0, 2), newlines, Range(0, 2)},
        {u"a\r\n\u2028b", Range(1, 3), newlines, Range(1, 0)},   // all gone: empty at the start
        {u"ab\nc", Range(2, 1), newlines, Range(2, 0)},
        {u"x\n\u0085y\u2029", Range(0, 5), newlines, Range(0, 4)},
        {u"\U0001F600a\U0001F600", Range(0, 5), grinning, Range(2, 1)},   // pairs tested whole
        {u"\U0001F600a", Range(1, 2), grinning, Range(1, 2)},            // half a pair is not the character
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(orvex::trimCharacterRange(text, c.range, c.set), c.expected) << text.toStdString();
    }
    EXPECT_THROW((void)orvex::trimCharacterRange(QStringLiteral("ab"), Range(1, 2), newlines), platform::RangeError);
}

TEST(RangeUtilitiesTests, TheNewlineSetIsTheLineAndParagraphBreaks) {
    for (const char32_t c : {U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u2028', U'\u2029'})
        EXPECT_TRUE(orvex::isNewlineCharacter(c)) << int(c);
    for (const char32_t c : {U' ', U'\t', U'a', U'\u00A0', U'\u2027', U'\u202A', U'\U0001F600'})
        EXPECT_FALSE(orvex::isNewlineCharacter(c)) << int(c);
}

TEST(RangeStringTests, ReadsOnlyWellFormedRanges) {
    const struct { const char *text; std::optional<platform::Range> expected; } cases[] = {
        {"{3, 4}", platform::Range(3, 4)},
        {"{0,0}", platform::Range(0, 0)},
        {" { 12 , 7 } ", platform::Range(12, 7)},
        {"{123456789, 1}", platform::Range(123456789, 1)},
        {"", std::nullopt},
        {"{3}", std::nullopt},
        {"{3, }", std::nullopt},
        {"{-1, 2}", std::nullopt},
        {"{+1, 2}", std::nullopt},
        {"{1, 2} x", std::nullopt},
        {"{1, 2", std::nullopt},
        {"3, 4", std::nullopt},
        {"{1.5, 2}", std::nullopt},
        {"{1234567890, 1}", std::nullopt},
        {"{99999999999999999999999, 1}", std::nullopt},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(orvex::rangeFromString(QString::fromLatin1(testCase.text)), testCase.expected) << testCase.text;
    EXPECT_EQ(orvex::stringValue(platform::Range(5, 12)), "{5, 12}");
    EXPECT_EQ(orvex::rangeFromString(orvex::stringValue(platform::Range(5, 12))), platform::Range(5, 12));
}
