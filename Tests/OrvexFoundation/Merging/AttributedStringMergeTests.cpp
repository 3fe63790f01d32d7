/*
 * Checks the three-way merge of attributed text, in which an own and a counterpart version are
 * merged against their common ancestor. A change made on one side arrives with its attributes;
 * where both sides change the same stretch, own's version stands, so swapping the first two
 * arguments can change the result. The tests build texts from styled pieces, merge them and
 * compare either the whole attributed text or just its characters. They go from short hand-written
 * cases to long generated texts that put the comparison under load.
 */
#include "OrvexFoundation/Merging/AttributedStringMerge.h"

#include <gtest/gtest.h>
#include <random>
#include "OrvexFoundation/Merging/ValueMerge.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/ValueTestSupport.h"
#include "Support/TestSupport.h"

using platform::AttributedString;
using platform::Attributes;
using platform::MutableAttributedString;

namespace {

const Attributes plain;
const Attributes bold{{QStringLiteral("bold"), true}};
const Attributes italic{{QStringLiteral("italic"), true}};
const Attributes red{{QStringLiteral("color"), QStringLiteral("red")}};

/// Attributed text from consecutive pieces.
AttributedString text(std::initializer_list<std::pair<QString, Attributes>> pieces) {
    QString string;
    std::vector<std::pair<qsizetype, Attributes>> runs;
    for (const auto &[piece, attributes] : pieces) {
        string += piece;
        // Run lengths are counted in UTF-16 units, as QString::size() does, so together they cover
        // the string exactly: "Shopping: " makes a run of 10.
        runs.emplace_back(piece.size(), attributes);
    }
    return AttributedString::withRuns(string, runs);
}

// Shorthand for tests where styling plays no part: the text carries no attributes.
AttributedString text(const QString &string) {
    return AttributedString(string);
}

// Tells whether each surrogate has its partner. A high one must be followed at once by a low one,
// and a low one met in any other place is a stray.
bool isWellFormedUtf16(const QString &string) {
    for (qsizetype i = 0; i < string.size(); ++i) {
        if (string[i].isHighSurrogate()) {
            // The end is tested first, so a high surrogate in last place is rejected without
            // reading past the string.
            if (i + 1 == string.size() || !string[i + 1].isLowSurrogate())
                return false;
            // Steps over the low half just checked; otherwise the next turn would take it for a
            // stray.
            ++i;
        } else if (string[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(AttributedStringMergeTests, ASideEqualToTheAncestorYieldsTheOther) {
    const AttributedString ancestor = text({{"Shopping: ", bold}, {"milk, eggs", plain}});
    const AttributedString edited = text({{"Shopping: ", bold}, {"milk, ", plain}, {"bread", italic}, {", eggs", plain}});
    const AttributedString restyled = text({{"Shopping: milk, eggs", red}});
    const AttributedString emptied;
    // The three changes differ in kind: text and style, style alone, and everything deleted. The
    // last makes sure that an empty side counts as a deletion and not as a missing version.
    for (const AttributedString &changed : {edited, restyled, emptied}) {
        EXPECT_EQ(orvex::merged(ancestor, changed, ancestor), changed);
        EXPECT_EQ(orvex::merged(changed, ancestor, ancestor), changed);
        // Both sides made the same change, which must arrive once and not twice.
        EXPECT_EQ(orvex::merged(changed, changed, ancestor), changed);
    }
    EXPECT_EQ(orvex::merged(ancestor, ancestor, ancestor), ancestor);
}

TEST(AttributedStringMergeTests, MutableTextMergesThroughTheSameCall) {
    const MutableAttributedString ancestor(QStringLiteral("one two"));
    const MutableAttributedString own(QStringLiteral("one, two"));
    const MutableAttributedString counterpart(QStringLiteral("one two three"));
    const AttributedString result = orvex::merged(own, counterpart, ancestor);
    // Own adds a comma after "one" and the counterpart adds a word at the end. Both arrive, and
    // the result is an AttributedString although the inputs were mutable.
    EXPECT_EQ(result.string(), QStringLiteral("one, two three"));
}

TEST(AttributedStringMergeTests, DisjointEditsOfBothSidesSurviveWithTheirAttributes) {
    const AttributedString ancestor = text({{"The quick fox jumps over the lazy dog.", plain}});
    const AttributedString own = text({{"The ", plain}, {"very ", bold}, {"quick fox jumps over the lazy dog.", plain}});
    const AttributedString counterpart = text({{"The quick fox jumps over the ", plain}, {"sleepy", italic}, {" dog.", plain}});
    const AttributedString expected = text({{"The ", plain}, {"very ", bold}, {"quick fox jumps over the ", plain},
                                            {"sleepy", italic}, {" dog.", plain}});
    // The edits don't overlap, so no side has to win and both argument orders give the same text.
    EXPECT_EQ(orvex::merged(own, counterpart, ancestor), expected);
    EXPECT_EQ(orvex::merged(counterpart, own, ancestor), expected);
}

TEST(AttributedStringMergeTests, AnAttributeChangeAndATextChangeBothSurvive) {
    const AttributedString ancestor = text("Call Anna about the roof tomorrow");
    // Own makes "Anna" bold; the counterpart rewrites the end of the sentence.
    const AttributedString own = text({{"Call ", plain}, {"Anna", bold}, {" about the roof tomorrow", plain}});
    const AttributedString counterpart = text("Call Anna about the garden on Friday");
    const AttributedString expected = text({{"Call ", plain}, {"Anna", bold}, {" about the garden on Friday", plain}});
    // The counterpart's "Anna" is unstyled just as in the ancestor, so it counts as unchanged
    // there and can't undo own's bold.
    EXPECT_EQ(orvex::merged(own, counterpart, ancestor), expected);
    EXPECT_EQ(orvex::merged(counterpart, own, ancestor), expected);
}

TEST(AttributedStringMergeTests, UnchangedTextTakesTheAttributesOfTheSideThatChangedThem) {
    const AttributedString ancestor = text({{"aaaa", plain}, {"bbbb", plain}, {"cccc", red}});
    // Attributes are settled stretch by stretch, not run by run. In the second case own makes the
    // first two b's bold and the counterpart makes all four italic: the first two conflict and
    // stay bold, the other two were changed by the counterpart alone and turn italic. In the
    // third, own's removal of red holds for "cccc", while the added "dd" keeps the red it came
    // with.
    const struct {
        const char *what;
        AttributedString own, counterpart, expected;
    } cases[] = {
        {"different runs restyled on each side",
         text({{"aaaa", bold}, {"bbbb", plain}, {"cccc", red}}),
         text({{"aaaabbbb", plain}, {"cccc", italic}}),
         text({{"aaaa", bold}, {"bbbb", plain}, {"cccc", italic}})},
        {"the same run restyled differently: own's attributes",
         text({{"aaaa", plain}, {"bb", bold}, {"bb", plain}, {"cccc", red}}),
         text({{"aaaa", plain}, {"bbbb", italic}, {"cccc", red}}),
         text({{"aaaa", plain}, {"bb", bold}, {"bb", italic}, {"cccc", red}})},
        {"a style removed on one side, text added on the other",
         text({{"aaaabbbbcccc", plain}}),
         text({{"aaaabbbb", plain}, {"cccc", red}, {"dd", red}}),
         text({{"aaaabbbbcccc", plain}, {"dd", red}})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::merged(c.own, c.counterpart, ancestor), c.expected) << c.what;
}

TEST(AttributedStringMergeTests, TheSameConflictAlwaysResolvesTheSameWayOwnWins) {
    const AttributedString ancestor = text("The cat sat on the mat.");
    const AttributedString own = text({{"The ", plain}, {"dog", bold}, {" sat on the mat.", plain}});
    const AttributedString counterpart = text("The cow sat on the mat.");
    const AttributedString first = orvex::merged(own, counterpart, ancestor);
    // "cow" still shares its c with "cat", yet none of the counterpart's word may mix into own's:
    // the result is "dog", bold, and nothing else.
    EXPECT_EQ(first, own);
    // Repeated to catch a result that depends on anything but the three inputs, such as state left
    // by an earlier merge.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(orvex::merged(own, counterpart, ancestor), first);
    // The other device, merging the same versions with the roles swapped, keeps its own.
    EXPECT_EQ(orvex::merged(counterpart, own, ancestor), counterpart);
}

TEST(AttributedStringMergeTests, InsertionsAtTheSamePlaceKeepBothOwnFirst) {
    const AttributedString ancestor = text("Milk\nEggs\n");
    const AttributedString own = text({{"Milk\n", plain}, {"Bread\n", bold}, {"Eggs\n", plain}});
    const AttributedString counterpart = text({{"Milk\n", plain}, {"Butter\n", italic}, {"Eggs\n", plain}});
    // Both sides insert at offset 5, right after "Milk\n". Neither replaces ancestor text, so this
    // is no conflict and both lines stay; the argument order decides which comes first.
    EXPECT_EQ(orvex::merged(own, counterpart, ancestor),
              text({{"Milk\n", plain}, {"Bread\n", bold}, {"Butter\n", italic}, {"Eggs\n", plain}}));
    EXPECT_EQ(orvex::merged(counterpart, own, ancestor),
              text({{"Milk\n", plain}, {"Butter\n", italic}, {"Bread\n", bold}, {"Eggs\n", plain}}));
    // The same words inserted by both arrive once, with own's attributes.
    const AttributedString alsoBread = text({{"Milk\n", plain}, {"Bread\n", italic}, {"Eggs\n", plain}});
    EXPECT_EQ(orvex::merged(own, alsoBread, ancestor), own);
}

TEST(AttributedStringMergeTests, ComposedCharactersAreNeverSplit) {
    // Both sides' changes are weighed by whole visible characters. With "cafe", own puts an accent
    // on the e and the counterpart turns the e into a. Merged by code points, the accent would
    // land on the a; as whole characters the two changes hit the same one, and own's stands. A
    // skin tone, a joined family, a flag and "\r\n" are likewise taken as one piece.
    const struct {
        const char *what;
        const char16_t *ancestor, *own, *counterpart, *expected;
    } cases[] = {
        // U+1F600 is D83D DE00. Own's U+1FA00 changes only the high surrogate,
        // the counterpart's U+1F601 only the low one; a merge of code units
        // would make U+1FA01, which nobody typed.
        {"surrogate halves changed on each side", u"a\U0001F600b", u"a\U0001FA00b", u"a\U0001F601b", u"a\U0001FA00b"},
        {"emoji changed on one side, neighbour on the other", u"a\U0001F600b", u"a\U0001F601b", u"a\U0001F600c",
         u"a\U0001F601c"},
        {"skin tone added on one side, emoji replaced on the other", u"x\U0001F44Dy", u"x\U0001F44D\U0001F3FDy",
         u"x\U0001F44Ey", u"x\U0001F44D\U0001F3FDy"},
        {"family member swapped on each side", u"\U0001F468\u200D\U0001F469\u200D\U0001F467",
         u"\U0001F469\u200D\U0001F469\u200D\U0001F467", u"\U0001F468\u200D\U0001F469\u200D\U0001F466",
         u"\U0001F469\u200D\U0001F469\u200D\U0001F467"},
        {"accent added on one side, letter changed on the other", u"cafe", u"cafe\u0301", u"cafa", u"cafe\u0301"},
        {"flag changed on each side", u"\U0001F1E9\U0001F1EA", u"\U0001F1EB\U0001F1F7", u"\U0001F1E9\U0001F1F0",
         u"\U0001F1EB\U0001F1F7"},
        {"line break kept whole", u"a\r\nb", u"a\rb", u"a\r\nbc", u"a\rbc"},
    };
    // Called without a length, fromUtf16 reads up to the terminating zero, which the literals in
    // the table have.
    const auto utf16 = [](const char16_t *units) { return text(QString::fromUtf16(units)); };
    for (const auto &c : cases) {
        const AttributedString result = orvex::merged(utf16(c.own), utf16(c.counterpart), utf16(c.ancestor));
        EXPECT_EQ(result.string(), QString::fromUtf16(c.expected)) << c.what;
        // Finds lone surrogates. It can't replace the comparison above, because the mix of halves
        // in the first case would be well formed and still wrong.
        EXPECT_TRUE(isWellFormedUtf16(result.string())) << c.what;
    }
}

TEST(AttributedStringMergeTests, SmallTextsMergeAsDiff3Does) {
    // Changes that merely touch are kept apart from those that overlap. From "abc", own's "Xbc"
    // and the counterpart's "aYc" replace neighbouring characters and give "XYc", while "aXc" and
    // "aYc" replace the same one and own wins. In the last case own's comma falls inside the
    // stretch the counterpart deleted, so the two overlap and own's text stays whole.
    const struct {
        const char *what;
        QString ancestor, own, counterpart, expected;
    } cases[] = {
        {"insert on the counterpart only", "abc", "abc", "abXc", "abXc"},
        {"insert at both ends", "abc", "Xabc", "abcY", "XabcY"},
        {"own deletes everything the counterpart kept", "abc", "", "abc", ""},
        {"own deletes what the counterpart edited inside", "abc", "", "abXc", ""},
        {"deletion next to an append", "abc", "ac", "abcd", "acd"},
        {"words added on both sides", "hello world", "hello there world", "hello world!", "hello there world!"},
        {"changes that only touch both apply", "one two three", "one three", "one two 3", "one 3"},
        {"replacements that touch both apply", "abc", "Xbc", "aYc", "XYc"},
        {"a true conflict: own wins", "abc", "aXc", "aYc", "aXc"},
        {"both insert into an empty text", "", "own", "counterpart", "owncounterpart"},
        {"both emptied", "abc", "", "", ""},
        {"lines edited on each side", "first line\nsecond line\nthird line\n", "first line!\nsecond line\nthird line\n",
         "first line\nsecond line\nthird line, edited\n", "first line!\nsecond line\nthird line, edited\n"},
        {"a word rewritten on each side: own wins", "the kitten sleeps", "the sitting sleeps", "the mitten sleeps",
         "the sitting sleeps"},
        {"own inserts inside the counterpart's deletion", "keep this gone keep", "keep this, gone keep", "keep keep",
         "keep this, gone keep"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::merged(text(c.own), text(c.counterpart), text(c.ancestor)).string(), c.expected) << c.what;
}

TEST(AttributedStringMergeTests, ManyDisjointEditsOfBothSidesAllArrive) {
    // A long text in two halves; own edits the first half, the counterpart
    // the second, each keeping twenty words away from the middle.
    std::mt19937 random(7);
    // Takes remainders of the generator's raw output and no standard distribution: the sequence of
    // mt19937 is fixed by the C++ standard, the results of the distributions aren't. Words have 2
    // to 8 lower-case letters.
    const auto randomWord = [&] {
        QString word;
        const int length = 2 + int(random() % 7);
        for (int i = 0; i < length; ++i)
            word += QChar(u'a' + char16_t(random() % 26));
        return word;
    };
    const auto words = [&](int count) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << randomWord();
        return list;
    };
    // Works on its own copy of the list and leaves the original for the ancestor. The length
    // changes along the way, but 15 removals from 300 words leave at least 285, so a position
    // below 280 stays valid.
    const auto edited = [&](QStringList list, int from, int to) {
        for (int edit = 0; edit < 15; ++edit) {
            // The upper bound holds for the current list, not the original one. In the first half,
            // position 259 after 14 removals is at most original word 273, which still leaves more
            // than twenty untouched words before the middle.
            const int at = from + int(random() % uint(to - from));
            // Insertion, removal and replacement are about equally likely. The capitals in NEW and
            // CHANGED can't occur in a random word, so edited words are easy to spot in a failure.
            switch (random() % 3) {
            case 0: list.insert(at, QStringLiteral("NEW") + randomWord()); break;
            case 1: list.removeAt(at); break;
            default: list[at] = QStringLiteral("CHANGED") + randomWord(); break;
            }
        }
        return list;
    };
    const QStringList first = words(300);
    const QStringList second = words(300);
    const QStringList firstEdited = edited(first, 0, 260);
    const QStringList secondEdited = edited(second, 20, 280);
    // The halves are put together as lists before joining, so the single space between them is the
    // same in each version.
    const AttributedString ancestor = text((first + second).join(u' '));
    const AttributedString own = text((firstEdited + second).join(u' '));
    const AttributedString counterpart = text((first + secondEdited).join(u' '));
    // No edit of one side comes near one of the other, so the expected text is just both edited
    // halves, whichever side is own.
    EXPECT_EQ(orvex::merged(own, counterpart, ancestor).string(), (firstEdited + secondEdited).join(u' '));
    EXPECT_EQ(orvex::merged(counterpart, own, ancestor).string(), (firstEdited + secondEdited).join(u' '));
}

TEST(AttributedStringMergeTests, HeavilyEditedLongTextsKeepTheEditsOfBothSides) {
    // Hundreds of rewritten lines on each side: far more changed characters
    // than a character diff of the whole text could afford, yet every line
    // either side rewrote arrives.
    QStringList lines;
    for (int i = 0; i < 1200; ++i)
        lines << QStringLiteral("line %1 of the note with some words in it").arg(i);
    QStringList own = lines;
    QStringList counterpart = lines;
    QStringList expected = lines;
    for (int i = 0; i < 1200; i += 3) {
        // Only %1 is filled here. The later arg() call fills the lowest marker still left, %2,
        // with the name of the side.
        const QString rewritten = QStringLiteral("rewritten %1 by %2 entirely differently").arg(i);
        if (i < 600) {
            own[i] = rewritten.arg(QStringLiteral("own"));
            expected[i] = own[i];
        } else {
            counterpart[i] = rewritten.arg(QStringLiteral("counterpart"));
            expected[i] = counterpart[i];
        }
    }
    const AttributedString result =
        orvex::merged(text(own.join(u'\n')), text(counterpart.join(u'\n')), text(lines.join(u'\n')));
    EXPECT_EQ(result.string(), expected.join(u'\n'));
}

TEST(AttributedStringMergeTests, UnrelatedTextsStillMergeToOwn) {
    // Nothing in common: one big conflict, which own wins.
    QString ancestor;
    QString own;
    QString counterpart;
    // The three texts draw on lower-case letters, capitals and digits, so no character of one
    // occurs in another. At i = 4 they get 'c' (28 % 26 = 2), 'S' (44 % 26 = 18) and '2' (12 % 10
    // = 2).
    for (int i = 0; i < 3000; ++i) {
        ancestor += QChar(u'a' + char16_t(i * 7 % 26));
        own += QChar(u'A' + char16_t(i * 11 % 26));
        counterpart += QChar(u'0' + char16_t(i * 3 % 10));
    }
    // With nothing to line up on, own must come back complete, with no digit of the counterpart
    // added before, after or inside it.
    EXPECT_EQ(orvex::merged(text(own), text(counterpart), text(ancestor)).string(), own);
}
