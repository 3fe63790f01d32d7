/*
 * Gives a group its equality, order and hash, each drawn from a different set of fields. Equality
 * leaves out the marks that the order looks at first, and the order leaves out the notes. Two
 * groups of which neither sorts first may therefore still be unequal.
 */
#include "DataSources/SectionList/SectionIdentifierGroup.h"
#include <QHash>

namespace ondrix {

namespace {

QString categoryIdentifier(const SectionIdentifierGroup &group) {
    return group.category() ? group.category()->identifier() : QString();
}

QString categoryName(const SectionIdentifierGroup &group) {
    return group.category() ? group.category()->name() : QString();
}

} // namespace

SectionIdentifierGroup::SectionIdentifierGroup(QString identifier, QString name, std::optional<Category> category,
                                               bool isArchived, bool isTrashed, QStringList identifiers)
    : m_identifier(std::move(identifier)), m_name(std::move(name)), m_category(std::move(category)),
      m_isArchived(isArchived), m_isTrashed(isTrashed), m_identifiers(std::move(identifiers)) {}

bool operator==(const SectionIdentifierGroup &a, const SectionIdentifierGroup &b) {
    return a.m_identifier == b.m_identifier && categoryIdentifier(a) == categoryIdentifier(b) && a.m_name == b.m_name &&
           a.m_identifiers == b.m_identifiers;
}

bool operator<(const SectionIdentifierGroup &a, const SectionIdentifierGroup &b) {
    if (a.m_isTrashed != b.m_isTrashed)
        return !a.m_isTrashed;
    if (a.m_isArchived != b.m_isArchived)
        return !a.m_isArchived;
    // A missing category becomes an empty name, which sorts before a non-empty one, so groups
    // without a category lead among those with the same marks.
    const QString aCategory = categoryName(a);
    const QString bCategory = categoryName(b);
    if (aCategory != bCategory)
        return aCategory < bCategory;
    if (a.m_name != b.m_name)
        return a.m_name < b.m_name;
    return a.m_identifier < b.m_identifier;
}

// Equal groups have equal identifiers, so they hash alike, as QHash and QSet require.
size_t qHash(const SectionIdentifierGroup &group, size_t seed) { return qHash(group.identifier(), seed); }

} // namespace ondrix
