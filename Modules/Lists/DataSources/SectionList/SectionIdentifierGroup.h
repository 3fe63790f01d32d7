#pragma once
#include "OndrixListsExport.h"
#include <QString>
#include <QStringList>
#include <optional>
#include "LibraryManager/Models/SettingsParts/Category.h"

namespace ondrix {

/// One group of a window's note list before it has rows: the project (or
/// "General") it stands for, its heading and filing, and its notes'
/// identifiers in display order.
class ONDRIX_LISTS_EXPORT SectionIdentifierGroup {
public:
    SectionIdentifierGroup(QString identifier, QString name, std::optional<Category> category, bool isArchived,
                           bool isTrashed, QStringList identifiers);

    /// The sidebar item's (a project's) identifier, or "General".
    [[nodiscard]] const QString &identifier() const { return m_identifier; }
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const std::optional<Category> &category() const { return m_category; }
    [[nodiscard]] bool isArchived() const { return m_isArchived; }
    [[nodiscard]] bool isTrashed() const { return m_isTrashed; }
    /// The notes, in display order.
    [[nodiscard]] const QStringList &identifiers() const { return m_identifiers; }

    /// Identifier, category identifier (none counting as empty), name and
    /// notes; whether the project is archived or trashed takes no part, so a
    /// project moving to the archive alone changes no group.
    friend ONDRIX_LISTS_EXPORT bool operator==(const SectionIdentifierGroup &a, const SectionIdentifierGroup &b);
    /// Kept before trashed, unarchived before archived, then by category
    /// name (none as empty), name and identifier.
    friend ONDRIX_LISTS_EXPORT bool operator<(const SectionIdentifierGroup &a, const SectionIdentifierGroup &b);
    friend bool operator<=(const SectionIdentifierGroup &a, const SectionIdentifierGroup &b) { return !(b < a); }
    friend bool operator>(const SectionIdentifierGroup &a, const SectionIdentifierGroup &b) { return b < a; }
    friend bool operator>=(const SectionIdentifierGroup &a, const SectionIdentifierGroup &b) { return !(a < b); }

private:
    QString m_identifier;
    QString m_name;
    std::optional<Category> m_category;
    bool m_isArchived = false;
    bool m_isTrashed = false;
    QStringList m_identifiers;
};

/// By identifier alone, as the group's identity.
[[nodiscard]] ONDRIX_LISTS_EXPORT size_t qHash(const SectionIdentifierGroup &group, size_t seed = 0);

} // namespace ondrix
