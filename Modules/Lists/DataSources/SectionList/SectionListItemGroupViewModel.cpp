/*
 * Builds groups of rows and defines when two of them count as equal and how they hash.
 */
#include "DataSources/SectionList/SectionListItemGroupViewModel.h"
#include <QHash>

namespace ondrix {

SectionListItemGroupViewModel::SectionListItemGroupViewModel(QString identifier, QString name,
                                                             std::optional<Category> category, bool isArchived,
                                                             bool isTrashed, QList<SectionListItemViewModelPtr> items)
    : m_identifier(std::move(identifier)), m_name(std::move(name)), m_category(std::move(category)),
      m_isArchived(isArchived), m_isTrashed(isTrashed), m_items(std::move(items)) {}

bool operator==(const SectionListItemGroupViewModel &a, const SectionListItemGroupViewModel &b) {
    const auto categoryIdentifier = [](const SectionListItemGroupViewModel &group) {
        return group.m_category ? group.m_category->identifier() : QString();
    };
    // The rows are shared pointers, so this compares addresses and not contents. A row whose
    // cached size was cleared still equals itself, while a new row object for the same note makes
    // the groups differ.
    return a.m_identifier == b.m_identifier && categoryIdentifier(a) == categoryIdentifier(b) && a.m_name == b.m_name &&
           a.m_items == b.m_items;
}

// Equality includes the identifier, so equal groups get equal hashes.
size_t qHash(const SectionListItemGroupViewModel &group, size_t seed) { return qHash(group.identifier(), seed); }

} // namespace ondrix
