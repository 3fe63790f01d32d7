/*
 * Checks that notes and projects are paired with a blob repository that reads from their own
 * store. Each store gets one blob whose identifier equals the store's, so finding D1 but not D2
 * through a repository tells which store it serves. The stores and blobs must exist before the
 * paired values are asked for their files.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseRepositedParts.h"
#include <QFile>
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"
#include "UIDatabaseQueryTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

class UIDatabaseRepositedPartsTests : public UIDatabaseQueryFixture {
protected:
    /// A store holding one blob named after the store.
    void storeWithBlob(const QString &store) {
        // The asserts return from this helper only, so a test calling it continues after a failure
        // here.
        ASSERT_TRUE(database->store(store, true));
        QFile output(scratch.filePath(store + s(".txt")));
        ASSERT_TRUE(output.open(QIODevice::WriteOnly));
        output.write(store.toUtf8());
        // Closed before the import, so the bytes are on disk when addBlob reads the file.
        output.close();
        // For store D1 the file is D1.txt, and the identifier expected back is D1, without the
        // extension.
        ASSERT_EQ(database->makeBlobRepository(store)->addBlob(QUrl::fromLocalFile(output.fileName())), store);
    }
};

} // namespace

TEST_F(UIDatabaseRepositedPartsTests, EachNoteReadsTheBlobsOfItsOwnStore) {
    storeWithBlob(s("D1"));
    storeWithBlob(s("D2"));
    EXPECT_TRUE(repositedSections(*database, {}).isEmpty());
    EXPECT_TRUE(repositedDocuments(*database, {}).isEmpty());
    const QList<RepositedSection> reposited =
        repositedSections(*database, {note(s("N1"), s("D1")), note(s("N2"), s("D2"))});
    ASSERT_EQ(reposited.size(), 2);
    EXPECT_EQ(reposited[0].section.identifier(), s("N1"));
    EXPECT_TRUE(reposited[0].blobRepository->fileURL(s("D1")));
    EXPECT_FALSE(reposited[0].blobRepository->fileURL(s("D2")));
    EXPECT_TRUE(reposited[1].blobRepository->fileURL(s("D2")));
    EXPECT_NE(reposited[0].blobRepository, reposited[1].blobRepository);

    // A note without a store still gets a repository, one whose store identifier is empty.
    Section storeless = note(s("N3"), s("D1"));
    storeless.setStoreIdentifier(std::nullopt);
    const RepositedSection withoutStore = repositedSection(*database, storeless);
    EXPECT_EQ(std::dynamic_pointer_cast<UIDatabaseBlobRepository>(withoutStore.blobRepository)->storeIdentifier(), QString());

    // Passed as D2 then D1, the reverse of the order in which the stores were made: results follow
    // the argument list.
    const QList<RepositedDocument> projects =
        repositedDocuments(*database, {project(s("D2"), s("Two")), project(s("D1"), s("One"))});
    ASSERT_EQ(projects.size(), 2);
    EXPECT_TRUE(projects[0].blobRepository->fileURL(s("D2")));
    EXPECT_TRUE(projects[1].blobRepository->fileURL(s("D1")));
}
