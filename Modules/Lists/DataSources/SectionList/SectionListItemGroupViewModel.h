#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <QString>
#include <optional>
#include "DataSources/SectionList/SectionListItemViewModel.h"
#include "LibraryManager/Models/SettingsParts/Category.h"

namespace ondrix {

/// One group of a window's note list (the notes of one project when they are
/// grouped by project), with its rows in display order.
class ONDRIX_LISTS_EXPORT SectionListItemGroupViewModel {
public:
    SectionListItemGroupViewModel(QString identifier, QString name, std::optional<Category> category, bool isArchived,
                                  bool isTrashed, QList<SectionListItemViewModelPtr> items);

    /// Unique within one list.
    [[nodiscard]] const QString &identifier() const { return m_identifier; }
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const std::optional<Category> &category() const { return m_category; }
    [[nodiscard]] bool isArchived() const { return m_isArchived; }
    [[nodiscard]] bool isTrashed() const { return m_isTrashed; }
    [[nodiscard]] const QList<SectionListItemViewModelPtr> &items() const { return m_items; }

    /// The same identifier, category identifier (none counting as empty),
    /// name and the very same rows in the same order; the archived and
    /// trashed marks take no part.
    friend ONDRIX_LISTS_EXPORT bool operator==(const SectionListItemGroupViewModel &, const SectionListItemGroupViewModel &);

private:
    QString m_identifier;
    QString m_name;
    std::optional<Category> m_category;
    bool m_isArchived;
    bool m_isTrashed;
    QList<SectionListItemViewModelPtr> m_items;
};

/// Hashes the identifier only.
ONDRIX_LISTS_EXPORT size_t qHash(const SectionListItemGroupViewModel &group, size_t seed = 0);

} // namespace ondrix
