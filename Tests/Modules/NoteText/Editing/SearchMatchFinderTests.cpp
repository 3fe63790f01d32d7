#include <gtest/gtest.h>
#include "Editing/SearchMatchFinder.h"
#include "Models/SearchTerm.h"
#include "Platform/Values/AttributedString.h"

using ondrix::SearchMatchFinder;
using ondrix::SearchTerm;
using platform::Range;

// A hit found in the folded text is answered in the original text, and
// always as whole character sequences: a mark that folds away, or a
// character that folds to two, stays inside the range of its sequence.
TEST(SearchMatchFinderTests, hitsCoverWholeSequencesOfTheOriginalText) {
    const struct {
        const char *name;
        QString text;
        QList<SearchTerm> terms;
        QList<Range> expected;
    } cases[] = {
        {"a decomposed accent goes with its letter", QStringLiteral("cafe\u0301 cafe"), {SearchTerm::text("cafe")},
         {Range(0, 5), Range(6, 4)}},
        {"a hit inside a character that folds to two is the whole character", QStringLiteral("Stra\u00DFe"),
         {SearchTerm::text("s")}, {Range(0, 1), Range(4, 1)}},
        {"a surrogate pair is one sequence", QStringLiteral("x\U0001D400y \U0001D400"), {SearchTerm::text("\U0001D400")},
         {Range(1, 2), Range(5, 2)}},
        {"several terms take turns", QStringLiteral("one two one"), {SearchTerm::text("two"), SearchTerm::text("one")},
         {Range(0, 3), Range(4, 3), Range(8, 3)}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SearchMatchFinder(platform::AttributedString(c.text)).matches(c.terms), c.expected) << c.name;
}
