/*
 * Checks how blobs travel into a store and back out through the store manager of a real library in
 * scratch space. A source file is written, imported under a blob identifier, and then looked up
 * again as a URL whose bytes are compared with the source. The second test covers stores that
 * cannot be found, where importing by attachment and importing by identifier answer differently.
 */
#include "LibraryManager/Components/BucketManager/StoreManager.h"

#include <QFile>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/BlobError.h"
#include "Models/Attachment.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreManagerTestSupport.h"

using namespace ondrix;
using namespace storemanagertests;

namespace {

// The scratch defaults are declared before the library, so the library is destroyed first, while
// its folder still exists.
class StoreManagerBlobsTests : public ::testing::Test {
protected:
    StoreManagerBlobsTests() : library(defaults.folder().filePath(QStringLiteral("Library"))) { library.open(); }

    QUrl sourceFile(const QByteArray &content) {
        const QString path = defaults.folder().filePath(QStringLiteral("source.png"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Each call overwrites the same source.png. The bytes reach the disk when the file object
        // closes at return, before the caller uses the URL.
        file.write(content);
        return QUrl::fromLocalFile(path);
    }

    librarytests::ScratchDefaults defaults;
    TestLibrary library;
};

QByteArray contents(const QUrl &url) {
    QFile file(url.toLocalFile());
    // An unreadable file gives an empty array, so a comparison with real content fails instead of
    // crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(StoreManagerBlobsTests, AnAttachmentsBlobIsImportedIntoItsStoreAndFoundThere) {
    (void)library.stores()->make(QStringLiteral("P1"));
    Attachment attachment;
    attachment.setBlobIdentifier(QStringLiteral("B1"));
    attachment.setStoreIdentifier(QStringLiteral("P1"));
    library.stores()->importBlob(attachment, sourceFile("image"));

    const std::optional<QUrl> byAttachment = library.stores()->blobURL(attachment);
    ASSERT_TRUE(byAttachment.has_value());
    EXPECT_EQ(contents(*byAttachment), QByteArray("image"));
    // Both lookups return optionals, so they agree only when each holds the same URL.
    EXPECT_EQ(library.stores()->blobURL(QStringLiteral("P1"), QStringLiteral("B1")), byAttachment);
}

TEST_F(StoreManagerBlobsTests, MissingStoresAreReportedAsTheirMembersSay) {
    Attachment homeless;
    homeless.setBlobIdentifier(QStringLiteral("B1"));
    EXPECT_NO_THROW(library.stores()->importBlob(homeless, sourceFile("x")));   // logged, nothing imported
    EXPECT_FALSE(library.stores()->blobURL(homeless).has_value());
    EXPECT_FALSE(library.stores()->blobURL(QStringLiteral("Nobody"), QStringLiteral("B1")).has_value());
    try {
        // Importing by identifier throws for an unknown store, whereas importing by attachment
        // does not.
        library.stores()->importBlob(QStringLiteral("Nobody"), sourceFile("x"), QStringLiteral("B1"));
        FAIL() << "no error";
    } catch (const BlobError &error) {
        EXPECT_EQ(error.errorCase(), BlobError::Case::noStoreFound);
    }
}
