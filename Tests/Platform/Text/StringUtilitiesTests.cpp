#include "Platform/Text/StringUtilities.h"

#include <gtest/gtest.h>
#include "Platform/Core/RangeError.h"
#include "Platform/Values/ValueTestSupport.h"

using namespace platform;

namespace {

QString text(const char16_t *utf16) {
    return QString::fromUtf16(utf16);
}

} // namespace

TEST(StringUtilitiesTests, ParagraphsEndAtLineFeedsReturnsAndParagraphSeparators) {
    // "a\rb\r\nc\u2028d\u2029e\u0085f\n"
    //  0 1 2 3 4 5 6     7 8     9 10    11 12
    const QString s = text(u"a\rb\r\nc\u2028d\u2029e\u0085f\n");
    const struct { const char *name; Range range; Range expected; } cases[] = {
        {"ended by CR", {0, 0}, {0, 2}},
        {"on the CR itself", {1, 0}, {0, 2}},
        {"ended by CR LF", {2, 0}, {2, 3}},
        {"on the LF of CR LF", {4, 0}, {2, 3}},
        {"U+2028 does not end a paragraph", {5, 0}, {5, 4}},
        {"after U+2028", {7, 0}, {5, 4}},
        {"ended by U+0085", {9, 0}, {9, 2}},
        {"last paragraph with LF", {11, 0}, {11, 2}},
        {"empty paragraph after the final LF", {13, 0}, {13, 0}},
        {"a range over three paragraphs", {1, 4}, {0, 5}},
        {"a range ending on a CR of CR LF", {2, 2}, {2, 3}},
        {"the whole text", {0, 13}, {0, 13}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paragraphRange(s, c.range), c.expected) << c.name;
}

TEST(StringUtilitiesTests, LinesAlsoEndAtLineSeparators) {
    const QString s = text(u"ab\u2028cd\r\nef");
    const struct { Range range; Range expected; } cases[] = {
        {{0, 0}, {0, 3}},
        {{2, 0}, {0, 3}},
        {{3, 0}, {3, 4}},
        {{6, 0}, {3, 4}},
        {{7, 0}, {7, 2}},
        {{9, 0}, {7, 2}},
        {{1, 3}, {0, 7}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lineRange(s, c.range), c.expected) << c.range.location;
    EXPECT_EQ(paragraphRange(s, 0), Range(0, 7));
}

TEST(StringUtilitiesTests, ParagraphEnumerationGivesRangesWithAndWithoutTerminators) {
    const struct {
        const char *name;
        QString string;
        Range range;
        QList<ParagraphRange> expected;
    } cases[] = {
        {"mixed terminators", text(u"ab\r\n\ncd\u2029e"), {0, 9},
         {{{0, 4}, {0, 2}}, {{4, 1}, {4, 0}}, {{5, 3}, {5, 2}}, {{8, 1}, {8, 1}}}},
        {"no paragraph after the final terminator", QStringLiteral("ab\n"), {0, 3}, {{{0, 3}, {0, 2}}}},
        {"empty text", QString(), {0, 0}, {{{0, 0}, {0, 0}}}},
        {"a range inside one paragraph", QStringLiteral("abc\ndef\n"), {5, 1}, {{{4, 4}, {4, 3}}}},
        {"an insertion point gives its paragraph", QStringLiteral("abc\ndef"), {5, 0}, {{{4, 3}, {4, 3}}}},
        {"U+2028 stays inside", text(u"a\u2028b\u0085"), {0, 4}, {{{0, 4}, {0, 3}}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paragraphRanges(c.string, c.range), c.expected) << c.name;

    int calls = 0;
    enumerateParagraphs(QStringLiteral("a\nb\nc"), Range(0, 5), [&](const ParagraphRange &, bool &stop) {
        ++calls;
        stop = true;
    });
    EXPECT_EQ(calls, 1);
}

TEST(StringUtilitiesTests, ComposedCharacterSequencesNeverSplitSurrogatePairs) {
    const QString s = text(u"a\U0001F600e\u0301\U0001F1EB\U0001F1F7\r\nz\U0001F469\u200D\U0001F4BB");
    // a 0 | 😀 1-2 | e+acute 3-4 | 🇫🇷 5-8 | CR LF 9-10 | z 11 | 👩‍💻 12-16
    const struct { qsizetype index; Range expected; } cases[] = {
        {0, {0, 1}},
        {1, {1, 2}}, {2, {1, 2}},
        {3, {3, 2}}, {4, {3, 2}},
        {5, {5, 4}}, {7, {5, 4}}, {8, {5, 4}},
        {9, {9, 2}}, {10, {9, 2}},
        {11, {11, 1}},
        {12, {12, 5}}, {14, {12, 5}}, {16, {12, 5}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rangeOfComposedCharacterSequence(s, c.index), c.expected) << c.index;

    const struct { Range range; Range expected; } ranges[] = {
        {{2, 1}, {1, 2}},      // the low surrogate alone widens to the pair
        {{0, 2}, {0, 3}},
        {{2, 3}, {1, 4}},
        {{2, 0}, {1, 2}},      // an insertion point inside a pair
        {{3, 0}, {3, 0}},      // an insertion point at a boundary stays
        {{17, 0}, {17, 0}},
        {{0, 17}, {0, 17}},
    };
    for (const auto &c : ranges)
        EXPECT_EQ(rangeOfComposedCharacterSequences(s, c.range), c.expected) << c.range.location << "," << c.range.length;

    // A lone surrogate is a sequence of its own.
    const QString lone = text(u"a\xD800" u"b");
    EXPECT_EQ(rangeOfComposedCharacterSequence(lone, 1), Range(1, 1));
}

TEST(StringUtilitiesTests, HelpersRejectRangesOutsideTheText) {
    const QString s = QStringLiteral("abc");
    EXPECT_THROW((void)paragraphRange(s, Range(4, 0)), RangeError);
    EXPECT_THROW((void)lineRange(s, Range(2, 2)), RangeError);
    EXPECT_THROW((void)paragraphRanges(s, Range(-1, 1)), RangeError);
    EXPECT_THROW((void)rangeOfComposedCharacterSequence(s, 3), RangeError);
    EXPECT_THROW((void)rangeOfComposedCharacterSequences(s, Range(1, 3)), RangeError);
    EXPECT_EQ(wholeRange(s), Range(0, 3));
    EXPECT_EQ(attachmentCharacter, u'\uFFFC');
}
