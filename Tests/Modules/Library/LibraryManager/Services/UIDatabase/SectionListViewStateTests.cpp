/*
 * Exercises how the view state of a section list turns into a property dictionary and back, and
 * what its equality compares. A state made by fullState() goes through propertyDictionary() and
 * withPropertyDictionary(), or a hand-made dictionary goes straight into the latter to show what
 * malformed entries become. A bad entry costs only the part that depends on it, and reading still
 * yields a state. Equality leaves the two text selections out, so tests that care about them
 * compare them separately.
 */
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"

#include <QVariantList>
#include <gtest/gtest.h>
#include <limits>
#include "Support/TestSupport.h"

using ondrix::SectionListScrollLocation;
using ondrix::SectionListViewState;
using ondrix::SectionTextSelectionState;
using ondrix::SelectedSectionViewState;

namespace {

using testsupport::s;

// Both text selections lie in section "a" because the stored form has one section identifier for
// the two ranges. A selection in another section would not survive the round trip that several
// tests start from.
SectionListViewState fullState() {
    return SectionListViewState(SectionListScrollLocation(s("top"), 12.5),
                                {SelectedSectionViewState(s("a"), true), SelectedSectionViewState(s("b"), false)},
                                SectionTextSelectionState{s("a"), platform::Range(3, 4)},
                                SectionTextSelectionState{s("a"), platform::Range(1, 0)});
}

} // namespace

TEST(SectionListViewStateTests, RoundTripsThroughItsStoredForm) {
    const SectionListViewState state = fullState();
    const QVariantMap dictionary = state.propertyDictionary();
    // The ranges are stored as text in the form {location, length}, so the exact spelling, with a
    // space after the comma, is part of the stored format.
    EXPECT_EQ(dictionary.value(s("textEditingSelectionRange")), s("{3, 4}"));
    EXPECT_EQ(dictionary.value(s("textEditingSelectionRangeBeginningEdit")), s("{1, 0}"));
    const SectionListViewState read = SectionListViewState::withPropertyDictionary(dictionary);
    // This passes even if the text selections are lost, since equality ignores them. The two
    // selection checks below are what cover them.
    EXPECT_EQ(read, state);
    EXPECT_EQ(read.selectedSectionIdentifiers(), (QStringList{s("a"), s("b")}));
    EXPECT_EQ(read.sectionTextSelectionState(), state.sectionTextSelectionState());
    EXPECT_EQ(read.sectionTextSelectionStateWhenBeginningEdit(), state.sectionTextSelectionStateWhenBeginningEdit());
}

TEST(SectionListViewStateTests, TextSelectionsReadOnlyFromWellFormedEntries) {
    using Selection = std::optional<SectionTextSelectionState>;
    const Selection inA = SectionTextSelectionState{s("a"), platform::Range(3, 4)};
    const Selection beginningInA = SectionTextSelectionState{s("a"), platform::Range(1, 0)};
    // Each case names the selections expected from one dictionary. The identifier is shared, so
    // without it, or with a number in its place, both selections are absent. The ranges are read
    // independently: "{3, x}" loses the current selection and still leaves {1, 0} for the
    // beginning, while a beginning range of 7 leaves {3, 4} as the current one. The first case
    // also shows that "{1,0}" without a space is readable.
    const struct { const char *name; QVariantMap dictionary; Selection current; Selection beginning; } cases[] = {
        {"both", {{s("textEditingSectionIdentifier"), s("a")}, {s("textEditingSelectionRange"), s("{3, 4}")},
                  {s("textEditingSelectionRangeBeginningEdit"), s("{1,0}")}}, inA, beginningInA},
        {"no identifier", {{s("textEditingSelectionRange"), s("{3, 4}")},
                           {s("textEditingSelectionRangeBeginningEdit"), s("{1, 0}")}}, std::nullopt, std::nullopt},
        {"current range unreadable", {{s("textEditingSectionIdentifier"), s("a")},
                                      {s("textEditingSelectionRange"), s("{3, x}")},
                                      {s("textEditingSelectionRangeBeginningEdit"), s("{1, 0}")}},
         std::nullopt, beginningInA},
        {"beginning range unreadable", {{s("textEditingSectionIdentifier"), s("a")},
                                        {s("textEditingSelectionRange"), s("{3, 4}")},
                                        {s("textEditingSelectionRangeBeginningEdit"), 7}}, inA, std::nullopt},
        {"identifier not a text", {{s("textEditingSectionIdentifier"), 5}, {s("textEditingSelectionRange"), s("{3, 4}")}},
         std::nullopt, std::nullopt},
    };
    for (const auto &testCase : cases) {
        const auto state = SectionListViewState::withPropertyDictionary(testCase.dictionary);
        EXPECT_EQ(state.sectionTextSelectionState(), testCase.current) << testCase.name;
        EXPECT_EQ(state.sectionTextSelectionStateWhenBeginningEdit(), testCase.beginning) << testCase.name;
    }
}

