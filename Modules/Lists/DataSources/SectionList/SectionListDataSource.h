#pragma once
#include "OndrixListsExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include "DataSources/SectionList/SectionIdentifierGroup.h"
#include "DataSources/SectionList/SectionListItemGroupViewModel.h"
#include "DataSources/SectionList/SectionListItemViewModel.h"
#include "DataSources/SectionList/ViewModelCachedProperties.h"
#include "Platform/Notifications/Notification.h"

namespace ondrix {

class Context;
class LibraryManager;
class UIDatabase;

/// The model of a window's note list: the groups the document content
/// computed, turned into group view models whose rows are one view model
/// per note, kept for as long as this object lives so that what the list
/// measured or looked up survives reloads. Saves of the UI database and
/// downloaded attachment data clear only the stale values; the rows are
/// kept between runs in "SectionListItemViewModelCache-<id>.keyedarchive" in
/// the user's cache folder. Main thread only.
class ONDRIX_LISTS_EXPORT SectionListDataSource : public std::enable_shared_from_this<SectionListDataSource> {
public:
    using UpdateGroupViewModelsHandler = std::function<void(const Context &)>;
    using UpdateItemViewModelsHandler =
        std::function<void(const QList<SectionListItemViewModelPtr> &, const Context &)>;

    /// Adopts the rows an earlier run persisted under the identifier, or
    /// discards them when the library updated this device's record (they
    /// were measured for another set-up); none keeps no file.
    SectionListDataSource(std::shared_ptr<LibraryManager> libraryManager, std::optional<QString> cacheIdentifier);
    ~SectionListDataSource();
    SectionListDataSource(const SectionListDataSource &) = delete;
    SectionListDataSource &operator=(const SectionListDataSource &) = delete;

    /// The library's UI database, which must exist.
    [[nodiscard]] UIDatabase &uiDatabase() const;
    [[nodiscard]] const std::optional<QString> &cacheIdentifier() const { return m_cacheIdentifier; }

    [[nodiscard]] const QList<SectionIdentifierGroup> &sectionIdentifierGroups() const { return m_sectionIdentifierGroups; }
    /// Stores the groups and drops the group view models, telling the group
    /// handler; the caller decides whether the groups changed.
    void setSectionIdentifierGroups(QList<SectionIdentifierGroup> groups, const Context &with);
    /// Built on first read after new groups or an invalidation.
    [[nodiscard]] const QList<SectionListItemGroupViewModel> &groupViewModels();
    [[nodiscard]] bool hasGroupViewModels() const { return m_groupViewModels.has_value(); }

    [[nodiscard]] const UpdateGroupViewModelsHandler &updateGroupViewModelsHandler() const {
        return m_updateGroupViewModelsHandler;
    }
    void setUpdateGroupViewModelsHandler(UpdateGroupViewModelsHandler handler) {
        m_updateGroupViewModelsHandler = std::move(handler);
    }
    [[nodiscard]] const UpdateItemViewModelsHandler &updateItemViewModelsHandler() const {
        return m_updateItemViewModelsHandler;
    }
    void setUpdateItemViewModelsHandler(UpdateItemViewModelsHandler handler) {
        m_updateItemViewModelsHandler = std::move(handler);
    }

    /// The first row of `in` showing the note, none when no row does; without
    /// a list, the note's own row (made when needed).
    [[nodiscard]] SectionListItemViewModelPtr itemViewModel(const QString &withIdentifier,
                                                            const std::optional<QList<SectionListItemViewModelPtr>> &in);
    /// The note's row, made and kept the first time it is asked for.
    [[nodiscard]] SectionListItemViewModelPtr itemViewModel(const QString &forSectionIdentifier);
    [[nodiscard]] QList<SectionListItemViewModelPtr> itemViewModels(const QStringList &forSectionIdentifiers);
    /// Every row made so far, by note identifier.
    [[nodiscard]] const QHash<QString, SectionListItemViewModelPtr> &cachedItemViewModels() const { return m_itemViewModels; }

    /// Writes every row's stored form to the cache file; failures go unreported.
    void persist();
    /// Deletes the cache file.
    void unpersist() { clearItemViewModelCache(); }

    void populateGroupViewModelCache();
    /// Drops the group view models and tells the group handler.
    void invalidateGroupViewModelCache(const Context &with);
    /// Clears the named values of the rows of the notes (every row without a
    /// list; notes without a row are skipped, none is made) and hands the
    /// rows touched to the item handler. An empty list does nothing at all.
    void invalidateItemViewModelCache(const std::optional<QStringList> &forSectionIdentifiers,
                                      ViewModelCachedProperties properties, const Context &with);

    /// Attachment data of a project arrived: the row sizes of its notes with
    /// attachments are stale.
    void cloudServiceDidDownloadBlobs(const platform::Notification &notification);
    /// A save of the UI database: project titles of updated projects, and
    /// everything of changed notes, are stale.
    void databaseDidSave(const platform::Notification &notification);

    /// The cache file; none without a cache identifier.
    [[nodiscard]] std::optional<QString> urlForItemViewModelCache() const;
    /// Adopts the rows of the cache file and deletes it; a file of another
    /// shape is left alone and read as empty.
    void loadItemViewModelCache();
    /// Deletes the cache file; the rows in memory stay.
    void clearItemViewModelCache();

private:
    void storeItemViewModel(const SectionListItemViewModelPtr &viewModel);

    std::shared_ptr<LibraryManager> m_libraryManager;
    std::optional<QString> m_cacheIdentifier;
    QList<SectionIdentifierGroup> m_sectionIdentifierGroups;
    std::optional<QList<SectionListItemGroupViewModel>> m_groupViewModels;
    UpdateGroupViewModelsHandler m_updateGroupViewModelsHandler;
    UpdateItemViewModelsHandler m_updateItemViewModelsHandler;
    QHash<QString, SectionListItemViewModelPtr> m_itemViewModels;
    /// The notes of `m_itemViewModels` in the order their rows were made,
    /// so that the cache file and "every row" come out the same each time.
    QStringList m_itemViewModelOrder;
    platform::NotificationToken m_didSaveObserver;
    platform::NotificationToken m_didDownloadBlobsObserver;
};

} // namespace ondrix
