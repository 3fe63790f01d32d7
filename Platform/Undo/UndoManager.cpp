#include "Platform/Undo/UndoManager.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace platform {

const QString UndoManager::didUndoChangeNotification = QStringLiteral("UndoManagerDidUndoChangeNotification");
const QString UndoManager::didRedoChangeNotification = QStringLiteral("UndoManagerDidRedoChangeNotification");
const QString UndoManager::didRemoveAllActionsNotification = QStringLiteral("UndoManagerDidRemoveAllActionsNotification");

UndoManager::UndoManager() = default;
UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(Action action) {
    if (!isUndoRegistrationEnabled() || !action)
        return;
    if (m_collecting) {
        m_collecting->actions.push_back(std::move(action));
        return;
    }
    if (m_groupingLevel == 0) {
        if (m_groupsByEvent) {
            // The change belongs to the event being handled: the group ends
            // when control is back in the main loop.
            beginUndoGrouping();
            m_groupOpenedByEvent = true;
            scheduleEventGroupEnd();
        } else {
            // Outside any group the change is a step of its own.
            m_openGroup.actions.push_back(std::move(action));
            closeGroup();
            return;
        }
    }
    m_openGroup.actions.push_back(std::move(action));
}

void UndoManager::scheduleEventGroupEnd() {
    if (m_eventGroupEndScheduled)
        return;
    m_eventGroupEndScheduled = true;
    // A manager that is gone by then has nothing left to close.
    DispatchQueue::main()->async([weak = weak_from_this()] {
        const std::shared_ptr<UndoManager> self = weak.lock();
        if (!self)
            return;
        self->m_eventGroupEndScheduled = false;
        if (self->m_groupOpenedByEvent && self->m_groupingLevel == 1)
            self->endUndoGrouping();
    });
}

bool UndoManager::canUndo() const {
    return !m_undoStack.empty() || (m_groupingLevel > 0 && !m_openGroup.actions.empty());
}

bool UndoManager::canRedo() const { return !m_redoStack.empty(); }

void UndoManager::beginUndoGrouping() {
    if (m_collecting)
        return;   // undo and redo make one group of their own
    // A group opened inside an event's group belongs to that event.
    if (m_groupingLevel++ == 0)
        m_groupOpenedByEvent = false;
}

void UndoManager::endUndoGrouping() {
    if (m_collecting || m_groupingLevel == 0)
        return;
    if (--m_groupingLevel == 0)
        closeGroup();
}

void UndoManager::closeGroup() {
    m_groupOpenedByEvent = false;
    m_groupingLevel = 0;
    if (m_openGroup.actions.empty())
        return;
    m_undoStack.push_back(std::move(m_openGroup));
    m_openGroup = Group();
    m_redoStack.clear();   // a new change starts a new history
    trimUndoStack();
}

void UndoManager::setLevelsOfUndo(int levels) {
    m_levelsOfUndo = std::max(levels, 0);
    trimUndoStack();
}

void UndoManager::trimUndoStack() {
    if (m_levelsOfUndo > 0 && m_undoStack.size() > size_t(m_levelsOfUndo))
        m_undoStack.erase(m_undoStack.begin(), m_undoStack.end() - m_levelsOfUndo);
    if (m_levelsOfUndo > 0 && m_redoStack.size() > size_t(m_levelsOfUndo))
        m_redoStack.erase(m_redoStack.begin(), m_redoStack.end() - m_levelsOfUndo);
}

void UndoManager::runGroup(std::vector<Group> &from, std::vector<Group> &into, bool &flag,
                           const QString &didChangeNotification) {
    if (m_groupingLevel > 0) {
        if (!m_groupOpenedByEvent)
            return;
        closeGroup();
    }
    if (from.empty())
        return;
    {
        Group group = std::move(from.back());
        from.pop_back();
        Group inverse;
        m_collecting = &inverse;
        flag = true;
        struct Restore {
            UndoManager &manager;
            bool &flag;
            ~Restore() {
                manager.m_collecting = nullptr;
                flag = false;
            }
        } restore{*this, flag};
        for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action)
            (*action)();
        if (!inverse.actions.empty())
            into.push_back(std::move(inverse));
        trimUndoStack();
    }
    // Observers hear of it once the step is over and undoing or redoing has ended.
    NotificationCenter::defaultCenter().post(didChangeNotification, this);
}

void UndoManager::undo() { runGroup(m_undoStack, m_redoStack, m_isUndoing, didUndoChangeNotification); }

void UndoManager::redo() { runGroup(m_redoStack, m_undoStack, m_isRedoing, didRedoChangeNotification); }

void UndoManager::disableUndoRegistration() { ++m_disableCount; }

void UndoManager::enableUndoRegistration() {
    if (m_disableCount > 0)
        --m_disableCount;
}

void UndoManager::removeAllActions() {
    m_undoStack.clear();
    m_redoStack.clear();
    m_openGroup = Group();
    m_groupingLevel = 0;
    m_groupOpenedByEvent = false;
    NotificationCenter::defaultCenter().post(didRemoveAllActionsNotification, this);
}

} // namespace platform
