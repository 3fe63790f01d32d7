/*
 * Exercises the file helpers on real files in a scratch folder, and the name and URL helpers on
 * fixed strings. The file tests lay out a small tree, run one operation, then read contents back
 * and often list the folder, so leftovers show up as well as wrong bytes. A refused operation is
 * expected to throw platform::Error and to leave the earlier contents readable. Each file test
 * makes its own scratch folder, so the tests do not depend on their order.
 */
#include "Core/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "Core/FileURL.h"
#include "Platform/Core/Error.h"
#include "Support/FileSizeLimit.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// Creates the parent folders first, because QFile cannot create a file in a folder that does not
// exist. The ASSERT needs a void function, and on failure it leaves only this helper, not the
// calling test.
void writeFile(const QString &path, const QByteArray &contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// A file that cannot be opened reads as empty, so callers compare with non-empty contents to tell
// a missing file from a right one.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(FileOperationsTests, ReplacingAFolderSwapsInACompleteCopy) {
    testsupport::ScratchFolder scratch;
    writeFile(scratch.filePath(QStringLiteral("Target/old")), "old");
    writeFile(scratch.filePath(QStringLiteral("Source/a/b")), "new");
    // The target holds a file that the source lacks, so merging the two trees instead of swapping
    // them would leave Target/old behind.
    replaceDirectory(scratch.filePath(QStringLiteral("Target")), scratch.filePath(QStringLiteral("Source")));
    EXPECT_EQ(readFile(scratch.filePath(QStringLiteral("Target/a/b"))), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath(QStringLiteral("Target/old"))));
    // The exact list shows two things: the source was copied rather than moved, and no visible
    // working folder stays beside the target.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Source"), QStringLiteral("Target")}));
}

TEST(FileOperationsTests, AFailedReplacementLeavesTheOldFolderInPlace) {
    testsupport::ScratchFolder scratch;
    writeFile(scratch.filePath(QStringLiteral("Target/old")), "old");
    // The first source does not exist. The second is the folder that holds the target, so copying
    // it would mean copying a tree into itself.
    const struct { const char *label; QString source; } cases[] = {
        {"missing source", scratch.filePath(QStringLiteral("Missing"))},
        {"source holding the target", scratch.path()},
    };
    for (const auto &c : cases) {
        EXPECT_THROW(replaceDirectory(scratch.filePath(QStringLiteral("Target")), c.source), platform::Error) << c.label;
        EXPECT_EQ(readFile(scratch.filePath(QStringLiteral("Target/old"))), QByteArray("old")) << c.label;
        // Target must be the only entry, so a half-made copy may not stay behind after the throw
        // either.
        EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Target")})
            << c.label;
    }
}

TEST(FileOperationsTests, ReplacingAMissingFolderCreatesIt) {
    testsupport::ScratchFolder scratch;
    writeFile(scratch.filePath(QStringLiteral("Source/file")), "data");
    // Neither Deep nor Deep/Target exists yet, so the call has to create the parent folder too.
    replaceDirectory(scratch.filePath(QStringLiteral("Deep/Target")), scratch.filePath(QStringLiteral("Source")));
    EXPECT_EQ(readFile(scratch.filePath(QStringLiteral("Deep/Target/file"))), QByteArray("data"));
}

TEST(FileOperationsTests, MovesAndCopiesNeverReplaceWhatIsThere) {
    testsupport::ScratchFolder scratch;
    writeFile(scratch.filePath(QStringLiteral("a/file")), "a");
    QDir().mkpath(scratch.filePath(QStringLiteral("b")));   // an empty folder, which rename() would replace
    EXPECT_THROW(moveItem(scratch.filePath(QStringLiteral("a")), scratch.filePath(QStringLiteral("b"))), platform::Error);
    EXPECT_THROW(copyItem(scratch.filePath(QStringLiteral("a")), scratch.filePath(QStringLiteral("b"))), platform::Error);
    EXPECT_EQ(readFile(scratch.filePath(QStringLiteral("a/file"))), QByteArray("a"));
    // A move needs its source to exist, whereas removing something absent, tried at the end of
    // this test, counts as done.
    EXPECT_THROW(moveItem(scratch.filePath(QStringLiteral("missing")), scratch.filePath(QStringLiteral("c"))), platform::Error);
    // Succeeds only if the refused calls above left "a" whole and "c" free.
    moveItem(scratch.filePath(QStringLiteral("a")), scratch.filePath(QStringLiteral("c")));
    EXPECT_EQ(readFile(scratch.filePath(QStringLiteral("c/file"))), QByteArray("a"));
    EXPECT_NO_THROW(removeItem(scratch.filePath(QStringLiteral("nothing here"))));
}