TEST(SectionListViewStateTests, TheBeginningOfAnEditInAnotherNoteReadsBackInTheCurrentNote) {
    SectionListViewState state = fullState();
    // The range {9, 1} is kept but its section "other" has no place in the dictionary. On reading
    // it is paired with the one stored identifier, "a", which comes from the current text
    // selection.
    state.setSectionTextSelectionStateWhenBeginningEdit(SectionTextSelectionState{s("other"), platform::Range(9, 1)});
    const auto read = SectionListViewState::withPropertyDictionary(state.propertyDictionary());
    EXPECT_EQ(read.sectionTextSelectionStateWhenBeginningEdit(),
              (SectionTextSelectionState{s("a"), platform::Range(9, 1)}));
}

TEST(SectionListViewStateTests, EqualityLooksAtScrollingAndTheSetOfSelectedNotesOnly) {
    const SectionListViewState base = fullState();
    SectionListViewState otherTextSelection = base;
    otherTextSelection.setSectionTextSelectionState(std::nullopt);
    otherTextSelection.setSectionTextSelectionStateWhenBeginningEdit(std::nullopt);
    SectionListViewState reordered = base;
    // The same two entries in the opposite order must stay equal to the base, so the selection is
    // compared without regard to order.
    reordered.setSelectedSectionViewStates({SelectedSectionViewState(s("b"), false), SelectedSectionViewState(s("a"), true)});
    SectionListViewState scrolledALittle = base;
    // The offset differs by one ten-millionth and still counts as different, so offsets are not
    // compared with a tolerance of that size.
    scrolledALittle.setScrollLocation(SectionListScrollLocation(s("top"), 12.5000001));
    SectionListViewState noScroll = base;
    noScroll.setScrollLocation(std::nullopt);
    SectionListViewState textFlag = base;
    // The flag belongs to the identity of an entry: "a" with true and "a" with false are different
    // members, so the sets differ although the identifiers match.
    textFlag.setSelectedSectionViewStates({SelectedSectionViewState(s("a"), false), SelectedSectionViewState(s("b"), false)});

    EXPECT_EQ(otherTextSelection, base);
    EXPECT_EQ(reordered, base);
    EXPECT_NE(scrolledALittle, base);
    EXPECT_NE(noScroll, base);
    EXPECT_NE(textFlag, base);
}

TEST(SectionListViewStateTests, OneNoteMaySitInTheSetWithAndWithoutItsText) {
    SectionListViewState state;
    // Entries are told apart by identifier and flag together. Of the three given here the third
    // repeats the first, which leaves two: "a" with true and "a" with false.
    state.setSelectedSectionViewStates({SelectedSectionViewState(s("a"), true), SelectedSectionViewState(s("a"), false),
                                        SelectedSectionViewState(s("a"), true)});
    EXPECT_EQ(state.selectedSectionViewStates().size(), 2);
    EXPECT_EQ(SectionListViewState::withPropertyDictionary(state.propertyDictionary()), state);
}

TEST(SectionListViewStateTests, EntriesOfTheWrongShapeReadAsAbsent) {
    const QVariantMap dictionary{
        {s("scrollLocation"), s("not a dictionary")},
        {s("selectedSectionViewStates"),
         QVariantList{3, s("x"), QVariantMap{{s("sectionIdentifier"), s("a")}, {s("textIsSelected"), s("yes")}}}},
    };
    const auto state = SectionListViewState::withPropertyDictionary(dictionary);
    EXPECT_FALSE(state.scrollLocation());
    ASSERT_EQ(state.selectedSectionViewStates().size(), 1);
    EXPECT_EQ(state.selectedSectionViewStates().front(), SelectedSectionViewState(s("a"), false));

    // The offset "12" is text and is not converted to a number, and the list is not accepted as an
    // identifier, so the result equals a default location.
    const auto location = SectionListScrollLocation::withPropertyDictionary(
        {{s("topSectionIdentifier"), QVariantList{}}, {s("offsetFromTopOfVisibleRect"), s("12")}});
    EXPECT_EQ(location, SectionListScrollLocation());
}

TEST(SectionListViewStateTests, OffsetsThatAreNotFiniteReadAsAbsent) {
    for (const double offset : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const auto location = SectionListScrollLocation::withPropertyDictionary(
            {{s("topSectionIdentifier"), s("n")}, {s("offsetFromTopOfVisibleRect"), offset}});
        // The identifier "n" is kept and only the offset falls back, to 0.
        EXPECT_EQ(location, SectionListScrollLocation(s("n"), 0));
        // NaN is unequal to itself, so a NaN offset that got through could make a location differ
        // from itself and a state never compare equal to its own copy.
        EXPECT_EQ(location, location);
    }
}
