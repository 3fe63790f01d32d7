#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"
#include "NSItemProvider/PasteboardType.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "Support/Platform/MemoryPasteboard.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewPasteboardTestSupport.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

using namespace ondrix;

namespace {

InlineMetadata::AttachmentInfo pasteboardAttachmentInfo(const QString &name) {
    return InlineMetadata::AttachmentInfo(QStringLiteral("A1"), QStringLiteral("B1"), name, std::nullopt,
                                          Attachment::DisplayStyle::thumbnailWithDetails, Attachment::DisplaySize::medium,
                                          true, name, 4242);
}

} // namespace

TEST(PasteboardFileAttachmentTests, OffersTheArchiveTheURLAndTheFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Trip plan.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("tent");
    file.close();
    const PasteboardFileAttachment attachment(QUrl::fromLocalFile(path), pasteboardAttachmentInfo(QStringLiteral("Trip plan.txt")));
    const QStringList types = attachment.writableTypes();
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(types.at(0), QStringLiteral("com.tarvelo.ondrix.fileAttachment"));
    EXPECT_EQ(types.at(1), QStringLiteral("public.file-url"));
    EXPECT_EQ(types.at(2), QStringLiteral("public.plain-text"));
    EXPECT_EQ(attachment.pasteboardPropertyList(types.at(1)), QVariant(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)))
        << "the URL as text, not data";
    EXPECT_EQ(attachment.pasteboardPropertyList(types.at(2)), QVariant(QByteArray("tent")));
    EXPECT_FALSE(attachment.pasteboardPropertyList(QStringLiteral("public.png")));

    // The archive reads back to the same file and description.
    const std::optional<QVariant> archive = attachment.pasteboardPropertyList(types.at(0));
    ASSERT_TRUE(archive);
    const std::optional<PasteboardFileAttachment> back = PasteboardFileAttachment::unarchived(archive->toByteArray());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fileURL(), attachment.fileURL());
    EXPECT_EQ(back->attachmentInfo(), attachment.attachmentInfo());

    // Gone from disk, the file's own bytes are missing; the other two stay.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(attachment.pasteboardPropertyList(types.at(2)));
    EXPECT_TRUE(attachment.pasteboardPropertyList(types.at(0)));
    EXPECT_TRUE(attachment.pasteboardPropertyList(types.at(1)));
}

TEST(PasteboardFileAttachmentTests, AFileOfUnknownTypeOffersTwoTypes) {
    const PasteboardFileAttachment attachment(QUrl::fromLocalFile(QStringLiteral("/tmp/data.qqzzy")),
                                              pasteboardAttachmentInfo(QStringLiteral("data.qqzzy")));
    EXPECT_EQ(attachment.writableTypes(),
              QStringList({PasteboardType::fileAttachment(), PasteboardType::platformIndependentFileURL()}));
}

