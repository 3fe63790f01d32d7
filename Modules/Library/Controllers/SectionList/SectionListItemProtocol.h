#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <memory>

namespace platform {
class UndoManager;
} // namespace platform

namespace ondrix {

class SectionController;
class SectionTextViewEditor;

/// An item of a note list that shows its note in an editor and commits it.
class ONDRIX_LIBRARY_EXPORT SectionListItemProtocol {
public:
    virtual ~SectionListItemProtocol();

    [[nodiscard]] virtual std::shared_ptr<SectionController> sectionController() const = 0;
    [[nodiscard]] virtual bool textViewIsFirstResponder() const = 0;
    [[nodiscard]] virtual std::shared_ptr<SectionTextViewEditor> sectionTextViewEditor() const = 0;
    [[nodiscard]] virtual QString titleText() const = 0;
    [[nodiscard]] virtual bool isSavingSuspended() const = 0;
    [[nodiscard]] virtual bool isSavingDeferred() const = 0;
    [[nodiscard]] virtual bool isMerging() const = 0;
    virtual void setIsMerging(bool isMerging) = 0;
    /// Whether the item's undo manager is undoing or redoing.
    [[nodiscard]] virtual bool isUndoingOrRedoing() const = 0;
    virtual void reloadText(bool updatingTypingAttributes, bool flag) = 0;
};

} // namespace ondrix
