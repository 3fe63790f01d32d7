#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"
#include "Platform/Dates/Date.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

const QString timestampKey = QStringLiteral("timestamp");
const QString sidebarKey = QStringLiteral("selectedSidebarItemIdentifiers");
const QString searchFilterKey = QStringLiteral("searchFilterProperties");
const QString contentFilterKey = QStringLiteral("contentFilterProperties");
const QString sectionListKey = QStringLiteral("sectionListViewStateProperties");

std::optional<QVariantMap> viewStateSnapshotMap(const QVariantMap &dictionary, const QString &key) {
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

bool viewStateSnapshotMapsEqual(const std::optional<QVariantMap> &a, const std::optional<QVariantMap> &b) {
    return a.has_value() == b.has_value() && (!a || platform::dictionariesEqual(*a, *b));
}

} // namespace

ViewStateSnapshot::ViewStateSnapshot(QStringList selectedSidebarItemIdentifiers,
                                     std::optional<QVariantMap> searchFilterProperties,
                                     std::optional<QVariantMap> contentFilterProperties,
                                     std::optional<QVariantMap> sectionListViewStateProperties)
    : m_timestamp(platform::Date::now().timeIntervalSinceReferenceDate()),
      m_selectedSidebarItemIdentifiers(std::move(selectedSidebarItemIdentifiers)),
      m_searchFilterProperties(std::move(searchFilterProperties)),
      m_contentFilterProperties(std::move(contentFilterProperties)),
      m_sectionListViewStateProperties(std::move(sectionListViewStateProperties)) {}

ViewStateSnapshot ViewStateSnapshot::withPropertyDictionary(const QVariantMap &dictionary) {
    ViewStateSnapshot snapshot;
    const QVariant timestamp = dictionary.value(timestampKey);
    bool isNumber = false;
    const double seconds = timestamp.toDouble(&isNumber);
    snapshot.m_timestamp = isNumber ? seconds : 0;
    for (const QVariant &identifier : dictionary.value(sidebarKey).toList()) {
        if (identifier.typeId() == QMetaType::QString)
            snapshot.m_selectedSidebarItemIdentifiers.append(identifier.toString());
    }
    snapshot.m_searchFilterProperties = viewStateSnapshotMap(dictionary, searchFilterKey);
    snapshot.m_contentFilterProperties = viewStateSnapshotMap(dictionary, contentFilterKey);
    snapshot.m_sectionListViewStateProperties = viewStateSnapshotMap(dictionary, sectionListKey);
    return snapshot;
}

QVariantMap ViewStateSnapshot::propertyDictionary() const {
    QVariantMap dictionary{{timestampKey, m_timestamp}, {sidebarKey, QVariant(m_selectedSidebarItemIdentifiers)}};
    if (m_searchFilterProperties)
        dictionary.insert(searchFilterKey, *m_searchFilterProperties);
    if (m_contentFilterProperties)
        dictionary.insert(contentFilterKey, *m_contentFilterProperties);
    if (m_sectionListViewStateProperties)
        dictionary.insert(sectionListKey, *m_sectionListViewStateProperties);
    return dictionary;
}

bool operator==(const ViewStateSnapshot &a, const ViewStateSnapshot &b) {
    return a.m_timestamp == b.m_timestamp && a.m_selectedSidebarItemIdentifiers == b.m_selectedSidebarItemIdentifiers &&
           viewStateSnapshotMapsEqual(a.m_searchFilterProperties, b.m_searchFilterProperties) &&
           viewStateSnapshotMapsEqual(a.m_contentFilterProperties, b.m_contentFilterProperties) &&
           viewStateSnapshotMapsEqual(a.m_sectionListViewStateProperties, b.m_sectionListViewStateProperties);
}

} // namespace ondrix
