/*
 * Checks the file helpers against real files in a scratch folder made anew by each test. The
 * resource tests are asked by URL and by path and must agree. Backup exclusion works through a tag
 * file inside the folder, so its tests read that file back. Digests and user directories are
 * checked the same way, by what is on disk and by the errors thrown.
 */
#include "OrvexFoundation/FileSystem/URLUtilities.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>
#include <gtest/gtest.h>
#include "OrvexFoundation/Core/Error.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestSupport.h"

using namespace orvex;

namespace {

// A failed ASSERT here returns from this helper only; the calling test is marked failed but runs
// on.
void writeFile(const QString &path, const QByteArray &contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A file that cannot be opened reads as empty, just like an empty one, so callers that care must
// check existence separately.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(URLUtilitiesTests, ResourceTestsTellFilesFoldersAndNothingApart) {
    testsupport::ScratchFolder scratch;
    writeFile(scratch.filePath(QStringLiteral("file.txt")), "x");
    ASSERT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("folder")));
    // QFile::link takes the target first and the link's name second; this target is never created,
    // so the link leads nowhere.
    ASSERT_TRUE(QFile::link(scratch.filePath(QStringLiteral("missing")), scratch.filePath(QStringLiteral("dangling"))));
    ASSERT_TRUE(QFile::link(scratch.filePath(QStringLiteral("folder")), scratch.filePath(QStringLiteral("folderLink"))));

    // Links are judged by their target: folderLink counts as a folder and dangling as nothing. The
    // https URL carries a path that does exist on disk, yet must fail every test because it is not
    // a file URL.
    const struct {
        QUrl url;
        bool exists, isDirectory, isReadable, isReadableFile, isReadableDirectory;
    } cases[] = {
        {QUrl::fromLocalFile(scratch.filePath(QStringLiteral("file.txt"))), true, false, true, true, false},
        {QUrl::fromLocalFile(scratch.filePath(QStringLiteral("folder"))), true, true, true, false, true},
        {QUrl::fromLocalFile(scratch.filePath(QStringLiteral("folderLink"))), true, true, true, false, true},
        {QUrl::fromLocalFile(scratch.filePath(QStringLiteral("missing"))), false, false, false, false, false},
        {QUrl::fromLocalFile(scratch.filePath(QStringLiteral("dangling"))), false, false, false, false, false},
        {QUrl(QStringLiteral("https://example.com") + scratch.path()), false, false, false, false, false},
        {QUrl(), false, false, false, false, false},
    };
    for (const auto &c : cases) {
        const std::string name = c.url.toString().toStdString();
        EXPECT_EQ(resourceExists(c.url), c.exists) << name;
        EXPECT_EQ(resourceIsDirectory(c.url), c.isDirectory) << name;
        EXPECT_EQ(resourceIsReadable(c.url), c.isReadable) << name;
        EXPECT_EQ(resourceIsReadableFile(c.url), c.isReadableFile) << name;
        EXPECT_EQ(resourceIsReadableDirectory(c.url), c.isReadableDirectory) << name;
        // The path overloads are compared only for file URLs, as toLocalFile() is empty for the
        // others.
        if (c.url.isLocalFile()) {
            const QString path = c.url.toLocalFile();
            EXPECT_EQ(resourceExists(path), c.exists) << name;
            EXPECT_EQ(resourceIsDirectory(path), c.isDirectory) << name;
            EXPECT_EQ(resourceIsReadable(path), c.isReadable) << name;
            EXPECT_EQ(resourceIsReadableFile(path), c.isReadableFile) << name;
            EXPECT_EQ(resourceIsReadableDirectory(path), c.isReadableDirectory) << name;
        }
    }
    EXPECT_FALSE(resourceExists(QString()));
}

TEST(URLUtilitiesTests, UnreadableFilesAreNotReadable) {
    // Permission bits do not stop the superuser from reading, so the expectations below would fail
    // when run as root.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath(QStringLiteral("secret"));
    writeFile(path, "x");
    // With write permission alone the file still exists, which separates existence from
    // readability.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_TRUE(resourceExists(path));
    EXPECT_FALSE(resourceIsReadable(path));
    EXPECT_FALSE(resourceIsReadableFile(path));
}

