/*
 * Gives the UI database its undo manager and keeps stored data and visible view in step after an
 * undo or redo. Waking creates the manager, attaches it to the managed object context and observes
 * its notifications, which lead to a save followed by restoring a view state; tearing down
 * reverses this. Registration is switched off by a count that can change on different queues,
 * while the switch itself runs on the context's queue. The view to show after an undo must be
 * stored before the undo runs.
 */
#include "LibraryManager/Services/Undo/UndoService.h"
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"
#include "LibraryManager/Services/Undo/UndoManager.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

namespace {

using S = LibraryComponentState;

// The lambda runs during static initialisation and registers the factory as a side effect; the
// bool exists only to have something to initialise. The constructor mentions it so that the name
// counts as used.
const bool undoServiceRegisteredAsStandard = [] {
    LibraryComponentRegistry::registerStandardService(LibraryServiceType::undoService, [](LibraryManager &manager) {
        return std::make_shared<UndoService>(manager);
    });
    return true;
}();

} // namespace

UndoService::UndoService(LibraryManager &libraryManager) : m_libraryManager(&libraryManager) {
    (void)undoServiceRegisteredAsStandard;
}

// The observers capture a raw `this`, so they must be gone before the object is, even when
// tearDown did not run.
UndoService::~UndoService() {
    auto &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_didUndoObserver);
    center.removeObserver(m_didRedoObserver);
}

LibraryManager &UndoService::libraryManager() const {
    // Callers get a reference, so a missing manager has to end here and not at some later use.
    if (!m_libraryManager)
        orvex::fatalError(QStringLiteral("An undo service stand-in has no library manager"));
    return *m_libraryManager;
}

// MARK: Lifecycle

void UndoService::setup() { m_state.store(transition(transition(state(), S::settingUp), S::setUp)); }

void UndoService::awake() {
    m_state.store(transition(state(), S::awaking));
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    // The database and its context must exist before this service wakes; without them there is
    // nothing to attach an undo manager to.
    if (!database || !database->managedObjectContext())
        orvex::fatalError(QStringLiteral("The undo service needs the library's UI database"));
    // The call waits for the main thread, so the state becomes awake only when the manager and its
    // observers are in place.
    orvex::executeSynchronouslyOnMainThread([&] {
        m_undoManager = std::make_shared<UndoManager>();
        m_undoManager->removeAllActions();
        database->managedObjectContext()->setUndoManager(m_undoManager);
        // A new manager starts with registration on, and the flag has to match it. Applying the
        // count then catches up with suppressions begun earlier: a count of 2 disables
        // registration once, not twice.
        m_registrationSwitchedOff = false;
        applyUndoDisableCount();
        auto &center = platform::NotificationCenter::defaultCenter();
        // Both observers are bound to this one manager, so undo managers elsewhere in the process
        // do not trigger a save here.
        m_didUndoObserver = center.addObserver(platform::UndoManager::didUndoChangeNotification, m_undoManager.get(),
                                               [this](const platform::Notification &notification) {
                                                   undoManagerDidMakeUndoChangesInUIDatabase(notification);
                                               });
        m_didRedoObserver = center.addObserver(platform::UndoManager::didRedoChangeNotification, m_undoManager.get(),
                                               [this](const platform::Notification &notification) {
                                                   undoManagerDidMakeRedoChangesInUIDatabase(notification);
                                               });
        // Nothing from an earlier run can be undone any more.
        database->removeBlobsKeptForUndo();
    });
    m_state.store(S::awake);
}

void UndoService::start(bool inSuspendedState) {
    m_state.store(transition(state(), inSuspendedState ? S::suspended : S::started));
    // What the library wrote while it was being brought up (its device
    // record) is its own bookkeeping, never a step the user can take back.
    orvex::executeSynchronouslyOnMainThread([this] {
        if (m_undoManager)
            m_undoManager->removeAllActions();
    });
}

void UndoService::suspend() { m_state.store(transition(state(), S::suspended)); }

void UndoService::unsuspend() { m_state.store(transition(state(), S::started)); }

