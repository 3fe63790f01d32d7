/*
 * Pins down how history snapshots compare, which note they lead back to and how tolerant the
 * reading of their stored form is. The snapshots are built from property dictionaries, so each
 * test also passes through the reader. Two comparisons matter: equality, which ignores the
 * timestamp, and similarity, which lets the scroll offset differ by less than 200 points but needs
 * a scroll location.
 */
#include "DataSources/History/HistorySnapshot.h"

#include <gtest/gtest.h>
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"
#include "Support/TestSupport.h"

using ondrix::CompoundFilter;
using ondrix::HistorySnapshot;
using ondrix::SectionListScrollLocation;
using ondrix::SectionListViewState;
using ondrix::SectionTextSelectionState;

namespace {

using testsupport::s;

// The filter has no members, so two of these differ by name alone.
QVariantMap namedFilter(const char *name) {
    return CompoundFilter(ondrix::FilterOperator::and_, {}, s(name)).propertyDictionary();
}

QVariantMap scrolled(const char *top, double offset) {
    SectionListViewState state;
    state.setScrollLocation(SectionListScrollLocation(s(top), offset));
    return state.propertyDictionary();
}

// A missing argument leaves its key out of the dictionary. That differs from passing an empty map,
// which stores a view state with nothing in it.
HistorySnapshot snapshot(QStringList sidebar, std::optional<QVariantMap> viewState,
                         std::optional<QVariantMap> search = std::nullopt) {
    QVariantMap dictionary{{s("selectedSidebarItemIdentifiers"), sidebar}};
    if (search)
        dictionary.insert(s("searchFilterProperties"), *search);
    if (viewState)
        dictionary.insert(s("sectionListViewStateProperties"), *viewState);
    return HistorySnapshot::withPropertyDictionary(dictionary);
}

} // namespace

TEST(HistorySnapshotTests, EqualityAndSimilarity) {
    // The offset of 100 is the reference for the table: 299.9 lies 199.9 away and is still
    // similar, while 300.0 lies exactly 200 away and is not.
    const HistorySnapshot base = snapshot({s("a"), s("b")}, scrolled("n", 100), namedFilter("f"));
    // An unknown entry in a stored filter vanishes when the filter is read, so
    // the filters are the same filter.
    QVariantMap searchWithExtraEntry = namedFilter("f");
    searchWithExtraEntry.insert(s("unknownEntry"), 1);
    const struct {
        const char *name;
        HistorySnapshot other;
        bool equal;
        bool similar;
    } cases[] = {
        {"same state", snapshot({s("a"), s("b")}, scrolled("n", 100), namedFilter("f")), true, true},
        {"filter equal once read", snapshot({s("a"), s("b")}, scrolled("n", 100), searchWithExtraEntry), true, true},
        {"sidebar in another order", snapshot({s("b"), s("a")}, scrolled("n", 100), namedFilter("f")), false, false},
        {"other filter", snapshot({s("a"), s("b")}, scrolled("n", 100), namedFilter("g")), false, false},
        {"no filter", snapshot({s("a"), s("b")}, scrolled("n", 100)), false, false},
        {"199.9 apart", snapshot({s("a"), s("b")}, scrolled("n", 299.9), namedFilter("f")), false, true},
        {"200.0 apart", snapshot({s("a"), s("b")}, scrolled("n", 300.0), namedFilter("f")), false, false},
        {"other top note", snapshot({s("a"), s("b")}, scrolled("m", 100), namedFilter("f")), false, false},
        {"no view state", snapshot({s("a"), s("b")}, std::nullopt, namedFilter("f")), false, false},
        {"no scroll location", snapshot({s("a"), s("b")}, QVariantMap{}, namedFilter("f")), false, false},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(base == testCase.other, testCase.equal) << testCase.name;
        EXPECT_EQ(base.isSimilar(testCase.other), testCase.similar) << testCase.name;
        // Similarity is asked in both directions, since it must not depend on which snapshot is
        // the older one.
        EXPECT_EQ(testCase.other.isSimilar(base), testCase.similar) << testCase.name;
    }
}

