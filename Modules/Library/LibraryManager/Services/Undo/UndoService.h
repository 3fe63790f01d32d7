#pragma once
#include "OndrixLibraryExport.h"
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/UIService.h"
#include "Platform/Notifications/Notification.h"

namespace ondrix {

class DataSourceStack;
class UndoManager;

/// Undo and redo of the user's changes in the UI database (kind
/// `undoService`). While awake it owns the undo manager of the UI database's
/// main context; after each undo or redo it saves the database, so that the
/// reverted data reaches the stores, and puts the window's view back where
/// the change was made. Changes from the stores are pushed into the main
/// context with registration off, so they are never undone.
///
/// It takes no store kinds, so it receives no update runs, only deletions.
class ONDRIX_LIBRARY_EXPORT UndoService : public UIService, public std::enable_shared_from_this<UndoService> {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::undoService;

    explicit UndoService(LibraryManager &libraryManager);
    ~UndoService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }
    [[nodiscard]] SourceTypes sourcesToProcess() const override { return SourceTypes::none; }
    [[nodiscard]] QSet<StoreType> storeTypesToProcess() const override { return noStoreTypes(); }
    [[nodiscard]] LibraryManager &libraryManager() const override;
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }

    void setup() override;
    /// Makes the undo manager and installs it on the UI database's main
    /// context, on the main thread.
    void awake() override;
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    void waitUntilFinished() override {}
    /// Drops the undo manager and everything it could undo, on the main thread.
    void tearDown() override;
    void processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                       CompletionHandler completionHandler) override;
    void processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) override;

    /// The service's undo manager; null when it has none.
    [[nodiscard]] virtual UndoManager *undoManager() const { return m_undoManager.get(); }

    /// A nesting count of reasons to record no undo steps. Raising it from 0
    /// switches undo registration off on the undo manager; lowering it back
    /// to 0 switches it on again; other changes only store the value (it may
    /// go below 0).
    [[nodiscard]] virtual int activeUndoDisableCount() const { return m_activeUndoDisableCount.load(); }
    /// Stores the count; `changeActiveUndoDisableCount` then switches.
    virtual void setActiveUndoDisableCount(int count);
    /// Raises or lowers the count by `by` as one step: reading and writing
    /// it apart would let two threads overwrite each other's change and leave
    /// undo registration off for good. The switch itself happens on the main
    /// context's queue, where the changes it concerns are made: at once when
    /// called there, otherwise queued ahead of the caller's next work there.
    void changeActiveUndoDisableCount(int by);
    void disableUndoRegistration() { changeActiveUndoDisableCount(1); }
    void enableUndoRegistration() { changeActiveUndoDisableCount(-1); }
    /// Runs `body` with registration off (only `body` when there is no undo
    /// manager); the count comes back down also when `body` throws.
    void suppressUndoRegistration(const std::function<void()> &duringExecutionOf);

    /// Whether the undo manager records undo steps now.
    [[nodiscard]] virtual bool isUndoRegistrationEnabled() const { return activeUndoDisableCount() <= 0; }

    /// The window whose view is captured and restored; set by the application.
    [[nodiscard]] std::shared_ptr<DataSourceStack> dataSourceStack() const { return m_dataSourceStack; }
    void setDataSourceStack(std::shared_ptr<DataSourceStack> stack) { m_dataSourceStack = std::move(stack); }

    /// Writes the window's view state into the UI database (not saved); the
    /// UI database asks for it before every save of the user's own changes.
    /// Nothing without a data source stack.
    virtual void snapshotViewState();
    /// Holds the view state stored now, to show after the next undo.
    void storeCurrentViewSnapshotForUseAfterAnUndo();
    [[nodiscard]] const std::optional<ViewStateSnapshot> &viewStateToUseAfterAnUndo() const {
        return m_viewStateToUseAfterAnUndo;
    }

    /// The observers of the undo manager's did-undo and did-redo notifications.
    void undoManagerDidMakeUndoChangesInUIDatabase(const platform::Notification &notification);
    void undoManagerDidMakeRedoChangesInUIDatabase(const platform::Notification &notification);

protected:
    /// For stand-ins in tests: no library, no undo manager.
    UndoService() = default;

private:
    /// Brings the undo manager's registration in line with the count.
    void applyUndoDisableCount();
    void saveAfterUndoOrRedo(bool afterUndo);
    void dropUndoManager();

    LibraryManager *m_libraryManager = nullptr;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    std::shared_ptr<UndoManager> m_undoManager;
    std::shared_ptr<DataSourceStack> m_dataSourceStack;
    std::optional<ViewStateSnapshot> m_viewStateToUseAfterAnUndo;
    std::mutex m_disableCountMutex;
    std::atomic<int> m_activeUndoDisableCount{0};
    bool m_registrationSwitchedOff = false;   // main context's queue only
    platform::NotificationToken m_didUndoObserver;
    platform::NotificationToken m_didRedoObserver;
};

} // namespace ondrix
