/*
 * Pins the bookkeeping that records, for each pathway between two stages, what still has to be
 * carried across. A mark is a mutation: unchanged, property changed, a set of named paragraphs, or
 * all changed. New marks are united with the one already on the pathway, so the tests first settle
 * the union by itself and then its use in a circulation. Large sets of names are kept in chunks,
 * and several tests make sure that this storage shows neither in comparisons nor in copies taken
 * earlier.
 */
#include <gtest/gtest.h>
#include "Controllers/SectionList/SectionCirculation.h"

using namespace ondrix;
using Stage = SectionCirculation::Stage;
using Mutation = SectionCirculation::Mutation;

TEST(SectionCirculationTests, NewCirculationAsksForAFullPopulationOnly) {
    SectionCirculation circulation;
    ASSERT_EQ(circulation.mutationsByPathway().size(), 1);
    // The one initial mark leads from the controller to the view: a new controller has shown
    // nothing yet, so the whole text is still to be set.
    EXPECT_EQ(circulation.mutation(Stage::controllerCurrent, Stage::view), Mutation::allChanged());
    EXPECT_EQ(circulation.mutationsWithChanges().size(), 1);

    SectionCirculation copy = SectionCirculation::copying(circulation);
    copy.removeMutation(Stage::controllerCurrent, Stage::view);
    // Only a new circulation starts with the population mark. Were a copy to add it too, a pathway
    // already dealt with would be asked for again.
    EXPECT_TRUE(SectionCirculation::copying(copy).mutationsByPathway().isEmpty()) << "a copy adds no mark";
    circulation.mutate(Mutation::propertyChanged(), Stage::disk, Stage::controllerBase);
    // The mark from the disk is gone after the reset, and the count is back at the one a new
    // circulation has.
    circulation.reset();
    EXPECT_EQ(circulation.mutationsByPathway().size(), 1);
}

TEST(SectionCirculationTests, UnionFollowsItsTable) {
    // The marks rank from unchanged over property changed and named paragraphs to all changed. The
    // higher one wins, and two sets of names merge.
    const Mutation a = Mutation::changed({"p1"});
    const Mutation b = Mutation::changed({"p2"});
    const struct {
        Mutation left, right, expected;
    } cases[] = {
        {Mutation::unchanged(), Mutation::unchanged(), Mutation::unchanged()},
        {Mutation::unchanged(), Mutation::propertyChanged(), Mutation::propertyChanged()},
        {Mutation::propertyChanged(), a, a},
        {a, b, Mutation::changed({"p1", "p2"})},
        {a, Mutation::allChanged(), Mutation::allChanged()},
        {Mutation::propertyChanged(), Mutation::allChanged(), Mutation::allChanged()},
        {Mutation::unchanged(), a, a},
        // Sets of different sizes, which the in-place union adds the other way round.
        {Mutation::changed({"p1", "p2", "p3"}), Mutation::changed({"p3", "p4"}),
         Mutation::changed({"p1", "p2", "p3", "p4"})},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.left.united(c.right), c.expected) << c.left.description().toStdString() << " + "
                                                      << c.right.description().toStdString();
        EXPECT_EQ(c.right.united(c.left), c.expected) << "symmetric";
        // united() returns a new mark and unite() alters its own. Both have to give the same
        // answer, so each case runs through both, in both directions.
        Mutation inPlace = c.left;
        inPlace.unite(c.right);
        EXPECT_EQ(inPlace, c.expected) << "in place: " << c.left.description().toStdString();
        inPlace = c.right;
        inPlace.unite(c.left);
        EXPECT_EQ(inPlace, c.expected) << "in place, symmetric";
    }
    // Uniting in place leaves a copy taken before as it was.
    const Mutation before = Mutation::changed({"p1", "p2", "p3"});
    // The copy may share its storage with the original until one of them is written to, so growing
    // it must detach it first.
    Mutation grown = before;
    grown.unite(Mutation::changed({"p9"}));
    EXPECT_EQ(before, Mutation::changed({"p1", "p2", "p3"}));
    EXPECT_EQ(grown, Mutation::changed({"p1", "p2", "p3", "p9"}));
}

