#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <memory>
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
class Pasteboard;
} // namespace platform

namespace ondrix {

class SectionTextViewEditor;

/// What the pasteboard side of the body text view needs from the view that
/// hosts it: the editor, the view's own editing and event state, and the
/// questions only a window can ask. The Qt view implements it; tests use a
/// recording one.
class ONDRIX_MAC_EDITOR_EXPORT SectionTextViewPasteboardHost {
public:
    virtual ~SectionTextViewPasteboardHost() = default;

    /// The editor the view is bound to; none before binding.
    [[nodiscard]] virtual std::shared_ptr<SectionTextViewEditor> sectionTextViewEditor() const = 0;
    /// Whether a note is bound to the view; without one it takes no drops.
    [[nodiscard]] virtual bool sectionIsSelected() const = 0;
    /// Sets the view's typing counters (insertions since the last undo
    /// snapshot, recent deletions) to 0.
    virtual void resetTypingCounters() = 0;
    [[nodiscard]] virtual platform::Pasteboard &generalPasteboard() = 0;

    /// Replaces a range of the text as a user's edit does: the editor
    /// learns the edited paragraphs, and the insertion point lands after the
    /// new text.
    virtual void replaceCharactersForUserChange(platform::Range range, const platform::AttributedString &with) = 0;
    /// The view's own deletion back to the start of the line.
    virtual void deleteToBeginningOfLine() = 0;

    /// Hands an action ("copy:", "paste:") to the nearest enclosing widget
    /// that performs it; whether one did.
    virtual bool forwardToNextResponder(const QString &action) = 0;
    virtual void beep() = 0;
    [[nodiscard]] virtual bool controlKeyIsPressed() const = 0;

    /// Asks the user before a file above the size limit is attached; true
    /// when it may be attached.
    virtual bool confirmLargeAttachment(const QString &filePath) = 0;
    /// Asks the user before this many files are attached at once.
    virtual bool confirmManyAttachments(qsizetype count) = 0;

protected:
    SectionTextViewPasteboardHost() = default;
    SectionTextViewPasteboardHost(const SectionTextViewPasteboardHost &) = default;
    SectionTextViewPasteboardHost &operator=(const SectionTextViewPasteboardHost &) = default;
};

} // namespace ondrix
