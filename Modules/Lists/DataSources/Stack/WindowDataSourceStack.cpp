/*
 * Joins a window's data sources into one working stack. Document content supplies groups of
 * section identifiers to the note list, and the list's group updates lead to a restored selection
 * and scroll position, signals and a history snapshot. Sidebar updates are signalled before the
 * selected items are brought up to date, and database saves are passed on as a signal of the
 * stack. View states are kept by selected sidebar item and saved on persisting and on destruction.
 * Creation goes through `create`, because the handlers need a stack that is already owned.
 */
#include "DataSources/Stack/WindowDataSourceStack.h"

#include "DataSources/Calendar/CalendarDataSource.h"
#include "DataSources/DocumentContent/DocumentContentDataSource.h"
#include "DataSources/History/DataSourceStackHistory.h"
#include "DataSources/SectionList/SectionListDataSource.h"
#include "DataSources/Sidebar/SidebarDataSource.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

std::shared_ptr<WindowDataSourceStack> WindowDataSourceStack::create(std::shared_ptr<LibraryManager> libraryManager,
                                                                     std::optional<QString> cacheIdentifier) {
    std::shared_ptr<WindowDataSourceStack> stack(
        new WindowDataSourceStack(std::move(libraryManager), std::move(cacheIdentifier)));
    // Both need the stack's shared owner, which the constructor cannot see.
    stack->setupUpdateBlocks();
    // The notification center holds the observer's closure. A shared pointer in it would keep the
    // stack alive, and the destructor that removes the observer would not run.
    const std::weak_ptr<WindowDataSourceStack> weakStack = stack;
    stack->m_didSaveObserver = platform::NotificationCenter::defaultCenter().addObserver(
        UIDatabase::didSaveNotification, nullptr, [weakStack](const platform::Notification &notification) {
            if (const auto alive = weakStack.lock())
                alive->databaseDidSaveNotification(notification);
        });
    return stack;
}

// The parameters are moved from on the way, so later initialisers read the members instead.
// Members are initialised in the order of their declaration, so the library manager and the cache
// identifier must be declared ahead of those that use them. The library manager must not be null,
// as it is asked for its calendar manager here; without one the calendar data source stays null.
WindowDataSourceStack::WindowDataSourceStack(std::shared_ptr<LibraryManager> libraryManager,
                                             std::optional<QString> cacheIdentifier)
    : DataSourceStackCore(cacheIdentifier), m_libraryManager(std::move(libraryManager)),
      m_cacheIdentifier(std::move(cacheIdentifier)),
      m_sidebarDataSource(std::make_shared<SidebarDataSource>(m_libraryManager)),
      m_documentContentDataSource(std::make_shared<DocumentContentDataSource>(m_libraryManager)),
      m_sectionListDataSource(std::make_shared<SectionListDataSource>(m_libraryManager, m_cacheIdentifier)),
      m_calendarDataSource(m_libraryManager->calendarManager() ? CalendarDataSource::create(m_libraryManager) : nullptr),
      m_sectionListViewStates(m_cacheIdentifier) {}

WindowDataSourceStack::~WindowDataSourceStack() {
    // Saved while the members are still whole, so view states changed since the last `persist` are
    // written too.
    m_sectionListViewStates.save();
    platform::NotificationCenter::defaultCenter().removeObserver(m_didSaveObserver);
    // Whoever still holds a data source keeps it, without the stack's handlers.
    m_sidebarDataSource->setUpdateHandler(nullptr);
    // Weak pointers to the stack no longer lock at this point, so a handler called during the
    // teardown would do nothing.
    m_documentContentDataSource->setUpdateHandler(nullptr);
    m_sectionListDataSource->setUpdateGroupViewModelsHandler(nullptr);
    m_sectionListDataSource->setUpdateItemViewModelsHandler(nullptr);
}

SidebarDataSource &WindowDataSourceStack::sidebarDataSource() { return *m_sidebarDataSource; }

UIDatabase &WindowDataSourceStack::uiDatabase() const {
    // A missing database is fatal here, so callers get a usable reference and need no check of
    // their own.
    const std::shared_ptr<UIDatabase> database = m_libraryManager->uiDatabase();
    if (!database)
        orvex::fatalError(QStringLiteral("A window's data-source stack needs the library's UI database"));
    return *database;
}

// MARK: caches

void WindowDataSourceStack::persist() {
    // The signal carries a reference, so the context has to be a local that outlives the call. It
    // fires before anything is written, which gives handlers the chance to bring their state up to
    // date first.
    const ChangeContext context = ownChangeContext();
    dataSourceStackWillPersist.fire(std::cref<Context>(context));
    m_sectionListDataSource->persist();
    history().persist();
    m_sectionListViewStates.save();
}

void WindowDataSourceStack::unpersist() {
    // Goes through the same three stores as `persist`, but empties them and announces nothing.
    m_sectionListDataSource->clearItemViewModelCache();
    history().unpersist();
    m_sectionListViewStates.clear();
}