namespace {

/// Names "p<from>" … "p<to - 1>".
QSet<QString> sectionCirculationNames(int from, int to) {
    QSet<QString> names;
    for (int index = from; index < to; ++index)
        names.insert(QStringLiteral("p%1").arg(index));
    return names;
}

} // namespace

TEST(SectionCirculationTests, AMarkGrownInManyStepsNamesExactlyTheirUnion) {
    const qsizetype sealed = Mutation::sealedChunkSize;
    // Ten more than the chunk size, so that one step of this many names is large enough to be kept
    // apart as a chunk of its own.
    const int large = int(sealed) + 10;
    // Steps of names, each united into the mark in turn: small ones that
    // join, large ones kept apart, and names repeated across them.
    const struct {
        const char *name;
        // Each pair is a start and an end that is left out. Steps such as 0 to 3000 and 2990 to
        // 6000 share ten names, which must count once.
        QList<std::pair<int, int>> steps;
    } cases[] = {
        {"keystrokes in one paragraph", {{0, 1}, {0, 1}, {0, 1}}},
        {"small steps past the size a set is kept at", {{0, 3000}, {2990, 6000}, {5000, 9000}}},
        {"a large step after small ones, then small again", {{0, 10}, {5, large + 5}, {large, large + 3}, {0, 2}}},
        {"large steps overlapping", {{0, large}, {large / 2, 2 * large}, {0, 2 * large}}},
        {"a large step repeated", {{0, large}, {0, large}}},
    };
    for (const auto &c : cases) {
        // Starts from an empty set of names and not from unchanged, so even the first step is a
        // union of two sets.
        Mutation grown = Mutation::changed({});
        Mutation backwards = Mutation::changed({});
        QSet<QString> expected;
        for (const auto &[from, to] : c.steps) {
            grown.unite(Mutation::changed(sectionCirculationNames(from, to)));
            expected.unite(sectionCirculationNames(from, to));
        }
        // The same steps in reverse order, and through united() instead of unite(), so the chunks
        // may be divided differently although the names are the same.
        for (auto step = c.steps.crbegin(); step != c.steps.crend(); ++step)
            backwards = backwards.united(Mutation::changed(sectionCirculationNames(step->first, step->second)));
        EXPECT_EQ(grown.changedParagraphIdentifiers(), expected) << c.name;
        // The mark on the right is built in one go. Equality must depend on the names alone and
        // not on how many steps or chunks they arrived in.
        EXPECT_EQ(grown, Mutation::changed(expected)) << c.name;
        EXPECT_EQ(grown, backwards) << c.name << ": the order of the steps does not matter";
        EXPECT_TRUE(grown.hasTextChanges()) << c.name;
        Mutation withItself = grown;
        // Here the argument is the object being changed. The union must not trip over reading a
        // set while it adds to it.
        withItself.unite(withItself);
        EXPECT_EQ(withItself.changedParagraphIdentifiers(), expected) << c.name;
        // A mark one name short is another mark.
        QSet<QString> fewer = expected;
        // The first step of each case begins at 0, so p0 is present and its removal does make the
        // set smaller.
        fewer.remove(QStringLiteral("p0"));
        EXPECT_NE(grown, Mutation::changed(fewer)) << c.name;
        EXPECT_NE(grown, Mutation::allChanged()) << c.name;
    }
}

TEST(SectionCirculationTests, AKeptLargeMarkStaysAsItWasWhenACopyGrows) {
    SectionCirculation circulation;
    // One name over the chunk size, which is the case where a copy and its source may share a
    // large set.
    const QSet<QString> first = sectionCirculationNames(0, int(Mutation::sealedChunkSize) + 1);
    circulation.mutate(Mutation::changed(first), Stage::controllerCurrent, Stage::controllerBase);
    const Mutation kept = *circulation.mutation(Stage::controllerCurrent, Stage::controllerBase);
    circulation.mutate(Mutation::changed({QStringLiteral("extra")}), Stage::controllerCurrent, Stage::controllerBase);
    // p1 to p4 are in the mark already, so "extra" is the only name that the two later marks add.
    circulation.mutate(Mutation::changed(sectionCirculationNames(1, 5)), Stage::controllerCurrent, Stage::controllerBase);
    // The mark was copied out before the others arrived. It has to keep its names although the
    // circulation went on uniting into its own.
    EXPECT_EQ(kept.changedParagraphIdentifiers(), first);
    QSet<QString> grown = first;
    grown.insert(QStringLiteral("extra"));
    EXPECT_EQ(circulation.mutation(Stage::controllerCurrent, Stage::controllerBase)->changedParagraphIdentifiers(), grown);
}

