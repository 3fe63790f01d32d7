#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "Platform/Core/Range.h"
#include "Platform/Values/AttributedString.h"

namespace platform {
class UndoManager;
} // namespace platform

namespace ondrix {

/// One change of a text: the characters at `location` that were `before`
/// became `after` (attributes included).
struct ONDRIX_MAC_EDITOR_EXPORT TextViewUndoChange {
    qsizetype location = 0;
    platform::AttributedString before;
    platform::AttributedString after;

    /// The smallest change that turns `from` into `to` (equal text at both
    /// ends, attributes compared too); none when they are equal.
    [[nodiscard]] static std::optional<TextViewUndoChange> between(const platform::AttributedString &from,
                                                                   const platform::AttributedString &to);
};

/// The undo of one text view, in the steps a person thinks in. The view
/// brackets every edit a person makes (a key, a command, a paste, a click)
/// with `beginEdit` and `endEdit`, naming its kind; what the text became
/// inside the bracket is one change of the open step. An edit continues the
/// open step only when it is of the same kind and the view says it may
/// (typing that was not broken off, a run of single-key deletions); any
/// other edit closes the open step and starts its own, so formatting after
/// typing is a step of its own whatever the typing counters say. A closed
/// step goes to the platform undo manager as one group: its undo puts the
/// text and the selection back as they were before it and registers the
/// redo, which registers the undo again.
///
/// Changes made outside a bracket or in a navigation (the editor's later
/// refreshes) belong to the open step; with no step open they are taken as
/// they are. Loading other text (a note bound to the view) forgets the
/// history.
class ONDRIX_MAC_EDITOR_EXPORT TextViewUndo {
public:
    struct Host {
        virtual ~Host();
        [[nodiscard]] virtual const platform::AttributedString &undoableText() const = 0;
        [[nodiscard]] virtual platform::Range undoableSelection() const = 0;
        /// Replaces characters as an undo or redo does (the editor told as
        /// for any edit).
        virtual void applyUndoChange(platform::Range range, const platform::AttributedString &text) = 0;
        /// After an undo or redo has put all its changes in place.
        virtual void didApplyUndoStep(platform::Range selection) = 0;
    };

    explicit TextViewUndo(Host &host);
    ~TextViewUndo();
    TextViewUndo(const TextViewUndo &) = delete;
    TextViewUndo &operator=(const TextViewUndo &) = delete;

    [[nodiscard]] const std::shared_ptr<platform::UndoManager> &undoManager() const { return m_manager; }

    /// Opens an edit of `kind`; `continuesStep` lets it join the open step
    /// when that step is of the same kind. Brackets nest: only the
    /// outermost counts, except that an edit inside a navigation (a click
    /// that ticks a check box) is a step of its own.
    ///
    /// A navigation (a caret move, a selection, a click) is no step: it
    /// ends the run of typing or deleting, and what the editor redraws as
    /// the caret leaves a paragraph belongs to the open step.
    void beginEdit(const QString &kind, bool continuesStep, bool navigation = false);
    void endEdit();
    [[nodiscard]] bool isInEdit() const { return m_depth > 0; }
    /// The kind of the open step; empty when none is open.
    [[nodiscard]] QString openStepKind() const;
    /// Closes the open step, so that the next edit starts a new one.
    void breakCoalescing();

    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    void undo();
    void redo();
    [[nodiscard]] bool isUndoingOrRedoing() const { return m_applying; }
    /// Forgets every step and takes the text as it is now.
    void removeAllActions();

private:
    struct Step {
        QString kind;
        /// False once a navigation came between: the next edit starts a new step.
        bool continuable = true;
        std::vector<TextViewUndoChange> changes;
        platform::Range selectionBefore;
        platform::Range selectionAfter;
    };
    /// Adds what changed since the baseline to the open step (or, with none
    /// open, takes it as it is) and moves the baseline.
    void takeChanges();
    void openStep(const QString &kind);
    void closeStep();
    void registerUndo(const std::shared_ptr<const Step> &step);
    void registerRedo(const std::shared_ptr<const Step> &step);
    void apply(const Step &step, bool reverting);

    Host &m_host;
    std::shared_ptr<platform::UndoManager> m_manager;
    platform::AttributedString m_baseline;
    std::optional<Step> m_open;
    int m_depth = 0;
    /// The outermost open edit is a navigation.
    bool m_inNavigation = false;
    bool m_applying = false;
    /// Keeps the closures from reaching a view that is gone.
    std::shared_ptr<TextViewUndo *> m_alive;
};

} // namespace ondrix
