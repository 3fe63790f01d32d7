/*
 * Makes the nodes of the sidebar tree, refreshes them from projects, categories and smart
 * overviews, and turns them into dictionaries and back. The factories all go through make, which
 * hands out shared objects; setChildren depends on that, as it gives each child a weak link to the
 * shared parent. Parents therefore own their children and not the reverse, and the walks up and
 * down follow these two links. Writing and reading dictionaries share one set of key names, and a
 * value of an unexpected type is read as missing.
 */
#include "DataSources/Sidebar/SidebarItem.h"

#include <QMetaType>
#include <QVariantList>
#include <algorithm>
#include "Core/FoundationBundle.h"
#include "Filter/CompoundFilter.h"
#include "Filter/SectionFilter.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "Models/Document.h"
#include "Models/DocumentPart.h"
#include "Models/Section.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

namespace {

QString sidebarItemLocalized(const char *key) {
    return orvex::localized(QString::fromLatin1(key), foundationBundle());
}

// Only a value that already is a string counts. A missing key gives an invalid variant and a
// number is not converted, so both end as none and not as an empty or converted text.
std::optional<QString> sidebarItemString(const QVariantMap &dictionary, SidebarItemProperty key) {
    const QVariant value = dictionary.value(rawValue(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// None stays distinct from false, so setPropertyValues can leave the hidden state alone when the
// key is missing.
std::optional<bool> sidebarItemBool(const QVariantMap &dictionary, SidebarItemProperty key) {
    const QVariant value = dictionary.value(rawValue(key));
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// Float and double both count, a double being narrowed to float; other types give none.
std::optional<float> sidebarItemFloat(const QVariantMap &dictionary, SidebarItemProperty key) {
    const QVariant value = dictionary.value(rawValue(key));
    switch (value.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toFloat();
    default:
        return std::nullopt;
    }
}

// The notes that share a day with the range.
FilterPointer sidebarItemDayRangeFilter(const orvex::DayRange &dayRange) {
    return std::make_shared<const SectionFilter>(SectionFilter::dayRange(dayRange, FilterCondition::contains));
}

} // namespace

// These texts are the keys for both propertyDictionary and setPropertyValues. Changing one makes
// dictionaries written earlier lose that property when they are read.
QString rawValue(SidebarItemProperty property) {
    switch (property) {
    case SidebarItemProperty::identifier: return QStringLiteral("identifier");
    case SidebarItemProperty::type: return QStringLiteral("type");
    case SidebarItemProperty::title: return QStringLiteral("title");
    case SidebarItemProperty::iconName: return QStringLiteral("iconName");
    case SidebarItemProperty::iconParameter: return QStringLiteral("iconParameter");
    case SidebarItemProperty::iconFlag: return QStringLiteral("iconFlag");
    case SidebarItemProperty::color: return QStringLiteral("color");
    case SidebarItemProperty::filter: return QStringLiteral("filter");
    case SidebarItemProperty::isHidden: return QStringLiteral("isHidden");
    case SidebarItemProperty::children: return QStringLiteral("children");
    }
    // Reached only with a value outside the enumeration; the switch has no default, so compilers
    // can warn about a property added without a key.
    return {};
}

// The tag parameter steers construction through make. A node that no shared pointer owns would
// make shared_from_this throw in setChildren.
SidebarItem::SidebarItem(Private, QString identifier, SidebarItemType type)
    : m_identifier(std::move(identifier)), m_type(std::move(type)) {}

// A node of the default type under a new identifier, which withPropertyDictionary then overwrites
// with the stored one if there is one.
SidebarItemPtr SidebarItem::create() {
    return make(SidebarItemType(), newRecordIdentifier());
}

SidebarItemPtr SidebarItem::make(SidebarItemType type, const QString &identifier) {
    return std::make_shared<SidebarItem>(Private{}, identifier, std::move(type));
}

SidebarItemPtr SidebarItem::withTitle(const QString &title, const QString &identifier, const std::optional<QString> &iconName,
                                      FilterPointer filter) {
    auto item = make(SidebarItemType(), identifier);
    item->m_title = title;
    item->m_iconName = iconName;
    item->m_filter = std::move(filter);
    return item;
}

SidebarItemPtr SidebarItem::header(const std::optional<QString> &headerName, const QString &identifier) {
    auto item = make(SidebarItemType::plain(SidebarItemType::Kind::header), identifier);
    item->m_title = headerName;
    return item;
}

// The icon name is set here alone and survives later updates. What changes with the project goes
// through updateProperties, so new and refreshed nodes get their values the same way.
SidebarItemPtr SidebarItem::forDocument(const Document &document) {
    auto item = make(SidebarItemType::plain(SidebarItemType::Kind::document), document.identifier());
    item->m_iconName = QStringLiteral("sidebarIconRibbon");
    item->updateProperties(document);
    return item;
}

SidebarItemPtr SidebarItem::forCategory(const Category &category) {
    auto item = make(SidebarItemType::plain(SidebarItemType::Kind::category), category.identifier());
    item->updateProperties(category);
    return item;
}

SidebarItemPtr SidebarItem::forSmartOverview(const SmartOverview &smartOverview) {
    auto item = make(SidebarItemType::plain(SidebarItemType::Kind::smartOverview), smartOverview.identifier());
    item->m_iconName = QStringLiteral("sidebarIconSmartOverview");
    item->updateProperties(smartOverview);
    return item;
}

// Only the on-the-Ondrix type gets an icon and a colour here; other section types get just their
// title.
SidebarItemPtr SidebarItem::overviewFor(SectionType sectionType, const QString &identifier) {
    auto item = make(SidebarItemType::overview(sectionType), identifier);
    item->m_title = ondrix::description(sectionType);
    if (sectionType == SectionType::onTheOndrix) {
        item->m_iconName = QStringLiteral("sidebarIconOnTheOndrix");
        item->m_color = QStringLiteral("accentColor");
    }
    return item;
}

SidebarItemPtr SidebarItem::dateOverview(const orvex::DayRange &dayRange, const QString &identifier) {
    auto item = make(SidebarItemType::dateOverview(dayRange), identifier);
    // The range's own name wins; a range without one is titled with its formatted dates in the
    // current time zone.
    item->m_title = dayRange.name().value_or(
        dayRange.rangeString(orvex::DayRange::Style::mediumStyle, platform::TimeZone::current(), false, false));
    item->m_iconName = QStringLiteral("sidebarIconToday");
    item->m_filter = sidebarItemDayRangeFilter(dayRange);
    return item;
}

SidebarItemPtr SidebarItem::searchAll(const QString &title, const QString &identifier) {
    auto item = make(SidebarItemType::plain(SidebarItemType::Kind::searchAll), identifier);
    item->m_title = title;
    item->m_iconName = QStringLiteral("sidebarIconSearchAllProjects");
    item->m_color = QStringLiteral("categoryPurple");
    return item;
}

SidebarItemPtr SidebarItem::scratchPad(const QString &identifier) {
    auto item = make(SidebarItemType::plain(SidebarItemType::Kind::scratchPad), identifier);
    item->m_title = sidebarItemLocalized("sidebar.scratchPadItemTitle");
    item->m_iconName = QStringLiteral("sidebarIconScratchPad");
    item->m_color = QStringLiteral("scratchPadPurple");
    return item;
}

SidebarItemPtr SidebarItem::toDo(const QString &identifier) {
    auto item = make(SidebarItemType::plain(SidebarItemType::Kind::toDo), identifier);
    item->m_title = sidebarItemLocalized("sidebar.toDoItemTitle");
    item->m_iconName = QStringLiteral("sidebarIconToDo");
    item->m_color = QStringLiteral("toDoRed");
    return item;
}

SidebarItemPtr SidebarItem::trash(const QString &identifier) {
    auto item = make(SidebarItemType::plain(SidebarItemType::Kind::trash), identifier);
    item->m_title = sidebarItemLocalized("sidebar.binItemTitle");
    item->m_iconName = QStringLiteral("sidebarIconTrash");
    item->m_color = QStringLiteral("trashGray");
    return item;
}

// The prefix keeps the archive's identifier apart from the category's own: category "c1" gives
// "archive_c1" in the category's colour, and null gives "archive_other" with no colour set.
SidebarItemPtr SidebarItem::archiveForCategory(const Category *category) {
    auto item = make(SidebarItemType::plain(SidebarItemType::Kind::archive),
                     QStringLiteral("archive_") + (category ? category->identifier() : QStringLiteral("other")));
    item->m_title = sidebarItemLocalized("sidebar.archiveItemTitle");
    item->m_iconName = QStringLiteral("sidebarIconArchive");
    if (category)
        item->m_color = category->color();
    return item;
}

SidebarItemPtr SidebarItem::withPropertyDictionary(const QVariantMap &dictionary) {
    auto item = create();
    item->setPropertyValues(dictionary);
    return item;
}

// Replaces the list and makes this node the parent of each child, which must not be null. A child
// dropped from the list keeps its old parent link until another setChildren or setParent changes
// it.
void SidebarItem::setChildren(const QList<SidebarItemPtr> &children) {
    m_children = children;
    const auto self = shared_from_this();
    for (const auto &child : m_children)
        child->m_parent = self;
}

// Lists the direct children first, then what lies below each of them in turn: for children A and B
// with A1 under A, the result is A, B, A1. An excluded child is left out and not descended into.
// Passing the nodes found so far down as excluded also ends the recursion if the links form a
// loop.
QList<SidebarItemPtr> SidebarItem::descendants(const QList<SidebarItemPtr> &excluding) const {
    QList<SidebarItemPtr> excluded = excluding;
    QList<SidebarItemPtr> result;
    for (const auto &child : m_children) {
        if (!excluded.contains(child))
            result.append(child);
    }
    excluded.append(result);
    // Taken before the loop because result grows inside it; the nodes added there have already
    // been descended into by the nested call.
    const qsizetype directChildren = result.size();
    for (qsizetype index = 0; index < directChildren; ++index) {
        const QList<SidebarItemPtr> below = result.at(index)->descendants(excluded);
        result.append(below);
        excluded.append(below);
    }
    return result;
}

// Nearest parent first. The walk ends at a node without a living parent, or at one already listed,
// so a loop of parent links cannot run forever.
QList<SidebarItemPtr> SidebarItem::ancestors() const {
    QList<SidebarItemPtr> result;
    for (auto ancestor = m_parent.lock(); ancestor && !result.contains(ancestor); ancestor = ancestor->m_parent.lock())
        result.append(ancestor);
    return result;
}

// Counts only the categories above the node; headers and archives add nothing. A project in the
// archive of A1, itself under A, has the ancestors archive, A1 and A and so level 2, while a
// top-level category has level 0.
int SidebarItem::level() const {
    const QList<SidebarItemPtr> chain = ancestors();
    return int(std::count_if(chain.begin(), chain.end(), [](const SidebarItemPtr &ancestor) {
        return ancestor->type().kind() == SidebarItemType::Kind::category;
    }));
}

// Hidden notes are left out only up to 10 sections: 10 with 3 hidden give 7, but 11 with 3 hidden
// give 11.
int sidebarNoteCount(const Document &document) {
    const auto &sections = document.sections();
    if (sections.size() > 10)
        return int(sections.size());
    return int(std::count_if(sections.begin(), sections.end(), [](const Section &section) { return !section.isHidden(); }));
}

// The document must have been fetched with its sections, since the count and the flag come from
// them; an empty list gives 0 and false.
void SidebarItem::updateProperties(const Document &document) {
    m_title = document.title();
    m_isHidden = document.isHidden();
    m_iconParameter = float(sidebarNoteCount(document));
    const auto &sections = document.sections();
    // True when at least one visible note is on the Ondrix list; a hidden one does not count.
    m_iconFlag = std::any_of(sections.begin(), sections.end(), [](const Section &section) {
        return section.type() == SectionType::onTheOndrix && !section.isHidden();
    });
}

void SidebarItem::updateProperties(const Category &category) {
    m_title = category.name();
    m_color = category.color();
}

// The node gets its own copy of the filter, and an overview without one clears the filter the node
// had.
void SidebarItem::updateProperties(const SmartOverview &smartOverview) {
    m_title = smartOverview.name();
    const auto filter = smartOverview.filter();
    m_filter = filter ? std::make_shared<CompoundFilter>(*filter) : nullptr;
}

// Optional properties that are not set get no key, so they read back as none. Children are written
// recursively, which needs a tree without loops.
QVariantMap SidebarItem::propertyDictionary() const {
    QVariantMap dictionary;
    dictionary.insert(rawValue(SidebarItemProperty::identifier), m_identifier);
    dictionary.insert(rawValue(SidebarItemProperty::type), m_type.rawValue());
    if (m_title)
        dictionary.insert(rawValue(SidebarItemProperty::title), *m_title);
    if (m_iconName)
        dictionary.insert(rawValue(SidebarItemProperty::iconName), *m_iconName);
    if (m_iconParameter)
        dictionary.insert(rawValue(SidebarItemProperty::iconParameter), *m_iconParameter);
    if (m_iconFlag)
        dictionary.insert(rawValue(SidebarItemProperty::iconFlag), *m_iconFlag);
    if (m_color)
        dictionary.insert(rawValue(SidebarItemProperty::color), *m_color);
    dictionary.insert(rawValue(SidebarItemProperty::isHidden), m_isHidden);
    QVariantList children;
    children.reserve(m_children.size());
    for (const auto &child : m_children)
        children.append(child->propertyDictionary());
    dictionary.insert(rawValue(SidebarItemProperty::children), children);
    return dictionary;
}

// Missing keys are not all treated alike: identifier, hidden state and children keep their current
// values, while title, icon values and colour are cleared. A dictionary with only a title thus
// changes the title, resets type, icon and colour, and leaves the rest.
void SidebarItem::setPropertyValues(const QVariantMap &dictionary) {
    if (const auto identifier = sidebarItemString(dictionary, SidebarItemProperty::identifier))
        m_identifier = *identifier;
    const auto typeText = sidebarItemString(dictionary, SidebarItemProperty::type);
    // A missing type and a text that fromRawValue does not know both become the default type.
    m_type = (typeText ? SidebarItemType::fromRawValue(*typeText) : std::nullopt).value_or(SidebarItemType());
    m_title = sidebarItemString(dictionary, SidebarItemProperty::title);
    m_iconName = sidebarItemString(dictionary, SidebarItemProperty::iconName);
    m_iconParameter = sidebarItemFloat(dictionary, SidebarItemProperty::iconParameter);
    m_iconFlag = sidebarItemBool(dictionary, SidebarItemProperty::iconFlag);
    m_color = sidebarItemString(dictionary, SidebarItemProperty::color);
    if (const auto isHidden = sidebarItemBool(dictionary, SidebarItemProperty::isHidden))
        m_isHidden = *isHidden;
    const QVariant children = dictionary.value(rawValue(SidebarItemProperty::children));
    // An empty list removes the children, while a missing or differently typed value leaves them.
    // Entries that are not dictionaries are skipped. The node must be owned by a shared pointer
    // here, because of setChildren.
    if (children.typeId() == QMetaType::QVariantList) {
        QList<SidebarItemPtr> items;
        for (const QVariant &child : children.toList())
            if (child.typeId() == QMetaType::QVariantMap)
                items.append(withPropertyDictionary(child.toMap()));
        setChildren(items);
    }
}

// Nodes without a title come last and count as equal among themselves: either way round, the first
// test returns false. Equal titles are ordered by identifier.
bool operator<(const SidebarItem &a, const SidebarItem &b) {
    if (!a.m_title)
        return false;
    if (!b.m_title)
        return true;
    switch (platform::localizedStandardCompare(*a.m_title, *b.m_title)) {
    case platform::ComparisonResult::orderedAscending: return true;
    case platform::ComparisonResult::orderedDescending: return false;
    case platform::ComparisonResult::orderedSame: break;
    }
    return a.m_identifier < b.m_identifier;
}

// Compares the nodes and not the pointers, as the shared pointers' own less-than would order them
// by address. Neither may be null.
bool sidebarItemPrecedes(const SidebarItemPtr &a, const SidebarItemPtr &b) { return *a < *b; }

} // namespace ondrix