void UndoService::tearDown() {
    m_state.store(transition(state(), S::tearingDown));
    orvex::executeSynchronouslyOnMainThread([this] { dropUndoManager(); });
    m_state.store(S::tornDown);
}

// Observers go first, so nothing that follows can call back into the service. Without a manager
// the method stops there, which covers a service that was not awakened.
void UndoService::dropUndoManager() {
    auto &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_didUndoObserver);
    center.removeObserver(m_didRedoObserver);
    if (!m_undoManager)
        return;
    m_undoManager->removeAllActions();
    if (const std::shared_ptr<UIDatabase> database = uiDatabase()) {
        if (const auto &context = database->managedObjectContext()) {
            // Detach only our own manager; the context may have been given another one since.
            if (context->undoManager() == m_undoManager)
                context->setUndoManager(nullptr);
        }
        // With the undo steps cleared, no undo can ask for these attachments any more.
        database->removeBlobsKeptForUndo();
    }
    m_undoManager.reset();
}

void UndoService::processUpdate(const std::shared_ptr<Store> &, const StoreUpdateInfo &,
                                CompletionHandler completionHandler) {
    // Nothing is kept per store here, so the update is acknowledged at once; the handler is still
    // called because the sender gets its answer through it.
    completionHandler(nullptr);
}

void UndoService::processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) {
    orvex::Log().verbose(
        [&] { return QStringLiteral("UndoService - processDeletion for store identifier: ") + ofStoreWithIdentifier; });
    completionHandler(nullptr);
}

// MARK: Suspending registration

void UndoService::setActiveUndoDisableCount(int count) { m_activeUndoDisableCount.store(count); }

void UndoService::changeActiveUndoDisableCount(int by) {
    {
        // Reading and storing the count are two steps even though the count is atomic. Without the
        // lock, two queues could both read 1 and both store 2 where 3 is due.
        const std::lock_guard lock(m_disableCountMutex);
        setActiveUndoDisableCount(activeUndoDisableCount() + by);
    }
    // Not under the lock: on the main thread the switch runs here, and a
    // subclass's work there must not hold up other queues' counting.
    applyUndoDisableCount();
}

void UndoService::applyUndoDisableCount() {
    if (!m_libraryManager)
        return;   // a stand-in switches nothing
    // The block may run later on another queue, so it holds the service weakly and does nothing if
    // the service or its undo manager is gone by then.
    const auto apply = [weak = weak_from_this()] {
        const std::shared_ptr<UndoService> self = weak.lock();
        if (!self || !self->m_undoManager)
            return;
        // Whoever runs last sees the final count, so changes made from
        // several queues at once cannot leave registration in the wrong state.
        const bool off = self->m_activeUndoDisableCount.load() > 0;
        // The flag turns the count into single paired calls: as the count goes 0, 1, 2, 1, 0,
        // registration is disabled at the first 1 and enabled again at the last 0. Repeated runs
        // with an unchanged outcome do nothing.
        if (off && !self->m_registrationSwitchedOff) {
            self->m_undoManager->disableUndoRegistration();
            self->m_registrationSwitchedOff = true;
        } else if (!off && self->m_registrationSwitchedOff) {
            self->m_undoManager->enableUndoRegistration();
            self->m_registrationSwitchedOff = false;
        }
    };
    // On the main queue the switch happens at once. From elsewhere it is
    // queued there without waiting: the main queue runs blocks in order, so
    // it precedes whatever the caller then does on the main context, and a
    // caller never blocks on a main thread that may be waiting for it.
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    // Before the context exists, or after it is gone, the main queue takes its place.
    const platform::DispatchQueuePtr queue = database && database->managedObjectContext()
                                                 ? database->managedObjectContext()->queue()
                                                 : platform::DispatchQueue::main();
    // The second test lets code on the main thread switch at once even when the queue does not
    // report itself as current.
    if (queue->isCurrent() || (queue == platform::DispatchQueue::main() && platform::DispatchQueue::isMainThread()))
        apply();
    else
        queue->async(apply);
}

