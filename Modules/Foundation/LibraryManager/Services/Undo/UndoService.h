#pragma once
#include <mutex>
#include "LibraryManager/UIService.h"

namespace ondrix {

class UndoManager;

/// The undo service over the UI database's saves (kind `undoService`). It
/// takes no store kinds, so it receives no update runs, only deletions.
class UndoService : public UIService {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::undoService;

    ~UndoService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }
    [[nodiscard]] QSet<StoreType> storeTypesToProcess() const override { return noStoreTypes(); }

    /// The service's undo manager; null when it has none.
    [[nodiscard]] virtual UndoManager *undoManager() const = 0;

    /// A nesting count of reasons to record no undo steps. Raising it from 0
    /// switches undo registration off on the undo manager; lowering it back
    /// to 0 switches it on again; other changes only store the value.
    [[nodiscard]] virtual int activeUndoDisableCount() const = 0;
    virtual void setActiveUndoDisableCount(int count) = 0;
    /// Raises or lowers the count by `by` as one step: reading and writing
    /// it apart would let two threads overwrite each other's change and leave
    /// undo registration off for good.
    void changeActiveUndoDisableCount(int by);

    /// Whether the undo manager records undo steps now.
    [[nodiscard]] virtual bool isUndoRegistrationEnabled() const { return activeUndoDisableCount() == 0; }
    /// Writes the window's view state into the UI database; the UI database
    /// asks for it before every save of the user's own changes. Nothing to
    /// write until the service keeps a view.
    virtual void snapshotViewState() {}

protected:
    UndoService() = default;

private:
    std::mutex m_disableCountMutex;
};

} // namespace ondrix
