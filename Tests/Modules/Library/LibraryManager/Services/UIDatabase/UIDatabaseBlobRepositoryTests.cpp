/*
 * Checks that a blob repository copies a file into the store it was made for and finds it again by
 * identifier. Files are first written to the scratch directory, then handed to addBlob as local
 * URLs, and fileURL leads from the returned identifier back to the stored file.
 */
#include <QFile>
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"
#include "UIDatabaseTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseFixture;

namespace {

class UIDatabaseBlobRepositoryTests : public UIDatabaseFixture {
protected:
    // The base fixture goes first because it provides the database. The store "P1" is requested
    // before its repository is made, since addBlob gives nothing for a store that does not exist.
    void SetUp() override {
        UIDatabaseFixture::SetUp();
        ASSERT_TRUE(database->store(s("P1"), true));
        repository = database->makeBlobRepository(s("P1"));
    }

    QUrl file(const QString &name, const QByteArray &content) {
        QFile output(scratch.filePath(name));
        EXPECT_TRUE(output.open(QIODevice::WriteOnly));
        output.write(content);
        return QUrl::fromLocalFile(output.fileName());
    }

    std::shared_ptr<UIDatabaseBlobRepository> repository;
};

} // namespace

TEST_F(UIDatabaseBlobRepositoryTests, ABlobIsImportedUnderItsWholeNameAndKnownWithoutItsExtension) {
    const std::optional<QString> identifier = repository->addBlob(file(s("photo.v2.png"), "pixels"));
    // Only the last extension is cut off: "photo.v2.png" gives "photo.v2", while the stored file
    // keeps its full name.
    ASSERT_EQ(identifier, s("photo.v2"));
    const std::optional<QUrl> url = repository->fileURL(*identifier);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->fileName(), s("photo.v2.png"));
    QFile stored(url->toLocalFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), "pixels");
    // Another store's repository does not see it.
    ASSERT_TRUE(database->store(s("P2"), true));
    EXPECT_FALSE(database->makeBlobRepository(s("P2"))->fileURL(*identifier));
}

TEST_F(UIDatabaseBlobRepositoryTests, UnusableSourcesAndNamesGiveNothing) {
    EXPECT_FALSE(repository->addBlob(QUrl::fromLocalFile(scratch.path() + s("/"))));   // no file name
    // Resolving "other.png" against the written file's URL replaces the last path component,
    // giving a path in the same directory where no file was written.
    EXPECT_FALSE(repository->addBlob(file(s("missing.png"), {}).resolved(QUrl(s("other.png")))));
    EXPECT_FALSE(repository->fileURL(s("never added")));
    // An identifier with parent directory steps must give no URL, so lookups stay within the blobs
    // of the store.
    EXPECT_FALSE(repository->fileURL(s("../../UIDatabase")));
    EXPECT_FALSE(database->makeBlobRepository(s("no such store"))->addBlob(file(s("a.png"), "x")));
}
