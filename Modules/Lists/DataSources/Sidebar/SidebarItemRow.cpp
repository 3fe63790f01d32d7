/*
 * Flattens the sidebar's tree into the list of rows an outline shows, and gives rows equality and
 * a hash. Each visible root gets a header row, then a recursive helper walks its subtree depth
 * first, so a parent's row comes before those of its children. Whether a node is collapsed is
 * decided by the caller's predicate, not read from the node. Rows share ownership of their nodes.
 */
#include "DataSources/Sidebar/SidebarItemRow.h"

#include <QHashFunctions>
#include "DataSources/Sidebar/SidebarItem.h"

namespace ondrix {

namespace {

bool sidebarRowIsCategory(const SidebarItem &item) { return item.type().kind() == SidebarItemType::Kind::category; }

QList<SidebarItemRow> sidebarRowsBelow(const SidebarItem &node, const std::function<bool(const SidebarItem &)> &itemIsCollapsed) {
    QList<SidebarItemRow> rows;
    for (const auto &child : node.children()) {
        if (child->isHidden())
            continue;
        if (child->type().kind() == SidebarItemType::Kind::archive) {
            // This check comes before the collapse question, so a skipped archive is not asked
            // about and nothing below it is visited.
            if (child->visibleChildCount() == 0)
                continue;
            rows.append(SidebarItemRow(SidebarItemRow::Kind::archive, child));
        } else {
            rows.append(SidebarItemRow(SidebarItemRow::Kind::item, child));
        }
        if (itemIsCollapsed(*child))
            continue;
        const QList<SidebarItemRow> below = sidebarRowsBelow(*child, itemIsCollapsed);
        // Emptiness is judged by the rows produced, not by the number of children: an expanded
        // category with two hidden children yields its own row and then a placeholder.
        if (!below.isEmpty())
            rows.append(below);
        else if (sidebarRowIsCategory(*child))
            rows.append(SidebarItemRow(SidebarItemRow::Kind::placeholder, child));
    }
    return rows;
}

} // namespace

SidebarItemRow::SidebarItemRow(Kind kind, std::shared_ptr<SidebarItem> sidebarItem)
    : m_kind(kind), m_sidebarItem(std::move(sidebarItem)) {}

bool SidebarItemRow::isGroupRow() const {
    switch (m_kind) {
    case Kind::header: return true;
    case Kind::item:
    case Kind::archive: return sidebarRowIsCategory(*m_sidebarItem);
    case Kind::placeholder: return false;
    }
    return false;
}

bool operator==(const SidebarItemRow &a, const SidebarItemRow &b) {
    return a.m_kind == b.m_kind && a.m_sidebarItem->identifier() == b.m_sidebarItem->identifier();
}

size_t qHash(const SidebarItemRow &row, size_t seed) {
    // The kind has to take part because a category and its placeholder share one node and differ
    // in nothing else.
    return qHashMulti(seed, int(row.kind()), row.sidebarItem()->identifier());
}

QList<SidebarItemRow> SidebarItemRow::createRows(const QList<std::shared_ptr<SidebarItem>> &roots,
                                                 const std::function<bool(const SidebarItem &)> &itemIsCollapsed) {
    QList<SidebarItemRow> rows;
    for (const auto &root : roots) {
        if (root->isHidden())
            continue;
        rows.append(SidebarItemRow(Kind::header, root));
        if (itemIsCollapsed(*root))
            continue;
        const QList<SidebarItemRow> below = sidebarRowsBelow(*root, itemIsCollapsed);
        if (!below.isEmpty())
            rows.append(below);
        else if (sidebarRowIsCategory(*root))
            rows.append(SidebarItemRow(Kind::placeholder, root));
    }
    return rows;
}

} // namespace ondrix
