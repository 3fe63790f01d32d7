#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include "DataSources/SectionList/ViewModelCachedProperties.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"

namespace ondrix {

/// The stored keys of a row's view model.
enum class SectionListItemViewModelProperty { sectionIdentifier, cachedSize, cachedDocumentTitle };
[[nodiscard]] ONDRIX_LISTS_EXPORT QString rawValue(SectionListItemViewModelProperty property);

/// One row of a window's note list: the note it shows and what the list
/// measured or looked up for it (the row's size, the project's title), kept
/// until the note list's data source finds it stale. One object per note;
/// rows compare by identity, so lists of rows compare by identity too.
class ONDRIX_LISTS_EXPORT SectionListItemViewModel {
public:
    /// No cached values.
    explicit SectionListItemViewModel(QString sectionIdentifier = QString())
        : m_sectionIdentifier(std::move(sectionIdentifier)) {}
    /// A new object read from its stored form (see `setPropertyValues`).
    [[nodiscard]] static std::shared_ptr<SectionListItemViewModel> withPropertyDictionary(const QVariantMap &dictionary);

    SectionListItemViewModel(const SectionListItemViewModel &) = delete;
    SectionListItemViewModel &operator=(const SectionListItemViewModel &) = delete;

    [[nodiscard]] const QString &sectionIdentifier() const { return m_sectionIdentifier; }
    /// The row's identity is its note's.
    [[nodiscard]] const QString &identifier() const { return m_sectionIdentifier; }

    [[nodiscard]] const std::optional<QSizeF> &cachedSize() const { return m_cachedSize; }
    void setCachedSize(const std::optional<QSizeF> &size) { m_cachedSize = size; }
    [[nodiscard]] const std::optional<QString> &cachedDocumentTitle() const { return m_cachedDocumentTitle; }
    void setCachedDocumentTitle(const std::optional<QString> &title) { m_cachedDocumentTitle = title; }
    /// Kept with the note for the application; never stored, never cleared here.
    [[nodiscard]] const std::optional<SectionListScrollLocation> &lastEditedScrollLocation() const {
        return m_lastEditedScrollLocation;
    }
    void setLastEditedScrollLocation(const std::optional<SectionListScrollLocation> &location) {
        m_lastEditedScrollLocation = location;
    }

    /// "sectionIdentifier", "cachedSize" (a dictionary of "width" and
    /// "height") and "cachedDocumentTitle"; an absent value as the nil marker.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Reads the three keys; a missing or mistyped entry leaves its value.
    void setPropertyValues(const QVariantMap &dictionary);

    /// Clears the named values; other bits are ignored.
    void clearCachedValues(ViewModelCachedProperties properties);
    static void clearCachedSizes(const QList<std::shared_ptr<SectionListItemViewModel>> &in);
    static void clearCachedDocumentTitles(const QList<std::shared_ptr<SectionListItemViewModel>> &in);

    /// The very same object.
    friend bool operator==(const SectionListItemViewModel &a, const SectionListItemViewModel &b) { return &a == &b; }

    /// The stored form, for logs.
    [[nodiscard]] QString debugDescription() const;

private:
    QString m_sectionIdentifier;
    std::optional<QSizeF> m_cachedSize;
    std::optional<QString> m_cachedDocumentTitle;
    std::optional<SectionListScrollLocation> m_lastEditedScrollLocation;
};

using SectionListItemViewModelPtr = std::shared_ptr<SectionListItemViewModel>;

/// By the note's identifier: two objects for one note hash alike while
/// comparing unequal, which one data source never makes.
[[nodiscard]] ONDRIX_LISTS_EXPORT size_t qHash(const SectionListItemViewModel &viewModel, size_t seed = 0);

} // namespace ondrix
