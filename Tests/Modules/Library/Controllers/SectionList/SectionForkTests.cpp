/*
 * Drives a SectionFork through the states its two branches can bring about and checks what merging
 * gives in each. A fork starts from a common ancestor, and setOwn and setCounterpart then place or
 * clear a branch. The state follows from which branches differ from the ancestor: none is
 * resolved, one is unforked, two are conflicting. mergedSection answers a new fork together with
 * the paragraphs own has to take over, and the fixture's two-paragraph ancestor is the base for
 * each test.
 */
#include <gtest/gtest.h>
#include "Controllers/SectionList/SectionFork.h"
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Merging/ListMerge.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "Platform/Values/AttributedString.h"

using namespace ondrix;
using sectioncontrollertest::paragraph;
using Branch = SectionFork::Branch;
using State = SectionFork::State;

namespace {

Section note(const QList<Paragraph> &paragraphs, const QString &title = "Title") {
    Section section;
    section.setIdentifier("N1");
    section.setTitle(title);
    section.setParagraphs(paragraphs);
    return section;
}

class SectionForkTests : public ::testing::Test {
protected:
    Section ancestor = note({paragraph("a", "one", 0), paragraph("b", "two", 1)});
};

} // namespace

TEST_F(SectionForkTests, StateFollowsTheBranches) {
    SectionFork fork(ancestor);
    EXPECT_EQ(fork.state(), State::resolved());
    EXPECT_EQ(fork.fastForward(), ancestor);
    // A branch that was never set reads as the ancestor, so callers get a section either way.
    EXPECT_EQ(fork.section(Branch::counterpart), ancestor);

    fork.setOwn(ancestor);
    EXPECT_EQ(fork.state(), State::resolved()) << "an equal copy is no change";

    Section own = ancestor;
    own.setTitle("Own");
    fork.setOwn(own);
    EXPECT_EQ(fork.state(), State::unforked(Branch::own));
    Section other = ancestor;
    other.setTitle("Other");
    fork.setCounterpart(other);
    EXPECT_EQ(fork.state(), State::conflicting());
    EXPECT_EQ(fork.fastForward(), std::nullopt);
    // Clearing own takes the fork out of the conflict: only the counterpart still differs, so
    // fast-forwarding is possible again and gives that side.
    fork.setOwn(std::nullopt);
    EXPECT_EQ(fork.state(), State::unforked(Branch::counterpart));
    EXPECT_EQ(fork.fastForward(), other);
}

TEST_F(SectionForkTests, OneSidedMergeFastForwardsAndTellsWhoWon) {
    // Own edits paragraph a and drops b, so one merge covers both a changed and a removed
    // paragraph.
    Section own = note({paragraph("a", "one!", 0)});
    SectionFork ownFork(ancestor);
    ownFork.setOwn(own);
    orvex::MergeContext context;
    const auto ownResult = ownFork.mergedSection(&context, std::nullopt);
    EXPECT_EQ(ownResult.fork->commonAncestor(), own.removingTemporaryAttributes());
    EXPECT_EQ(ownResult.fork->own(), own);
    EXPECT_EQ(ownResult.fork->state(), State::resolved());
    // An empty set and no set mean different things: own won here and has nothing to take over,
    // while the counterpart's win below gives nullopt.
    EXPECT_EQ(ownResult.ownChangedParagraphs, QSet<QString>());
    EXPECT_EQ(context.orphans().size(), 1) << "paragraph b is gone and handed to the context";

    SectionFork counterpartFork(ancestor);
    counterpartFork.setCounterpart(own);
    const auto counterpartResult = counterpartFork.mergedSection(nullptr, std::nullopt);
    EXPECT_EQ(counterpartResult.ownChangedParagraphs, std::nullopt);
    EXPECT_EQ(counterpartResult.fork->own(), own);
}

TEST_F(SectionForkTests, BothSidesMergeThreeWay) {
    Section own = note({paragraph("a", "one, edited here", 0), paragraph("b", "two", 1)});
    Section other = note({paragraph("a", "one", 0), paragraph("b", "two, edited there", 1)});
    SectionFork fork(ancestor);
    fork.setOwn(own);
    fork.setCounterpart(other);
    // The first set names what own changed and the second what the counterpart changed, matching
    // the edits above: a here, b there.
    const auto result = fork.mergedSection(nullptr, orvex::BranchChanges{{"a"}, {"b"}});
    ASSERT_TRUE(result.fork->own().has_value());
    const QList<Paragraph> merged = result.fork->own()->paragraphs();
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged.at(0).contentText().string(), QStringLiteral("one, edited here"));
    EXPECT_EQ(merged.at(1).contentText().string(), QStringLiteral("two, edited there"));
    EXPECT_EQ(result.fork->state(), State::resolved());
    ASSERT_TRUE(result.ownChangedParagraphs.has_value());
    EXPECT_TRUE(result.ownChangedParagraphs->contains("b")) << "own must take over the counterpart's paragraph";

    // A fork without branches merges to its ancestor and still has no own branch, unlike the
    // one-sided merge, which fills own in.
    const auto resolved = SectionFork(ancestor).mergedSection(nullptr, std::nullopt);
    EXPECT_EQ(resolved.fork->commonAncestor(), ancestor);
    EXPECT_FALSE(resolved.fork->own().has_value());
}
