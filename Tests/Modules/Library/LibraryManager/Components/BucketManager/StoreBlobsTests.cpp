/*
 * Tests how a store takes in files as blobs, finds them again by identifier and copies those of a
 * note from another store. importBlob files a source under a name such as "B1.jpg", and blobURL
 * finds it by "B1" alone. copyBlobs goes through the attachments of a note's paragraphs, looks
 * each blob up in the source store and imports it into the destination. RecordingStore steps into
 * that last call to record and fail imports, while the fixture supplies the source files and
 * notes.
 */
#include "LibraryManager/Components/BucketManager/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/BlobError.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreTestSupport.h"
#include "Models/Attachment.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

/// A store in memory that counts its imports and fails those of one blob.
class RecordingStore : public Store {
public:
    // The second argument is a full blob file name such as "B2.pdf", not the bare identifier,
    // because importBlob compares it with the name it is given.
    explicit RecordingStore(const QString &identifier, QString failingBlobFilename = {})
        : Store(identifier, StoreType::document), m_failingBlobFilename(std::move(failingBlobFilename)) {}

    void importBlob(const QUrl &from, const QString &blobFilename) override {
        // Recorded before the failure is raised, so the list holds attempted imports and not only
        // successful ones.
        imported.append(blobFilename);
        if (blobFilename == m_failingBlobFilename)
            throw orvex::ChangeLogStoreError(orvex::ChangeLogStoreError::Case::blobFailure, QStringLiteral("disk full"));
        Store::importBlob(from, blobFilename);
    }

    QStringList imported;

private:
    QString m_failingBlobFilename;
};

class StoreBlobsTests : public ::testing::Test {
protected:
    // Writes a source file into the scratch folder. The content is complete once the function
    // returns, since the QFile closes when it goes out of scope.
    QUrl file(const QString &name, const QByteArray &content) const {
        const QString path = m_folder.filePath(name);
        QFile output(path);
        EXPECT_TRUE(output.open(QIODevice::WriteOnly));
        output.write(content);
        return QUrl::fromLocalFile(path);
    }

    // Answers empty bytes for a missing URL or an unreadable file, so a comparison with real
    // content fails as an expectation instead of crashing.
    static QByteArray contentOf(const std::optional<QUrl> &url) {
        if (!url)
            return {};
        QFile input(url->toLocalFile());
        return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    }

    static QString nameOf(const std::optional<QUrl> &url) { return url ? QFileInfo(url->toLocalFile()).fileName() : QString(); }

    static Attachment attachment(const QString &identifier, const QString &blobIdentifier) {
        return Attachment(identifier, blobIdentifier, std::nullopt, std::nullopt);
    }

    /// A note whose paragraphs hold the given attachments, one list per paragraph.
    static Section noteWith(const QList<QList<Attachment>> &attachmentsByParagraph) {
        Section note = storetests::section(QStringLiteral("N"), QStringLiteral("Note"));
        QList<Paragraph> paragraphs;
        for (qsizetype index = 0; index < attachmentsByParagraph.size(); ++index) {
            // Identifiers follow the position: the first list of attachments belongs to p0, the
            // second to p1.
            Paragraph value = storetests::paragraph(QStringLiteral("p%1").arg(index), QStringLiteral("x"));
            value.setAttachments(attachmentsByParagraph[index]);
            paragraphs.append(value);
        }
        note.setParagraphs(paragraphs);
        return note;
    }

    testsupport::ScratchFolder m_folder;
};

} // namespace

TEST_F(StoreBlobsTests, OnlyFilesCanBeImported) {
    Store store;
    QDir(m_folder.path()).mkdir(QStringLiteral("folder"));
    // A folder, a file that does not exist, a web address and an empty URL: each must give the
    // same error case.
    const QUrl refused[] = {
        QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("folder"))),
        QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("missing.jpg"))),
        QUrl(QStringLiteral("https://example.com/photo.jpg")),
        QUrl(),
    };
    for (const QUrl &from : refused) {
        try {
            store.importBlob(from, QStringLiteral("B1.jpg"));
            // Reached only if importBlob did not throw. The failure is recorded and the loop goes
            // on with the next URL.
            ADD_FAILURE() << "no error for " << from.toString().toStdString();
        } catch (const BlobError &error) {
            EXPECT_EQ(error.errorCase(), BlobError::Case::attemptToImportNonFileBlob);
        }
    }
    EXPECT_FALSE(store.blobURL(QStringLiteral("B1")));
}