TEST(URLUtilitiesTests, ExcludingFromBackupTagsTheFolderAsACacheDirectory) {
    testsupport::ScratchFolder scratch;
    const QUrl folder = QUrl::fromLocalFile(scratch.path());
    const QString tagPath = scratch.filePath(QStringLiteral("CACHEDIR.TAG"));

    markAsExcludedFromBackup(folder, true);
    // The first tag is kept whole, so that the second call can be shown to leave every byte as it
    // was.
    const QByteArray tag = readFile(tagPath);
    // This signature line is what the Cache Directory Tagging convention requires at the start of
    // the file; backup tools that follow it look for exactly these bytes.
    EXPECT_TRUE(tag.startsWith("Signature: 8a477f597d28d172789f06886806bc55")) << tag.constData();
    markAsExcludedFromBackup(folder, true);  // again: unchanged
    EXPECT_EQ(readFile(tagPath), tag);

    markAsExcludedFromBackup(folder, false);
    EXPECT_FALSE(QFile::exists(tagPath));
    markAsExcludedFromBackup(folder, false);  // nothing to take away

    // A file of that name that is no tag is the user's: never removed.
    writeFile(tagPath, "my notes");
    // The file lacks the signature, so clearing the exclusion has to leave it in place even though
    // its name matches.
    markAsExcludedFromBackup(folder, false);
    EXPECT_EQ(readFile(tagPath), QByteArray("my notes"));
}

TEST(URLUtilitiesTests, OnlyFoldersCanBeExcludedFromBackup) {
    testsupport::ScratchFolder scratch;
    writeFile(scratch.filePath(QStringLiteral("file")), "x");
    for (const QUrl &url : {QUrl::fromLocalFile(scratch.filePath(QStringLiteral("file"))),
                            QUrl::fromLocalFile(scratch.filePath(QStringLiteral("missing"))),
                            QUrl(QStringLiteral("https://example.com/"))})
        EXPECT_THROW(markAsExcludedFromBackup(url, true), orvex::Error) << url.toString().toStdString();
    // The refused call must not have created the missing folder on its way to the error.
    EXPECT_FALSE(QFile::exists(scratch.filePath(QStringLiteral("missing"))));
}

TEST(URLUtilitiesTests, FileDigestIsTheSHA1OfItsContent) {
    testsupport::ScratchFolder scratch;
    writeFile(scratch.filePath(QStringLiteral("abc")), "abc");
    // At 3 MiB this is far larger than the other file; only the digest's length is checked, 20
    // bytes written as 40 hex digits.
    writeFile(scratch.filePath(QStringLiteral("large")), QByteArray(3 * 1024 * 1024, 'a'));
    // The expected value is the well-known SHA-1 test vector for "abc".
    EXPECT_EQ(sha1(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("abc")))),
              QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(sha1(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("large")))).size(), 40);
    EXPECT_THROW((void)sha1(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("missing")))), orvex::Error);
    // A folder has no content to digest, so it must throw like a missing file rather than return
    // the digest of nothing.
    EXPECT_THROW((void)sha1(QUrl::fromLocalFile(scratch.path())), orvex::Error);
}

TEST(URLUtilitiesTests, UserDirectoriesFollowTheEnvironmentAndAreCreated) {
    testsupport::ScratchFolder scratch;
    // The variable has to be set before the directory is asked for. It names a folder that does
    // not exist yet, so finding it readable at the end shows that the call created it.
    const testsupport::ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("caches")));

    const auto caches = url(SearchPathDirectory::cachesDirectory);
    ASSERT_TRUE(caches);
    // Only the beginning is compared, which leaves room for a subfolder below the cache home.
    EXPECT_TRUE(caches->toLocalFile().startsWith(scratch.filePath(QStringLiteral("caches"))))
        << caches->toLocalFile().toStdString();
    EXPECT_TRUE(resourceIsReadableDirectory(*caches));
}
