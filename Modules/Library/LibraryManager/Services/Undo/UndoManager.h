#pragma once
#include "OndrixLibraryExport.h"
#include <functional>
#include "Platform/Undo/UndoManager.h"

namespace ondrix {

/// The library's undo manager: before the undo stack is consulted it lets
/// the editors commit text still being typed (`uncommittedEditsHandler`),
/// it tells the editors of every undo and redo attempt with
/// "UndoManagerEditorsShouldCommitNotification", and it logs each step on
/// the channel "undoManager".
class ONDRIX_LIBRARY_EXPORT UndoManager : public platform::UndoManager {
public:
    static const QString editorsShouldCommitNotification;

    UndoManager();
    ~UndoManager() override;

    /// Commits the editors' uncommitted edits; true when it committed something.
    using UncommittedEditsHandler = std::function<bool()>;
    [[nodiscard]] const UncommittedEditsHandler &uncommittedEditsHandler() const { return m_uncommittedEditsHandler; }
    void setUncommittedEditsHandler(UncommittedEditsHandler handler) { m_uncommittedEditsHandler = std::move(handler); }

    [[nodiscard]] bool canUndo() const override;
    [[nodiscard]] bool canRedo() const override;
    void undo() override;
    void redo() override;
    void beginUndoGrouping() override;
    void endUndoGrouping() override;

private:
    // While the base class runs its own operations, its questions get its
    // own answers: no committing, no logging.
    template <typename Work>
    void callingSuper(Work &&work);

    UncommittedEditsHandler m_uncommittedEditsHandler;
    bool m_callingToSuper = false;
};

} // namespace ondrix