TEST_F(StoreBlobsTests, BlobNamesThatWouldLeaveTheBlobFolderAreRefused) {
    // Uses a store in a real folder, since a name with "../" can only lead out of a folder that
    // exists on disk.
    Store store(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("P.ondrix-document"))), std::nullopt);
    const QUrl source = file(QStringLiteral("photo.jpg"), "photo");
    for (const QString &name : {QStringLiteral("../escaped"), QStringLiteral("../../escaped"), QStringLiteral("a/b"),
                                QStringLiteral("/tmp/escaped"), QString()})
        EXPECT_THROW(store.importBlob(source, name), orvex::ChangeLogStoreError) << name.toStdString();
    // Looks in the scratch folder and in the store's folder, two places where a name with "../"
    // could have ended up.
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("escaped"))));
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("P.ondrix-document/escaped"))));
}

TEST_F(StoreBlobsTests, ABlobIsFoundByItsIdentifierWithOrWithoutExtensionAndOnlyByIt) {
    Store store;
    // A lookup that found nothing must not be remembered past the import, or B1 would stay missing
    // below.
    EXPECT_FALSE(store.blobURL(QStringLiteral("B1")));   // a lookup before the import
    store.importBlob(file(QStringLiteral("a"), "with extension"), QStringLiteral("B1.jpg"));
    store.importBlob(file(QStringLiteral("b"), "bare"), QStringLiteral("B2"));
    // B10 begins with B1, so a lookup that merely compared beginnings could answer this file for
    // B1.
    store.importBlob(file(QStringLiteral("c"), "longer identifier"), QStringLiteral("B10.png"));

    EXPECT_EQ(contentOf(store.blobURL(QStringLiteral("B1"))), "with extension");
    EXPECT_EQ(contentOf(store.blobURL(QStringLiteral("B2"))), "bare");
    EXPECT_EQ(contentOf(store.blobURL(QStringLiteral("B10"))), "longer identifier");
    // "B" begins every name but is none of these blobs; neither is the empty identifier.
    EXPECT_FALSE(store.blobURL(QStringLiteral("B")));
    EXPECT_FALSE(store.blobURL(QString()));
    EXPECT_FALSE(store.blobURL(QStringLiteral("../B1")));

    const std::optional<QUrl> url = store.blobURL(QStringLiteral("B1"));
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isLocalFile());
    EXPECT_FALSE(url->toString().endsWith(QLatin1Char('/')));
}

TEST_F(StoreBlobsTests, CopyingANotesBlobsKeepsEachFoundNameAndSkipsMissingOnes) {
    Store source(QStringLiteral("Source"), StoreType::document);
    source.importBlob(file(QStringLiteral("a"), "photo"), QStringLiteral("B1.jpg"));
    source.importBlob(file(QStringLiteral("b"), "bare"), QStringLiteral("B2"));
    RecordingStore destination(QStringLiteral("Destination"));
    // Cached lookups in the destination must not hide the copies.
    EXPECT_FALSE(destination.blobURL(QStringLiteral("B1")));

    Attachment photo = attachment(QStringLiteral("A1"), QStringLiteral("B1"));   // no original file name
    const Attachment bare = attachment(QStringLiteral("A2"), QStringLiteral("B2"));
    const Attachment missing = attachment(QStringLiteral("A3"), QStringLiteral("B3"));
    // The photo is listed twice in one paragraph and must be imported once. B3 is not in the
    // source and is passed over.
    const QString log = storetests::logged(
        [&] { destination.copyBlobs(noteWith({{photo, missing, photo}, {bare}}), source); });

    QStringList imported = destination.imported;
    imported.sort();
    EXPECT_EQ(imported, (QStringList{QStringLiteral("B1.jpg"), QStringLiteral("B2")}));   // the photo once
    // The extension can only come from the file found in the source, as the attachment itself
    // carries no file name.
    EXPECT_EQ(nameOf(destination.blobURL(QStringLiteral("B1"))), QStringLiteral("B1.jpg"));
    EXPECT_EQ(contentOf(destination.blobURL(QStringLiteral("B1"))), "photo");
    EXPECT_EQ(nameOf(destination.blobURL(QStringLiteral("B2"))), QStringLiteral("B2"));
    EXPECT_FALSE(destination.blobURL(QStringLiteral("B3")));
    EXPECT_FALSE(log.contains(QStringLiteral("B3")));   // a missing source blob is no error
}

