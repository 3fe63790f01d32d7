/*
 * Pins down the counting rules behind the text statistics. Each test passes a literal or generated
 * string to TextStatistics::of or wordCount and compares the numbers, with no shared state.
 */
#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/Inspector/TextStatistics.h"

using namespace ondrix;

namespace {

QString words(int count) {
    QStringList list;
    for (int index = 0; index < count; ++index)
        list.append(QStringLiteral("word"));
    return list.join(QLatin1Char(' '));
}

} // namespace

TEST(TextStatistics, CountsCharactersWithAndWithoutWhiteSpace) {
    const TextStatistics statistics = TextStatistics::of(QStringLiteral("abc def"));
    EXPECT_EQ(statistics.characters, 7);
    EXPECT_EQ(statistics.charactersWithoutWhiteSpace, 6);
    EXPECT_EQ(statistics.words, 2);
    EXPECT_EQ(statistics.paragraphs, 1);
}

// The text is e, a combining accent, t and a precomposed é. Characters are counted as the reader
// sees them, 3, while the count without white space takes the 4 scalars, so it can be the larger.
TEST(TextStatistics, CombiningAccentCountsOnceAsCharacterTwiceAsScalars) {
    const TextStatistics statistics = TextStatistics::of(QStringLiteral("e\u0301t\u00E9"));
    EXPECT_EQ(statistics.characters, 3);
    EXPECT_EQ(statistics.charactersWithoutWhiteSpace, 4);
    EXPECT_EQ(statistics.words, 1);
}

TEST(TextStatistics, WhiteSpaceOnlyHasCharactersButNoWords) {
    const TextStatistics statistics = TextStatistics::of(QStringLiteral(" \t\u00A0 "));
    EXPECT_EQ(statistics.characters, 4);
    EXPECT_EQ(statistics.charactersWithoutWhiteSpace, 0);
    EXPECT_EQ(statistics.words, 0);
}

// The boundary is 228 words a minute: 227 still give 0.
TEST(TextStatistics, ReadingMinutesRoundDown) {
    EXPECT_EQ(TextStatistics::of(words(227)).readingMinutes, 0);
    EXPECT_EQ(TextStatistics::of(words(228)).readingMinutes, 1);
    EXPECT_EQ(TextStatistics::of(words(456)).readingMinutes, 2);
}

TEST(TextStatistics, WordsSkipPunctuationAndCountNumbers) {
    EXPECT_EQ(TextStatistics::wordCount(QStringLiteral("Hello, world! 42 times — done.")), 5);
    EXPECT_EQ(TextStatistics::wordCount(QStringLiteral("don't")), 1);
    // The blank line counts as a paragraph: "one", "two", empty, "three".
    EXPECT_EQ(TextStatistics::of(QStringLiteral("one\ntwo\n\nthree")).paragraphs, 4);
}
