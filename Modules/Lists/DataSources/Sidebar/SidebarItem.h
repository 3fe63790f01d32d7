#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include "DataSources/Sidebar/SidebarItemType.h"
#include "Filter/Filter.h"

namespace orvex {
class DayRange;
}

namespace platform {
struct UserActivity;
}

namespace ondrix {

class Category;
class Document;
class InternalLink;
class SmartOverview;
class SidebarItem;
using SidebarItemPtr = std::shared_ptr<SidebarItem>;

/// The shape of a subtree by identifiers alone.
struct ONDRIX_LISTS_EXPORT SidebarItemIdentifierRepresentation {
    QString identifier;
    QList<SidebarItemIdentifierRepresentation> childIdentifierRepresentations;
    friend bool operator==(const SidebarItemIdentifierRepresentation &, const SidebarItemIdentifierRepresentation &) = default;
};

/// The keys of a sidebar node's property dictionary.
enum class SidebarItemProperty { identifier, type, title, iconName, iconParameter, iconFlag, color, filter, isHidden, children };
[[nodiscard]] ONDRIX_LISTS_EXPORT QString rawValue(SidebarItemProperty property);

/// One node of a sidebar tree: a header, an overview, a project, a category,
/// an archive, a smart overview and so on. Nodes are shared objects compared
/// by identity; a node owns its children and knows its parent weakly, so a
/// tree is released from its roots. Nodes are only made through the
/// factories, which hand out shared pointers.
class ONDRIX_LISTS_EXPORT SidebarItem : public std::enable_shared_from_this<SidebarItem> {
    struct Private {};

public:
    SidebarItem(Private, QString identifier, SidebarItemType type);
    SidebarItem(const SidebarItem &) = delete;
    SidebarItem &operator=(const SidebarItem &) = delete;

    /// `init()`: a custom node with a fresh UUID as identifier.
    static SidebarItemPtr create();
    static SidebarItemPtr withTitle(const QString &title, const QString &identifier, const std::optional<QString> &iconName,
                                    FilterPointer filter);
    static SidebarItemPtr header(const std::optional<QString> &headerName, const QString &identifier);
    static SidebarItemPtr forDocument(const Document &document);
    static SidebarItemPtr forCategory(const Category &category);
    static SidebarItemPtr forSmartOverview(const SmartOverview &smartOverview);
    static SidebarItemPtr overviewFor(SectionType sectionType, const QString &identifier);
    static SidebarItemPtr dateOverview(const orvex::DayRange &dayRange, const QString &identifier);
    static SidebarItemPtr searchAll(const QString &title, const QString &identifier);
    static SidebarItemPtr scratchPad(const QString &identifier);
    static SidebarItemPtr toDo(const QString &identifier);
    static SidebarItemPtr trash(const QString &identifier);
    /// The archive of a category's projects, "archive_other" without a category (null).
    static SidebarItemPtr archiveForCategory(const Category *category);
    /// `init()` followed by `setPropertyValues`.
    static SidebarItemPtr withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    [[nodiscard]] SidebarItemType type() const { return m_type; }
    void setType(const SidebarItemType &type) { m_type = type; }
    [[nodiscard]] std::optional<QString> title() const { return m_title; }
    void setTitle(const std::optional<QString> &title) { m_title = title; }
    [[nodiscard]] std::optional<QString> iconName() const { return m_iconName; }
    void setIconName(const std::optional<QString> &iconName) { m_iconName = iconName; }
    [[nodiscard]] std::optional<float> iconParameter() const { return m_iconParameter; }
    void setIconParameter(std::optional<float> iconParameter) { m_iconParameter = iconParameter; }
    [[nodiscard]] std::optional<bool> iconFlag() const { return m_iconFlag; }
    void setIconFlag(std::optional<bool> iconFlag) { m_iconFlag = iconFlag; }
    [[nodiscard]] std::optional<QString> color() const { return m_color; }
    void setColor(const std::optional<QString> &color) { m_color = color; }
    [[nodiscard]] FilterPointer filter() const { return m_filter; }
    void setFilter(FilterPointer filter) { m_filter = std::move(filter); }
    [[nodiscard]] bool isHidden() const { return m_isHidden; }
    void setIsHidden(bool isHidden) { m_isHidden = isHidden; }
    [[nodiscard]] SidebarItemPtr parent() const { return m_parent.lock(); }
    void setParent(const SidebarItemPtr &parent) { m_parent = parent; }
    [[nodiscard]] const QList<SidebarItemPtr> &children() const { return m_children; }
    /// Makes this node the parent of every node in the list. Nodes taken
    /// out keep their old parent until they are placed elsewhere.
    void setChildren(const QList<SidebarItemPtr> &children);