TEST_F(StoreBlobsTests, CopyingBetweenAStoreAndItselfDoesNothing) {
    RecordingStore store(QStringLiteral("Same"));
    store.importBlob(file(QStringLiteral("a"), "photo"), QStringLiteral("B1.jpg"));
    // The import above was recorded too, so the list is emptied to leave only what copyBlobs does.
    store.imported.clear();
    // A different object with the same identifier, holding a blob that the first store lacks. If
    // only object addresses were compared, B2 would be imported and the test would fail.
    Store sameIdentifier(QStringLiteral("Same"), StoreType::document);
    sameIdentifier.importBlob(file(QStringLiteral("b"), "other"), QStringLiteral("B2"));

    const Section note = noteWith({{attachment(QStringLiteral("A1"), QStringLiteral("B1")),
                                    attachment(QStringLiteral("A2"), QStringLiteral("B2"))}});
    store.copyBlobs(note, store);
    store.copyBlobs(note, sameIdentifier);
    EXPECT_TRUE(store.imported.isEmpty());
}

TEST_F(StoreBlobsTests, AFailedCopyIsLoggedAndTheOthersStillGoOn) {
    Store source(QStringLiteral("Source"), StoreType::document);
    // Each file's content is its own name, which keeps the three apart.
    for (const char *name : {"B1.jpg", "B2.pdf", "B3"})
        source.importBlob(file(QString::fromUtf8(name), name), QString::fromUtf8(name));
    // The failing blob stands between two good ones, so B3 arriving shows that the copy goes on
    // after an error.
    RecordingStore destination(QStringLiteral("Destination"), QStringLiteral("B2.pdf"));

    const QString log = storetests::logged([&] {
        destination.copyBlobs(noteWith({{attachment("A1", "B1"), attachment("A2", "B2"), attachment("A3", "B3")}}),
                              source);
    });
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to get blob B2 with error ")));
    EXPECT_TRUE(log.contains(QStringLiteral("disk full")));
    EXPECT_TRUE(destination.blobURL(QStringLiteral("B1")));
    EXPECT_FALSE(destination.blobURL(QStringLiteral("B2")));
    EXPECT_TRUE(destination.blobURL(QStringLiteral("B3")));
}

TEST_F(StoreBlobsTests, AttachmentsWithBlobIdentifiersFromOutsideNeverReachOtherFiles) {
    testsupport::ScratchFolder library;
    // The source lies on disk beside the extra file, so an identifier with "../" could really lead
    // there.
    Store source(QUrl::fromLocalFile(library.filePath(QStringLiteral("Source.ondrix-document"))), std::nullopt);
    source.importBlob(file(QStringLiteral("a"), "photo"), QStringLiteral("B1.jpg"));
    // A file beside the stores that a crafted identifier might point at.
    QFile secret(library.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    RecordingStore destination(QStringLiteral("Destination"));

    destination.copyBlobs(noteWith({{attachment("A1", ""), attachment("A2", "../secret"),
                                     attachment("A3", "../../secret"), attachment("A4", "/")}}),
                          source);
    // Attempts are recorded as well, so an empty list means that none of the four identifiers got
    // as far as an import.
    EXPECT_TRUE(destination.imported.isEmpty());
}
