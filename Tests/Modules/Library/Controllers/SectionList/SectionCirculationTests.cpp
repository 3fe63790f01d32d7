#include <gtest/gtest.h>
#include "Controllers/SectionList/SectionCirculation.h"

using namespace ondrix;
using Stage = SectionCirculation::Stage;
using Mutation = SectionCirculation::Mutation;

TEST(SectionCirculationTests, NewCirculationAsksForAFullPopulationOnly) {
    SectionCirculation circulation;
    ASSERT_EQ(circulation.mutationsByPathway().size(), 1);
    EXPECT_EQ(circulation.mutation(Stage::controllerCurrent, Stage::view), Mutation::allChanged());
    EXPECT_EQ(circulation.mutationsWithChanges().size(), 1);

    SectionCirculation copy = SectionCirculation::copying(circulation);
    copy.removeMutation(Stage::controllerCurrent, Stage::view);
    EXPECT_TRUE(SectionCirculation::copying(copy).mutationsByPathway().isEmpty()) << "a copy adds no mark";
    circulation.mutate(Mutation::propertyChanged(), Stage::disk, Stage::controllerBase);
    circulation.reset();
    EXPECT_EQ(circulation.mutationsByPathway().size(), 1);
}

TEST(SectionCirculationTests, UnionFollowsItsTable) {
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
        Mutation inPlace = c.left;
        inPlace.unite(c.right);
        EXPECT_EQ(inPlace, c.expected) << "in place: " << c.left.description().toStdString();
        inPlace = c.right;
        inPlace.unite(c.left);
        EXPECT_EQ(inPlace, c.expected) << "in place, symmetric";
    }
    // Uniting in place leaves a copy taken before as it was.
    const Mutation before = Mutation::changed({"p1", "p2", "p3"});
    Mutation grown = before;
    grown.unite(Mutation::changed({"p9"}));
    EXPECT_EQ(before, Mutation::changed({"p1", "p2", "p3"}));
    EXPECT_EQ(grown, Mutation::changed({"p1", "p2", "p3", "p9"}));
}

TEST(SectionCirculationTests, MarksAccumulateAndUnchangedIsNoChange) {
    SectionCirculation circulation;
    circulation.mutate(Mutation::unchanged(), Stage::view, Stage::controllerCurrent);
    EXPECT_TRUE(circulation.mutation(Stage::view, Stage::controllerCurrent).has_value());
    EXPECT_FALSE(circulation.isMutated(Stage::view, Stage::controllerCurrent));
    EXPECT_EQ(circulation.mutationsWithChanges().size(), 1);

    circulation.mutate(Mutation::propertyChanged(), Stage::view, Stage::controllerCurrent);
    circulation.mutate(Mutation::changed({"p1"}), Stage::view, Stage::controllerCurrent);
    EXPECT_EQ(circulation.mutation(Stage::view, Stage::controllerCurrent), Mutation::changed({"p1"}));

    circulation.mutate(Mutation::changed({}), Stage::databaseCache, Stage::disk);
    EXPECT_TRUE(circulation.isMutated(Stage::databaseCache, Stage::disk)) << "an empty change still counts";
    EXPECT_FALSE(Mutation::changed({}).hasTextChanges());
}

TEST(SectionCirculationTests, MutationParagraphSets) {
    EXPECT_EQ(Mutation::allChanged().changedParagraphIdentifiers(), std::nullopt);
    EXPECT_EQ(Mutation::unchanged().changedParagraphIdentifiers(), QSet<QString>());
    EXPECT_EQ(Mutation::propertyChanged().changedParagraphIdentifiers(), QSet<QString>());
    EXPECT_EQ(Mutation::changed({"a"}).changedParagraphIdentifiers(), QSet<QString>({"a"}));
    EXPECT_TRUE(Mutation::changed({"a"}).hasTextChanges());
}

TEST(SectionCirculationTests, StagesAndPathways) {
    EXPECT_EQ(fromRawValue(std::type_identity<Stage>(), "controllerBase"), Stage::controllerBase);
    EXPECT_EQ(fromRawValue(std::type_identity<Stage>(), "View"), std::nullopt);
    EXPECT_EQ(path(Stage::controllerCurrent, Stage::view).debugDescription(),
              QStringLiteral("Pathway: controllerCurrent --> view"));
    EXPECT_EQ(SectionCirculation::allowedPathways().size(), 6);
    EXPECT_EQ(SectionCirculation::pathwaysWhichMayContainUncommittedChanges().size(), 3);
    EXPECT_TRUE(SectionCirculation::pathwaysWhichMayContainUnsavedChanges().contains(
        path(Stage::databaseCache, Stage::disk)));
    EXPECT_FALSE(SectionCirculation::pathwaysWhichMayContainUncommittedChanges().contains(
        path(Stage::databaseCache, Stage::disk)));
}
