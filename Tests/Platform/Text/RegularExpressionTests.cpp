/*
 * Fixes the behaviour of the regular expression class: offsets, options, capture groups, search
 * ranges, replacement templates, escaping, errors and use from several threads. A pattern is
 * compiled on construction, which throws RegexError if it is faulty; the finished expression is
 * then applied to a text and a range. Offsets and lengths count UTF-16 units, as QString does, so
 * an emoji takes two. Most tests run a table of cases, and the failure message names the case.
 */
#include "Platform/Text/RegularExpression.h"

#include "Platform/Text/RegexError.h"
#include "Support/TestSupport.h"

#include <thread>
#include <vector>

using platform::Range;
using platform::RegexError;
using platform::RegularExpression;
using Option = platform::RegularExpression::Option;
using MatchingOption = platform::RegularExpression::MatchingOption;

namespace {

// Reads up to the terminating zero, so a text with an embedded zero would be cut short.
QString u16(const char16_t *text) {
    return QString::fromUtf16(text);
}

Range whole(const QString &text) {
    return Range(0, text.size());
}

} // namespace

TEST(RegularExpressionTests, RangesAreUtf16OffsetsInNonAsciiText) {
    // In "café(tomorrow)" the bracket stands at 4, although é takes two bytes in UTF-8; counting
    // bytes would give 5. The length 10 is the eight letters and both brackets.
    const struct {
        const char16_t *pattern;
        const char16_t *text;
        Range expected;
    } cases[] = {
        {u"\\(tomorrow\\)", u"café(tomorrow)", Range(4, 10)},
        {u"b", u"a😀b", Range(3, 1)},          // the emoji is two UTF-16 units
        {u"😀", u"a😀b", Range(1, 2)},
        {u"a.b", u"a😀b", Range(0, 4)},         // "." takes the whole pair
        {u"\\w+$", u"naïve 東京", Range(6, 2)},
        {u"x", u"café", Range::notFoundRange()},
    };
    for (const auto &c : cases) {
        const RegularExpression expression(u16(c.pattern));
        const QString text = u16(c.text);
        EXPECT_EQ(expression.rangeOfFirstMatch(text, {}, whole(text)), c.expected) << QString::fromUtf16(c.pattern).toStdString();
    }
}

TEST(RegularExpressionTests, OptionsMapToTheirMatchingRules) {
    // Several patterns appear with and without an option on the same text, so the count shows what
    // the option changes. With comments allowed, "a b  # a comment" shrinks to "ab" and is found
    // once in "ab a b"; without, spaces and comment are literal and nothing matches. A plain word
    // boundary splits "can't" at the apostrophe, a Unicode one keeps it whole.
    const struct {
        const char *pattern;
        RegularExpression::Options options;
        const char *text;
        qsizetype expectedMatches;
    } cases[] = {
        {"abc", {}, "ABC abc", 1},
        {"abc", Option::caseInsensitive, "ABC abc", 2},
        {"a b  # a comment", {}, "ab a b", 0},
        {"a b  # a comment", Option::allowCommentsAndWhitespace, "ab a b", 1},
        {"\\#tag", Option::allowCommentsAndWhitespace, "#tag", 1},
        {"a.c", {}, "abc a.c", 2},
        {"a.c", Option::ignoreMetacharacters, "abc a.c", 1},
        {"a.c", {}, "a\nc", 0},
        {"a.c", Option::dotMatchesLineSeparators, "a\nc", 1},
        {"^\\w+$", {}, "one\ntwo", 0},
        {"^\\w+$", Option::anchorsMatchLines, "one\ntwo", 2},
        {"^\\w+$", Option::anchorsMatchLines, "one\rtwo", 2},
        {"^\\w+$", Option::anchorsMatchLines | Option::useUnixLineSeparators, "one\rtwo", 0},
        {"\\bcan\\b", {}, "can't", 1},
        {"\\bcan't\\b", Option::useUnicodeWordBoundaries, "can't", 1},
        {"\\bcan\\b", Option::useUnicodeWordBoundaries, "can't", 0},
    };
    for (const auto &c : cases) {
        const RegularExpression expression(QString::fromLatin1(c.pattern), c.options);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(expression.numberOfMatches(text, {}, whole(text)), c.expectedMatches)
            << c.pattern << " options " << c.options.toInt();
        // The options must come back exactly as given.
        EXPECT_EQ(expression.options(), c.options);
    }
}

