#pragma once
#include "OndrixMacEditorExport.h"
#include <QtGlobal>
#include <memory>
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardHost.h"

namespace ondrix {

class Section;
class SectionTextView;
class SectionTextViewPasteboard;

/// Connects the body text view on screen to its pasteboard side: the view's
/// copy, cut and paste commands, drags over it, drops on it and drags of its
/// selection go to one `SectionTextViewPasteboard`, and that answers back
/// through the view. The view owns it.
class ONDRIX_MAC_EDITOR_EXPORT SectionTextViewPasteboardBridge final : public SectionTextViewPasteboardHost {
public:
    explicit SectionTextViewPasteboardBridge(SectionTextView &view);
    ~SectionTextViewPasteboardBridge() override;

    [[nodiscard]] SectionTextViewPasteboard &pasteboard() { return *m_pasteboard; }
    /// Drags the file attachment at a character out of the note, its picture
    /// under the pointer; false when there is nothing to drag there. Only a
    /// drop back into this view moves it; anywhere else takes a copy of the file.
    bool startAttachmentDrag(qsizetype atCharacterLocation);

    [[nodiscard]] std::shared_ptr<SectionTextViewEditor> sectionTextViewEditor() const override;
    [[nodiscard]] bool sectionIsSelected() const override;
    void resetTypingCounters() override;
    [[nodiscard]] platform::Pasteboard &generalPasteboard() override;
    void replaceCharactersForUserChange(platform::Range range, const platform::AttributedString &with) override;
    void deleteToBeginningOfLine() override;
    bool forwardToNextResponder(const QString &action) override;
    void beep() override;
    [[nodiscard]] bool controlKeyIsPressed() const override;
    bool confirmLargeAttachment(const QString &filePath) override;
    bool confirmManyAttachments(qsizetype count) override;

private:
    bool runCommand(const QString &command);
    /// A note as rich text for other programs.
    [[nodiscard]] platform::AttributedString richTextOfSection(const Section &section) const;
    bool startSelectionDrag();

    SectionTextView &m_view;
    std::unique_ptr<SectionTextViewPasteboard> m_pasteboard;
};

} // namespace ondrix
