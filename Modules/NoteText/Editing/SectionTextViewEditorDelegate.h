#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <memory>

namespace ondrix {

class CalendarManagerReminder;
class SectionTextViewEditor;
class BlobSink;

/// The owner of a section text view editor, told about its edits.
class ONDRIX_NOTE_TEXT_EXPORT SectionTextViewEditorDelegate {
public:
    virtual ~SectionTextViewEditorDelegate();

    virtual void sectionTextViewEditorDidBecomeFirstResponder(SectionTextViewEditor &editor) = 0;
    virtual void sectionTextViewEditorDidBeginEditing(SectionTextViewEditor &editor) = 0;
    virtual void textWasEdited(SectionTextViewEditor &by, bool shouldScrollToSelection, bool layoutHasChanged) = 0;
    virtual void sectionTextViewEditorDidChangeSelection(SectionTextViewEditor &editor) = 0;
    virtual void sectionTextViewEditorDidEndEditing(SectionTextViewEditor &editor) = 0;
    virtual void sectionTextViewEditorDidResignFirstResponder(SectionTextViewEditor &editor) = 0;
    virtual void sectionTextViewEditorDidModifyText(SectionTextViewEditor &editor) = 0;
    /// Told before a selection change or the end of editing refreshes the text.
    virtual void sectionTextViewEditorWillRefreshText(SectionTextViewEditor &editor) = 0;
    [[nodiscard]] virtual std::shared_ptr<BlobSink> sectionTextViewEditorStoreForBlobImport() = 0;
    virtual void sectionTextViewEditor(SectionTextViewEditor &editor, const CalendarManagerReminder &addLinkToReminder,
                                       const QString &forTagIdentifier) = 0;
};

} // namespace ondrix