TEST(HistorySnapshotTests, WithoutAScrollLocationASnapshotIsNotEvenSimilarToItself) {
    // There are two ways to lack a scroll location: no view state at all, and a view state that
    // holds none.
    for (const auto &viewState : {std::optional<QVariantMap>(), std::optional<QVariantMap>(QVariantMap{})}) {
        const HistorySnapshot lone = snapshot({s("a")}, viewState);
        EXPECT_EQ(lone, lone);
        // With no offset to measure from, similarity is refused even between equal snapshots, so
        // equality does not imply similarity.
        EXPECT_FALSE(lone.isSimilar(lone));
    }
}

TEST(HistorySnapshotTests, TimestampsTakeNoPartInEquality) {
    HistorySnapshot first = snapshot({s("a")}, scrolled("n", 1));
    HistorySnapshot later = first;
    // A copy keeps the timestamp, so the difference has to be made by hand.
    later.setTimestamp(first.timestamp() + 60);
    EXPECT_EQ(first, later);
    // Undo's view states compare the same way: the same state saved twice is one view.
    const ondrix::ViewStateSnapshot undoFirst({s("a")}, namedFilter("f"), std::nullopt, scrolled("n", 1));
    ondrix::ViewStateSnapshot undoLater = undoFirst;
    undoLater.setTimestamp(undoFirst.timestamp() + 60);
    EXPECT_EQ(undoFirst, undoLater);
}

TEST(HistorySnapshotTests, TheTargetNoteIsTheTextSelectionsElseTheTopNote) {
    // The two notes carry different names, so the result shows which source was used. With both
    // present, the text selection's "editing" wins over the scroll location's "top".
    SectionListViewState both;
    both.setScrollLocation(SectionListScrollLocation(s("top"), 0));
    both.setSectionTextSelectionState(SectionTextSelectionState{s("editing"), platform::Range(0, 1)});
    SectionListViewState scrollOnly;
    scrollOnly.setScrollLocation(SectionListScrollLocation(s("top"), 0));
    const struct { std::optional<QVariantMap> viewState; std::optional<QString> expected; } cases[] = {
        {both.propertyDictionary(), s("editing")},
        {scrollOnly.propertyDictionary(), s("top")},
        {QVariantMap{}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(snapshot({}, testCase.viewState).targetSectionIdentifier(), testCase.expected);
}

TEST(HistorySnapshotTests, StoredFormRoundTripsAndWrongShapesReadAsAbsent) {
    const HistorySnapshot original = snapshot({s("a")}, scrolled("n", 5), namedFilter("f"));
    const HistorySnapshot read = HistorySnapshot::withPropertyDictionary(original.propertyDictionary());
    EXPECT_EQ(read, original);
    // Equality would not notice a lost timestamp, so it is compared on its own.
    EXPECT_EQ(read.timestamp(), original.timestamp());

    const HistorySnapshot odd = HistorySnapshot::withPropertyDictionary(
        {{s("selectedSidebarItemIdentifiers"), QVariantList{s("a"), 3, QVariantMap{}}},
         {s("searchFilterProperties"), s("x")},
         {s("contentFilterProperties"), QVariantList{}},
         {s("sectionListViewStateProperties"), 4},
         {s("timestamp"), s("yesterday")}});
    // The list is filtered entry by entry: the string stays, while the number and the map are
    // dropped and not converted to text.
    EXPECT_EQ(odd.selectedSidebarItemIdentifiers(), QStringList{s("a")});
    // A filter or view state of the wrong type reads as absent without spoiling the rest of the
    // snapshot, and a timestamp that is not a number reads as 0.
    EXPECT_FALSE(odd.searchFilterProperties());
    EXPECT_FALSE(odd.contentFilterProperties());
    EXPECT_FALSE(odd.sectionListViewState());
    EXPECT_EQ(odd.timestamp(), 0);
}
