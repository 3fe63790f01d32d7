/*
 * Puts the editors' pending text ahead of the undo stack: asking whether an undo or redo is
 * possible first runs the uncommitted-edits handler, so the question itself can change data.
 * Undoing and redoing ask that question, post the commit notification and only then enter the base
 * class. Calls into the base class run under a flag that makes the overridden questions skip the
 * handler. The flag is a plain bool without a lock, so the calls must not overlap on different
 * threads.
 */
#include "LibraryManager/Services/Undo/UndoManager.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

const QString UndoManager::editorsShouldCommitNotification = QStringLiteral("UndoManagerEditorsShouldCommitNotification");

namespace {

const orvex::Logger::Channel &undoManagerLogChannel() {
    // A function-local static is built on first use, so it does not depend on the order in which
    // globals are initialised.
    static const orvex::Logger::Channel channel(QStringLiteral("undoManager"));
    return channel;
}

} // namespace

UndoManager::UndoManager() = default;
UndoManager::~UndoManager() = default;

template <typename Work>
void UndoManager::callingSuper(Work &&work) {
    m_callingToSuper = true;
    // The destructor clears the flag even when the work throws; a flag left set would keep the
    // handler from being called again.
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{m_callingToSuper};
    work();
}

bool UndoManager::canUndo() const {
    orvex::Log().trace([] { return QStringLiteral("Checking if we can undo"); }, undoManagerLogChannel());
    if (m_callingToSuper)
        return platform::UndoManager::canUndo();
    // An edit committed just now is itself a step to undo, so the base class need not be asked.
    if (m_uncommittedEditsHandler && m_uncommittedEditsHandler()) {
        orvex::Log().verbose([] { return QStringLiteral("Committed changes with uncommittedEditHandler, so we can undo"); },
                             undoManagerLogChannel());
        return true;
    }
    orvex::Log().verbose([] { return QStringLiteral("Checking superclass if we can undo"); }, undoManagerLogChannel());
    return platform::UndoManager::canUndo();
}

bool UndoManager::canRedo() const {
    orvex::Log().trace([] { return QStringLiteral("Checking if we can redo"); }, undoManagerLogChannel());
    if (m_callingToSuper)
        return platform::UndoManager::canRedo();
    // The handler's result is dropped because a fresh commit gives nothing to redo. The base class
    // is asked afterwards, so its answer already takes the commit into account.
    if (m_uncommittedEditsHandler)
        (void)m_uncommittedEditsHandler();
    return platform::UndoManager::canRedo();
}

void UndoManager::undo() {
    orvex::Log().trace([] { return QStringLiteral("Preparing for undo"); }, undoManagerLogChannel());
    // Asked before the notification, since canUndo may commit typed text that then becomes the
    // step to undo. The notification goes out even when nothing can be undone.
    const bool possible = canUndo();
    platform::NotificationCenter::defaultCenter().post(editorsShouldCommitNotification, this);
    if (!possible)
        return;
    orvex::Log().trace([] { return QStringLiteral("Undoing"); }, undoManagerLogChannel());
    callingSuper([this] { platform::UndoManager::undo(); });
}

void UndoManager::redo() {
    orvex::Log().trace([] { return QStringLiteral("Preparing for redo"); }, undoManagerLogChannel());
    // The order is the same as in undo; if the commit leaves nothing to redo, only the
    // notification is sent.
    const bool possible = canRedo();
    platform::NotificationCenter::defaultCenter().post(editorsShouldCommitNotification, this);
    if (!possible)
        return;
    orvex::Log().trace([] { return QStringLiteral("Redoing"); }, undoManagerLogChannel());
    callingSuper([this] { platform::UndoManager::redo(); });
}

void UndoManager::beginUndoGrouping() {
    orvex::Log().trace([] { return QStringLiteral("Beginning undo group"); }, undoManagerLogChannel());
    callingSuper([this] { platform::UndoManager::beginUndoGrouping(); });
}

void UndoManager::endUndoGrouping() {
    orvex::Log().trace([] { return QStringLiteral("Ending undo group"); }, undoManagerLogChannel());
    callingSuper([this] { platform::UndoManager::endUndoGrouping(); });
}

} // namespace ondrix
