// Insert copies shared files into the store on a worker thread while the
// window keeps answering and shows how far the copy is; Cancel stops the
// copy after its current piece and leaves no file of the share behind.
// These run under ThreadSanitizer too.
#include <QDirIterator>
#include <QFile>
#include "ShareHarness.h"

using namespace ondrix;
using namespace sharetests;

namespace {

/// Sparse, so it takes no room, but with this much real data at its start,
/// which the copy has to read and write.
constexpr qint64 largeFileSize = 2LL * 1024 * 1024 * 1024;
constexpr qint64 largeFileData = 48LL * 1024 * 1024;

QString writeLargeFile(const ShareHarness &harness) {
    QFile file(harness.m_folder.filePath(QStringLiteral("recording.raw")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray piece(1024 * 1024, 'x');
    for (qint64 written = 0; written < largeFileData; written += piece.size())
        file.write(piece);
    EXPECT_TRUE(file.resize(largeFileSize));
    return file.fileName();
}

platform::ExtensionItem fileItem(const QString &path) {
    return itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(path))});
}

QStringList blobsOfProject(ShareHarness &harness) {
    QStringList blobs;
    harness.withApplicationLibrary([&](StoreManager &stores) {
        const auto store = stores.store(QStringLiteral("P1"), false);
        store->enumerateBlobIdentifiers([&](const QString &blob) { blobs.append(blob); });
        store->tearDownNow();
    });
    return blobs;
}

/// Half-copied files anywhere in the library.
QStringList incomingFiles(const ShareHarness &harness) {
    QStringList found;
    QDirIterator files(harness.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (QFileInfo(path).fileName().startsWith(QStringLiteral(".incoming-")))
            found.append(path);
    }
    return found;
}

} // namespace

TEST(ShareInsertInBackgroundThreadTests, InsertCopiesFilesAwayFromTheMainThreadWithItsProgress) {
    ShareHarness harness;
    const QString small = testsupport::writtenFile(harness.m_folder.filePath(QStringLiteral("notes.txt")), "numbers");
    harness.start({fileItem(writeLargeFile(harness)), fileItem(small)});
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();

    harness.controller->insertSharedItems();
    ASSERT_TRUE(harness.controller->isInserting()) << "Insert returns while the files are copied";
    EXPECT_FALSE(harness.bodyText().contains(QChar(0xFFFC))) << "the cards go in once the files are stored";
    harness.controller->insertSharedItems();   // pressed again: ignored while the copy runs
    harness.controller->done();                // so is Done
    harness.waitForInsert();

    EXPECT_EQ(harness.bodyText().count(QChar(0xFFFC)), 2) << harness.bodyText().toStdString();
    EXPECT_TRUE(harness.controller->hasInsertedContent());
    const QList<std::optional<double>> shown = harness.port->saveProgress;
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.first(), std::optional<double>(0.0));
    EXPECT_EQ(shown.last(), std::nullopt) << "the progress is gone";
    for (qsizetype index = 1; index + 1 < shown.size(); ++index) {
        ASSERT_TRUE(shown.at(index)) << index;
        EXPECT_GE(*shown.at(index), *shown.at(index - 1)) << "the progress only grows";
    }
    harness.done();
    EXPECT_EQ(harness.context->completions(), 1);
    harness.finish();
    EXPECT_EQ(blobsOfProject(harness).size(), 2);
}

// Cancel pressed while Insert copies a large file (or just after it copied
// it, before the text went in) ends the request at once, without the file.
TEST(ShareInsertInBackgroundThreadTests, CancelDuringTheCopyLeavesNothingBehind) {
    ShareHarness harness;
    harness.start({fileItem(writeLargeFile(harness))});
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();

    harness.controller->insertSharedItems();
    ASSERT_TRUE(harness.controller->isInserting());
    // The window goes on answering while the worker copies: wait for the
    // first progress it shows, then press Cancel.
    ASSERT_TRUE(platform::DispatchQueue::main()->runUntil(
        [&] { return harness.port->saveProgress.size() > 1 || !harness.controller->isInserting(); },
        std::chrono::milliseconds(60000)));
    harness.controller->cancel();

    EXPECT_FALSE(harness.controller->isInserting()) << "Cancel returns once the copy has stopped";
    EXPECT_EQ(harness.context->completions(), 1) << "the request ends";
    EXPECT_EQ(harness.port->saveProgress.last(), std::nullopt) << "the progress is gone";
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_FALSE(harness.bodyText().contains(QChar(0xFFFC))) << "nothing goes in after Cancel";
    EXPECT_TRUE(harness.alerts->shown.isEmpty());
    harness.finish();
    EXPECT_TRUE(blobsOfProject(harness).isEmpty());
    EXPECT_TRUE(incomingFiles(harness).isEmpty()) << incomingFiles(harness).join(u' ').toStdString();
}
