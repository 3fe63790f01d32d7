/*
 * Writes small file and folder wrappers into a scratch folder and reads the disk back, to check
 * that a write either replaces its target whole or throws and leaves what was there. Two helpers
 * read the result, one the bytes of a file and the other the names in a folder, while a third
 * builds the package the folder tests write. The tests each own a ScratchFolder, so listing all of
 * it also brings to light anything left beside the target.
 */
#include "ImportExport/FileWrapper.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include "OrvexFoundation/Core/Error.h"
#include "Support/TestSupport.h"

using ondrix::FileWrapper;

namespace {

// A file that cannot be opened reads as "<missing>" rather than as empty bytes, so a comparison
// tells it apart from a file written empty.
QByteArray fileWrapperTestContents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden names are listed too, so a leftover that starts with a dot would also fail a comparison.
// Sorting by name fixes the order: "Files" comes before "TXT.rtf".
QStringList fileWrapperTestEntries(const QString &path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

FileWrapper fileWrapperTestPackage(const QByteArray &text) {
    return FileWrapper::directory({{QStringLiteral("TXT.rtf"), FileWrapper::regularFile(text)},
                                   {QStringLiteral("Files"),
                                    FileWrapper::directory({{QStringLiteral("a.jpeg"), FileWrapper::regularFile("jpeg")}})}});
}

} // namespace

TEST(FileWrapperTests, AFolderReplacesWhateverWasAtItsPlaceWhole) {
    // Nothing there, an older package with a file the new one lacks, and a
    // plain file of the same name: each time the new package alone remains.
    testsupport::ScratchFolder scratch;
    const QString target = scratch.filePath(QStringLiteral("Notes.rtfd"));
    fileWrapperTestPackage("first").write(target);
    ASSERT_EQ(fileWrapperTestEntries(target), (QStringList{QStringLiteral("Files"), QStringLiteral("TXT.rtf")}));
    // Plants a file the next package does not have. Were the second write to merge into the
    // folder, the listing after it would show three names instead of two.
    ASSERT_FALSE(testsupport::writtenFile(target + QStringLiteral("/stale.png"), "old").isEmpty());

    fileWrapperTestPackage("second").write(target);
    EXPECT_EQ(fileWrapperTestEntries(target), (QStringList{QStringLiteral("Files"), QStringLiteral("TXT.rtf")}));
    EXPECT_EQ(fileWrapperTestContents(target + QStringLiteral("/TXT.rtf")), QByteArray("second"));
    EXPECT_EQ(fileWrapperTestContents(target + QStringLiteral("/Files/a.jpeg")), QByteArray("jpeg"));

    const QString plain = testsupport::writtenFile(scratch.filePath(QStringLiteral("Plain.rtfd")), "a file");
    ASSERT_FALSE(plain.isEmpty());
    // The target is a plain file here, so "TXT.rtf" can be read below that path only once a folder
    // has taken the file's place.
    fileWrapperTestPackage("third").write(plain);
    EXPECT_EQ(fileWrapperTestContents(plain + QStringLiteral("/TXT.rtf")), QByteArray("third"));
    // No staging folder is left beside the targets.
    EXPECT_EQ(fileWrapperTestEntries(scratch.path()), (QStringList{QStringLiteral("Notes.rtfd"), QStringLiteral("Plain.rtfd")}));
}

TEST(FileWrapperTests, AnUnsafeChildNameFailsTheWriteAndKeepsTheOldFolder) {
    testsupport::ScratchFolder scratch;
    const QString target = scratch.filePath(QStringLiteral("Notes.rtfd"));
    fileWrapperTestPackage("kept").write(target);
    // In turn: the parent folder, a path of two parts, the folder itself, and no name at all.
    for (const QString &name : {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("."), QString()}) {
        // The good child comes along with the bad one, so a write that changed the target before
        // refusing the name would leave "new" where "kept" is expected.
        const FileWrapper hostile = FileWrapper::directory(
            {{QStringLiteral("TXT.rtf"), FileWrapper::regularFile("new")}, {name, FileWrapper::regularFile("x")}});
        EXPECT_THROW(hostile.write(target), orvex::Error) << name.toStdString();
        EXPECT_EQ(fileWrapperTestContents(target + QStringLiteral("/TXT.rtf")), QByteArray("kept")) << name.toStdString();
    }
    EXPECT_EQ(fileWrapperTestEntries(scratch.path()), QStringList{QStringLiteral("Notes.rtfd")});
    EXPECT_FALSE(QFile::exists(scratch.filePath(QStringLiteral("b"))));
}

TEST(FileWrapperTests, ARegularFileIsWrittenAndAFailedWriteChangesNothing) {
    testsupport::ScratchFolder scratch;
    const QString target = scratch.filePath(QStringLiteral("Notes.rtf"));
    FileWrapper::regularFile("rtf").write(target);
    EXPECT_EQ(fileWrapperTestContents(target), QByteArray("rtf"));
    // The folder "missing" does not exist, and neither form of write may create it: the listing at
    // the end would show it beside "Notes.rtf".
    EXPECT_THROW(FileWrapper::regularFile("x").write(scratch.filePath(QStringLiteral("missing/Notes.rtf"))), orvex::Error);
    EXPECT_THROW(fileWrapperTestPackage("x").write(scratch.filePath(QStringLiteral("missing/Notes.rtfd"))), orvex::Error);
    EXPECT_EQ(fileWrapperTestEntries(scratch.path()), QStringList{QStringLiteral("Notes.rtf")});
}
