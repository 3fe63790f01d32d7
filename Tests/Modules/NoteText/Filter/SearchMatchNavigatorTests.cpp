/*
 * Checks how a navigator steps through search matches that are spread over an ordered list of
 * notes and loaded note by note on demand. A small fixture builds the navigator and gives it a
 * loader that makes up matches from a list of counts and records which notes were asked. The tests
 * then step forward and backward and compare both the places reached and the loader calls made.
 * Together they pin the wrap-around at both ends, the caching of loaded lists, including empty
 * ones, and the end of a walk that finds nothing.
 */
#include "Filter/SearchMatchNavigator.h"

#include <QMap>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// The row is the note's position in the list and becomes the last index of the path, which step()
// prints. The offset repeats the location, so two matches built from the same arguments are equal.
SearchMatch match(int row, qsizetype location) { return SearchMatch{{0, row}, location, 3, qreal(location)}; }

/// One note per entry of `matchCounts` ("s0", "s1", …) with that many
/// matches; the loader counts its calls.
struct Fixture {
    QStringList identifiers;
    // A note that was never asked has no key here, so comparing the whole map also proves which
    // notes were left alone.
    QMap<QString, int> loads;
    std::unique_ptr<SearchMatchNavigator> navigator;

    explicit Fixture(const QList<int> &matchCounts) {
        for (qsizetype i = 0; i < matchCounts.size(); ++i)
            identifiers.append(QStringLiteral("s%1").arg(i));
        navigator = SearchMatchNavigator::withSectionIdentifiers(identifiers);
        // The loader captures this and writes to loads, so the fixture must stay at its address
        // for as long as the navigator can call it.
        navigator->setSectionSearchMatchLoader([this, matchCounts](const QString &identifier) {
            ++loads[identifier];
            const int row = int(identifiers.indexOf(identifier));
            QList<SearchMatch> matches;
            // Locations are ten apart and start at 0: a count of 3 gives 0, 10 and 20, so "2:20"
            // is the last match of the third note.
            for (int i = 0; i < matchCounts.value(row); ++i)
                matches.append(match(row, i * 10));
            return matches;
        });
    }
};

/// "row:location" of each step, "-" for none.
QString step(const std::optional<SearchMatch> &found) {
    return found ? QStringLiteral("%1:%2").arg(found->indexPath.last()).arg(found->textRangeLocation)
                 : QStringLiteral("-");
}

} // namespace

TEST(SearchMatchNavigatorTests, StepsWrapAroundAndSkipNotesWithoutMatches) {
    // Before any step the position is the start of the first note. If that note has matches, its
    // first one counts as current, so with {3} the first n gives 0:10. If it has none, n lands on
    // the first match found further on. With {1, 0, 0, 0, 2} four n steps leave 0:0 for 4:0, go on
    // to 4:10, wrap to 0:0 and reach 4:0 again.
    const struct { const char *name; QList<int> counts; const char *steps; QStringList expected; } cases[] = {
        {"only the third note", {0, 0, 2, 0, 0}, "cnnpp", {"2:0", "2:10", "2:0", "2:10", "2:0"}},
        {"backward from the start wraps through the end", {0, 0, 3, 0, 0}, "p", {"2:20"}},
        {"one note, three matches", {3}, "nnn", {"0:10", "0:20", "0:0"}},
        {"last match of the last note goes to the first", {1, 0, 0, 0, 2}, "nnnn", {"4:0", "4:10", "0:0", "4:0"}},
        {"previous goes to the last match of the note before", {2, 0, 1, 0, 0}, "nnpp", {"0:10", "2:0", "0:10", "0:0"}},
        {"no matches anywhere", {0, 0, 0, 0, 0}, "cnpn", {"-", "-", "-", "-"}},
    };
    for (const auto &c : cases) {
        // A fresh fixture per case, because the navigator keeps its position and its loaded lists
        // between steps.
        Fixture fixture(c.counts);
        QStringList taken;
        // One letter is one call: c asks for the current match, n for the next and p for the
        // previous.
        for (const char *s = c.steps; *s; ++s)
            taken.append(step(*s == 'c' ? fixture.navigator->currentMatch()
                              : *s == 'n' ? fixture.navigator->nextMatch()
                                          : fixture.navigator->previousMatch()));
        EXPECT_EQ(taken, c.expected) << c.name;
    }
}