TEST(RegularExpressionTests, OptionBitsAreThoseStoredByCallers) {
    // The numbers are spelled out because renumbering an option would change the meaning of stored
    // values. The combined value 18 is 2 for comments plus 16 for line anchors.
    EXPECT_EQ(RegularExpression::Options(Option::allowCommentsAndWhitespace).toInt(), 2);
    EXPECT_EQ((Option::allowCommentsAndWhitespace | Option::anchorsMatchLines).toInt(), 18);
    EXPECT_EQ(RegularExpression::MatchingOptions(MatchingOption::anchored).toInt(), 4);
}

TEST(RegularExpressionTests, CaptureGroupsReportTheirRangesOrNotFound) {
    // The tag pattern the editor uses: an optional hash, a name, an optional value.
    const RegularExpression tag(QStringLiteral("(\\#)?([\\w\\d\\-\\_]+)\\b(\\(\\s*(.*?)\\s*\\)|(?!\\())"),
                                Option::allowCommentsAndWhitespace);
    // Group 1 is the hash, 2 the name, 3 the bracketed value or an empty alternative, and 4 the
    // value without surrounding spaces. The hash is escaped in the pattern because it would
    // otherwise start a comment under this option.
    EXPECT_EQ(tag.numberOfCaptureGroups(), 4);
    const QString text = QStringLiteral("see #due( tomorrow ) and plain");
    const auto results = tag.matches(text);
    ASSERT_EQ(results.size(), 4); // see, #due(…), and, plain
    const auto &due = results.at(1);
    // One more than the number of groups, as index 0 is the whole match.
    EXPECT_EQ(due.numberOfRanges(), 5);
    EXPECT_EQ(due.range(), Range(4, 16));
    EXPECT_EQ(due.range(1), Range(4, 1));
    EXPECT_EQ(due.range(2), Range(5, 3));
    // The bracket opens at 8 and a space follows, so the trimmed "tomorrow" starts at 10 and is 8
    // long.
    EXPECT_EQ(due.range(4), Range(10, 8));
    const auto &plain = results.at(3);
    // A group that took no part is reported as not found, which differs from a group that matched
    // the empty string, such as group 3 below with a valid position and length 0.
    EXPECT_TRUE(plain.range(1).isNotFound()); // no hash
    EXPECT_EQ(plain.range(3), Range(30, 0));   // the empty alternative took part
    EXPECT_TRUE(plain.range(4).isNotFound());  // the value group did not
    EXPECT_TRUE(plain.range(9).isNotFound());  // no such group
    EXPECT_TRUE(plain.range(-1).isNotFound());
}

TEST(RegularExpressionTests, NamedGroupsAreFoundByName) {
    const RegularExpression expression(QStringLiteral("(?<day>\\d+)\\.(?<month>\\d+)\\.(?<year>\\d+)?"));
    const auto match = expression.firstMatch(QStringLiteral("on 13.12."));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->range(QStringLiteral("day")), Range(3, 2));
    EXPECT_EQ(match->range(QStringLiteral("month")), Range(6, 2));
    // The optional year took no part and "week" is not in the pattern at all; both give not found,
    // not an error.
    EXPECT_TRUE(match->range(QStringLiteral("year")).isNotFound());
    EXPECT_TRUE(match->range(QStringLiteral("week")).isNotFound());
}

TEST(RegularExpressionTests, SearchRangesAndMatchingOptions) {
    // The matches start at 0, 3 and 6, and the text is 8 long; the ranges below are chosen around
    // these positions.
    const QString text = QStringLiteral("ab ab ab");
    const RegularExpression ab(QStringLiteral("ab"));
    // Range(1, 7) begins at the "b" of the first word, so a free search still finds the two later
    // words, while an anchored one fails at its first position. Anchored from 3, "ab" matches
    // once, because the next attempt starts at the space; "ab ?" takes the space along and so
    // reaches all three.
    const struct {
        const char *pattern;
        RegularExpression::MatchingOptions options;
        Range range;
        qsizetype expected;
    } cases[] = {
        {"ab", {}, Range(1, 7), 2},
        {"ab", {}, Range(3, 2), 1},
        {"ab", {}, Range(3, 1), 0},
        {"ab", MatchingOption::anchored, Range(1, 7), 0},
        {"ab", MatchingOption::anchored, Range(3, 5), 1},
        {"ab ?", MatchingOption::anchored, Range(0, 8), 3},      // each match starts where the last ended
        {"^ab", {}, Range(3, 5), 1},                              // the range start anchors "^"
        {"^ab", MatchingOption::withoutAnchoringBounds, Range(3, 5), 0},
        {"ab", {}, Range(6, 100), 1},                             // clipped to the text
        {"ab", {}, Range(50, 2), 0},
        {"ab", {}, Range::notFoundRange(), 0},
    };
    for (const auto &c : cases) {
        const RegularExpression expression(QString::fromLatin1(c.pattern));
        EXPECT_EQ(expression.numberOfMatches(text, c.options, c.range), c.expected)
            << c.pattern << " at " << c.range.location << '+' << c.range.length;
    }
    (void)ab;
    // Opaque bounds: the range's start counts as the start of a word.
    const QString joined = QStringLiteral("abab");
    const RegularExpression wordStart(QStringLiteral("\\bab"));
    EXPECT_EQ(wordStart.numberOfMatches(joined, {}, Range(2, 2)), 1);
    // With transparent bounds the "b" before the range is visible, so offset 2 is no longer the
    // start of a word.
    EXPECT_EQ(wordStart.numberOfMatches(joined, MatchingOption::withTransparentBounds, Range(2, 2)), 0);
    const RegularExpression lookahead(QStringLiteral("a(?=b)"));
    EXPECT_EQ(lookahead.numberOfMatches(joined, {}, Range(0, 1)), 0);
    // The lookahead may now see the "b" at 1, outside the range, while the match itself still
    // covers just the "a".
    EXPECT_EQ(lookahead.numberOfMatches(joined, MatchingOption::withTransparentBounds, Range(0, 1)), 1);
}

