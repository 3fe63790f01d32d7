#include "Platform/FileSystem/AtomicFileGroupWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "Platform/FileSystem/AtomicFileWrite.h"
#include "Support/FileSizeLimit.h"

namespace {

QByteArray atomicGroupContentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList atomicGroupListing(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Written together, the files end up as writing each alone leaves it: whole,
// with the same permissions, a file already there replaced, nothing else
// beside them.
TEST(AtomicFileGroupWriteTests, FilesEndUpAsWrittenOneByOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("zone/assets"))));
    const QString alone = folder.filePath(QStringLiteral("alone"));
    ASSERT_TRUE(platform::writeFileAtomically(alone, "alone"));
    const QString replaced = folder.filePath(QStringLiteral("zone/2.check"));
    ASSERT_TRUE(platform::writeFileAtomically(replaced, "an older and longer version"));
    const QList<std::pair<QString, QByteArray>> files{
        {folder.filePath(QStringLiteral("zone/assets/A1")), QByteArray(70'000, 'a')},
        {replaced, "check"},
        {folder.filePath(QStringLiteral("zone/2.batch")), "batch"},
        {folder.filePath(QStringLiteral("zone/3.empty")), QByteArray()},
    };
    QString reason;
    EXPECT_EQ(platform::writeFilesAtomicallyInOrder(files, &reason), files.size()) << reason.toStdString();
    for (const auto &[path, bytes] : files) {
        EXPECT_EQ(atomicGroupContentsOf(path), bytes) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).permissions(), QFileInfo(alone).permissions()) << path.toStdString();
    }
    EXPECT_EQ(atomicGroupListing(folder.filePath(QStringLiteral("zone"))),
              (QStringList{QStringLiteral("2.batch"), QStringLiteral("2.check"), QStringLiteral("3.empty")}));
    EXPECT_EQ(atomicGroupListing(folder.filePath(QStringLiteral("zone/assets"))), QStringList{QStringLiteral("A1")});
}

// A file that cannot be written stops the group there: those listed before
// it are in place, none after it is, and the count says where it stopped.
TEST(AtomicFileGroupWriteTests, AFailureLeavesTheFilesBeforeItAndNoneAfter) {
    QTemporaryDir folder;
    const QList<std::pair<QString, QByteArray>> files{
        {folder.filePath(QStringLiteral("1.check")), "first"},
        {folder.filePath(QStringLiteral("missing/1.record")), "cannot go there"},
        {folder.filePath(QStringLiteral("2.check")), "after"},
    };
    QString reason;
    qsizetype failed = -1;
    EXPECT_EQ(platform::writeFilesAtomicallyInOrder(files, &reason, &failed), 1);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(atomicGroupContentsOf(files.at(0).first), QByteArray("first"));
    EXPECT_EQ(atomicGroupListing(folder.path()), QStringList{QStringLiteral("1.check")});
}

// With the disk full nothing of the group appears, and a file it was to
// replace keeps its contents.
TEST(AtomicFileGroupWriteTests, AFullDiskWritesNoneOfTheFiles) {
    QTemporaryDir folder;
    const QString kept = folder.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(platform::writeFileAtomically(kept, "good"));
    QString reason;
    qsizetype failed = -1;
    {
        testsupport::FileSizeLimit fullDisk(1024);
        EXPECT_EQ(platform::writeFilesAtomicallyInOrder({{folder.filePath(QStringLiteral("new")), "small"},
                                                         {kept, QByteArray(8 * 1024, 'x')}},
                                                        &reason, &failed),
                  0);
    }
    EXPECT_EQ(failed, 1) << "the file that did not fit is named";
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(atomicGroupContentsOf(kept), QByteArray("good"));
    EXPECT_EQ(atomicGroupListing(folder.path()), QStringList{QStringLiteral("kept")});
}
