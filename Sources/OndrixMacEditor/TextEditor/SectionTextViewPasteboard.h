#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include "Models/Attachment.h"
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
class FilePromiseReceiver;
class Pasteboard;
} // namespace platform

namespace ondrix {

class Section;
class SectionController;
class SectionTextViewEditor;
class SectionTextViewPasteboardHost;

/// What a drag over the body text may do with its content.
enum class DragOperation { none, copy, link, move };

/// A drop on the body text: its content and where it lands. `fromThisView`
/// says whether the drag began in this same view (Qt tells by the drop's
/// source); only such a drag may take text away from here.
struct ONDRIX_MAC_EDITOR_EXPORT DraggingInfo {
    platform::Pasteboard &pasteboard;
    qsizetype insertionIndex = 0;
    bool fromThisView = false;
};

/// The body text view's side of copy and paste, drag and drop and
/// services: which types it writes and reads, how each is written from the
/// selection and read into the note, and the commands around them. The view
/// calls it from its key bindings and drag events; it edits only through
/// the editor and the host.
///
/// Every pasteboard type is a MIME format name: the system's own types by
/// their identifiers, the standard ones by `StandardPasteboardType`. There
/// is no RTFD on this platform, so it is neither written nor read.
///
/// On screen: the clipboard is `QtPasteboard::general()`; a drop's content
/// is a `QtPasteboard` over the event's MIME data, with the drop's source
/// telling whether the drag began in this view. A drag out of the view
/// writes the selection to a drag `QtPasteboard`, calls
/// `selectionDragDidBegin` (or `fileAttachmentDragDidBegin`), runs the drag
/// and then `cleanUpAfterDragOperation`. A move within the view removes its
/// source text in the drop itself, so the drag's end deletes nothing.
class ONDRIX_MAC_EDITOR_EXPORT SectionTextViewPasteboard {
public:
    /// The note as rich text, for other programs.
    using RichTextRendering = std::function<platform::AttributedString(const Section &, SectionController &)>;

    explicit SectionTextViewPasteboard(SectionTextViewPasteboardHost &host);
    SectionTextViewPasteboard(const SectionTextViewPasteboard &) = delete;
    SectionTextViewPasteboard &operator=(const SectionTextViewPasteboard &) = delete;
    ~SectionTextViewPasteboard();

    // Commands.
    void copy();
    void cut();
    /// The Edit menu's Delete: the selection, or back to the line's start.
    void deleteSelection();
    void paste();
    void pasteAsPlainText();

    // Writing.
    /// The note-text payload first, then rich text and plain text.
    [[nodiscard]] QStringList writablePasteboardTypes() const;
    /// Whether the type was written.
    bool writeSelection(platform::Pasteboard &to, const QString &type);
    /// Empties the board and writes every writable type of a non-empty
    /// selection; whether anything was written.
    bool writeSelectionToPasteboard(platform::Pasteboard &to);
    /// The selection as rich text: the note extracted for it, with a first
    /// list item cut in its middle turned into body text, rendered by
    /// `richTextRendering`. Empty when nothing can be rendered.
    [[nodiscard]] platform::AttributedString richTextForTextSelection();
    /// Replaces how notes become rich text (by default the editor's own
    /// transformer renders the note as the view shows it).
    void setRichTextRendering(RichTextRendering rendering) { m_richTextRendering = std::move(rendering); }

    // Reading.
    [[nodiscard]] QStringList readablePasteboardTypes() const;
    /// Whether the content was taken.
    bool readSelection(platform::Pasteboard &from, const QString &type);
    /// Reads the first readable type the board carries.
    bool readSelection(platform::Pasteboard &from);
    /// The readable type a board offers first, if any: a URL list counts as
    /// files only when every entry is a local file, and otherwise as a link.
    [[nodiscard]] std::optional<QString> preferredReadableType(const platform::Pasteboard &board) const;