TEST(RegularExpressionTests, EnumerationVisitsMatchesInOrderAndStops) {
    const RegularExpression digits(QStringLiteral("\\d+"));
    const QString text = QStringLiteral("1 22 333 4444");
    QList<Range> seen;
    // The callback ends the search by setting stop. The third match is still recorded, as it is
    // appended before the flag is set, and "4444" is never visited.
    digits.enumerateMatches(text, {}, whole(text), [&](const platform::TextCheckingResult &result, bool &stop) {
        seen.append(result.range());
        stop = seen.size() == 3;
    });
    EXPECT_EQ(seen, QList<Range>({Range(0, 1), Range(2, 2), Range(5, 3)}));
    // Empty matches advance rather than loop.
    const RegularExpression empty(QStringLiteral("x*"));
    // The empty matches lie at 0, 1 and 2, the end of the text included.
    EXPECT_EQ(empty.numberOfMatches(QStringLiteral("ab"), {}, Range(0, 2)), 3);
}

TEST(RegularExpressionTests, TemplatesExpandGroupsAndEscapes) {
    const RegularExpression expression(QStringLiteral("(\\w+)@(\\w+)"));
    const QString text = QStringLiteral("mail anna@home, bo@work!");
    // The text between matches ("mail ", ", " and "!") must survive unchanged. The pattern has two
    // groups, so "$12" can't mean group 12 and is read as group 1 followed by a literal 2. A
    // dollar sign with no digit after it stays as it is.
    const struct {
        const char *templ;
        const char *expected;
    } cases[] = {
        {"$2:$1", "mail home:anna, work:bo!"},
        {"[$0]", "mail [anna@home], [bo@work]!"},
        {"\\$1", "mail $1, $1!"},
        {"\\\\$1", "mail \\anna, \\bo!"},
        {"$12", "mail anna2, bo2!"},   // only as many digits as name a group
        {"$9", "mail , !"},            // no such group: nothing
        {"$ and $x", "mail $ and $x, $ and $x!"},
        {"cost: 5$", "mail cost: 5$, cost: 5$!"},
        {"", "mail , !"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(expression.stringByReplacingMatches(text, {}, whole(text), QString::fromLatin1(c.templ)),
                  QString::fromLatin1(c.expected))
            << c.templ;
    }
    // A group that took no part expands to nothing, so the first "b" becomes "<>".
    const RegularExpression optional(QStringLiteral("(a)?b"));
    EXPECT_EQ(optional.stringByReplacingMatches(QStringLiteral("b ab"), {}, Range(0, 4), QStringLiteral("<$1>")),
              QStringLiteral("<> <a>"));
}

TEST(RegularExpressionTests, ReplacementsStayInsideTheRangeAndCount) {
    // The three emoji start at 0, 5 and 10. Range(1, 6) begins in the middle of the first and ends
    // right after the second, so only the second may be replaced; half a surrogate pair must not
    // match.
    const RegularExpression expression(QStringLiteral("😀"));
    QString text = u16(u"😀 a 😀 b 😀");
    // Edits the text in place and returns the number of replacements.
    EXPECT_EQ(expression.replaceMatches(text, {}, Range(1, 6), QStringLiteral("x")), 1);
    EXPECT_EQ(text, u16(u"😀 a x b 😀"));
    QString unchanged = QStringLiteral("nothing here");
    EXPECT_EQ(expression.replaceMatches(unchanged, {}, whole(unchanged), QStringLiteral("x")), 0);
    EXPECT_EQ(unchanged, QStringLiteral("nothing here"));
}

TEST(RegularExpressionTests, EscapedPatternsMatchTheirTextLiterallyUnderEveryOption) {
    // Besides the usual metacharacters there are spaces, "#" and line breaks, which gain a meaning
    // or are skipped only when comments are allowed.
    const char16_t *texts[] = {
        u"a.b*c", u"(tomorrow)", u"#tag with spaces", u"$5 [x] {y} ^z | w \\ /", u"tab\there", u"line\nbreak",
        u"sep\u2028arated", u"café 😀?",
    };
    for (const char16_t *raw : texts) {
        const QString text = u16(raw);
        const QString escaped = RegularExpression::escapedPattern(text);
        for (const RegularExpression::Options options :
             {RegularExpression::Options(), RegularExpression::Options(Option::allowCommentsAndWhitespace),
              Option::allowCommentsAndWhitespace | Option::caseInsensitive}) {
            const RegularExpression expression(escaped, options);
            // The added characters make the expected range start at 1, so an escaped pattern that
            // matches too much, too little or nothing at all gives a different range.
            const QString haystack = QStringLiteral("<") + text + QStringLiteral(">");
            EXPECT_EQ(expression.rangeOfFirstMatch(haystack, {}, whole(haystack)), Range(1, text.size()))
                << escaped.toStdString() << " options " << options.toInt();
        }
    }
}

TEST(RegularExpressionTests, EscapedTemplatesInsertTheirTextLiterally) {
    const RegularExpression word(QStringLiteral("(\\w+)"));
    // Unescaped, "$1" would insert the matched "x" and a backslash would act on what follows it;
    // escaped, each text must come out unchanged.
    for (const char *raw : {"$1", "\\", "a\\$2b", "$$", "plain"}) {
        const QString literal = QString::fromLatin1(raw);
        EXPECT_EQ(word.stringByReplacingMatches(QStringLiteral("x"), {}, Range(0, 1),
                                                RegularExpression::escapedTemplate(literal)),
                  literal)
            << raw;
    }
}

TEST(RegularExpressionTests, BadPatternsThrowAClearError) {
    // The reasons are ICU's names for its error codes, and each pattern provokes a different one.
    const struct {
        const char *pattern;
        const char *reason;
    } cases[] = {
        {"(unclosed", "U_REGEX_MISMATCHED_PAREN"},
        {"a{2,1}", "U_REGEX_MAX_LT_MIN"},
        {"[z-a]", "U_REGEX_INVALID_RANGE"},
        {"*", "U_REGEX_RULE_SYNTAX"},
    };
    for (const auto &c : cases) {
        try {
            const RegularExpression expression{QString::fromLatin1(c.pattern)};
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << c.pattern << " compiled";
        } catch (const RegexError &error) {
            EXPECT_EQ(error.pattern(), QString::fromLatin1(c.pattern));
            EXPECT_EQ(error.reason(), QString::fromLatin1(c.reason)) << c.pattern;
            EXPECT_TRUE(error.description().contains(QString::fromLatin1(c.pattern)));
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos);
        }
    }
    // The open bracket is an error as part of the pattern, but harmless once "#" starts a comment
    // and only "a" is left to compile.
    EXPECT_THROW(RegularExpression(QStringLiteral("a # comment (")), RegexError);
    EXPECT_NO_THROW(RegularExpression(QStringLiteral("a # comment ("), Option::allowCommentsAndWhitespace));
}

