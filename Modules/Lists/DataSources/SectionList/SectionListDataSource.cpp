/*
 * Keeps one row object per note identifier and builds the group view models lazily from the stored
 * groups. New groups or an invalidation drop the built list, tell a handler and leave the rebuild
 * to the next groupViewModels call, which draws on the kept rows. Database saves and blob
 * downloads both end in invalidateItemViewModelCache, which clears values inside the rows without
 * replacing them. Loading the cache file also uses it up, so persist has to be called again for a
 * later run to find the rows.
 */
#include "DataSources/SectionList/SectionListDataSource.h"
#include "DataSources/DataSourceCacheFile.h"
#include <QSet>
#include <QVariantList>
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/SyncInterfaces/SyncNotificationNames.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Attachment.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

SectionListDataSource::SectionListDataSource(std::shared_ptr<LibraryManager> libraryManager,
                                             std::optional<QString> cacheIdentifier)
    : m_libraryManager(std::move(libraryManager)), m_cacheIdentifier(std::move(cacheIdentifier)) {
    if (m_libraryManager->didUpdateCurrentDeviceInfo())
        clearItemViewModelCache();
    else
        loadItemViewModelCache();
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // The callbacks capture a bare this, so both tokens are kept and the destructor has to remove
    // the observers before the object goes.
    m_didSaveObserver = center.addObserver(UIDatabase::didSaveNotification, nullptr,
                                           [this](const platform::Notification &notification) { databaseDidSave(notification); });
    m_didDownloadBlobsObserver =
        center.addObserver(cloudServiceDidDownloadBlobsNotificationName(), nullptr,
                           [this](const platform::Notification &notification) { cloudServiceDidDownloadBlobs(notification); });
}

SectionListDataSource::~SectionListDataSource() {
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_didSaveObserver);
    center.removeObserver(m_didDownloadBlobsObserver);
}

UIDatabase &SectionListDataSource::uiDatabase() const {
    const std::shared_ptr<UIDatabase> database = m_libraryManager->uiDatabase();
    Q_ASSERT_X(database, "SectionListDataSource", "the library has no UI database");
    // The reference does not keep the database alive once the local pointer is gone; the library
    // has to go on holding it.
    return *database;
}

void SectionListDataSource::setSectionIdentifierGroups(QList<SectionIdentifierGroup> groups, const Context &with) {
    m_sectionIdentifierGroups = std::move(groups);
    // Reset before the handler runs, so that a handler reading groupViewModels gets a list built
    // from the new groups and not the previous one.
    m_groupViewModels.reset();
    if (m_updateGroupViewModelsHandler)
        m_updateGroupViewModelsHandler(with);
}

const QList<SectionListItemGroupViewModel> &SectionListDataSource::groupViewModels() {
    if (!m_groupViewModels)
        populateGroupViewModelCache();
    // The reference points into m_groupViewModels and goes stale at the next reset, so it must not
    // be held across a change of groups.
    return *m_groupViewModels;
}

void SectionListDataSource::populateGroupViewModelCache() {
    QList<SectionListItemGroupViewModel> groups;
    groups.reserve(m_sectionIdentifierGroups.size());
    for (const SectionIdentifierGroup &group : m_sectionIdentifierGroups) {
        // The rows come from the kept ones, so a note that stays in the list has the same pointer
        // after a rebuild. Group equality, which compares row pointers, depends on this.
        groups.append(SectionListItemGroupViewModel(group.identifier(), group.name(), group.category(), group.isArchived(),
                                                    group.isTrashed(), itemViewModels(group.identifiers())));
    }
    m_groupViewModels = std::move(groups);
}

void SectionListDataSource::invalidateGroupViewModelCache(const Context &with) {
    m_groupViewModels.reset();
    if (m_updateGroupViewModelsHandler)
        m_updateGroupViewModelsHandler(with);
}

SectionListItemViewModelPtr SectionListDataSource::itemViewModel(const QString &withIdentifier,
                                                                 const std::optional<QList<SectionListItemViewModelPtr>> &in) {
    if (!in)
        return itemViewModel(withIdentifier);
    for (const SectionListItemViewModelPtr &viewModel : *in) {
        if (viewModel && viewModel->sectionIdentifier() == withIdentifier)
            return viewModel;
    }
    return nullptr;
}

SectionListItemViewModelPtr SectionListDataSource::itemViewModel(const QString &forSectionIdentifier) {
    if (const auto found = m_itemViewModels.constFind(forSectionIdentifier); found != m_itemViewModels.cend())
        return *found;
    auto viewModel = std::make_shared<SectionListItemViewModel>(forSectionIdentifier);
    // Stored before it is returned, so that the next request for the same note finds this row.
    storeItemViewModel(viewModel);
    return viewModel;
}

QList<SectionListItemViewModelPtr> SectionListDataSource::itemViewModels(const QStringList &forSectionIdentifiers) {
    QList<SectionListItemViewModelPtr> result;
    result.reserve(forSectionIdentifiers.size());
    for (const QString &identifier : forSectionIdentifiers)
        result.append(itemViewModel(identifier));
    return result;
}

void SectionListDataSource::storeItemViewModel(const SectionListItemViewModelPtr &viewModel) {
    const QString &identifier = viewModel->sectionIdentifier();
    // The check has to come before the insert, or the identifier would already look known and miss
    // its place in m_itemViewModelOrder. A second row for the same note replaces the first but
    // keeps the old place.
    if (!m_itemViewModels.contains(identifier))
        m_itemViewModelOrder.append(identifier);
    m_itemViewModels.insert(identifier, viewModel);
}