    /// The children that are not hidden, in order.
    [[nodiscard]] QList<SidebarItemPtr> visibleChildren() const;
    [[nodiscard]] qsizetype childCount() const { return m_children.size(); }
    [[nodiscard]] qsizetype visibleChildCount() const;

    // Ancestry; nodes compare by identity.
    /// Whether the node is a child of this one or lies in a child's subtree.
    [[nodiscard]] bool contains(const SidebarItemPtr &child) const;
    /// Whether any of the nodes contains this one.
    [[nodiscard]] bool isChild(const QList<SidebarItemPtr> &of) const;
    [[nodiscard]] bool isAncestor(const SidebarItemPtr &of) const;
    [[nodiscard]] bool isDescendant(const SidebarItemPtr &of) const;
    /// A project node directly under an archive node.
    [[nodiscard]] bool isArchived() const;
    /// This category's identifier, or that of the nearest category above.
    [[nodiscard]] std::optional<QString> categoryIdentifier() const;
    /// The identifiers of this node and all below it, hidden ones included.
    [[nodiscard]] SidebarItemIdentifierRepresentation identifierRepresentation() const;

    /// The link to a smart overview, a project or search all; none for other nodes.
    [[nodiscard]] std::optional<InternalLink> internalLink() const;
    /// What the node is, for texts such as "Delete Project".
    [[nodiscard]] QString entityDescription() const;
    /// The title (or "nil") and the identifier, for logs.
    [[nodiscard]] QString description() const;
    /// This node's line and its children's, indented two spaces per level.
    [[nodiscard]] QString debugDescription() const;
    /// Made anew on each call; none for nodes no one can return to.
    [[nodiscard]] std::optional<platform::UserActivity> userActivity() const;

    /// Every node below this one: the children first, then the descendants
    /// of the first child, then those of the second, and so on. A node
    /// reachable along two paths comes once, at its first place, and the
    /// nodes of `excluding` (by identity) and their subtrees not at all.
    [[nodiscard]] QList<SidebarItemPtr> descendants(const QList<SidebarItemPtr> &excluding = {}) const;
    /// The parent, its parent and so on, nearest first; a node met twice
    /// ends the walk, so a cycle cannot make it endless.
    [[nodiscard]] QList<SidebarItemPtr> ancestors() const;
    /// How many categories this node lies in: 0 for a top-level category
    /// or a node outside any category, headers not counting.
    [[nodiscard]] int level() const;

    /// Title, hidden flag, note count and on-the-list mark from a project.
    void updateProperties(const Document &document);
    /// Title and colour from a category.
    void updateProperties(const Category &category);
    /// Title and filter from a smart overview.
    void updateProperties(const SmartOverview &smartOverview);

    /// "title", "iconName", "iconParameter", "iconFlag" and "color" only when
    /// present; never the filter.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Mistyped or missing entries are skipped; a type text that does not
    /// parse gives `custom`. The filter keeps its value.
    void setPropertyValues(const QVariantMap &dictionary);

    /// Titled nodes first, by the locale-aware standard compare, then by identifier.
    friend ONDRIX_LISTS_EXPORT bool operator<(const SidebarItem &a, const SidebarItem &b);

private:
    void appendDebugDescription(QString &text, int level) const;
    /// A node of the type under the identifier, with nothing else set.
    static SidebarItemPtr make(SidebarItemType type, const QString &identifier);

    QString m_identifier;
    SidebarItemType m_type;
    std::optional<QString> m_title;
    std::optional<QString> m_iconName;
    std::optional<float> m_iconParameter;
    std::optional<bool> m_iconFlag;
    std::optional<QString> m_color;
    FilterPointer m_filter;
    bool m_isHidden = false;
    std::weak_ptr<SidebarItem> m_parent;
    QList<SidebarItemPtr> m_children;
};

/// For sorting lists of nodes with `operator<`.
[[nodiscard]] ONDRIX_LISTS_EXPORT bool sidebarItemPrecedes(const SidebarItemPtr &a, const SidebarItemPtr &b);

/// The note count a project's icon shows: every note from 11 notes on, the
/// visible ones below that.
[[nodiscard]] ONDRIX_LISTS_EXPORT int sidebarNoteCount(const Document &document);

} // namespace ondrix