// MARK: update handlers

void WindowDataSourceStack::setupUpdateBlocks() {
    // The data sources may outlive the stack in a caller's hands: the
    // handlers hold it weakly.
    const std::weak_ptr<DataSourceStackCore> weakStack = weak_from_this();
    // The weak pointer comes from the core class, hence the cast down, which is valid because this
    // object is a window stack. Casting an expired pointer gives null, and the handlers test for
    // that.
    const auto stackOf = [weakStack] { return std::static_pointer_cast<WindowDataSourceStack>(weakStack.lock()); };
    m_sidebarDataSource->setUpdateHandler([stackOf](const Context &context) {
        if (const auto stack = stackOf()) {
            // Listeners hear of the new items before the selection is adjusted to them.
            stack->sidebarItemsChange.fire(std::cref(context));
            stack->updateSelectedSidebarItems(context);
        }
    });
    m_documentContentDataSource->setUpdateHandler([stackOf](const Context &context) {
        if (const auto stack = stackOf())
            stack->documentContentDidUpdate(context);
    });
    m_sectionListDataSource->setUpdateGroupViewModelsHandler([stackOf](const Context &context) {
        if (const auto stack = stackOf())
            stack->sectionListGroupsDidUpdate(context);
    });
    m_sectionListDataSource->setUpdateItemViewModelsHandler(
        [stackOf](const QList<SectionListItemViewModelPtr> &itemViewModels, const Context &context) {
            if (const auto stack = stackOf())
                stack->sectionListViewModelsChange.fire(SectionListViewModelsChangePayload{itemViewModels, std::cref(context)});
        });
}

void WindowDataSourceStack::documentContentDidUpdate(const Context &with) {
    // Comparing first keeps an invalidation that changes nothing from
    // rebuilding rows and signalling.
    QList<SectionIdentifierGroup> groups = m_documentContentDataSource->sectionIdentifierGroups();
    // The flag forces a pass even when the groups are equal. It is lowered at the end, so the next
    // update with equal groups stops here again.
    if (groups == m_sectionListDataSource->sectionIdentifierGroups() && !documentContentUpdateRequired())
        return;
    // Fired before the groups are handed over, so handlers that look at the note list here still
    // find its former groups.
    documentContentSectionsChange.fire(std::cref(with));
    m_sectionListDataSource->setSectionIdentifierGroups(std::move(groups), with);
    setDocumentContentUpdateRequired(false);
}

void WindowDataSourceStack::sectionListGroupsDidUpdate(const Context &with) {
    sectionListGroupsChange.fire(std::cref(with));
    // Restoring comes after the groups signal and before the selection signal, so handlers of the
    // latter read the restored selection. That signal fires whether or not the restore changed
    // anything.
    restoreSectionListViewStates(with);
    sectionListSelectionChange.fire(std::cref(with));
    // The cast passes the same pointer type as the core does in `scrollSectionList`, so both ask
    // about the same source. When the signal can be ignored, the editing and focus updates below
    // still run.
    if (!with.signalCanBeIgnored(static_cast<const DataSourceStackCore *>(this))) {
        sectionListScrollLocationChange.fire(std::cref(with));
        history().captureSnapshotSoon(with);
    }
    updateEditedSection(with);
    updateSectionInFocus(with);
}

void WindowDataSourceStack::databaseDidSaveNotification(const platform::Notification &notification) {
    const std::shared_ptr<const SaveInfo> info = saveInfo(notification.userInfo());
    // A notification without save info gets a context that names this stack as its source and has
    // no flags.
    const SaveContext context = info ? info->saveContext : SaveContext(shared_from_this(), {}, ContextFlags());
    databaseDidSave.fire(std::cref<Context>(context));
}

// MARK: view states

std::optional<SectionListViewState> WindowDataSourceStack::sectionListViewState() const {
    return SectionListViewStates::viewState(selectedSectionIdentifiers(), sectionListScrollLocation(),
                                            sectionTextSelectionState(), sectionTextSelectionStateBeginningEdit());
}

void WindowDataSourceStack::updateSectionListViewStates() {
    m_sectionListViewStates.update(selectedSidebarItemIdentifiers(), *sectionListViewState());
}

void WindowDataSourceStack::restoreSectionListViewStates(const Context &with) {
    // Stored selections may name notes that are gone from the list, so the restore is given the
    // stack's own validation to apply.
    SectionListViewStates::Restored restored = m_sectionListViewStates.restore(
        selectedSidebarItemIdentifiers(), selectedSectionIdentifiers(),
        [this](const QStringList &selected) { return validatedSelectedSectionIdentifiers(selected); });
    // Put back before the signal, so handlers read the restored values. Only the two moved fields
    // are given up; the flag tested next is still intact.
    setRestoredSelection(std::move(restored.selectedSectionIdentifiers), std::move(restored.scrollLocation));
    if (restored.selectionChanged)
        sectionListSelectionChange.fire(std::cref(with));
}

} // namespace ondrix