namespace pasteboardfileattachmenttests {
using namespace pasteboardtest;
using sectioncontrollertest::note;

namespace {

/// Finds blobs through the note's controller, as the editor's own style
/// sheet does in the extension.
class PasteboardFileAttachmentTestsBlobs : public GenericSectionStyleSheet {
public:
    explicit PasteboardFileAttachmentTestsBlobs(std::shared_ptr<SectionController> controller)
        : m_controller(std::move(controller)) {}
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override {
        return m_controller->fileURL(forBlobIdentifiedBy);
    }

private:
    std::shared_ptr<SectionController> m_controller;
};

} // namespace

// On this desktop's boards the attachment is the file's URL as a URL list
// and the file under its MIME type, beside the archive for notes.
TEST(PasteboardFileAttachmentTests, OnADesktopBoardItIsAURLListAndTheFileUnderItsMimeType) {
    const QTemporaryDir folder;
    const QString text = testsupport::writtenFile(folder.filePath(QStringLiteral("notes.txt")), "plain words");
    platform::MemoryPasteboard board(platform::Pasteboard::dragName);
    PasteboardFileAttachment(QUrl::fromLocalFile(text), attachmentInfo(QStringLiteral("notes.txt"))).writeTo(board);
    EXPECT_EQ(board.types(),
              (QStringList{PasteboardType::fileAttachment(), QStringLiteral("text/uri-list"), QStringLiteral("text/plain")}));
    EXPECT_EQ(board.data(QStringLiteral("text/plain")), QByteArray("plain words"));
    EXPECT_EQ(board.data(QStringLiteral("text/uri-list")), QUrl::fromLocalFile(text).toEncoded() + "\r\n");
    const auto back = PasteboardFileAttachment::unarchived(*board.data(PasteboardType::fileAttachment()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fileURL(), QUrl::fromLocalFile(text));

    // Gone from disk: the URL and the archive still travel, the bytes do not.
    platform::MemoryPasteboard gone(platform::Pasteboard::dragName);
    PasteboardFileAttachment(QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.txt"))),
                             attachmentInfo(QStringLiteral("gone.txt")))
        .writeTo(gone);
    EXPECT_EQ(gone.types(), (QStringList{PasteboardType::fileAttachment(), QStringLiteral("text/uri-list")}));
}

// Dragging an attachment out hands out a private copy of its file that can
// be read but neither written nor run, even when the shared file could be;
// a drop of it into another view takes a copy and leaves the note's text.
TEST(PasteboardFileAttachmentTests, ADraggedAttachmentCarriesAPrivateCopyWithoutExecuteBits) {
    PasteboardSession session(note({"one"}));
    const QTemporaryDir folder;
    const QString shared = testsupport::writtenFile(folder.filePath(QStringLiteral("run.sh")), "#!/bin/sh\necho hi\n");
    ASSERT_TRUE(QFile::setPermissions(shared, QFile::permissions(shared) | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                                  QFileDevice::ExeGroup | QFileDevice::ExeOther));
    platform::MemoryPasteboard pasted;
    pasted.setData(PasteboardFileAttachment(QUrl::fromLocalFile(shared), attachmentInfo(QStringLiteral("run.sh"))).archivedData(),
                   PasteboardType::fileAttachment());
    session.caretAt(0);
    ASSERT_TRUE(session.pasteboard.readSelection(pasted, PasteboardType::fileAttachment()));
    const qsizetype at = session.text().indexOf(QChar(0xFFFC));
    ASSERT_GE(at, 0);

    // An editor of the same text whose style sheet finds the note's blobs.
    SectionTextViewEditor editor(std::make_shared<PasteboardFileAttachmentTestsBlobs>(session.controller));
    editor.setSectionTextView(session.view);
    EXPECT_FALSE(SectionTextViewController::attachmentDrag(editor, session.text().indexOf(u'o'))) << "no attachment there";
    const auto dragged = SectionTextViewController::attachmentDrag(editor, at);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->range.location, at);
    EXPECT_GE(dragged->range.length, 1);
    EXPECT_NE(dragged->filePath, shared);
    QFile copy(dragged->filePath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("#!/bin/sh\necho hi\n"));
    const QFileDevice::Permissions permissions = QFile::permissions(dragged->filePath);
    EXPECT_FALSE(permissions & (QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    EXPECT_FALSE(permissions & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    EXPECT_GE(std::min(dragged->imageSize.width(), dragged->imageSize.height()), 60);

    platform::MemoryPasteboard board(platform::Pasteboard::dragName);
    PasteboardFileAttachment(QUrl::fromLocalFile(dragged->filePath), dragged->attachmentInfo).writeTo(board);
    EXPECT_EQ(board.types().first(), PasteboardType::fileAttachment());
    EXPECT_EQ(board.data(QStringLiteral("text/uri-list")), QUrl::fromLocalFile(dragged->filePath).toEncoded() + "\r\n");
    // Dropped as a move into another view: a second attachment, the first stays.
    session.pasteboard.fileAttachmentDragDidBegin(dragged->range);
    ASSERT_TRUE(session.pasteboard.performDragOperation({board, session.text().size(), false}));
    session.pasteboard.cleanUpAfterDragOperation();
    EXPECT_EQ(session.attachments().size(), 2) << session.text().toStdString();

    // Dropped back into this view at its end: the dragged one moves there.
    const QString text = session.text();
    const auto again = SectionTextViewController::attachmentDrag(editor, at);
    ASSERT_TRUE(again);
    platform::MemoryPasteboard back(platform::Pasteboard::dragName);
    PasteboardFileAttachment(QUrl::fromLocalFile(again->filePath), again->attachmentInfo).writeTo(back);
    session.pasteboard.fileAttachmentDragDidBegin(again->range);
    ASSERT_TRUE(session.pasteboard.performDragOperation({back, session.text().size(), true}));
    session.pasteboard.cleanUpAfterDragOperation();
    EXPECT_EQ(session.attachments().size(), 2) << session.text().toStdString();
    EXPECT_NE(session.text().at(0), QChar(0xFFFC)) << "the first attachment left its place";
}

} // namespace pasteboardfileattachmenttests
