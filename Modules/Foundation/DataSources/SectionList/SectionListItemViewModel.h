#pragma once
#include <QString>
#include <memory>

namespace ondrix {

/// One row of a window's note list: the note it shows. Rows are objects;
/// lists of rows compare by identity.
class SectionListItemViewModel {
public:
    explicit SectionListItemViewModel(QString sectionIdentifier) : m_sectionIdentifier(std::move(sectionIdentifier)) {}

    [[nodiscard]] const QString &sectionIdentifier() const { return m_sectionIdentifier; }
    /// The row's identity is its note's.
    [[nodiscard]] const QString &identifier() const { return m_sectionIdentifier; }

private:
    QString m_sectionIdentifier;
};

using SectionListItemViewModelPtr = std::shared_ptr<const SectionListItemViewModel>;

} // namespace ondrix
