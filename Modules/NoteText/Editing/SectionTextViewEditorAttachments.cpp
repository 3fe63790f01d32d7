/*
 * Puts file attachments into an editor's text, swaps or removes them, finds them under a point and
 * copies their files out for use elsewhere. An attachment is a run of text carrying attachment
 * metadata, and the editing methods locate it by scanning those runs and comparing identifiers,
 * not by remembering positions. The replacing and updating methods share one order: record the
 * paragraph edits, change the text storage, rebuild with refreshWithDefaultContext, then tell the
 * delegate. The copying and enabling methods instead start from the blob file that the style sheet
 * resolves, and give up when it is not on disk.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "Core/FileURL.h"
#include "Models/DocumentPart.h"
#include "Models/InlineMetadataText.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Images/PlatformImage.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Attachments/AttachmentCopyFolder.h"
#include "TextTransformation/Attachments/DrawingArchiveError.h"
#include "TextTransformation/Attachments/OndrixDrawing.h"
#include "Editing/SectionTextLayout.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"
#include "Editing/Insertion/AttachmentInsertion.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

namespace {

using AttachmentInfo = InlineMetadata::AttachmentInfo;

// The range is a position in the text as it was when scanned, so any edit before it that changes
// the length makes it stale. Loops that edit while holding these runs must go from the last to the
// first.
struct EditorAttachmentRun {
    platform::Range range;
    AttachmentInfo info;
};

/// The attachment whose metadata covers `at`, if any; `run` is set to the
/// whole run of that metadata value (or of its absence).
std::optional<AttachmentInfo> editorAttachmentAt(const platform::AttributedString &text, qsizetype at,
                                                 platform::Range &run) {
    const QString key = rawValue(InlineMetadata::AttributeKey::attachment);
    const QVariant value = text.attribute(key, at, &run, text.wholeRange());
    if (!value.isValid())
        return std::nullopt;
    // A value that is present but does not decode, or decodes to something other than an
    // attachment, also gives no info. The run has been set by then, so a scan can still step over
    // it.
    const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value));
    return metadata ? metadata->attachmentPayload() : std::nullopt;
}

/// The runs of the attachment metadata in text order, each with its info.
QList<EditorAttachmentRun> editorAttachmentRuns(const platform::AttributedString &text) {
    QList<EditorAttachmentRun> runs;
    for (qsizetype at = 0; at < text.length();) {
        platform::Range run;
        const std::optional<AttachmentInfo> info = editorAttachmentAt(text, at, run);
        // Moves on by at least one character even if the run comes back empty, so the loop must
        // end. With two plain characters, an attachment and another plain one, the scan stops at
        // 0, 2 and 3, and only the run {2, 1} is kept.
        at = std::max(run.end(), at + 1);
        if (info)
            runs.append({run, *info});
    }
    return runs;
}

// Gives a path only if the blob resolves to a local file that exists at this moment; a missing
// style sheet, an unknown blob and a remote address all end as nullopt.
std::optional<QString> editorBlobFile(SectionStyleSheet *styleSheet, const AttachmentInfo &info) {
    if (!styleSheet)
        return std::nullopt;
    const std::optional<QUrl> url = styleSheet->fileURL(info.blobIdentifier());
    if (!url || !url->isLocalFile() || !QFileInfo::exists(url->toLocalFile()))
        return std::nullopt;
    return url->toLocalFile();
}

} // namespace

std::optional<AttachmentInfo> SectionTextViewEditor::replaceSelection(const QString &withFileAt,
                                                                      Attachment::DisplayStyle displayStyle,
                                                                      Attachment::DisplaySize displaySize) {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    platform::Range range = textView.selectedRange();
    // Without a selection the file goes at the end of the text: with 10 characters the range
    // becomes (10, 0), which replaces nothing.
    if (range.isNotFound())
        range = platform::Range(textView.getTextStorage()->length(), 0);
    return replace(range, withFileAt, displayStyle, displaySize);
}

// Builds the attachment text first and touches the storage only once that text is known to carry
// attachment info, so a nullopt result means the characters were not changed. The info returned is
// read back from the inserted text, so it matches what the storage now holds.
std::optional<AttachmentInfo> SectionTextViewEditor::replace(platform::Range range, const QString &withFileAt,
                                                             Attachment::DisplayStyle displayStyle,
                                                             Attachment::DisplaySize displaySize) {
    const auto textStorage = requireSectionTextView().getTextStorage();
    addParagraphEdits(range);
    const auto delegate = m_delegate.lock();
    // The shared pointer must stay in scope until the call below is over, since that call gets
    // only the raw pointer. Without a delegate the pointer passed is null.
    const std::shared_ptr<BlobSink> store = delegate ? delegate->sectionTextViewEditorStoreForBlobImport() : nullptr;
    const platform::AttributedString inserted =
        attributedStringForInsertingFile(withFileAt, displayStyle, displaySize, store.get(), {});
    if (inserted.isEmpty())
        return std::nullopt;
    const std::optional<InlineMetadata> metadata = ondrix::inlineMetadata(inserted, InlineMetadata::AttributeKey::attachment, 0);
    const std::optional<AttachmentInfo> info = metadata ? metadata->attachmentPayload() : std::nullopt;
    if (!info)
        return std::nullopt;
    textStorage->replaceCharacters(range, inserted);
    applySelectionAttributesToTextStorage(true);
    // The flag is up only while the text is rebuilt; the selection is pushed to the view once it
    // is down again, and the delegate hears of the edit after both.
    m_maintainingSelection = true;
    refreshWithDefaultContext();
    m_maintainingSelection = false;
    updateSelectionInTextView();
    if (const auto told = m_delegate.lock())
        told->textWasEdited(*this, true, true);
    return info;
}

// Gives an existing attachment a new file while it keeps its identifier. The identifier is all
// that is taken from the argument: the other values start from the first matching run in the text,
// so a caller's outdated info does not overwrite them. If no run matches, nothing is changed.
std::optional<AttachmentInfo> SectionTextViewEditor::updateAttachment(const AttachmentInfo &info,
                                                                      const QString &withFileAt) {
    const auto textStorage = requireSectionTextView().getTextStorage();
    QList<EditorAttachmentRun> runs = editorAttachmentRuns(*textStorage);
    runs.removeIf([&](const EditorAttachmentRun &run) { return run.info.identifier() != info.identifier(); });
    if (runs.isEmpty())
        return std::nullopt;
    const auto delegate = m_delegate.lock();
    const std::shared_ptr<BlobSink> store = delegate ? delegate->sectionTextViewEditorStoreForBlobImport() : nullptr;

    AttachmentInfo updated = runs.first().info;
    // The changed content gets a fresh blob identifier, so it is not mistaken for the file stored
    // under the old one.
    updated.setBlobIdentifier(newRecordIdentifier());
    // The clamp comes before the unsigned conversion, where a size of -1 would turn into an
    // enormous number.
    updated.setFileSize(quint64(std::max<qint64>(0, QFileInfo(withFileAt).size())));
    // Keeps the old base name but takes the extension of the new file: base "plan" with a new
    // "x.png" gives "plan.png", and with a file that has no extension just "plan". An empty base
    // clears the name.
    if (const std::optional<QString> original = updated.originalFilename()) {
        const QString base = deletingPathExtension(*original);
        const QString extension = QFileInfo(withFileAt).suffix();
        updated.setOriginalFilename(base.isEmpty() ? std::nullopt
                                                   : std::optional(extension.isEmpty() ? base : base + u'.' + extension));
    }
    // From the last run back, so that earlier ranges stay valid; the first
    // run takes the new file, every later one goes.
    for (qsizetype index = runs.size() - 1; index >= 0; --index) {
        const platform::Range range = runs.at(index).range;
        addParagraphEdits(range);
        if (index > 0) {
            textStorage->replaceCharacters(range, QString());
            continue;
        }
        // The attributes are read from the old run before it is replaced, so the new attachment
        // takes over the formatting at that spot.
        const platform::AttributedString replacement = attributedStringForInsertingFile(
            withFileAt, updated, store.get(), textStorage->attributes(range.location));
        textStorage->replaceCharacters(range, replacement);
    }
    refreshWithDefaultContext();
    if (const auto told = m_delegate.lock())
        told->textWasEdited(*this, false, true);
    return updated;
}

void SectionTextViewEditor::updateTextWithEditedFileAttachmentMetadata(const InlineMetadata &metadata) {
    const std::optional<AttachmentInfo> info = metadata.attachmentPayload();
    if (!info)
        return;
    const auto textStorage = requireSectionTextView().getTextStorage();
    const QList<EditorAttachmentRun> runs = editorAttachmentRuns(*textStorage);
    // Backwards because an inline attachment is replaced by its name, which may differ in length:
    // a name growing from 5 to 8 characters would shift every later range by 3.
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        if (it->info.identifier() != info->identifier())
            continue;
        addParagraphEdits(it->range);
        // Must come before the replacement below, which reads its attributes from this range; the
        // new name then carries the new metadata instead of the old.
        addInlineMetadata(*textStorage, metadata, it->range);
        if (info->displayStyle() == Attachment::DisplayStyle::inline_)
            textStorage->replaceCharacters(it->range, platform::AttributedString(
                                                          info->name(), textStorage->attributes(it->range.location)));
    }
    refreshWithDefaultContext();
    if (const auto told = m_delegate.lock())
        told->textWasEdited(*this, false, true);
}

void SectionTextViewEditor::removeFromTextAttachment(const QString &identifiedBy) {
    const QList<EditorAttachmentRun> runs = editorAttachmentRuns(*requireSectionTextView().getTextStorage());
    // An unknown attachment changes nothing and needs no rebuild.
    if (std::none_of(runs.cbegin(), runs.cend(),
                     [&](const EditorAttachmentRun &run) { return run.info.identifier() == identifiedBy; }))
        return;
    // Selects by identifier, so if the same attachment occurs in several runs, each of them
    // matches, while other attachments do not.
    updateText(InlineMetadata::AttributeKey::attachment, [&](platform::Range, const InlineMetadata &metadata) {
        const auto info = metadata.attachmentPayload();
        return info && info->identifier() == identifiedBy;
    }, std::nullopt);
}

// Finds the character under a point, or nullopt as soon as one test fails. The optional tests
// narrow the hit to characters with a given metadata key, to attachment characters, or to both.
std::optional<qsizetype> SectionTextViewEditor::characterLocation(
    QPointF forPointInTextContainer, const std::optional<InlineMetadata::AttributeKey> &inlineMetadataAttributeKey,
    bool isTextAttachment) const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    if (textStorage->isEmpty())
        return std::nullopt;
    const SectionTextLayout &layout = textView.getLayout();
    const qsizetype location = layout.glyphCharacterIndex(forPointInTextContainer);
    // Also protects the lookups below, which need an index inside the text.
    if (location < 0 || location >= textStorage->length())
        return std::nullopt;
    // U+FFFC is the Unicode object replacement character, which stands in for an embedded object.
    // An attachment shown inline as its name has ordinary letters here and is not hit.
    if (isTextAttachment && textStorage->string().at(location) != QChar(0xFFFC))
        return std::nullopt;
    if (inlineMetadataAttributeKey && !textStorage->attribute(rawValue(*inlineMetadataAttributeKey), location).isValid())
        return std::nullopt;
    // The layout maps a point right of a line to its last glyph: only a
    // point on the glyph itself counts.
    if (!layout.boundingRect(location).contains(forPointInTextContainer))
        return std::nullopt;
    return location;
}

std::optional<qsizetype> SectionTextViewEditor::fileAttachmentCharacterLocation(QPointF forPointInTextContainer) const {
    return characterLocation(forPointInTextContainer, InlineMetadata::AttributeKey::attachment, true);
}

// Returns the info, the whole metadata run and the box around its visible part. The range and the
// rectangle can differ: newlines at the ends of the run stay in the range but add nothing to the
// rectangle, which remains null if the run holds only newlines.
std::optional<std::tuple<AttachmentInfo, platform::Range, QRectF>>
SectionTextViewEditor::fileAttachmentExtent(qsizetype atCharacterLocation) const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    if (atCharacterLocation < 0 || atCharacterLocation >= textStorage->length())
        return std::nullopt;
    platform::Range run;
    const std::optional<AttachmentInfo> info = editorAttachmentAt(*textStorage, atCharacterLocation, run);
    if (!info)
        return std::nullopt;
    const platform::Range trimmed = orvex::trimCharacterRange(textStorage->string(), run, orvex::isNewlineCharacter);
    QRectF rectangle;
    // The first glyph box replaces the null rectangle and later ones extend it. Boxes 20 and 15
    // wide, side by side from x = 10, give one box from 10 to 45; a run over two lines gets a box
    // that spans both.
    for (qsizetype at = trimmed.location; at < trimmed.end(); ++at)
        rectangle = rectangle.isNull() ? textView.getLayout().boundingRect(at)
                                       : rectangle.united(textView.getLayout().boundingRect(at));
    return std::tuple{*info, run, rectangle};
}

// Copies the blob into a folder of its own, so that copies with equal names cannot collide, and
// makes the copy read-only so that the stored blob is not confused with something editable.
// Failures to make the folder, copy or lock are logged and give nullopt; a missing blob does so
// without a log entry.
std::optional<QString> SectionTextViewEditor::temporaryCopyOfAttachmentFile(const AttachmentInfo &withInfo) {
    const std::optional<QString> source = editorBlobFile(m_sectionStyleSheet.get(), withInfo);
    if (!source)
        return std::nullopt;
    // Created on first use and then kept for later copies by this editor.
    if (!m_attachmentCopies)
        m_attachmentCopies = std::make_shared<AttachmentCopyFolder>();
    const auto failed = [](const QString &error) {
        orvex::Log().error([&] { return QStringLiteral("Could not copy item: ") + error; });
        return std::nullopt;
    };
    QString folder;
    try {
        folder = m_attachmentCopies->newFolder();
    } catch (const orvex::Error &error) {
        return failed(error.description());
    }
    // The folder is new and empty: nothing is in the copy's way.
    const QString destination =
        QDir(folder).filePath(AttachmentCopyFolder::fileName(withInfo.name(), withInfo.originalFilename()));
    QFile file(*source);
    if (!file.copy(destination))
        return failed(file.errorString());
    if (!AttachmentCopyFolder::lock(destination))
        return failed(QStringLiteral("the copy cannot be made read-only"));
    return destination;
}

// For a drawing, returns its extracted preview image; for other files the plain copy. Whenever a
// preview cannot be had, the copy is returned instead, so nullopt means that the copy itself
// failed.
std::optional<QString> SectionTextViewEditor::previewCopyOfAttachmentFile(const AttachmentInfo &withInfo) {
    const std::optional<QString> copy = temporaryCopyOfAttachmentFile(withInfo);
    if (!copy || !OndrixDrawing::isOndrixDrawing(*copy))
        return copy;
    const std::optional<OndrixDrawing> drawing = OndrixDrawing::withPath(*copy);
    if (!drawing)
        return copy;
    try {
        const std::optional<QString> preview = drawing->extractPreview(*copy);
        if (!preview)
            return copy;
        AttachmentCopyFolder::lock(*preview);
        // The copy was locked when it was made, and on Windows a read-only file cannot be deleted.
        // It goes only after the preview exists, because until then it is the fallback result.
        AttachmentCopyFolder::unlock(*copy);
        QFile::remove(*copy);
        return preview;
    } catch (const orvex::Error &) {
        orvex::Log().error([] { return QStringLiteral("Couldn't extract preview image"); });
        return copy;
    }
}

// True only for a drawing that opens and holds no annotated data. shouldEnableAnnotation demands
// the opposite of a drawing, so the two do not both hold for the same file.
bool SectionTextViewEditor::shouldEnableEditingOfDrawing(const AttachmentInfo &withInfo) const {
    const std::optional<QString> file = editorBlobFile(m_sectionStyleSheet.get(), withInfo);
    if (!file || !OndrixDrawing::isOndrixDrawing(*file))
        return false;
    const std::optional<OndrixDrawing> drawing = OndrixDrawing::withPath(*file);
    return drawing && !drawing->annotatedData();
}

bool SectionTextViewEditor::shouldEnableAnnotation(const AttachmentInfo &withInfo) const {
    const std::optional<QString> file = editorBlobFile(m_sectionStyleSheet.get(), withInfo);
    if (!file)
        return false;
    // Drawings are settled here and never reach the image test: one that does not open, or has no
    // annotated data, cannot be annotated.
    if (OndrixDrawing::isOndrixDrawing(*file)) {
        const std::optional<OndrixDrawing> drawing = OndrixDrawing::withPath(*file);
        return drawing && drawing->annotatedData().has_value();
    }
    return platform::isImage(*file, false);
}

} // namespace ondrix