TEST(SectionCirculationTests, MarksAccumulateAndUnchangedIsNoChange) {
    SectionCirculation circulation;
    circulation.mutate(Mutation::unchanged(), Stage::view, Stage::controllerCurrent);
    // Unchanged does leave an entry on the pathway, so having a mark and being mutated are
    // different questions. The count of one below is the population mark every new circulation
    // has.
    EXPECT_TRUE(circulation.mutation(Stage::view, Stage::controllerCurrent).has_value());
    EXPECT_FALSE(circulation.isMutated(Stage::view, Stage::controllerCurrent));
    EXPECT_EQ(circulation.mutationsWithChanges().size(), 1);

    circulation.mutate(Mutation::propertyChanged(), Stage::view, Stage::controllerCurrent);
    circulation.mutate(Mutation::changed({"p1"}), Stage::view, Stage::controllerCurrent);
    EXPECT_EQ(circulation.mutation(Stage::view, Stage::controllerCurrent), Mutation::changed({"p1"}));

    // An empty set differs from unchanged: the pathway counts as mutated, though no paragraph can
    // be named and there are no text changes.
    circulation.mutate(Mutation::changed({}), Stage::databaseCache, Stage::disk);
    EXPECT_TRUE(circulation.isMutated(Stage::databaseCache, Stage::disk)) << "an empty change still counts";
    EXPECT_FALSE(Mutation::changed({}).hasTextChanges());
}

TEST(SectionCirculationTests, MutationParagraphSets) {
    // No value means that the paragraphs cannot be listed because all are affected. A caller must
    // not treat it like the empty set, which stands for no paragraph at all.
    EXPECT_EQ(Mutation::allChanged().changedParagraphIdentifiers(), std::nullopt);
    EXPECT_EQ(Mutation::unchanged().changedParagraphIdentifiers(), QSet<QString>());
    EXPECT_EQ(Mutation::propertyChanged().changedParagraphIdentifiers(), QSet<QString>());
    EXPECT_EQ(Mutation::changed({"a"}).changedParagraphIdentifiers(), QSet<QString>({"a"}));
    EXPECT_TRUE(Mutation::changed({"a"}).hasTextChanges());
}

TEST(SectionCirculationTests, StagesAndPathways) {
    // The first argument carries nothing but the enum's type, since a return type alone cannot
    // select an overload.
    EXPECT_EQ(fromRawValue(std::type_identity<Stage>(), "controllerBase"), Stage::controllerBase);
    // The raw value is "view", and the lookup minds the case.
    EXPECT_EQ(fromRawValue(std::type_identity<Stage>(), "View"), std::nullopt);
    EXPECT_EQ(path(Stage::controllerCurrent, Stage::view).debugDescription(),
              QStringLiteral("Pathway: controllerCurrent --> view"));
    EXPECT_EQ(SectionCirculation::allowedPathways().size(), 6);
    EXPECT_EQ(SectionCirculation::pathwaysWhichMayContainUncommittedChanges().size(), 3);
    // The way from the database cache to the disk tells the two sets apart: a change there has
    // been committed but not yet saved.
    EXPECT_TRUE(SectionCirculation::pathwaysWhichMayContainUnsavedChanges().contains(
        path(Stage::databaseCache, Stage::disk)));
    EXPECT_FALSE(SectionCirculation::pathwaysWhichMayContainUncommittedChanges().contains(
        path(Stage::databaseCache, Stage::disk)));
}