TEST(FileOperationsTests, AtomicWritesReplaceTheWholeFile) {
    testsupport::ScratchFolder scratch;
    const QString file = scratch.filePath(QStringLiteral("record"));
    writeFileAtomically(file, "a longer first version");
    // The second text is shorter on purpose. Writing its 6 bytes over the first 22 without
    // truncating would read back as "seconder first version".
    writeFileAtomically(file, "second");
    EXPECT_EQ(readFile(file), QByteArray("second"));
    // The parent folder is not created here, unlike in replaceDirectory, so a missing one is an
    // error.
    EXPECT_THROW(writeFileAtomically(scratch.filePath(QStringLiteral("missing/record")), "x"), platform::Error);
}

TEST(FileOperationsTests, AnAtomicWriteThatFindsNoRoomFailsAndKeepsTheOldFile) {
    testsupport::ScratchFolder scratch;
    const QString file = scratch.filePath(QStringLiteral("Info.plist"));
    writeFileAtomically(file, "the version before");
    {
        // Room for part of the new content only: a short copy must never
        // take the old file's place.
        testsupport::FileSizeLimit full(100);
        // 5000 bytes cannot fit under the limit of 100, while the 18 bytes of the old file were
        // written before the limit began. The inner block ends the limit before the checks below.
        EXPECT_THROW(writeFileAtomically(file, QByteArray(5000, 'n')), platform::Error);
    }
    EXPECT_EQ(readFile(file), QByteArray("the version before"));
    // The partly written file must be gone as well, not only kept from replacing the old one.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList{QStringLiteral("Info.plist")});
}

TEST(FileURLTests, PathComponentsAndExtensions) {
    // The extension is what follows the last dot, so "archive.tar.gz" gives "gz", but a leading
    // dot starts none. Splitting does not depend on the name being safe: "a/b.txt" is refused as a
    // component and still gives "txt". The explicit length 8 keeps the NUL inside the last name,
    // which would otherwise end at "nul".
    const struct { QString name; bool safe; QString extension; QString withoutExtension; } cases[] = {
        {QStringLiteral("photo.jpeg"), true, QStringLiteral("jpeg"), QStringLiteral("photo")},
        {QStringLiteral("archive.tar.gz"), true, QStringLiteral("gz"), QStringLiteral("archive.tar")},
        {QStringLiteral("README"), true, QString(), QStringLiteral("README")},
        {QStringLiteral(".hidden"), true, QString(), QStringLiteral(".hidden")},
        {QStringLiteral(".."), false, QString(), QStringLiteral("..")},
        {QStringLiteral("."), false, QString(), QStringLiteral(".")},
        {QStringLiteral("a/b.txt"), false, QStringLiteral("txt"), QStringLiteral("a/b")},
        {QString(), false, QString(), QString()},
        {QString::fromUtf8("nul\0byte", 8), false, QString(), QString::fromUtf8("nul\0byte", 8)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isSafePathComponent(c.name), c.safe) << qPrintable(c.name);
        EXPECT_EQ(pathExtension(c.name), c.extension) << qPrintable(c.name);
        EXPECT_EQ(deletingPathExtension(c.name), c.withoutExtension) << qPrintable(c.name);
    }
    // The trailing slash must not count as an empty last component: the name is "b", the parent is
    // "/a", and an added extension gives "/a/b.backup" rather than "/a/b/.backup".
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/a/b/"));
    EXPECT_EQ(appendingPathComponent(folder, QStringLiteral("UI Database")).toLocalFile(), QStringLiteral("/a/b/UI Database"));
    EXPECT_EQ(deletingLastPathComponent(folder).toLocalFile(), QStringLiteral("/a"));
    EXPECT_EQ(lastPathComponent(folder), QStringLiteral("b"));
    EXPECT_EQ(appendingPathExtension(folder, QStringLiteral("backup")).toLocalFile(), QStringLiteral("/a/b.backup"));
    // The two differ in a "." step and a trailing slash, and neither changes the place they point
    // to.
    EXPECT_TRUE(sameLocation(folder, QUrl::fromLocalFile(QStringLiteral("/a/./b"))));
    EXPECT_FALSE(sameLocation(folder, QUrl::fromLocalFile(QStringLiteral("/a/c"))));
}
