/*
 * Drives a section editor through the life of file attachments: inserting, replacing, removing,
 * hit testing and making temporary copies for other programs. The fixture ties the parts together
 * with one Store: the delegate hands it to the editor for imports, and the style sheet looks up
 * blob files in it. Tests then compare three views of the same attachment, namely the info the
 * editor returns, the metadata in the view's text and the file in the store. The delegate also
 * records edits, which shows whether a call reported a change.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/InlineMetadataText.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Images/Image.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Attachments/OndrixDrawing.h"
#include "Editing/FixedMetricTextLayout.h"
#include "Editing/Insertion/AttachmentInsertion.h"

using namespace sectioncontrollertest;
using platform::Range;
using AttachmentInfo = InlineMetadata::AttachmentInfo;
using Key = InlineMetadata::AttributeKey;

namespace {

/// The generic sheet whose blobs are the files of one store.
class BlobSheet : public GenericSectionStyleSheet {
public:
    // Keeps a reference, so the store must outlive the sheet. The fixture sees to this by
    // declaring the store first.
    explicit BlobSheet(Store &store) : m_store(store) {}
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override { return m_store.blobURL(forBlobIdentifiedBy); }

private:
    Store &m_store;
};

// Adds a place to import blobs to, while the inherited recording of edits keeps working.
class ImportingDelegate : public RecordingDelegate {
public:
    std::shared_ptr<Store> store;
    std::shared_ptr<BlobSink> sectionTextViewEditorStoreForBlobImport() override { return store; }
};

// Walks the text run by run and lists the attachments in text order. A run counts once however
// many characters it covers, and the same attachment in two separate places is listed twice, which
// the tests use to count occurrences.
QList<AttachmentInfo> attachmentsIn(const platform::AttributedString &text) {
    const QString key = rawValue(Key::attachment);
    QList<AttachmentInfo> infos;
    for (qsizetype at = 0; at < text.length();) {
        Range run;
        const QVariant value = text.attribute(key, at, &run, text.wholeRange());
        // Jumps to the end of the run. The at + 1 guarantees progress even if the run came back
        // empty, so the loop always ends.
        at = std::max(run.end(), at + 1);
        // Plain text has no value under the key, and a value that does not decode gives no
        // metadata; both are skipped.
        if (const auto metadata = value.isValid() ? InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value))
                                                  : std::nullopt)
            if (const auto info = metadata->attachmentPayload())
                infos.append(*info);
    }
    return infos;
}

class SectionTextViewEditorAttachmentTests : public ::testing::Test {
protected:
    // Both are set before the test body runs, since an insertion needs the delegate's store and
    // showing an attachment needs the sheet's lookup.
    void SetUp() override {
        session.editor->setSectionStyleSheet(sheet);
        delegate->store = store;
        session.editor->setDelegate(delegate);
    }
    // Writes a source file outside the store, so a blob found later can only come from an import.
    QString file(const QString &name, const QByteArray &contents) {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return path;
    }
    QString picture(const QString &name) {
        // The file name's ending picks the encoding: .png gives PNG data and anything else gives
        // JPEG, so the contents match the extension.
        const platform::Image image = platform::Image::filled(6, 4, 0x3366CC);
        return file(name, (name.endsWith(".png") ? image.pngData() : image.jpegData(0.9)).value_or(QByteArray()));
    }
    /// A stored blob holding the file, described as a file attachment.
    AttachmentInfo storedAttachment(const QString &path, const QString &name, const std::optional<QString> &original) {
        // Uses the real insertion, so the blob exists in the store. Only the returned description
        // is renamed afterwards, which lets tests try odd names without touching the blob.
        const platform::AttributedString text = attributedStringForInsertingFile(
            path, Attachment::DisplayStyle::thumbnail, Attachment::DisplaySize::small, store.get(), {});
        AttachmentInfo info = *inlineMetadata(text, Key::attachment, 0)->attachmentPayload();
        info.setName(name);
        info.setOriginalFilename(original);
        return info;
    }

    QTemporaryDir storage;
    QTemporaryDir files;
    // The order of these members matters: the store needs the storage folder, and the sheet needs
    // the store. Destruction runs backwards, so the session goes before the things its editor
    // uses.
    std::shared_ptr<Store> store =
        std::make_shared<Store>(QUrl::fromLocalFile(storage.filePath(QStringLiteral("N.ondrix-document"))), std::nullopt);
    std::shared_ptr<BlobSheet> sheet = std::make_shared<BlobSheet>(*store);
    std::shared_ptr<ImportingDelegate> delegate = std::make_shared<ImportingDelegate>();
    Session session{note({"first", "second"})};
};

} // namespace

TEST_F(SectionTextViewEditorAttachmentTests, AFileIsAppendedWithoutASelectionAndStoredAsABlob) {
    // Stands for a view without any selection, unlike an empty range, which is a caret at a known
    // place.
    session.view->setSelectedRange(Range::notFoundRange());
    const auto info = session.editor->replaceSelection(file("notes.txt", "some words"), Attachment::DisplayStyle::thumbnail,
                                                       Attachment::DisplaySize::small);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->originalFilename(), "notes.txt");
    const QList<AttachmentInfo> shown = attachmentsIn(*session.view->getTextStorage());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().identifier(), info->identifier());
    EXPECT_TRUE(session.text().startsWith("first\nsecond")) << "appended after the text";
    ASSERT_TRUE(store->blobURL(info->blobIdentifier()));
    EXPECT_EQ(delegate->edits.last(), (RecordingDelegate::Edit{true, true}));

    const QString before = session.text();
    // This file was never written. The editor has to return nothing and leave the text alone,
    // rather than insert an attachment without a blob.
    EXPECT_FALSE(session.editor->replaceSelection(files.filePath("missing.txt"), Attachment::DisplayStyle::thumbnail,
                                                  Attachment::DisplaySize::small));
    EXPECT_EQ(session.text(), before) << "a file that cannot be imported changes nothing";
}

TEST_F(SectionTextViewEditorAttachmentTests, ReplacingTheFileKeepsOneOccurrenceWithANewBlob) {
    // The caret sits at the end of "first", so the picture lands in the middle of the note and not
    // at its end.
    session.view->setSelectedRange(Range(5, 0));
    const auto inserted = session.editor->replaceSelection(picture("photo.png"), Attachment::DisplayStyle::thumbnail,
                                                           Attachment::DisplaySize::small);
    ASSERT_TRUE(inserted);
    // A paste leaves the same attachment twice.
    const auto text = session.view->getTextStorage();
    const qsizetype at = text->string().indexOf(QChar(0xFFFC));
    ASSERT_GE(at, 0);
    Range run;
    (void)text->attribute(rawValue(Key::attachment), at, &run, text->wholeRange());
    // Copying the run takes its attributes along, so both characters now name the same attachment
    // identifier. The text is the view's own storage, so the editor sees the second occurrence.
    text->append(text->attributedSubstring(run));
    ASSERT_EQ(attachmentsIn(*text).size(), 2);

    // The identifier, name and display style stay, and only the content behind them changes. A new
    // blob is made, so the old blob identifier must no longer appear in the text.
    const auto updated = session.editor->updateAttachment(*inserted, picture("new.jpeg"));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->identifier(), inserted->identifier());
    EXPECT_EQ(updated->name(), inserted->name());
    EXPECT_EQ(updated->displayStyle(), inserted->displayStyle());
    EXPECT_NE(updated->blobIdentifier(), inserted->blobIdentifier());
    // The stem of the old "photo.png" is joined with the extension of the new "new.jpeg", so the
    // name still fits the content.
    EXPECT_EQ(updated->originalFilename(), "photo.jpeg");
    EXPECT_EQ(updated->fileSize(), quint64(QFileInfo(files.filePath("new.jpeg")).size()));
    const QList<AttachmentInfo> left = attachmentsIn(*text);
    ASSERT_EQ(left.size(), 1) << "the second occurrence goes";
    EXPECT_EQ(left.first().blobIdentifier(), updated->blobIdentifier());
    EXPECT_TRUE(store->blobURL(updated->blobIdentifier()));

    const QString before = session.text();
    // The number of edits is remembered as well as the text, because a call that changes nothing
    // must not report an edit either.
    const int edits = int(delegate->edits.size());
    AttachmentInfo unknown = *updated;
    unknown.setIdentifier("nobody");
    // The picture is valid, so the unknown identifier is the only reason left for refusing.
    EXPECT_FALSE(session.editor->updateAttachment(unknown, picture("other.png")));
    session.editor->removeFromTextAttachment("nobody");
    EXPECT_EQ(session.text(), before);
    EXPECT_EQ(delegate->edits.size(), edits) << "unknown attachments change nothing and report nothing";

    session.editor->removeFromTextAttachment(updated->identifier());
    EXPECT_TRUE(attachmentsIn(*text).isEmpty());
    EXPECT_EQ(delegate->edits.last(), (RecordingDelegate::Edit{false, true}));
}

TEST_F(SectionTextViewEditorAttachmentTests, EditedInlineMetadataShowsTheAttachmentByName) {
    session.view->setSelectedRange(Range(0, 0));
    auto info = session.editor->replaceSelection(file("notes.txt", "words"), Attachment::DisplayStyle::thumbnail,
                                                 Attachment::DisplaySize::small);
    ASSERT_TRUE(info);
    // These setters change only the test's own copy. The text follows when the edited metadata is
    // handed to the editor below.
    info->setDisplayStyle(Attachment::DisplayStyle::inline_);
    info->setName("Minutes");
    session.editor->updateTextWithEditedFileAttachmentMetadata(InlineMetadata::attachment(*info));
    // Shown inline, the attachment has its name spelled out in the text, and the metadata below
    // must still be found exactly once.
    EXPECT_TRUE(session.text().contains("Minutes"));
    const QList<AttachmentInfo> shown = attachmentsIn(*session.view->getTextStorage());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().displayStyle(), Attachment::DisplayStyle::inline_);
    EXPECT_EQ(shown.first().name(), "Minutes");
}

TEST_F(SectionTextViewEditorAttachmentTests, HitTestsCountOnlyPointsOnTheGlyph) {
    // The headless layout: 8 × 20 points per character.
    platform::MutableAttributedString text(QStringLiteral("ab"));
    // The text becomes "ab", the attachment character at location 2, then a line break and "cd",
    // six characters in all.
    text.append(attributedStringForInsertingFile(file("a.txt", "x"), Attachment::DisplayStyle::thumbnail,
                                                 Attachment::DisplaySize::small, store.get(), {}));
    text.append(platform::AttributedString(QStringLiteral("\ncd")));
    session.view->getTextStorage()->setAttributedString(text);
    // At 8 points per character, x = 20 falls in the third column (20 / 8 = 2.5), so the location
    // is 2.
    EXPECT_EQ(session.editor->fileAttachmentCharacterLocation(QPointF(20, 10)), 2);
    EXPECT_EQ(session.editor->fileAttachmentCharacterLocation(QPointF(4, 10)), std::nullopt) << "not an attachment";
    EXPECT_EQ(session.editor->characterLocation(QPointF(4, 10), std::nullopt, false), 0);
    // The same point gives 0 without a key, but asking for an attachment rejects the plain letter
    // "a".
    EXPECT_EQ(session.editor->characterLocation(QPointF(4, 10), Key::attachment, false), std::nullopt);
    // The second line is hit at y = 30, but "cd" ends at x = 16. A point this far right must not
    // snap to the nearest character.
    EXPECT_EQ(session.editor->characterLocation(QPointF(300, 30), std::nullopt, false), std::nullopt)
        << "right of the last glyph of a line";

    const auto extent = session.editor->fileAttachmentExtent(2);
    ASSERT_TRUE(extent);
    EXPECT_EQ(std::get<1>(*extent), Range(2, 1));
    // Two characters of 8 points precede it, so the glyph starts at x = 16 on the first line.
    EXPECT_EQ(std::get<2>(*extent), QRectF(16, 0, 8, 20));
    EXPECT_FALSE(session.editor->fileAttachmentExtent(0));
    // The location just past the last character is accepted as a question and answered with
    // nothing.
    EXPECT_FALSE(session.editor->fileAttachmentExtent(text.length()));
}

TEST_F(SectionTextViewEditorAttachmentTests, CopiesAreReadOnlyPrivateAndGoWithTheEditor) {
    const AttachmentInfo info = storedAttachment(file("report.pdf", "%PDF-1.4"), "Q3/Q4", QStringLiteral("report.PDF"));
    const auto copy = session.editor->temporaryCopyOfAttachmentFile(info);
    ASSERT_TRUE(copy);
    // The name comes from the display name and the extension from the original file name, capitals
    // included. A slash would split the path, so it becomes a colon.
    EXPECT_EQ(QFileInfo(*copy).fileName(), "Q3:Q4.PDF");
    QFile read(*copy);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "%PDF-1.4");
    EXPECT_EQ(QFileInfo(*copy).permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions()) << "the copy refuses writes";
    // Each copy sits in its own folder below one common root. The permission check is made on the
    // root, since closing that closes everything beneath it.
    const QFileInfo folder(QFileInfo(*copy).dir().absolutePath());
    const QFileInfo root(folder.dir().absolutePath());
    EXPECT_EQ(root.permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions()) << "only this user reaches the copies";

    const auto again = session.editor->temporaryCopyOfAttachmentFile(info);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *copy) << "each copy has a folder of its own";

    AttachmentInfo unnamed = info;
    unnamed.setOriginalFilename(std::nullopt);
    // Without an original file name there is no extension, yet the dot is still added.
    EXPECT_EQ(QFileInfo(*session.editor->temporaryCopyOfAttachmentFile(unnamed)).fileName(), "Q3:Q4.");
    // The NUL is dropped and the slash turns into a colon, so the name becomes "..:x" plus the dot
    // and cannot climb out of its folder.
    unnamed.setName(QString("..") + QChar(0) + "/x");
    EXPECT_EQ(QFileInfo(*session.editor->temporaryCopyOfAttachmentFile(unnamed)).fileName(), "..:x.");
    // An empty name falls back to "Attachment", so the file always has a usable stem.
    unnamed.setName("");
    EXPECT_EQ(QFileInfo(*session.editor->temporaryCopyOfAttachmentFile(unnamed)).fileName(), "Attachment.");

    AttachmentInfo missing = info;
    missing.setBlobIdentifier("no-such-blob");
    EXPECT_FALSE(session.editor->temporaryCopyOfAttachmentFile(missing));

    // The editor is shared, so each holder has to let go before it is destroyed. If one of these
    // references stayed, the copies would still be there at the check below.
    session.editor.reset();
    session.editing.editor.reset();
    session.item->editor.reset();
    session.view->setSectionTextViewEditor(nullptr);
    // Asks the parent folder afresh, because root is a QFileInfo that may answer from what it
    // cached earlier.
    EXPECT_FALSE(root.dir().exists(root.fileName())) << "the copies go with the editor";
}

TEST_F(SectionTextViewEditorAttachmentTests, DrawingsOfferEditingOrAnnotationAndPreviewTheirPicture) {
    // Writes a drawing archive with two independent choices: a picture under the strokes, which
    // makes it an annotation, and a stored preview image.
    const auto drawingFile = [&](const QString &name, bool annotation, bool withPreview) {
        OndrixDrawing drawing(QByteArray("strokes"), annotation ? std::optional<QByteArray>("picture") : std::nullopt);
        if (withPreview)
            drawing.setPreviewImage(platform::Image::filled(4, 4, 0xFF0000));
        const QString path = files.filePath(name);
        drawing.write(path);
        return path;
    };
    const AttachmentInfo plain = storedAttachment(drawingFile("plain.ondrixdrawing", false, true), "Sketch",
                                                  QStringLiteral("Sketch.ondrixdrawing"));
    const AttachmentInfo annotated = storedAttachment(drawingFile("marked.ondrixdrawing", true, false), "Marked",
                                                      QStringLiteral("Marked.ondrixdrawing"));
    const AttachmentInfo png = storedAttachment(picture("photo.png"), "Photo", QStringLiteral("photo.png"));

    // A drawing made of strokes alone is edited. One drawn over a picture is annotated instead,
    // and so is an ordinary picture, so no file here is offered both.
    EXPECT_TRUE(session.editor->shouldEnableEditingOfDrawing(plain));
    EXPECT_FALSE(session.editor->shouldEnableAnnotation(plain));
    EXPECT_FALSE(session.editor->shouldEnableEditingOfDrawing(annotated));
    EXPECT_TRUE(session.editor->shouldEnableAnnotation(annotated));
    EXPECT_FALSE(session.editor->shouldEnableEditingOfDrawing(png));
    EXPECT_TRUE(session.editor->shouldEnableAnnotation(png));
    AttachmentInfo gone = png;
    // The name still says it is a picture, but without a stored file there is nothing to annotate.
    gone.setBlobIdentifier("no-such-blob");
    EXPECT_FALSE(session.editor->shouldEnableAnnotation(gone));

    const auto preview = session.editor->previewCopyOfAttachmentFile(plain);
    ASSERT_TRUE(preview);
    // The preview stored in the drawing is written out as a PNG under the display name, so it
    // opens in programs that cannot read drawings.
    EXPECT_EQ(QFileInfo(*preview).fileName(), "Sketch.png");
    EXPECT_FALSE(QFileInfo(*preview).permissions() & QFileDevice::WriteOwner);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(*preview).dir().filePath("Sketch.ondrixdrawing"))) << "the archive copy goes";

    const auto noPreview = session.editor->previewCopyOfAttachmentFile(annotated);
    ASSERT_TRUE(noPreview);
    EXPECT_EQ(QFileInfo(*noPreview).fileName(), "Marked.ondrixdrawing") << "without a preview: the drawing's copy";
    // An ordinary picture is its own preview, so it is copied as it is with its own extension.
    EXPECT_EQ(QFileInfo(*session.editor->previewCopyOfAttachmentFile(png)).fileName(), "Photo.png");
}
