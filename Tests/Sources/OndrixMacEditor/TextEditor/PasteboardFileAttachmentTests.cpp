#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "NSItemProvider/PasteboardType.h"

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