TEST(SearchMatchNavigatorTests, MatchesAreLoadedOnceUntilInvalidated) {
    Fixture fixture({0, 0, 1, 0, 0});
    // The walk stops at the first note with a match, so s3 and s4 are not loaded and have no entry
    // in the map.
    EXPECT_EQ(step(fixture.navigator->nextMatch()), QStringLiteral("2:0"));
    EXPECT_EQ(fixture.loads, (QMap<QString, int>{{"s0", 1}, {"s1", 1}, {"s2", 1}}));

    // With no matches anywhere each note is asked once, then the cached empty lists answer.
    Fixture empty({0, 0, 0, 0, 0});
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(empty.navigator->nextMatch());
    EXPECT_EQ(empty.loads, (QMap<QString, int>{{"s0", 1}, {"s1", 1}, {"s2", 1}, {"s3", 1}, {"s4", 1}}));

    // Stale matches are asked again only for the notes the next step visits.
    fixture.navigator->invalidateAllMatches();
    // Invalidating drops the loaded lists but not the position: the navigator is still on s2 and
    // reloads that note alone, which raises its count to 2.
    EXPECT_EQ(step(fixture.navigator->currentMatch()), QStringLiteral("2:0"));
    EXPECT_EQ(fixture.loads, (QMap<QString, int>{{"s0", 1}, {"s1", 1}, {"s2", 2}}));

    // A list handed in directly counts as loaded, so the step onto s3 uses it and the loader is
    // not asked for that note.
    fixture.navigator->replaceMatches(QStringLiteral("s3"), {match(3, 7)});
    EXPECT_EQ(step(fixture.navigator->nextMatch()), QStringLiteral("3:7"));
    EXPECT_EQ(fixture.loads.value(QStringLiteral("s3")), 0);
}

TEST(SearchMatchNavigatorTests, RefusesWhatHasNothingToStepThrough) {
    EXPECT_EQ(SearchMatchNavigator::withSectionIdentifiers({}), nullptr);

    // Without a loader, unknown notes have no matches and nothing is stored for them.
    auto navigator = SearchMatchNavigator::withSectionIdentifiers({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_FALSE(navigator->nextMatch());
    // The value is absent rather than an empty list. A stored empty list would count as loaded,
    // and the loader set below would then not be asked about "a".
    EXPECT_FALSE(navigator->matchesBySectionIdentifier().value(QStringLiteral("a")).has_value());
    EXPECT_TRUE(navigator->matches(QStringLiteral("elsewhere")).isEmpty());
    navigator->setSectionSearchMatchLoader([](const QString &identifier) {
        return identifier == QStringLiteral("b") ? QList<SearchMatch>{match(1, 4)} : QList<SearchMatch>{};
    });
    // The current match moves forward too: "a" has none, so the answer comes from "b".
    EXPECT_EQ(step(navigator->currentMatch()), QStringLiteral("1:4"));

    // A list that names a note twice still ends a walk that finds nothing.
    auto repeated = SearchMatchNavigator::withSectionIdentifiers({QStringLiteral("a"), QStringLiteral("a")});
    repeated->setSectionSearchMatchLoader([](const QString &) { return QList<SearchMatch>{}; });
    EXPECT_FALSE(repeated->previousMatch());
    EXPECT_FALSE(repeated->nextMatch());
}

TEST(SearchMatchNavigatorTests, MatchesDifferingOnlyInOffsetAreNotEqual) {
    // Only the offset is changed; path and location stay the same, so the inequality can come from
    // nothing else.
    SearchMatch other = match(1, 5);
    other.offsetFromTopOfTextView += 1;
    EXPECT_NE(match(1, 5), other);
    EXPECT_EQ(match(1, 5), match(1, 5));
}
