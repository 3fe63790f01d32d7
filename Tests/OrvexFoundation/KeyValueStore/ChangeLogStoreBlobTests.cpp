/*
 * Exercises a store's blobs, which are whole files copied in under a name, by writing scratch
 * files into the store and looking them up, reading, enumerating and deleting them. The fixture's
 * tests run twice, once for a store with a URL and once for a store built without one, so both
 * kinds must behave alike. A last test opens two store objects on one folder and checks that they
 * see each other's blobs. The fixture keeps its source files in a scratch folder apart from the
 * store's, so what a test finds in the store's folder was put there by the store.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "OrvexFoundation/KeyValueStore/BlobWriteBatch.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeLogStoreError;

namespace {

// Runs `work` and returns the case of the store error it throws. If nothing is thrown, the test is
// marked failed and databaseFailure is returned, a case no test here expects, so the caller's
// comparison fails too. Exceptions of other types pass through.
ChangeLogStoreError::Case errorCaseOf(const std::function<void()> &work) {
    try {
        work();
    } catch (const ChangeLogStoreError &error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no ChangeLogStoreError was thrown";
    return ChangeLogStoreError::Case::databaseFailure;
}

// Keeps the order of `paths`, so comparing the result also checks the order in which the store
// returned them.
QStringList fileNames(const QStringList &paths) {
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    return names;
}

// The parameter is true for the store in memory, which gets no URL, and false for the one on disk.
class ChangeLogStoreBlobTests : public ::testing::TestWithParam<bool> {
protected:
    ChangeLogStoreBlobTests()
        : m_store(GetParam() ? std::nullopt : std::optional<QUrl>(testsupport::storeUrl(m_folder.path())),
                  QStringLiteral("DEVICE-A")) {}

    // The local QFile closes on return, so the content is out of its buffer before a store copies
    // the file. The check is an EXPECT because gtest's ASSERT macros need a function returning
    // void.
    QString sourceFile(const QString &name, const QByteArray &content) {
        const QString path = m_sources.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Identifiers are left in the order the store hands them out; callers compare them unsorted.
    QStringList blobIdentifiers() {
        QStringList identifiers;
        m_store.enumerateBlobIdentifiers([&](const QString &identifier) { identifiers.append(identifier); });
        return identifiers;
    }

    // Must stay declared before m_store: members are built in this order, and the constructor
    // takes this folder's path for the store's URL. Destruction runs in reverse, so the store goes
    // first.
    testsupport::ScratchFolder m_folder;
    testsupport::ScratchFolder m_sources;
    ChangeLogStore m_store;
};

} // namespace

TEST_P(ChangeLogStoreBlobTests, WrittenBlobsAreFoundReadEnumeratedAndDeleted) {
    m_store.writeBlobFromPath(sourceFile(QStringLiteral("photo.jpg"), "JPEG"), QStringLiteral("B1.jpg"));
    m_store.writeBlobFromPath(sourceFile(QStringLiteral("plain"), "PLAIN"), QStringLiteral("B2"));
    // B10 begins with B1 just as B1.jpg does, and is written last although it sorts between the
    // other two: '.' comes before '0', and B1 before B2.
    m_store.writeBlobFromPath(sourceFile(QStringLiteral("other"), "OTHER"), QStringLiteral("B10"));

    const std::optional<QString> path = m_store.absolutePathForBlobAtPath(QStringLiteral("B1.jpg"));
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFileInfo(*path).isAbsolute());
    // A lookup needs the whole identifier; B1 is merely the start of two of them.
    EXPECT_FALSE(m_store.absolutePathForBlobAtPath(QStringLiteral("B1")));
    EXPECT_EQ(m_store.blobDataAtPath(QStringLiteral("B1.jpg")), QByteArray("JPEG"));
    EXPECT_EQ(fileNames(m_store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1"))),
              (QStringList{QStringLiteral("B1.jpg"), QStringLiteral("B10")}));
    EXPECT_EQ(fileNames(m_store.absolutePathsForBlobsWithPrefix(QStringLiteral("B2"))), QStringList{QStringLiteral("B2")});
    EXPECT_TRUE(m_store.absolutePathsForBlobsWithPrefix(QStringLiteral("X")).isEmpty());
    EXPECT_EQ(blobIdentifiers(), (QStringList{QStringLiteral("B1.jpg"), QStringLiteral("B10"), QStringLiteral("B2")}));

    m_store.deleteBlobAtPath(QStringLiteral("B1.jpg"));
    EXPECT_FALSE(m_store.absolutePathForBlobAtPath(QStringLiteral("B1.jpg")));
    EXPECT_EQ(fileNames(m_store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1"))), QStringList{QStringLiteral("B10")});
    m_store.deleteBlobAtPath(QStringLiteral("B1.jpg"));   // already gone: nothing to do
    // Reading a missing blob throws, whereas looking it up gives an empty optional and deleting it
    // does nothing.
    EXPECT_EQ(errorCaseOf([&] { (void)m_store.blobDataAtPath(QStringLiteral("B1.jpg")); }),
              ChangeLogStoreError::Case::blobNotFound);
}

TEST_P(ChangeLogStoreBlobTests, WritingABlobAgainReplacesItWholeAndLeavesNoTemporaryFile) {
    m_store.writeBlobFromPath(sourceFile(QStringLiteral("v1"), QByteArray(300'000, 'a')), QStringLiteral("B1"));
    // Five bytes follow 300,000, so writing over the old file without cutting it would leave a
    // tail of 'a's in the content read below.
    m_store.writeBlobFromPath(sourceFile(QStringLiteral("v2"), "short"), QStringLiteral("B1"));
    EXPECT_EQ(m_store.blobDataAtPath(QStringLiteral("B1")), QByteArray("short"));
    const QString folder = QFileInfo(*m_store.absolutePathForBlobAtPath(QStringLiteral("B1"))).path();
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also
    // fail this.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("B1")});
}

// A batch only gathers the flushes of the folder: every blob written inside
// one, nested or not, is in place, whole and findable as its write returns.
TEST_P(ChangeLogStoreBlobTests, BlobsWrittenInsideABatchAreInPlaceAtOnce) {
    {
        // Not const, unlike the inner batch, because it is finished by hand before its scope ends.
        orvex::BlobWriteBatch outer;
        m_store.writeBlobFromPath(sourceFile(QStringLiteral("a"), QByteArray(300'000, 'a')), QStringLiteral("B1"));
        {
            const orvex::BlobWriteBatch inner;
            m_store.writeBlobFromPath(sourceFile(QStringLiteral("b"), "bee"), QStringLiteral("B2"));
            EXPECT_EQ(m_store.blobDataAtPath(QStringLiteral("B2")), QByteArray("bee"));
        }
        EXPECT_EQ(m_store.blobDataAtPath(QStringLiteral("B1")), QByteArray(300'000, 'a'));
        outer.finish();
        // The finished batch object is still alive here; a write in this stretch must replace the
        // blob as usual.
        m_store.writeBlobFromPath(sourceFile(QStringLiteral("c"), "sea"), QStringLiteral("B1"));
        EXPECT_EQ(m_store.blobDataAtPath(QStringLiteral("B1")), QByteArray("sea"));
    }
    EXPECT_EQ(blobIdentifiers(), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    const QString folder = QFileInfo(*m_store.absolutePathForBlobAtPath(QStringLiteral("B1"))).path();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
}

TEST_P(ChangeLogStoreBlobTests, WritingFromWhatIsNoFileIsRefused) {
    EXPECT_EQ(errorCaseOf([&] { m_store.writeBlobFromPath(m_sources.filePath(QStringLiteral("missing")), QStringLiteral("B1")); }),
              ChangeLogStoreError::Case::blobNotFound);
    // A folder exists at this path, yet it is refused with the same case as a missing file.
    EXPECT_EQ(errorCaseOf([&] { m_store.writeBlobFromPath(m_sources.path(), QStringLiteral("B1")); }),
              ChangeLogStoreError::Case::blobNotFound);
    EXPECT_TRUE(blobIdentifiers().isEmpty());
}

TEST_P(ChangeLogStoreBlobTests, PathsThatCouldLeaveTheBlobFolderAreRefused) {
    const QString source = sourceFile(QStringLiteral("content"), "content");
    // Besides separators and dot names, the list holds a NUL, which would cut the name short in C
    // file calls, a lone surrogate, which has no valid UTF-8 form, and 256 characters, one more
    // than the longest name accepted below.
    const QString cases[] = {
        QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../escaped"), QStringLiteral("a/b"),
        QStringLiteral("/tmp/absolute"), QStringLiteral("a\\b"), QStringLiteral(".hidden"),
        QStringLiteral("nul") + QChar(0) + QStringLiteral("byte"), QString(256, QLatin1Char('x')),
        QStringLiteral("broken") + QChar(0xD800),
    };
    for (const QString &path : cases) {
        EXPECT_FALSE(ChangeLogStore::isValidBlobPath(path)) << path.toStdString();
        EXPECT_EQ(errorCaseOf([&] { m_store.writeBlobFromPath(source, path); }), ChangeLogStoreError::Case::invalidBlobPath)
            << path.toStdString();
        EXPECT_EQ(errorCaseOf([&] { m_store.deleteBlobAtPath(path); }), ChangeLogStoreError::Case::invalidBlobPath)
            << path.toStdString();
        EXPECT_EQ(errorCaseOf([&] { (void)m_store.blobDataAtPath(path); }), ChangeLogStoreError::Case::invalidBlobPath)
            << path.toStdString();
        // Unlike the three calls above, a lookup does not throw for a refused path; it answers as
        // if no such blob existed.
        EXPECT_FALSE(m_store.absolutePathForBlobAtPath(path)) << path.toStdString();
    }
    // "../content" would name the source itself from inside the blob folder.
    EXPECT_FALSE(m_store.absolutePathForBlobAtPath(QStringLiteral("../") + QFileInfo(source).fileName()));
    EXPECT_TRUE(blobIdentifiers().isEmpty());
    // Searches the whole scratch folder, not just the blob folder, so a file written one level up
    // by "../escaped" would be found. In the message, next() is evaluated only when the check
    // fails.
    QDirIterator files(m_folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << "nothing was written anywhere: " << files.next().toStdString();
    EXPECT_TRUE(ChangeLogStore::isValidBlobPath(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF.tar.gz")));
    // The longest name allowed: 255 characters pass where 256 were refused above.
    EXPECT_TRUE(ChangeLogStore::isValidBlobPath(QString(255, QLatin1Char('x'))));
}

// Without this, gtest would have no parameter values to run the TEST_P bodies with. The lambda
// supplies the suffix that tells the two runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(OnDiskAndInMemory, ChangeLogStoreBlobTests, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "InMemory" : "OnDisk"; });

TEST(ChangeLogStoreBlobSharingTests, ABlobWrittenThroughOneStoreObjectIsFoundThroughAnotherAtOnce) {
    testsupport::ScratchFolder folder;
    ChangeLogStore main(testsupport::storeUrl(folder.path()), QStringLiteral("MAIN"));
    ChangeLogStore extension(testsupport::storeUrl(folder.path()), QStringLiteral("EXTENSION"));
    // Asked before the blob exists, so that an empty answer remembered by `main` would show up in
    // the checks after the write.
    EXPECT_TRUE(main.absolutePathsForBlobsWithPrefix(QStringLiteral("B1")).isEmpty());
    const QString source = folder.filePath(QStringLiteral("source"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    // This QFile lives until the test ends, so it must be closed here; otherwise the bytes might
    // still be in its buffer when the store copies the file.
    file.close();
    extension.writeBlobFromPath(source, QStringLiteral("B1.png"));
    EXPECT_EQ(main.absolutePathsForBlobsWithPrefix(QStringLiteral("B1")).size(), 1);
    EXPECT_EQ(main.blobDataAtPath(QStringLiteral("B1.png")), QByteArray("data"));
}
