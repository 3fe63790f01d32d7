/*
 * Checks how files reach a note through readSelection: as promises, as a list of URLs, or as raw
 * image and PDF data. The host answers the questions about many or large files and records them,
 * so a test can refuse and see what was asked. Promised files arrive later than the read that
 * accepts them, and PromisingReceiver lets a test choose when each one arrives or fails. The
 * display preferences for new attachments are checked on their own.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Platform/Pasteboard/FilePromiseReceiver.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewPasteboardTestSupport.h"

using namespace pasteboardtest;
using sectioncontrollertest::note;
namespace Standard = platform::StandardPasteboardType;

namespace {

/// A board listing `count` files of the size in a folder.
void listFiles(platform::Pasteboard &board, const QTemporaryDir &folder, int count, qint64 size = 4) {
    QList<QUrl> urls;
    // Numbered names, f0.txt, f1.txt and so on, let a test check the order of the attachments.
    for (int index = 0; index < count; ++index)
        urls.append(QUrl::fromLocalFile(fileOfSize(folder, QStringLiteral("f%1.txt").arg(index), size)));
    board.setURLs(urls);
}

/// Promises files by name; each is written into the destination (or fails)
/// only when the test delivers it.
class PromisingReceiver : public platform::FilePromiseReceiver {
public:
    explicit PromisingReceiver(QStringList names) : m_names(std::move(names)) {}
    qsizetype promisedFileCount() const override { return m_names.size(); }
    void receivePromisedFiles(const QString &destinationFolder, Reader reader) override {
        // Only the folder and the callback are kept. No file is written yet, so a test can look at
        // the note between accepting a promise and its delivery.
        folder = destinationFolder;
        m_reader = std::move(reader);
    }
    /// Delivers the next file, or reports it failed.
    void deliver(bool succeed = true) {
        // A failed delivery uses up a name as well. Call this only after receivePromisedFiles,
        // which supplies the callback, and no more often than there are names.
        const QString name = m_names.at(m_delivered++);
        if (!succeed) {
            // Failure is an empty path with an error text; success is a path with no error.
            m_reader(QString(), QStringLiteral("the source went away"));
            return;
        }
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        // A failing ASSERT here leaves only this method, not the test, and the callback is then
        // not run.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("promised");
        // Closed before the callback gets the path, so whoever reads the file finds all its bytes.
        file.close();
        m_reader(path, std::nullopt);
    }
    QString folder;

private:
    QStringList m_names;
    qsizetype m_delivered = 0;
    Reader m_reader;
};

} // namespace

TEST(SectionTextViewPasteboardFilesTests, PromisedFilesAreAttachedAsTheyArriveAndTheirFolderGoesWithTheLast) {
    PasteboardSession session(note({"one"}));
    auto first = std::make_shared<PromisingReceiver>(QStringList{"a.txt", "b.txt"});
    auto second = std::make_shared<PromisingReceiver>(QStringList{"c.txt"});
    platform::MemoryPasteboard board(platform::Pasteboard::dragName);
    board.setFilePromiseReceivers({first, second});
    session.caretAt(0);
    // True means the promises were accepted, not that any file is there.
    ASSERT_TRUE(session.pasteboard.readSelection(board));
    ASSERT_FALSE(first->folder.isEmpty());
    // All receivers of one read share a folder, so its removal has to wait for the files of both.
    EXPECT_EQ(first->folder, second->folder);
    EXPECT_TRUE(session.attachments().isEmpty());   // nothing has arrived yet

    first->deliver();
    // A failure counts as an outcome too. After a.txt and the failed c.txt one of three files is
    // still due, so the folder stays; if failures were not counted, it would never be removed.
    second->deliver(false);
    EXPECT_TRUE(QDir(first->folder).exists());
    first->deliver();
    EXPECT_FALSE(QDir(first->folder).exists());
    // The two delivered files remain attached after their folder is gone.
    EXPECT_EQ(session.attachments().size(), 2);
}

TEST(SectionTextViewPasteboardFilesTests, OnlySharedBoardsWithoutMailMessagesTakePromisedFiles) {
    PasteboardSession session(note({"one"}));
    const auto promising = [](const QString &name) {
        auto board = std::make_unique<platform::MemoryPasteboard>(name);
        board->setFilePromiseReceivers({std::make_shared<PromisingReceiver>(QStringList{"a.txt"})});
        return board;
    };
    // The board's name decides here: the receiver is of the same kind as those the drag board
    // accepts in the test before.
    EXPECT_FALSE(session.pasteboard.readSelection(*promising(QStringLiteral("services"))));
    const auto mail = promising(platform::Pasteboard::dragName);
    // The presence of this type is enough to refuse the promises; its data is empty.
    mail->setData({}, QStringLiteral("com.apple.mail.PasteboardTypeMessageTransfer"));
    EXPECT_FALSE(session.pasteboard.readSelection(*mail, platform::StandardPasteboardType::filePromise));
    platform::MemoryPasteboard empty(platform::Pasteboard::dragName);
    // A receiver list that is set but empty gives nothing to read.
    empty.setFilePromiseReceivers({});
    EXPECT_FALSE(session.pasteboard.readSelection(empty, platform::StandardPasteboardType::filePromise));
}

TEST(SectionTextViewPasteboardFilesTests, NewAttachmentsTakeTheirDisplayFromThePreferences) {
    PasteboardSession session(note({"one"}));
    using P = SectionTextViewPasteboard;
    // Read before this test stores anything, so these are the values used when no preference is
    // set.
    EXPECT_EQ(P::preferredAttachmentDisplayStyle(), Attachment::DisplayStyle::thumbnailWithDetails);
    EXPECT_EQ(P::preferredAttachmentDisplaySize(), Attachment::DisplaySize::large);
    const PreferenceKey styleKey(QStringLiteral("attachmentDisplayStyle"), true);
    const PreferenceKey sizeKey(QStringLiteral("attachmentDisplaySize"), true);
    const struct {
        // The stored type matters as well as the value: the number 1 gives thumbnail, while the
        // string "1" falls back to thumbnailWithDetails, as the unknown -1 does.
        QVariant stored;
        Attachment::DisplayStyle expected;
    } styles[] = {{0, Attachment::DisplayStyle::fullWidth},
                  {1, Attachment::DisplayStyle::thumbnail},
                  {3, Attachment::DisplayStyle::inline_},
                  {7, Attachment::DisplayStyle::thumbnailWithDetails},
                  {-1, Attachment::DisplayStyle::thumbnailWithDetails},
                  {QStringLiteral("1"), Attachment::DisplayStyle::thumbnailWithDetails}};
    for (const auto &c : styles) {
        Preferences::set(c.stored, styleKey);
        EXPECT_EQ(P::preferredAttachmentDisplayStyle(), c.expected) << c.stored.toString().toStdString();
    }
    const struct {
        // Sizes match exactly and are not rounded to the nearest: 0.3 gives large, not tiny. Large
        // is also the fallback, so the row with 1.0 cannot tell a match from a fallback.
        QVariant stored;
        Attachment::DisplaySize expected;
    } sizes[] = {{0.25, Attachment::DisplaySize::tiny},     {0.5, Attachment::DisplaySize::small},
                 {0.75, Attachment::DisplaySize::medium},   {0.3, Attachment::DisplaySize::large},
                 {1.0, Attachment::DisplaySize::large},     {QStringLiteral("0.5"), Attachment::DisplaySize::large}};
    for (const auto &c : sizes) {
        Preferences::set(c.stored, sizeKey);
        EXPECT_EQ(P::preferredAttachmentDisplaySize(), c.expected) << c.stored.toString().toStdString();
    }
}

TEST(SectionTextViewPasteboardFilesTests, DroppedFilesBecomeAttachmentsAndTenOrMoreAskFirst) {
    const QTemporaryDir folder;
    {
        PasteboardSession session(note({"one"}));
        platform::MemoryPasteboard board;
        // Nine is the largest number attached without a question.
        listFiles(board, folder, 9);
        session.caretAt(0);
        ASSERT_TRUE(session.pasteboard.readSelection(board));
        EXPECT_TRUE(session.host.manyQuestions.isEmpty());
        const QList<InlineMetadata::AttachmentInfo> attachments = session.attachments();
        ASSERT_EQ(attachments.size(), 9);
        for (int index = 0; index < 9; ++index)   // in the order they were listed
            EXPECT_EQ(attachments.at(index).originalFilename(), QStringLiteral("f%1.txt").arg(index));
    }
    {
        PasteboardSession session(note({"one"}));
        // Refusing turns down the whole read; the first nine files are not attached instead.
        session.host.allowMany = false;
        platform::MemoryPasteboard board;
        listFiles(board, folder, 10);
        session.caretAt(0);
        EXPECT_FALSE(session.pasteboard.readSelection(board));
        EXPECT_EQ(session.host.manyQuestions, QList<qsizetype>{10});
        EXPECT_TRUE(session.attachments().isEmpty());
    }
}

TEST(SectionTextViewPasteboardFilesTests, OnlyFilesAboveTheSizeLimitAskAndADeclinedOneIsSkipped) {
    const QTemporaryDir folder;
    PasteboardSession session(note({"one"}));
    session.host.allowLarge = false;
    // The limit is inclusive: 20,000,000 bytes pass without a question, and one byte more asks.
    const QString atLimit = fileOfSize(folder, QStringLiteral("at.bin"), 20'000'000);
    const QString above = fileOfSize(folder, QStringLiteral("above.bin"), 20'000'001);
    platform::MemoryPasteboard board;
    board.setURLs({QUrl::fromLocalFile(atLimit), QUrl::fromLocalFile(above)});
    session.caretAt(0);
    // Still true, because declining one file skips only that file and the other is attached.
    EXPECT_TRUE(session.pasteboard.readSelection(board));
    EXPECT_EQ(session.host.largeQuestions, QStringList{above});
    ASSERT_EQ(session.attachments().size(), 1);
    EXPECT_EQ(session.attachments().first().originalFilename(), QStringLiteral("at.bin"));
}

TEST(SectionTextViewPasteboardFilesTests, WithControlHeldDroppedFilesBecomeLinksSeparatedBySpaces) {
    const QTemporaryDir folder;
    // An empty paragraph, so the text begins with the first link and startsWith can check it.
    PasteboardSession session(note({""}));
    session.host.controlPressed = true;
    platform::MemoryPasteboard board;
    listFiles(board, folder, 3);
    session.caretAt(0);
    ASSERT_TRUE(session.pasteboard.readSelection(board));
    EXPECT_TRUE(session.attachments().isEmpty());
    const QString text = session.text();
    const QString first = QDir(folder.path()).filePath(QStringLiteral("f0.txt"));
    const QString last = QDir(folder.path()).filePath(QStringLiteral("f2.txt"));
    EXPECT_TRUE(text.startsWith(first + QLatin1Char(' '))) << text.toStdString();
    EXPECT_TRUE(text.contains(last)) << text.toStdString();
    // Spaces stand between the links only, as in "f0.txt f1.txt f2.txt" with full paths; none
    // follows the last.
    EXPECT_FALSE(text.contains(last + QLatin1Char(' '))) << text.toStdString();
}

TEST(SectionTextViewPasteboardFilesTests, PastedImagesAndDocumentsPassThroughAPrivateFolder) {
    PasteboardSession session(note({"one"}));
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    // A file planted where a shared folder would put the image is never used.
    const QString planted = QDir::temp().filePath(QStringLiteral("Image.png"));
    // The test does not create this file. It only notes whether one is there, since the paste must
    // neither create nor remove it.
    const bool plantedBefore = QFile::exists(planted);

    platform::MemoryPasteboard imageBoard;
    imageBoard.setData(png, Standard::png);
    session.caretAt(0);
    ASSERT_TRUE(session.pasteboard.readSelection(imageBoard));
    platform::MemoryPasteboard pdfBoard;
    pdfBoard.setData("%PDF-1.4\n%%EOF\n", Standard::pdf);
    // The caret is not moved between the two reads, and the PDF is expected after the image.
    ASSERT_TRUE(session.pasteboard.readSelection(pdfBoard));

    const QList<InlineMetadata::AttachmentInfo> attachments = session.attachments();
    ASSERT_EQ(attachments.size(), 2);
    // Raw data carries no file name, so the handler supplies one for each kind.
    EXPECT_EQ(attachments.at(0).originalFilename(), QStringLiteral("Image.png"));
    EXPECT_EQ(attachments.at(1).originalFilename(), QStringLiteral("Scan.pdf"));
    EXPECT_EQ(QFile::exists(planted), plantedBefore);

    platform::MemoryPasteboard notAnImage;
    notAnImage.setData("not an image", Standard::png);
    // The board claims PNG but the bytes cannot be decoded, so the type alone is not enough for an
    // image to be attached.
    EXPECT_FALSE(session.pasteboard.readSelection(notAnImage, Standard::png));
}

TEST(SectionTextViewPasteboardFilesTests, ADeclinedLargeDocumentIsNotAttached) {
    PasteboardSession session(note({"one"}));
    session.host.allowLarge = false;
    platform::MemoryPasteboard board;
    // One byte above the limit. The content is no real PDF, which does not matter here because the
    // question about size is still asked.
    board.setData(QByteArray(20'000'001, 'x'), Standard::pdf);
    // False, unlike the list with one declined file, because nothing else on this board could be
    // attached.
    EXPECT_FALSE(session.pasteboard.readSelection(board));
    EXPECT_EQ(session.host.largeQuestions.size(), 1);
    EXPECT_TRUE(session.attachments().isEmpty());
}