TEST(RegularExpressionTests, OneExpressionServesManyThreads) {
    const RegularExpression expression(QStringLiteral("(\\d+)-(\\d+)"));
    std::vector<std::thread> threads;
    // One counter per thread, allocated before the threads start, so they write to separate
    // elements and need no lock.
    std::vector<int> failures(6, 0);
    for (int index = 0; index < 6; ++index) {
        // The index is captured by value because the loop goes on changing it. The counters are
        // captured by reference, which holds because the threads are joined before the vector goes
        // away.
        threads.emplace_back([copy = expression, index, &failures] { // copies share the compiled pattern
            for (int round = 0; round < 300; ++round) {
                // Round and index differ between threads, so a mix-up of match state would show:
                // round 7 in thread 2 turns "7-2 x" into "2-7 x".
                const QString text = QStringLiteral("%1-%2 x").arg(round).arg(index);
                const QString swapped = copy.stringByReplacingMatches(text, {}, Range(0, text.size()), QStringLiteral("$2-$1"));
                if (swapped != QStringLiteral("%1-%2 x").arg(index).arg(round))
                    ++failures[index];
            }
        });
    }
    // The counters may be read only after the joins, which make the threads' writes visible here.
    for (auto &thread : threads)
        thread.join();
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(failures[index], 0) << index;
}