    // Drag and drop.
    [[nodiscard]] QStringList acceptableDragTypes() const;
    /// Answered for each movement of a drag over the view.
    [[nodiscard]] DragOperation dragOperation(const platform::Pasteboard &board, const QString &proposedType);
    [[nodiscard]] DragOperation dragOperation(const platform::Pasteboard &board);
    bool performDragOperation(const DraggingInfo &info);
    /// After every drag over the view ends, dropped or not.
    void cleanUpAfterDragOperation();
    /// Set from the first drag update until the clean-up.
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    /// The view started dragging the selection.
    void selectionDragDidBegin();
    /// The view started dragging the attachment at this range.
    void fileAttachmentDragDidBegin(platform::Range range);
    [[nodiscard]] std::optional<platform::Range> fileAttachmentDraggedRange() const {
        return m_fileAttachmentDraggedRange;
    }

    // Services.
    /// Whether the view serves a request that sends and returns these types.
    [[nodiscard]] bool isValidRequestor(const std::optional<QString> &sendType,
                                        const std::optional<QString> &returnType) const;

    // Files.
    /// The size above which a file is attached only after the user agrees.
    static constexpr qint64 largeAttachmentByteCount = 20'000'000;
    /// Whether the file is attached only after the user agrees: its size
    /// can be read and is above `largeAttachmentByteCount`.
    [[nodiscard]] static bool needsLargeAttachmentConfirmation(const QString &filePath);
    /// The number of dropped files from which the user is asked first.
    static constexpr qsizetype manyAttachmentsCount = 10;
    /// Only the shared boards take promised files, and not a mail program's
    /// message drags.
    [[nodiscard]] static bool acceptsFilePromises(const platform::Pasteboard &from);
    /// The display of new attachments, read from the shared preferences.
    [[nodiscard]] static Attachment::DisplayStyle preferredAttachmentDisplayStyle();
    [[nodiscard]] static Attachment::DisplaySize preferredAttachmentDisplaySize();

private:
    [[nodiscard]] std::shared_ptr<SectionTextViewEditor> editor() const;
    [[nodiscard]] std::shared_ptr<SectionController> sectionController() const;
    bool writeStandard(platform::Pasteboard &to, const QString &type);
    bool readStandard(platform::Pasteboard &from, const QString &type);
    void refreshAndReportEdit();
    /// Where the attachment with this identifier is in the text.
    [[nodiscard]] std::optional<platform::Range> attachmentRange(const QString &identifier) const;
    void deleteSelectedText();

    bool readSectionText(platform::Pasteboard &from, const QString &type);
    /// Puts a note's paragraphs in place of the selection, the caret after
    /// them, as after any paste.
    void pasteSection(SectionController &controller, const Section &section);
    bool readFileAttachment(platform::Pasteboard &from, const QString &type);
    bool readReminder(platform::Pasteboard &from, const QString &type);
    bool readInternalLink(platform::Pasteboard &from, const QString &type);
    bool readURL(platform::Pasteboard &from);

    // Files, images and PDF documents (SectionTextViewPasteboardFiles.cpp).
    bool readImage(platform::Pasteboard &from, const QString &type);
    bool readPDF(platform::Pasteboard &from, const QString &type);
    bool readFileURLs(platform::Pasteboard &from);
    bool readFilePromises(platform::Pasteboard &from);
    bool confirmLargeAttachment(const QString &filePath);
    /// The file as an attachment in place of the selection, stored as a
    /// blob of the note's store; whether it was inserted.
    bool replaceSelectionWithFile(const QString &filePath);
    void insertReplacingSelectionPlacingCaretAfter(const platform::AttributedString &text);

    SectionTextViewPasteboardHost &m_host;
    RichTextRendering m_richTextRendering;
    bool m_dragging = false;
    bool m_selectionDragInProgress = false;
    std::optional<platform::Range> m_fileAttachmentDraggedRange;
    QString m_fileAttachmentDraggedIdentifier;
    /// The receivers of the latest promise read, kept until their files arrive.
    QList<std::shared_ptr<platform::FilePromiseReceiver>> m_filePromiseReceivers;
    /// Promised files may arrive after this object is gone: they hold this weakly.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace ondrix
