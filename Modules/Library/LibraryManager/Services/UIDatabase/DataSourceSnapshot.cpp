/*
 * Converts what a window showed to a plain property dictionary and back, and compares two such
 * states. The filters and the view state stay dictionaries inside the snapshot; the getters decode
 * them on each call and hold no cache. propertyDictionary writes and setPropertyValues reads with
 * the same five keys, so the two have to change together. Reading checks the type of each entry
 * and falls back to an absent part, an empty selection or a zero time instead of failing.
 */
#include "LibraryManager/Services/UIDatabase/DataSourceSnapshot.h"
#include <QVariantList>
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

namespace {

// These texts are part of the stored form: after a change to one, snapshots written earlier lose
// that entry when read.
const QString timestampKey = QStringLiteral("timestamp");
const QString sidebarKey = QStringLiteral("selectedSidebarItemIdentifiers");
const QString searchFilterKey = QStringLiteral("searchFilterProperties");
const QString contentFilterKey = QStringLiteral("contentFilterProperties");
const QString sectionListKey = QStringLiteral("sectionListViewStateProperties");

// The type is tested before converting because toMap turns a value of another type into an empty
// map, which would then pass for a part that is present. A missing key yields an invalid variant
// and so also ends as none.
std::optional<QVariantMap> mapEntry(const QVariantMap &dictionary, const QString &key) {
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

std::optional<CompoundFilter> decodedFilter(const std::optional<QVariantMap> &properties) {
    if (!properties)
        return std::nullopt;
    return CompoundFilter::withPropertyDictionary(*properties);
}

} // namespace

DataSourceSnapshot::DataSourceSnapshot(QStringList selectedSidebarItemIdentifiers,
                                       std::optional<QVariantMap> searchFilterProperties,
                                       std::optional<QVariantMap> contentFilterProperties,
                                       std::optional<QVariantMap> sectionListViewStateProperties)
    : m_timestamp(platform::Date::now().timeIntervalSinceReferenceDate()),
      m_selectedSidebarItemIdentifiers(std::move(selectedSidebarItemIdentifiers)),
      m_searchFilterProperties(std::move(searchFilterProperties)),
      m_contentFilterProperties(std::move(contentFilterProperties)),
      m_sectionListViewStateProperties(std::move(sectionListViewStateProperties)) {}

std::optional<CompoundFilter> DataSourceSnapshot::searchFilter() const {
    return decodedFilter(m_searchFilterProperties);
}

std::optional<CompoundFilter> DataSourceSnapshot::contentFilter() const {
    return decodedFilter(m_contentFilterProperties);
}

std::optional<SectionListViewState> DataSourceSnapshot::sectionListViewState() const {
    if (!m_sectionListViewStateProperties)
        return std::nullopt;
    return SectionListViewState::withPropertyDictionary(*m_sectionListViewStateProperties);
}

QVariantMap DataSourceSnapshot::propertyDictionary() const {
    // A list of texts, not a string list: every stored form (keyed archive,
    // property list, JSON) carries a plain list.
    QVariantList identifiers;
    identifiers.reserve(m_selectedSidebarItemIdentifiers.size());
    for (const QString &identifier : m_selectedSidebarItemIdentifiers)
        identifiers.append(identifier);
    // The time and the selection are written even when the selection is empty; the three optional
    // parts below add their key only when they hold a value.
    QVariantMap dictionary{{timestampKey, m_timestamp}, {sidebarKey, identifiers}};
    if (m_searchFilterProperties)
        dictionary.insert(searchFilterKey, *m_searchFilterProperties);
    if (m_contentFilterProperties)
        dictionary.insert(contentFilterKey, *m_contentFilterProperties);
    if (m_sectionListViewStateProperties)
        dictionary.insert(sectionListKey, *m_sectionListViewStateProperties);
    return dictionary;
}

void DataSourceSnapshot::setPropertyValues(const QVariantMap &dictionary) {
    const QVariant timestamp = dictionary.value(timestampKey);
    switch (timestamp.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        m_timestamp = timestamp.toDouble();
        break;
    default:
        m_timestamp = 0;
    }
    // Cleared first, so that a missing or misshapen list leaves an empty selection and not the
    // previous one.
    m_selectedSidebarItemIdentifiers.clear();
    const QVariant identifiers = dictionary.value(sidebarKey);
    if (identifiers.typeId() == QMetaType::QVariantList || identifiers.typeId() == QMetaType::QStringList) {
        // Entries that are not texts are dropped and the others keep their order: "a", 5, "b"
        // becomes "a", "b".
        for (const QVariant &identifier : identifiers.toList()) {
            if (identifier.typeId() == QMetaType::QString)
                m_selectedSidebarItemIdentifiers.append(identifier.toString());
        }
    }
    // Assigned without a condition: a part the dictionary lacks is reset here, so nothing of the
    // earlier state survives.
    m_searchFilterProperties = mapEntry(dictionary, searchFilterKey);
    m_contentFilterProperties = mapEntry(dictionary, contentFilterKey);
    m_sectionListViewStateProperties = mapEntry(dictionary, sectionListKey);
}

bool DataSourceSnapshot::hasEqualContents(const DataSourceSnapshot &other) const {
    // The identifier lists come first because they need no decoding; when they differ, the &&
    // chain ends before a filter or view state is decoded on either side.
    return m_selectedSidebarItemIdentifiers == other.m_selectedSidebarItemIdentifiers &&
           optionalFiltersEqual(searchFilter(), other.searchFilter()) &&
           optionalFiltersEqual(contentFilter(), other.contentFilter()) &&
           sectionListViewState() == other.sectionListViewState();
}

bool optionalFiltersEqual(const std::optional<CompoundFilter> &a, const std::optional<CompoundFilter> &b) {
    if (a.has_value() != b.has_value())
        return false;
    // After the check above, both are present or both are absent, so testing a alone is enough
    // before b is dereferenced.
    return !a || orvex::dictionariesEqual(a->propertyDictionary(), b->propertyDictionary());
}

} // namespace ondrix
