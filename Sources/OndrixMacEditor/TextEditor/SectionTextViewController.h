#pragma once
#include "OndrixMacEditorExport.h"
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include "Models/Attachment.h"
#include "Models/InlineMetadata.h"
#include "Platform/Core/Range.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "TextTransformation/StyleSheets/CalendarRepository.h"
#include "TextTransformation/StyleSheets/ReadableBlobRepository.h"

namespace ondrix {

class SectionStyleSheet;
class SectionTextViewController;
class SectionTextViewEditor;
class SectionTextViewProtocol;

/// Told after every edit of the body text.
class ONDRIX_MAC_EDITOR_EXPORT SectionTextViewControllerDelegate {
public:
    virtual ~SectionTextViewControllerDelegate();
    virtual void sectionTextViewControllerDidChangeText(SectionTextViewController &controller) = 0;
};

/// Binds the body editor together: owns the note's editor and its style
/// sheet, holds the body text view (the Qt view on screen, the headless one
/// in tests), wires them to each other, answers the editor's delegate and
/// passes each change of the text on to its own delegate, the share
/// controller. Main thread only; always held by a shared pointer, because
/// the editor keeps its delegate weakly.
class ONDRIX_MAC_EDITOR_EXPORT SectionTextViewController : public SectionTextViewEditorDelegate,
                                  public CalendarRepository,
                                  public ReadableBlobRepository,
                                  public std::enable_shared_from_this<SectionTextViewController> {
public:
    /// Makes the controller around an existing view and sets it up. Without
    /// a style sheet the editor's own is made.
    [[nodiscard]] static std::shared_ptr<SectionTextViewController>
    create(std::shared_ptr<SectionTextViewProtocol> sectionTextView,
           std::shared_ptr<SectionStyleSheet> sectionStyleSheet = nullptr);
    ~SectionTextViewController() override;
    SectionTextViewController(const SectionTextViewController &) = delete;
    SectionTextViewController &operator=(const SectionTextViewController &) = delete;

    [[nodiscard]] std::shared_ptr<SectionTextViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<SectionTextViewControllerDelegate> &delegate) { m_delegate = delegate; }

    [[nodiscard]] const std::shared_ptr<SectionTextViewEditor> &sectionTextViewEditor() const { return m_editor; }
    [[nodiscard]] const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet() const { return m_styleSheet; }
    [[nodiscard]] const std::shared_ptr<SectionTextViewProtocol> &sectionTextView() const { return m_sectionTextView; }
    /// The number of formatting commands running now: while it is above
    /// zero an edit does not re-read the typing attributes from the selection.
    [[nodiscard]] int numberOfTypingAttributeOverrides() const { return m_numberOfTypingAttributeOverrides; }
    void setNumberOfTypingAttributeOverrides(int count) { m_numberOfTypingAttributeOverrides = count; }

    /// The selection filter: what the selection becomes when the view
    /// proposes `to` while the user moves it.
    [[nodiscard]] platform::Range willChangeSelection(platform::Range from, platform::Range to);
    /// A click on an attachment character: a check box toggles at once;
    /// anything else acts after a short wait, unless a double click comes
    /// first (then the file is opened instead of its info shown). An Option
    /// click previews the attachment.
    void clickedOnAttachment(qsizetype atCharacterLocation, bool optionClick);
    void doubleClickedOnAttachment(qsizetype atCharacterLocation);
    /// How long a single click waits for a second one.
    static constexpr std::chrono::milliseconds doubleClickDetectionDelay{200};
    /// The size of the picture dragged out for an attachment shown at
    /// `cellSize`: scaled by its display style, the shorter side lifted to
    /// 60 points when below, proportions kept, never shrunk.
    [[nodiscard]] static QSizeF dragImageSize(QSizeF cellSize, Attachment::DisplayStyle displayStyle);
    /// What dragging the file attachment at a character carries out of the
    /// note: a private read-only copy of its file with its description, the
    /// attachment's character range and rectangle (text container
    /// coordinates) and the drag picture's size. None when there is no file
    /// attachment there or its file cannot be copied.
    struct AttachmentDrag {
        QString filePath;
        InlineMetadata::AttachmentInfo attachmentInfo;
        platform::Range range;
        QRectF rect;
        QSizeF imageSize;
    };
    [[nodiscard]] static std::optional<AttachmentDrag> attachmentDrag(SectionTextViewEditor &editor,
                                                                      qsizetype atCharacterLocation);

    /// The view's text changed (typing, paste, drop).
    void textDidChange(bool selectionChangedSinceLastTextChange);
    void textDidEndEditing();

    // The editor's delegate.
    void sectionTextViewEditorDidBecomeFirstResponder(SectionTextViewEditor &) override {}
    void sectionTextViewEditorDidBeginEditing(SectionTextViewEditor &) override {}
    void textWasEdited(SectionTextViewEditor &by, bool shouldScrollToSelection, bool layoutHasChanged) override;
    void sectionTextViewEditorDidChangeSelection(SectionTextViewEditor &editor) override;
    void sectionTextViewEditorDidEndEditing(SectionTextViewEditor &) override {}
    void sectionTextViewEditorDidResignFirstResponder(SectionTextViewEditor &) override {}
    /// Detects links again when the view has link detection on.
    void sectionTextViewEditorDidModifyText(SectionTextViewEditor &editor) override;
    void sectionTextViewEditorWillRefreshText(SectionTextViewEditor &) override {}
    /// The store of the note the editor shows; none without one.
    [[nodiscard]] std::shared_ptr<BlobSink> sectionTextViewEditorStoreForBlobImport() override;
    /// The extension runs without a calendar manager: nothing to link.
    void sectionTextViewEditor(SectionTextViewEditor &, const CalendarManagerReminder &, const QString &) override {}

    // The style sheet's repositories. The reminder questions go to the
    // calendar manager of the note's library; a library without one (the
    // share extension's) has no answer.
    std::optional<QString> reminderList(const QString &withName) override;
    std::optional<CalendarManagerReminder> scheduledReminder(const CalendarManagerReminder &reminder,
                                                             const QString &forTagIdentifier) override;
    void addLinkToReminder(const CalendarManagerReminder &reminder, const QString &forTagIdentifier) override;
    /// The file of a blob of the note's store; none without a note.
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override;

private:
    SectionTextViewController(std::shared_ptr<SectionTextViewProtocol> sectionTextView,
                              std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    void setup();
    [[nodiscard]] std::shared_ptr<CalendarRepository> libraryCalendarRepository() const;
    void refreshTypingAttributes();

    std::weak_ptr<SectionTextViewControllerDelegate> m_delegate;
    std::shared_ptr<SectionStyleSheet> m_styleSheet;
    std::shared_ptr<SectionTextViewEditor> m_editor;
    std::shared_ptr<SectionTextViewProtocol> m_sectionTextView;
    int m_numberOfTypingAttributeOverrides = 0;
    /// Counts clicks, so a pending single click knows a later one came.
    quint64 m_attachmentClicks = 0;
};

} // namespace ondrix
