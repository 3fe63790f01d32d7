/*
 * Checks that temporary folders are distinct, closed to other users and deleted only on request.
 * Destroying the object leaves the folder on disk, so whoever holds the path has to remove it.
 */
#include "OrvexFoundation/FileSystem/TemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using orvex::TemporaryDirectory;

TEST(TemporaryDirectoryTests, EachIsANewPrivateFolderThatOutlivesTheObject) {
    QString firstPath;
    {
        const TemporaryDirectory first;
        const TemporaryDirectory second;
        EXPECT_NE(first.path(), second.path());
        EXPECT_TRUE(QFileInfo(first.path()).isDir());
        EXPECT_TRUE(first.path().startsWith(QDir::tempPath()));
        EXPECT_EQ(first.url().toLocalFile(), first.path());
        // The mask keeps just the group and other read bits; an empty result means neither is set.
        EXPECT_EQ(QFileInfo(first.path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
        // The path is kept because the object is gone when the folder is looked for again.
        firstPath = first.path();
        second.remove();
    }
    // Callers hand its files on (attachments, expanded archives): it stays.
    EXPECT_TRUE(QFileInfo(firstPath).isDir());
    EXPECT_TRUE(QDir(firstPath).removeRecursively());
}

TEST(TemporaryDirectoryTests, RemoveTakesTheContentsAlong) {
    const TemporaryDirectory folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("a/b")));
    QFile file(QDir(folder.path()).filePath(QStringLiteral("a/b/Scan.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
    file.close();
    // Removal has to be recursive, since the folder holds nested folders and a file.
    EXPECT_TRUE(folder.remove());
    EXPECT_FALSE(QFileInfo::exists(folder.path()));
    EXPECT_TRUE(folder.remove());  // already gone
}
