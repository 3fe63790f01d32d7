/*
 * Checks, with tables of small cases, which section and row changes turn one list of groups into
 * another, and when two groups count as equal. A case spells its groups as short strings, and a
 * shared row store turns them into group objects, so a note found in both lists is the same row
 * object in both. The diff is built from the two lists and its change sets are compared with the
 * expected ones. Equality is tested apart, since it depends on which row objects a group holds.
 */
#include "DataSources/SectionList/GroupViewModelDiff.h"

#include <QHash>
#include <gtest/gtest.h>
#include "DataSources/SectionList/SectionListItemGroupViewModel.h"

using ondrix::GroupViewModelDiff;
using ondrix::SectionListItemGroupViewModel;
using ondrix::SectionListItemViewModelPtr;
using orvex::IndexPath;

namespace {

// Rows are shared between the lists of one test, as a list view's model
// keeps its row objects across updates.
class Rows {
public:
    SectionListItemViewModelPtr operator()(const QString &note) {
        // operator[] inserts a null pointer for a note not seen before, and the reference lets the
        // next step fill that entry in place, so a later request for the note gets the same
        // object.
        auto &row = m_rows[note];
        if (!row)
            row = std::make_shared<ondrix::SectionListItemViewModel>(note);
        return row;
    }

private:
    QHash<QString, SectionListItemViewModelPtr> m_rows;
};

// "a:xy" is group a with the notes x and y.
QList<SectionListItemGroupViewModel> groups(Rows &rows, const QStringList &descriptions) {
    QList<SectionListItemGroupViewModel> result;
    for (const QString &description : descriptions) {
        // Without a colon, value(1) below yields an empty string, which makes a group with no
        // rows.
        const QStringList parts = description.split(u':');
        QList<SectionListItemViewModelPtr> items;
        for (const QChar note : parts.value(1))
            items.append(rows(QString(note)));
        result.append(SectionListItemGroupViewModel(parts.at(0), parts.at(0), std::nullopt, false, false, items));
    }
    return result;
}

} // namespace

TEST(GroupViewModelDiffTests, SectionsAndRowsChangeAsAListViewAppliesThem) {
    using Move = GroupViewModelDiff::Move;
    using PathMove = GroupViewModelDiff::IndexPathMove;
    // Deletions and move origins count positions in the old list, insertions and move targets in
    // the new one; forItem takes the item before the section. From "a:xy" to "a:yw", x leaves old
    // item 0 and w arrives at new item 1, while y, which only slides up, is not reported. A row
    // that changes group is a deletion plus an insertion, even when moves are inferred.
    const struct {
        const char *name;
        QStringList from, to;
        bool inferMoves;
        orvex::IndexSet sectionsToInsert, sectionsToDelete;
        std::vector<Move> sectionsToMove;
        std::vector<IndexPath> indicesToInsert, indicesToDelete;
        std::vector<PathMove> indicesToMove;
    } cases[] = {
        {"identical", {"a:xy", "b:z"}, {"a:xy", "b:z"}, true, {}, {}, {}, {}, {}, {}},
        {"rows change inside a kept group", {"a:xy", "b:z"}, {"a:yw", "b:z"}, true, {}, {}, {},
         {IndexPath::forItem(1, 0)}, {IndexPath::forItem(0, 0)}, {}},
        {"group moved, inferred", {"a:x", "b:y", "c:z"}, {"b:y", "c:z", "a:x"}, true, {}, {}, {{0, 2}}, {}, {}, {}},
        {"group moved, not inferred", {"a:x", "b:y", "c:z"}, {"b:y", "c:z", "a:x"}, false, {2}, {0}, {}, {}, {}, {}},
        {"row moved inside a moved group", {"a:xy", "b:z"}, {"b:z", "a:yx"}, true, {}, {}, {{0, 1}}, {}, {},
         {{IndexPath::forItem(0, 0), IndexPath::forItem(1, 1)}}},
        {"row changes group", {"a:xy", "b:z"}, {"a:y", "b:zx"}, true, {}, {}, {},
         {IndexPath::forItem(1, 1)}, {IndexPath::forItem(0, 0)}, {}},
        {"from nothing", {}, {"a:x", "b:y"}, true, {0, 1}, {}, {}, {}, {}, {}},
        {"to nothing", {"a:x", "b:y"}, {}, true, {}, {0, 1}, {}, {}, {}, {}},
    };
    for (const auto &testCase : cases) {
        Rows rows;
        // Both lists must draw on the same Rows, or the notes they have in common would be
        // different objects.
        const GroupViewModelDiff diff(groups(rows, testCase.from), groups(rows, testCase.to), testCase.inferMoves);
        EXPECT_EQ(diff.sectionsToInsert(), testCase.sectionsToInsert) << testCase.name;
        EXPECT_EQ(diff.sectionsToDelete(), testCase.sectionsToDelete) << testCase.name;
        EXPECT_EQ(diff.sectionsToMove(), testCase.sectionsToMove) << testCase.name;
        EXPECT_EQ(diff.indicesToInsert(), testCase.indicesToInsert) << testCase.name;
        EXPECT_EQ(diff.indicesToDelete(), testCase.indicesToDelete) << testCase.name;
        EXPECT_EQ(diff.indicesToMove(), testCase.indicesToMove) << testCase.name;
        EXPECT_EQ(diff.isEmpty(), QString(testCase.name) == "identical") << testCase.name;
    }
}

TEST(GroupViewModelDiffTests, GroupsCompareByIdentityOfRowsNotByMarks) {
    Rows rows;
    const ondrix::Category work(QStringLiteral("work"), QStringLiteral("Work"));
    const auto base = SectionListItemGroupViewModel("g", "G", work, false, false, {rows("x")});
    const struct { const char *name; SectionListItemGroupViewModel other; bool equal; } cases[] = {
        {"archived and trashed", SectionListItemGroupViewModel("g", "G", work, true, true, {rows("x")}), true},
        {"same category identifier",
         SectionListItemGroupViewModel("g", "G", ondrix::Category(QStringLiteral("work"), "Other name"), false, false,
                                       {rows("x")}),
         true},
        {"no category", SectionListItemGroupViewModel("g", "G", std::nullopt, false, false, {rows("x")}), false},
        {"renamed", SectionListItemGroupViewModel("g", "H", work, false, false, {rows("x")}), false},
        {"another row object for the note",
         SectionListItemGroupViewModel("g", "G", work, false, false,
                                       {std::make_shared<ondrix::SectionListItemViewModel>("x")}),
         false},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(base == testCase.other, testCase.equal) << testCase.name;
        // The hash has to agree for the equal pairs; it agrees for the unequal ones too, so name,
        // category and row objects do not show in it.
        EXPECT_EQ(qHash(base), qHash(testCase.other)) << testCase.name;
    }
}
