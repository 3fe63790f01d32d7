/*
 * Checks how a sidebar tree is flattened into display rows and how those rows compare.
 * createRows() walks the roots and asks a callback whether a node is collapsed; the first test
 * feeds it a table of trees and records both the rows and the questions. The second test covers
 * equality, hashing and group rows, which depend on the row kind together with the item.
 */
#include "DataSources/Sidebar/SidebarItemRow.h"

#include <gtest/gtest.h>
#include <QSet>
#include "DataSources/Sidebar/SidebarItem.h"

using namespace ondrix;

namespace {

SidebarItemPtr rowNode(const char *identifier, SidebarItemType::Kind kind, bool hidden = false,
                    QList<SidebarItemPtr> children = {}) {
    auto item = SidebarItem::create();
    item->setIdentifier(QString::fromLatin1(identifier));
    item->setType(SidebarItemType::plain(kind));
    item->setIsHidden(hidden);
    item->setChildren(children);
    return item;
}

/// "h:id", "i:id", "a:id", "p:id".
QStringList describe(const QList<SidebarItemRow> &rows) {
    // Indexed by int(row.kind()), so the order must follow the enumerators: header, item, archive,
    // placeholder. A new kind needs a prefix here too.
    static const char *const prefixes[] = {"h:", "i:", "a:", "p:"};
    QStringList result;
    for (const SidebarItemRow &row : rows)
        result.append(QString::fromLatin1(prefixes[int(row.kind())]) + row.sidebarItem()->identifier());
    return result;
}

using K = SidebarItemType::Kind;

} // namespace

TEST(SidebarItemRowTests, RowsFollowVisibilityCollapseAndPlaceholders) {
    // A category whose children are all hidden counts as empty: S with only hidden P gives i:S,
    // p:S. An archive with nothing visible gets no row at all, so its category C shows p:C
    // instead. A collapsed node keeps its own row but loses those below it, placeholder included.
    // Headers and projects get no placeholder.
    const struct {
        const char *name;
        QList<SidebarItemPtr> roots;
        QSet<QString> collapsed;
        QStringList rows;
    } cases[] = {
        {"hidden root", {rowNode("R", K::category, true, {rowNode("P", K::document)})}, {}, {}},
        {"empty expanded root category", {rowNode("C", K::category)}, {}, {"h:C", "p:C"}},
        {"empty collapsed root category", {rowNode("C", K::category)}, {"C"}, {"h:C"}},
        {"subcategory with a hidden project only",
         {rowNode("C", K::category, false, {rowNode("S", K::category, false, {rowNode("P", K::document, true)})})},
         {},
         {"h:C", "i:S", "p:S"}},
        {"archive of hidden projects", {rowNode("C", K::category, false, {rowNode("A", K::archive, false, {rowNode("P", K::document, true)})})},
         {},
         {"h:C", "p:C"}},
        {"archive with a visible project",
         {rowNode("C", K::category, false, {rowNode("A", K::archive, false, {rowNode("P", K::document), rowNode("Q", K::document, true)})})},
         {},
         {"h:C", "a:A", "i:P"}},
        {"collapsed archive", {rowNode("C", K::category, false, {rowNode("A", K::archive, false, {rowNode("P", K::document)})})}, {"A"}, {"h:C", "a:A"}},
        {"expanded project without children", {rowNode("H", K::header, false, {rowNode("P", K::document)})}, {}, {"h:H", "i:P"}},
        {"empty header gets no placeholder", {rowNode("H", K::header)}, {}, {"h:H"}},
    };
    for (const auto &c : cases) {
        QStringList asked;
        const QList<SidebarItemRow> rows = SidebarItemRow::createRows(c.roots, [&](const SidebarItem &item) {
            // Recording the questions shows that hidden nodes and archives without a row are not
            // asked about.
            asked.append(item.identifier());
            return c.collapsed.contains(item.identifier());
        });
        EXPECT_EQ(describe(rows), c.rows) << c.name;
        // Asked once per row-bearing node, in row order.
        QStringList bearing;
        // A placeholder carries the item of its category, so counting it would list that category
        // twice: rows h:C, p:C must match the single question C.
        for (const SidebarItemRow &row : rows)
            if (row.kind() != SidebarItemRow::Kind::placeholder)
                bearing.append(row.sidebarItem()->identifier());
        EXPECT_EQ(asked, bearing) << c.name;
    }
}

TEST(SidebarItemRowTests, RowsOfTwoBuildsCompareAndHashByIdentifier) {
    const SidebarItemRow first(SidebarItemRow::Kind::archive, rowNode("archive_C", K::archive));
    const SidebarItemRow second(SidebarItemRow::Kind::archive, rowNode("archive_C", K::archive));
    // Same item as the first row but another kind, so it must compare as different.
    const SidebarItemRow other(SidebarItemRow::Kind::item, first.sidebarItem());
    EXPECT_EQ(first, second);
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_FALSE(first == other);
    // The two archive rows come from separate nodes with one identifier and merge into one entry;
    // the item row is the second.
    EXPECT_EQ(QSet<SidebarItemRow>({first, second, other}).size(), 2);

    EXPECT_TRUE(SidebarItemRow(SidebarItemRow::Kind::header, rowNode("H", K::header)).isGroupRow());
    // An item row is a group row when its node is a category. The placeholder below has a category
    // too, yet is not one.
    EXPECT_TRUE(SidebarItemRow(SidebarItemRow::Kind::item, rowNode("C", K::category)).isGroupRow());
    EXPECT_FALSE(SidebarItemRow(SidebarItemRow::Kind::item, rowNode("P", K::document)).isGroupRow());
    EXPECT_FALSE(SidebarItemRow(SidebarItemRow::Kind::placeholder, rowNode("C", K::category)).isGroupRow());
}
