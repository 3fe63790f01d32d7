#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

/// Records what undoes each change as a closure, in groups: one undo runs
/// the closures of the latest group from last to first. Closures registered
/// while undoing form the group that redo runs, and those registered while
/// redoing go back onto the undo stack; any other registration starts a new
/// history, so the redo stack is cleared.
///
/// Groups are opened and closed explicitly (`beginUndoGrouping`,
/// `endUndoGrouping`; nested groups belong to the outermost one), or, with
/// `groupsByEvent` on (the default), the first registration outside a group
/// opens one that closes on the next turn of the main queue, so that every
/// change made while handling one event is undone as one step.
///
/// Registration can be switched off with a nested counter
/// (`disableUndoRegistration` / `enableUndoRegistration`): changes made
/// meanwhile are not recorded at all.
///
/// An undo manager belongs to the main thread. The operations a subclass may
/// refine are virtual.
class ONDRIX_PLATFORM_EXPORT UndoManager : public std::enable_shared_from_this<UndoManager> {
public:
    using Action = std::function<void()>;

    /// Posted with the undo manager as object after an undo or a redo.
    static const QString didUndoChangeNotification;
    static const QString didRedoChangeNotification;
    /// Posted with the undo manager as object when its stacks were cleared.
    static const QString didRemoveAllActionsNotification;

    UndoManager();
    virtual ~UndoManager();
    UndoManager(const UndoManager &) = delete;
    UndoManager &operator=(const UndoManager &) = delete;

    /// Records `action` as undoing a change just made; ignored while
    /// registration is off.
    void registerUndo(Action action);

    [[nodiscard]] virtual bool canUndo() const;
    [[nodiscard]] virtual bool canRedo() const;
    /// Closes an event group first; does nothing with nothing to undo or
    /// while an explicit group is open (that group is not finished yet).
    virtual void undo();
    virtual void redo();
    virtual void beginUndoGrouping();
    /// Closes the innermost open group; an unmatched call is ignored.
    virtual void endUndoGrouping();
    [[nodiscard]] int groupingLevel() const { return m_groupingLevel; }

    [[nodiscard]] bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }

    /// The most groups kept on the undo stack; older ones are dropped. 0 keeps all.
    [[nodiscard]] int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);

    virtual void disableUndoRegistration();
    virtual void enableUndoRegistration();
    [[nodiscard]] bool isUndoRegistrationEnabled() const { return m_disableCount <= 0; }

    [[nodiscard]] bool isUndoing() const { return m_isUndoing; }
    [[nodiscard]] bool isRedoing() const { return m_isRedoing; }

    /// Empties both stacks and closes any open group.
    void removeAllActions();

private:
    struct Group {
        std::vector<Action> actions;
    };
    void closeGroup();
    void scheduleEventGroupEnd();
    void trimUndoStack();
    // One undo or redo: closes an event group first, runs the latest group
    // of `from`, collects what reverses it onto `into` and posts the notification.
    void runGroup(std::vector<Group> &from, std::vector<Group> &into, bool &flag, const QString &didChangeNotification);

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    Group m_openGroup;
    int m_groupingLevel = 0;
    bool m_groupOpenedByEvent = false;
    bool m_eventGroupEndScheduled = false;
    bool m_groupsByEvent = true;
    int m_levelsOfUndo = 0;
    int m_disableCount = 0;
    bool m_isUndoing = false;
    bool m_isRedoing = false;
    // Registrations made by undo or redo collect here, not in the user's group.
    Group *m_collecting = nullptr;
};

} // namespace platform