void UndoService::suppressUndoRegistration(const std::function<void()> &duringExecutionOf) {
    // Without an undo manager there is no registration to suppress, but the work must still run.
    if (!undoManager()) {
        duringExecutionOf();
        return;
    }
    // Nested calls add up: an inner one raises the count from 1 to 2 and lowers it back to 1, so
    // registration stays off until the outermost call ends.
    changeActiveUndoDisableCount(1);
    // Lowering in a destructor keeps the count balanced when the work throws; otherwise
    // registration would stay off for good.
    struct Lower {
        UndoService &service;
        ~Lower() { service.changeActiveUndoDisableCount(-1); }
    } lower{*this};
    duringExecutionOf();
}

// MARK: View state

void UndoService::snapshotViewState() {
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    if (!database || !database->managedObjectContext())
        return;
    // The view state goes into the same context as the user's edits, so it is saved and reverted
    // along with them. This method only writes it and leaves the save to the caller.
    orvex::ManagedObjectContext &context = *database->managedObjectContext();
    context.performAndWait([&] {
        // The local copy keeps the stack alive while its snapshot is taken and written.
        const std::shared_ptr<DataSourceStack> stack = m_dataSourceStack;
        if (!stack)
            return;
        UIDatabaseViewState::update(context, stack->currentViewStateSnapshot());
    });
}

void UndoService::storeCurrentViewSnapshotForUseAfterAnUndo() {
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    if (!database || !database->managedObjectContext())
        return;
    // Read ahead of the undo, because the undo can revert the stored view state together with the
    // data. If none is stored or it cannot be read, the held value becomes empty and the undo
    // restores no view.
    m_viewStateToUseAfterAnUndo = UIDatabaseViewState::viewStateSnapshot(*database->managedObjectContext());
}

// MARK: After undo and redo

void UndoService::undoManagerDidMakeUndoChangesInUIDatabase(const platform::Notification &) { saveAfterUndoOrRedo(true); }

void UndoService::undoManagerDidMakeRedoChangesInUIDatabase(const platform::Notification &) { saveAfterUndoOrRedo(false); }

// Shared end of both notifications. The save comes first, and a view is restored only when it
// succeeds, so the interface does not jump to a state whose data was not saved.
void UndoService::saveAfterUndoOrRedo(bool afterUndo) {
    orvex::Log().trace([&] {
        return afterUndo ? QStringLiteral("Saving changes made for undo by undo manager")
                         : QStringLiteral("Saving changes made for redo by undo manager");
    });
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    if (!database)
        return;
    // Store updates are not suppressed here, so the reverted values can reach the stores like an
    // ordinary edit.
    SaveContext saveContext;
    // shared_from_this needs the service to be owned by a shared_ptr, as the registered factory
    // creates it.
    saveContext.setSource(std::static_pointer_cast<const void>(shared_from_this()));
    try {
        database->performAndWaitThrowingError([&] { database->performSave(saveContext); });
    } catch (const std::exception &error) {
        // The data stays reverted in the database; the view is not restored
        // and the held view stays held.
        orvex::Log().error([&] { return QStringLiteral("Failed to save after undo: ") + QString::fromUtf8(error.what()); });
        return;
    }
    if (const std::shared_ptr<DataSourceStack> stack = m_dataSourceStack) {
        // After an undo the view comes from the snapshot held since before it; after a redo it is
        // read from the database, where the redo has just put it back.
        if (afterUndo) {
            if (m_viewStateToUseAfterAnUndo)
                stack->restore(*m_viewStateToUseAfterAnUndo, true, saveContext);
        } else if (const auto stored = UIDatabaseViewState::viewStateSnapshot(*database->managedObjectContext())) {
            stack->restore(*stored, false, saveContext);
        }
    }
    // A held view serves one undo only. It is dropped after a redo too, so that a later undo
    // cannot bring back an outdated view.
    m_viewStateToUseAfterAnUndo.reset();
}

} // namespace ondrix
