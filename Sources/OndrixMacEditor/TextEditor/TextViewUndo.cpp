/*
 * Records a text view's edits as undo steps by comparing the host's whole text with a baseline
 * kept from the last comparison. beginEdit and endEdit bracket an edit, takeChanges files the
 * difference under the open step, and closeStep hands a finished step to the undo manager as a
 * closure. Undo and redo run those closures through apply, which writes back to the host and moves
 * the baseline so that its own writes are not recorded. Each beginEdit needs its endEdit, as a
 * depth counter decides which bracket is the outermost.
 */
#include "OndrixMacEditor/TextEditor/TextViewUndo.h"
#include "Platform/Undo/UndoManager.h"

namespace ondrix {

using platform::AttributedString;
using platform::Range;

// From "cat" to "cart" the prefix is 2 and the suffix 1: location is 2, before is empty (3-2-1)
// and after is "r" (4-2-1).
std::optional<TextViewUndoChange> TextViewUndoChange::between(const AttributedString &from, const AttributedString &to) {
    const AttributedString::CommonEnds ends = AttributedString::commonEnds(from, to);
    // Both tests are needed: when "ab" becomes "abc" the prefix covers all of the old text, yet
    // the lengths differ.
    if (from.length() == to.length() && ends.prefix == from.length())
        return std::nullopt;
    TextViewUndoChange change;
    change.location = ends.prefix;
    change.before = from.attributedSubstring(Range(ends.prefix, from.length() - ends.prefix - ends.suffix));
    change.after = to.attributedSubstring(Range(ends.prefix, to.length() - ends.prefix - ends.suffix));
    return change;
}

TextViewUndo::Host::~Host() = default;

// The host is asked for its text during construction, so it must already be able to answer.
TextViewUndo::TextViewUndo(Host &host)
    : m_host(host), m_manager(std::make_shared<platform::UndoManager>()), m_baseline(host.undoableText()),
      m_alive(std::make_shared<TextViewUndo *>(this)) {
    // The view closes its steps itself; nothing waits for the event loop.
    m_manager->setGroupsByEvent(false);
}

// The manager is shared and may outlive this object; its closures hold the same pointer cell, find
// null in it and do nothing.
TextViewUndo::~TextViewUndo() {
    *m_alive = nullptr;
}

QString TextViewUndo::openStepKind() const {
    return m_open ? m_open->kind : QString();
}

void TextViewUndo::beginEdit(const QString &kind, bool continuesStep, bool navigation) {
    if (m_applying)
        return;
    // The depth is counted before any return below, so nested brackets stay balanced with their
    // endEdit.
    if (m_depth++ > 0) {
        if (m_inNavigation && !navigation) {
            // What the navigation changed so far stays with the step before.
            m_inNavigation = false;
            takeChanges();
            closeStep();
            openStep(kind);
        }
        return;
    }
    // What changed since the last bracket is filed first, while the step it belongs to is still
    // open.
    takeChanges();
    if (navigation) {
        m_inNavigation = true;
        if (m_open)
            m_open->continuable = false;
        return;
    }
    if (m_open && (!continuesStep || !m_open->continuable || m_open->kind != kind))
        closeStep();
    if (!m_open)
        openStep(kind);
}

void TextViewUndo::openStep(const QString &kind) {
    m_open = Step();
    m_open->kind = kind;
    m_open->selectionBefore = m_host.undoableSelection();
}

void TextViewUndo::endEdit() {
    // Edits made while a step is applied were not counted by beginEdit, so they must not be
    // counted down here either.
    if (m_applying || m_depth == 0 || --m_depth > 0)
        return;
    const bool navigation = std::exchange(m_inNavigation, false);
    takeChanges();
    if (navigation || !m_open)
        return;
    if (m_open->changes.empty()) {
        // An edit that changed nothing (a refused command) leaves no step,
        // but what it interrupted stays interrupted.
        m_open.reset();
        return;
    }
    // Overwritten at the end of each edit that joins the step, so redo restores the selection left
    // by the last one.
    m_open->selectionAfter = m_host.undoableSelection();
}

void TextViewUndo::takeChanges() {
    const AttributedString &now = m_host.undoableText();
    if (std::optional<TextViewUndoChange> change = TextViewUndoChange::between(m_baseline, now)) {
        // Without a step open the change is taken as it is (a refresh after
        // an undo); the steps' changes touch the same characters either way.
        if (m_open)
            m_open->changes.push_back(std::move(*change));
    }
    m_baseline = now;
}

// Does nothing inside a bracket, where the running edit still needs its step.
void TextViewUndo::breakCoalescing() {
    if (m_applying || m_depth > 0)
        return;
    takeChanges();
    closeStep();
}

void TextViewUndo::closeStep() {
    // Empties the open step before registering, so a step is handed over only once.
    std::optional<Step> step = std::exchange(m_open, std::nullopt);
    if (!step || step->changes.empty())
        return;
    registerUndo(std::make_shared<const Step>(std::move(*step)));
}

void TextViewUndo::registerUndo(const std::shared_ptr<const Step> &step) {
    m_manager->registerUndo([alive = m_alive, step] {
        if (TextViewUndo *self = *alive) {
            self->apply(*step, true);
            self->registerRedo(step);
        }
    });
}

void TextViewUndo::registerRedo(const std::shared_ptr<const Step> &step) {
    m_manager->registerUndo([alive = m_alive, step] {
        if (TextViewUndo *self = *alive) {
            self->apply(*step, false);
            self->registerUndo(step);
        }
    });
}

// Each location is valid only in the text as it stood at that change, hence undo runs backwards.
// After typing "a" at 0 and "b" at 1 as two changes, undo removes the range at 1 first, then the
// one at 0.
void TextViewUndo::apply(const Step &step, bool reverting) {
    m_applying = true;
    if (reverting) {
        for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change)
            m_host.applyUndoChange(Range(change->location, change->after.length()), change->before);
    } else {
        for (const TextViewUndoChange &change : step.changes)
            m_host.applyUndoChange(Range(change.location, change.before.length()), change.after);
    }
    // Called while still applying, so edits the host makes in response open no step; the baseline
    // is read last and takes them in.
    m_host.didApplyUndoStep(reverting ? step.selectionBefore : step.selectionAfter);
    m_applying = false;
    m_baseline = m_host.undoableText();
}

bool TextViewUndo::canUndo() const {
    return (m_open && !m_open->changes.empty()) || m_manager->canUndo();
}

// Outside a bracket an open step holds changes, since endEdit drops an empty one, and new changes
// rule out a redo.
bool TextViewUndo::canRedo() const {
    return !m_open && m_manager->canRedo();
}

void TextViewUndo::undo() {
    if (m_applying || m_depth > 0)
        return;
    // The open step is not yet known to the manager; it must be completed and closed first, or
    // undo would take back the step before it.
    takeChanges();
    closeStep();
    m_manager->undo();
}

void TextViewUndo::redo() {
    if (m_applying || m_depth > 0)
        return;
    takeChanges();
    if (m_open && !m_open->changes.empty())
        return; // a new change has started a new history
    m_open.reset();
    m_manager->redo();
}

// The depth is left alone, so inside a bracket the matching endEdit still balances and simply
// finds no step open.
void TextViewUndo::removeAllActions() {
    m_open.reset();
    m_manager->removeAllActions();
    m_baseline = m_host.undoableText();
}

} // namespace ondrix
