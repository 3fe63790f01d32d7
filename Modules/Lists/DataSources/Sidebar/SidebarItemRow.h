#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <functional>
#include <memory>

namespace ondrix {

class SidebarItem;

/// One row of the sidebar's outline: a root, a node below it, an archive,
/// or the stand-in for the missing children of an expanded category.
class ONDRIX_LISTS_EXPORT SidebarItemRow {
public:
    enum class Kind { header, item, archive, placeholder };

    SidebarItemRow(Kind kind, std::shared_ptr<SidebarItem> sidebarItem);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::shared_ptr<SidebarItem> &sidebarItem() const { return m_sidebarItem; }
    /// Headers, and categories as items or archives.
    [[nodiscard]] bool isGroupRow() const;

    /// The same kind carrying nodes of the same identifier: rows of two
    /// builds can be equal while their nodes are different objects.
    friend ONDRIX_LISTS_EXPORT bool operator==(const SidebarItemRow &a, const SidebarItemRow &b);

    /// The rows of the roots in display order: hidden nodes and the nodes
    /// below collapsed ones left out, archives without a visible project
    /// too, and an expanded category that shows nothing followed by a
    /// placeholder. `itemIsCollapsed` is asked once per row-bearing node, in row order.
    [[nodiscard]] static QList<SidebarItemRow> createRows(const QList<std::shared_ptr<SidebarItem>> &roots,
                                                         const std::function<bool(const SidebarItem &)> &itemIsCollapsed);

private:
    Kind m_kind;
    std::shared_ptr<SidebarItem> m_sidebarItem;
};

/// Agrees with equality: the kind and the node's identifier.
ONDRIX_LISTS_EXPORT size_t qHash(const SidebarItemRow &row, size_t seed = 0);

} // namespace ondrix
