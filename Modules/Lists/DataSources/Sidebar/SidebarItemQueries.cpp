// The read-only questions the application asks of a sidebar node: what is
// visible, what lies above and below it, and how it is linked and described.
#include "DataSources/Sidebar/SidebarItem.h"

#include <algorithm>
#include "Core/FoundationBundle.h"
#include "Filter/Filter.h"
#include "Models/InternalLink.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Values/UserActivity.h"

namespace ondrix {

namespace {

// The key is read as Latin-1, so keys must stay within that character set; the text is looked up
// in the foundation bundle.
QString sidebarQueryLocalized(const char *key) { return orvex::localized(QString::fromLatin1(key), foundationBundle()); }

QString sidebarQueryLocalized(const char *key, const QString &substituting) {
    return orvex::localized(QString::fromLatin1(key), QVariantList{substituting}, foundationBundle());
}

} // namespace

// Tests each direct child's own flag only, so a child returned here may still have hidden children
// of its own.
QList<SidebarItemPtr> SidebarItem::visibleChildren() const {
    QList<SidebarItemPtr> result;
    std::copy_if(m_children.begin(), m_children.end(), std::back_inserter(result),
                 [](const SidebarItemPtr &child) { return !child->isHidden(); });
    return result;
}

// Counts without building a list. The test must stay the same as in visibleChildren, or the count
// would differ from that list's size.
qsizetype SidebarItem::visibleChildCount() const {
    return std::count_if(m_children.begin(), m_children.end(), [](const SidebarItemPtr &child) { return !child->isHidden(); });
}

// Searches downwards, depth first, through the child lists, and stops at the first match. The node
// itself is not counted as its own content. The child lists must form no cycle, since nothing here
// remembers the nodes already visited.
bool SidebarItem::contains(const SidebarItemPtr &child) const {
    return std::any_of(m_children.begin(), m_children.end(),
                       [&](const SidebarItemPtr &item) { return item == child || item->contains(child); });
}

bool SidebarItem::isChild(const QList<SidebarItemPtr> &of) const {
    // Needs a node owned by a shared pointer, as the factories provide. In a const method this
    // yields a pointer to const, so the cast below is there only to fit the parameter of contains.
    const auto self = shared_from_this();
    return std::any_of(of.begin(), of.end(), [&](const SidebarItemPtr &item) {
        return item->contains(std::const_pointer_cast<SidebarItem>(self));
    });
}

// Turns the question round and lets the other node walk up its parents; null gives false. This
// follows parent links where contains follows child lists. The two can disagree: a node taken out
// by setChildren keeps its old parent until it is placed elsewhere.
bool SidebarItem::isAncestor(const SidebarItemPtr &of) const {
    return of && of->isDescendant(std::const_pointer_cast<SidebarItem>(shared_from_this()));
}

bool SidebarItem::isDescendant(const SidebarItemPtr &of) const {
    // The walk of `ancestors` stops at a cycle.
    return ancestors().contains(of);
}

bool SidebarItem::isArchived() const {
    // Locked once and held, so the parent cannot be released between the null test and the use of
    // its type. Only the direct parent counts: a project in a category inside an archive gives
    // false.
    const SidebarItemPtr parentItem = parent();
    return m_type.kind() == SidebarItemType::Kind::document && parentItem &&
           parentItem->type().kind() == SidebarItemType::Kind::archive;
}

std::optional<QString> SidebarItem::categoryIdentifier() const {
    if (m_type.kind() == SidebarItemType::Kind::category)
        return m_identifier;
    // Relies on ancestors returning the nearest node first: for a project in category B, itself in
    // category A, the result is B's identifier.
    for (const SidebarItemPtr &ancestor : ancestors()) {
        if (ancestor->type().kind() == SidebarItemType::Kind::category)
            return ancestor->identifier();
    }
    return std::nullopt;
}

// Recurses through all children in their order. Comparing two results therefore notices a moved,
// added or removed node, but not a changed title or hidden flag.
SidebarItemIdentifierRepresentation SidebarItem::identifierRepresentation() const {
    SidebarItemIdentifierRepresentation result{m_identifier, {}};
    for (const SidebarItemPtr &child : m_children)
        result.childIdentifierRepresentations.append(child->identifierRepresentation());
    return result;
}

std::optional<InternalLink> SidebarItem::internalLink() const {
    switch (m_type.kind()) {
    case SidebarItemType::Kind::smartOverview:
        // The fallback text applies only when there is no title at all; an empty title counts as
        // present and is used as it is.
        return InternalLink::overview(m_title.value_or(sidebarQueryLocalized("sidebar.entityDescriptionOverview")),
                                      m_identifier);
    case SidebarItemType::Kind::document:
        return InternalLink::document(m_title.value_or(sidebarQueryLocalized("general.untitledName")), m_identifier);
    // The link carries the filter's text instead of an identifier, and an empty query when the
    // node has no filter.
    case SidebarItemType::Kind::searchAll: {
        return InternalLink::search(m_title.value_or(sidebarQueryLocalized("sidebar.searchAllLinkTitle")),
                                    m_filter ? m_filter->minimumDescription() : QString());
    }
    default: return std::nullopt;
    }
}

QString SidebarItem::entityDescription() const {
    switch (m_type.kind()) {
    case SidebarItemType::Kind::smartOverview: return sidebarQueryLocalized("sidebar.entityDescriptionOverview");
    case SidebarItemType::Kind::category: return sidebarQueryLocalized("sidebar.entityDescriptionCategory");
    case SidebarItemType::Kind::document: return sidebarQueryLocalized("sidebar.entityDescriptionProject");
    // Other kinds have no fixed word, so their own title stands in, then the general word for an
    // item.
    default: return m_title.value_or(sidebarQueryLocalized("sidebar.entityDescriptionItem"));
    }
}

QString SidebarItem::description() const {
    // A node titled Inbox with identifier a1 gives Optional("Inbox") - a1, and without a title nil
    // - a1.
    return (m_title ? QStringLiteral("Optional(\"") + *m_title + QStringLiteral("\")") : QStringLiteral("nil")) +
           QStringLiteral(" - ") + m_identifier;
}

void SidebarItem::appendDebugDescription(QString &text, int level) const {
    // The node's own line comes before its children's, and each line ends with a line break. At
    // level 2 the line starts with four spaces.
    text += QString(level * 2, QLatin1Char(' ')) + description() + QLatin1Char('\n');
    for (const SidebarItemPtr &child : m_children)
        child->appendDebugDescription(text, level + 1);
}

QString SidebarItem::debugDescription() const {
    QString text;
    appendDebugDescription(text, 0);
    return text;
}

// The kind picks the activity type and title. Only activities that need to name a particular node
// put its identifier into the user info, and the step after the switch builds on that.
std::optional<platform::UserActivity> SidebarItem::userActivity() const {
    platform::UserActivity activity;
    activity.isEligibleForSearch = true;
    activity.isEligibleForHandoff = true;
    const QString prefix = QStringLiteral("com.tarvelo.ondrix.activity.");
    const QString title = m_title.value_or(QString());
    switch (m_type.kind()) {
    case SidebarItemType::Kind::overview:
    case SidebarItemType::Kind::dateOverview:
    case SidebarItemType::Kind::smartOverview:
        // These two identifiers are matched before the general case and get activity types of
        // their own. The type alone tells which overview is meant, so no identifier is added to
        // the user info.
        if (m_identifier == QStringLiteral("onTheOndrixItemIdentifier")) {
            activity.activityType = prefix + QStringLiteral("openOnTheOndrixOverview");
            activity.title = sidebarQueryLocalized("sidebar.showOnTheOndrixUserActivity");
        } else if (m_identifier == QStringLiteral("todayItemIdentifier")) {
            activity.activityType = prefix + QStringLiteral("openTodayOverview");
            activity.title = sidebarQueryLocalized("sidebar.showNotesForTodayUserActivity");
        } else {
            activity.activityType = prefix + QStringLiteral("openOverview");
            // A node without a title puts an empty string into this text.
            activity.title = sidebarQueryLocalized("sidebar.showNotesInOverviewUserActivity", title);
            activity.userInfo.insert(QStringLiteral("documentIdentifier"), m_identifier);
        }
        break;
    case SidebarItemType::Kind::searchAll:
        activity.activityType = prefix + QStringLiteral("searchAll");
        activity.title = sidebarQueryLocalized("sidebar.searchAllNotesUserActivity");
        break;
    case SidebarItemType::Kind::document:
        activity.activityType = prefix + QStringLiteral("openProject");
        activity.title = sidebarQueryLocalized("sidebar.showNotesInProjectUserActivity", title);
        activity.userInfo.insert(QStringLiteral("documentIdentifier"), m_identifier);
        break;
    default: return std::nullopt;
    }
    // Empty for search all and the two fixed overviews, which then have no required keys and no
    // persistent identifier.
    if (!activity.userInfo.isEmpty()) {
        // The required keys are copied from the user info itself, so an entry added in a case
        // above becomes required without a change here.
        for (auto key = activity.userInfo.keyBegin(); key != activity.userInfo.keyEnd(); ++key)
            activity.requiredUserInfoKeys.insert(*key);
        activity.persistentIdentifier = m_identifier;
    }
    return activity;
}

} // namespace ondrix
