#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QVariantMap>
#include <memory>
#include "Platform/Core/Range.h"

namespace platform {
class MutableAttributedString;
} // namespace platform

namespace ondrix {

class SectionTextLayout;
class SectionTextViewEditor;
class SectionTransformer;
class TextViewWidget;

/// The text view that shows a note body, as the editing logic needs it. The
/// tests' headless view implements it; the editor's Qt view implements it
/// on screen. Both must agree on what each member does.
class ONDRIX_NOTE_TEXT_EXPORT SectionTextViewProtocol {
public:
    virtual ~SectionTextViewProtocol();

    /// Hosts the editor that handles this view's keystrokes and selection
    /// changes; the view keeps it weakly. A view that does not route input
    /// through an editor ignores it.
    virtual void setSectionTextViewEditor(const std::shared_ptr<SectionTextViewEditor> &editor);
    /// Set while the view moves the insertion point to the start of a text unit.
    [[nodiscard]] virtual bool movingToBeginningOfTextUnit() const = 0;
    /// The text the view shows; every change of the editor goes to it.
    [[nodiscard]] virtual std::shared_ptr<platform::MutableAttributedString> getTextStorage() const = 0;
    /// A new transformer for this note, with the editor's style sheet and
    /// attribute transformers.
    [[nodiscard]] virtual std::unique_ptr<SectionTransformer> getSectionTransformer() const = 0;
    /// The attributes the next typed character gets. While an editor is
    /// attached, a written value first passes through its typing-attribute
    /// filter.
    [[nodiscard]] virtual QVariantMap typingAttributes() const = 0;
    virtual void setTypingAttributes(const QVariantMap &typingAttributes) = 0;
    [[nodiscard]] virtual const SectionTextLayout &getLayout() const = 0;
    [[nodiscard]] virtual platform::Range selectedRange() const = 0;
    virtual void setSelectedRange(platform::Range range) = 0;
    [[nodiscard]] virtual bool isFirstResponder() const = 0;
    /// Brings the widgets over the text up to date and lays them out.
    virtual void updateWidgetLayout() = 0;
    /// Told after a typing-attribute capture restored the insertion point.
    virtual void didRestoreInsertionPoint() = 0;
    /// Whether an input method holds uncommitted text.
    [[nodiscard]] virtual bool hasMarkedText() const = 0;
    /// The top of the character's box in the view; 0 past the end of the text.
    [[nodiscard]] virtual qreal verticalOffset(qsizetype ofCharacterAt) const = 0;
    /// The view shown over the widget character of that identifier; none
    /// when the view shows no such widget (or lays out no widgets).
    [[nodiscard]] virtual std::shared_ptr<TextViewWidget> widgetView(const QString &withIdentifier) const;
    /// The ranges of the links detection found, when the view detects links.
    virtual QList<platform::Range> detectLinksIfEnabled() = 0;

    // The platform's undo of the view; a view without one ignores these.
    /// Brackets an edit that no key or click of the view brings (shared
    /// items inserted): what the text becomes until `endUndoableEdit` is an
    /// undo step of its own.
    virtual void beginUndoableEdit(const QString &kind) { (void)kind; }
    virtual void endUndoableEdit() {}
    /// Forgets the undo history: the text now shown (another note) is where it starts.
    virtual void forgetUndoHistory() {}

    // Presentation requests of the tap handlers; a view may ignore them.
    virtual void showTokenMenu(qsizetype atCharacterLocation) = 0;
    virtual void showReminderEditor(qsizetype atCharacterLocation) = 0;
    virtual void showTokenAlternatives(qsizetype atCharacterLocation) = 0;
    virtual void showFileAttachmentInfo(qsizetype atCharacterLocation) = 0;
    virtual void showFileAttachmentPreview(qsizetype atCharacterLocation) = 0;
    virtual void showInfoForTag(qsizetype atCharacterLocation) = 0;
    virtual void showInfoForPerson(qsizetype atCharacterLocation) = 0;

    /// Clamps the selection to the text; sets it only when that changes it.
    void fixSelectedRange();
};

} // namespace ondrix
