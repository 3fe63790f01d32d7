#include "Platform/FileSystem/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "Platform/Values/PropertyList.h"
#include "Support/FileSizeLimit.h"

namespace {

QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(AtomicFileWriteTests, ReplacesTheWholeFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("file"));
    ASSERT_TRUE(platform::writeFileAtomically(path, "first version, longer"));
    ASSERT_TRUE(platform::writeFileAtomically(path, "second"));
    EXPECT_EQ(contentsOf(path), QByteArray("second"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
}

// With the disk full, a buffered save file only fails in its final flush and
// still renames its short copy over the good file: the write must fail and
// the old contents stay.
TEST(AtomicFileWriteTests, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("file"));
    ASSERT_TRUE(platform::writeFileAtomically(path, "good"));
    QString reason;
    {
        testsupport::FileSizeLimit fullDisk(1024);
        EXPECT_FALSE(platform::writeFileAtomically(path, QByteArray(8 * 1024, 'x'), &reason));
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(contentsOf(path), QByteArray("good"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
}

TEST(AtomicFileWriteTests, APropertyListFileIsNotReplacedByAShortCopyOnAFullDisk) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("values.plist"));
    platform::writePropertyListFile(path, QVariantMap{{QStringLiteral("kept"), true}}, platform::PropertyListFormat::xml);
    const QByteArray before = contentsOf(path);
    {
        testsupport::FileSizeLimit fullDisk(1024);
        const QVariantMap large{{QStringLiteral("large"), QString(8 * 1024, QLatin1Char('y'))}};
        EXPECT_THROW(platform::writePropertyListFile(path, large, platform::PropertyListFormat::xml),
                     platform::PropertyListError);
    }
    EXPECT_EQ(contentsOf(path), before);
}

// The write that does not wait for the disk keeps the same promises to
// readers: the whole new file or the old one, and no temporary left behind.
TEST(AtomicFileWriteTests, TheUnflushedWriteReplacesTheWholeFileOrKeepsTheOldOne) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("token"));
    ASSERT_TRUE(platform::writeFileAtomicallyWithoutFlush(path, "first version, longer"));
    ASSERT_TRUE(platform::writeFileAtomicallyWithoutFlush(path, "second"));
    EXPECT_EQ(contentsOf(path), QByteArray("second"));
    QString reason;
    {
        testsupport::FileSizeLimit fullDisk(1024);
        EXPECT_FALSE(platform::writeFileAtomicallyWithoutFlush(path, QByteArray(8 * 1024, 'x'), &reason));
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(contentsOf(path), QByteArray("second"));
    EXPECT_FALSE(platform::writeFileAtomicallyWithoutFlush(folder.filePath(QStringLiteral("missing/token")), "x"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("token")});
}