void SectionListDataSource::invalidateItemViewModelCache(const std::optional<QStringList> &forSectionIdentifiers,
                                                         ViewModelCachedProperties properties, const Context &with) {
    // An empty list means no notes, while an absent list means every row, so the two cases must
    // stay apart.
    if (forSectionIdentifiers && forSectionIdentifiers->isEmpty())
        return;
    const QStringList &identifiers = forSectionIdentifiers ? *forSectionIdentifiers : m_itemViewModelOrder;
    QList<SectionListItemViewModelPtr> cleared;
    for (const QString &identifier : identifiers) {
        const auto found = m_itemViewModels.constFind(identifier);
        if (found == m_itemViewModels.cend())
            continue;
        (*found)->clearCachedValues(properties);
        cleared.append(*found);
    }
    // Called once, after the loop has cleared all the rows. If none of the given notes has a row,
    // the handler still runs, with an empty list.
    if (m_updateItemViewModelsHandler)
        m_updateItemViewModelsHandler(cleared, with);
}

void SectionListDataSource::databaseDidSave(const platform::Notification &notification) {
    const std::shared_ptr<const SaveInfo> info = saveInfo(notification.userInfo());
    if (!info)
        return;
    if (info->saveContext.shouldExemptFromCacheInvalidation(this)) {
        ORVEX_LOG_TRACE(QStringLiteral("Database save can be ignored on basis of info ") +
                        info->saveContext.description());
        return;
    }
    // A document's title shows in the rows of notes that were not saved themselves, so the notes
    // are looked up per document. One save can therefore call the item handler several times: two
    // updated documents with notes plus three changed notes make three calls.
    for (const QString &documentIdentifier : info->document.updated) {
        const QList<Section> notes = sectionsOfDocument(uiDatabase(), documentIdentifier, DocumentParts::sections);
        if (notes.isEmpty())
            continue;
        QStringList identifiers;
        identifiers.reserve(notes.size());
        for (const Section &note : notes)
            identifiers.append(note.identifier());
        invalidateItemViewModelCache(identifiers, ViewModelCachedProperties::documentTitle, info->saveContext);
    }
    // The union holds a note once even if it was both updated and had paragraphs changed. Deleted
    // notes are included too; their values are cleared, but their rows stay in the map.
    const QSet<QString> changedNotes = info->section.inserted + info->section.updated + info->section.deleted +
                                       info->section.containingChangedParagraphs;
    if (!changedNotes.isEmpty())
        invalidateItemViewModelCache(changedNotes.values(), ViewModelCachedProperties::all, info->saveContext);
}

void SectionListDataSource::cloudServiceDidDownloadBlobs(const platform::Notification &notification) {
    const QVariantMap userInfo = notification.userInfo();
    const QVariant store = userInfo.value(QStringLiteral("storeIdentifier"));
    const QVariant blobs = userInfo.value(QStringLiteral("identifiers"));
    // Posted by this process's cloud service; anything else is ignored.
    if (store.typeId() != QMetaType::QString ||
        (blobs.typeId() != QMetaType::QStringList && blobs.typeId() != QMetaType::QVariantList)) {
        orvex::Log().warning([] { return QStringLiteral("Blob download notification without its store or blob identifiers"); });
        return;
    }
    // A QStringList converts to a variant list as well, so one test serves both accepted types.
    if (blobs.toList().isEmpty())
        return;
    QStringList notes;
    QSet<QString> seen;
    // Takes each note that has an attachment in the document, whichever blobs arrived. The set
    // drops repeats while the list keeps the order of first sight: n1, n2, n1 gives n1, n2. If no
    // note is found, the invalidation below returns at once.
    for (const Attachment &attachment : attachmentsOfDocument(uiDatabase(), store.toString())) {
        const std::optional<QString> note = attachment.sectionIdentifier();
        if (note && !seen.contains(*note)) {
            seen.insert(*note);
            notes.append(*note);
        }
    }
    // Locking the weak pointer gives null when no shared_ptr owns this object, where
    // shared_from_this would throw.
    invalidateItemViewModelCache(notes, ViewModelCachedProperties::size,
                                 ChangeContext(weak_from_this().lock(), ContextFlags()));
}

std::optional<QString> SectionListDataSource::urlForItemViewModelCache() const {
    return DataSourceCacheFile::path(QStringLiteral("SectionListItemViewModelCache"), m_cacheIdentifier);
}

void SectionListDataSource::persist() {
    const std::optional<QString> path = urlForItemViewModelCache();
    if (!path)
        return;
    QVariantList dictionaries;
    dictionaries.reserve(m_itemViewModelOrder.size());
    // The const view keeps the loop from detaching the list. Each identifier here must have a row
    // in the map, because the looked-up pointer is dereferenced unchecked; storeItemViewModel
    // keeps the two in step.
    for (const QString &identifier : std::as_const(m_itemViewModelOrder))
        dictionaries.append(m_itemViewModels.value(identifier)->propertyDictionary());
    DataSourceCacheFile::write(*path, dictionaries);
}

void SectionListDataSource::loadItemViewModelCache() {
    const std::optional<QString> path = urlForItemViewModelCache();
    if (!path)
        return;
    const std::optional<QVariantList> dictionaries = DataSourceCacheFile::readDictionaryList(*path);
    if (!dictionaries)
        return;
    // Storing one by one turns the file's order into the row order. If an identifier occurs twice,
    // the later row wins.
    for (const QVariant &dictionary : *dictionaries)
        storeItemViewModel(SectionListItemViewModel::withPropertyDictionary(dictionary.toMap()));
    // Deleted after the rows are adopted, so a run that ends without persist leaves no outdated
    // rows for the next one.
    clearItemViewModelCache();
}

void SectionListDataSource::clearItemViewModelCache() {
    if (const std::optional<QString> path = urlForItemViewModelCache())
        DataSourceCacheFile::remove(*path);
}

} // namespace ondrix
