/*
 * Drives a mirror service against a temporary library and checks what it leaves on disk. A typical
 * test writes a project into the library, adds a mirror so that the project is exported, and then
 * compares three things: the file names in the mirror's folder, the bytes of the files, and the
 * record that the service keeps for the project. Changes made later in the library reach the
 * service only when the test hands them over through processUpdate or processDeletion, so each
 * step finishes before its checks. A failed export shows up in the log, not in the returned error.
 */
#include "LibraryManager/Services/MirrorService/MirrorService.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <unistd.h>
#include "LibraryManager/Services/MirrorService/MirrorFiles.h"
#include "Modules/Library/LibraryManager/Services/MirrorService/MirrorServiceTestSupport.h"

using namespace ondrix;
using namespace mirrortests;

namespace {

class MirrorServiceExportTests : public MirrorServiceFixture {
protected:
    // The base class opens the library but leaves it stopped; these tests need it running before a
    // mirror is added.
    void SetUp() override {
        MirrorServiceFixture::SetUp();
        start();
    }

    // Projects written before this call are already exported when it returns, because drain waits
    // for the work that adding the mirror causes. The returned mirror is what cachedItems takes to
    // find the records.
    std::shared_ptr<LibraryMirror> added(const char *identifier, const char *folderName, IOComponentType type) {
        auto made = mirror(identifier, folderName, type);
        service->add(made);
        drain();
        return made;
    }

    // Hidden and system entries are listed too, so a dot file or a dangling link left in the
    // folder would make the comparison fail. Subfolders are not listed.
    [[nodiscard]] QStringList filesIn(const char *folderName) const {
        return QDir(folder(folderName)).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }
};

} // namespace

TEST_F(MirrorServiceExportTests, AProjectIsWrittenOnceAndRewrittenInPlaceUntilItsTitleChanges) {
    writeProject(s("D1"), s("Plans"), {note(s("Week"), {s("Buy paint")})});
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    ASSERT_EQ(filesIn("Mirror"), QStringList{s("Plans.md")});
    const auto recorded = service->cachedItems(*markdown).value(s("D1"));
    EXPECT_EQ(recorded.url, QUrl::fromLocalFile(folder("Mirror") + s("/Plans.md")));
    EXPECT_EQ(recorded.checksum, mirrorChecksum(fileContents(folder("Mirror") + s("/Plans.md")).value_or("")));
    EXPECT_TRUE(fileContents(folder("Mirror") + s("/Plans.md")).value_or("").contains("Buy paint"));

    // Same identifier and title with other text: the file must keep its name and a second one must
    // not appear.
    writeProject(s("D1"), s("Plans"), {note(s("Week"), {s("Buy brushes")})});
    EXPECT_FALSE(processUpdate(s("D1")));
    EXPECT_EQ(filesIn("Mirror"), QStringList{s("Plans.md")});
    EXPECT_TRUE(fileContents(folder("Mirror") + s("/Plans.md")).value_or("").contains("Buy brushes"));

    // Only the title differs now. The single expected name shows both that the new file was
    // written and that Plans.md was removed.
    writeProject(s("D1"), s("Plans 2027"), {note(s("Week"), {s("Buy brushes")})});
    EXPECT_FALSE(processUpdate(s("D1")));
    EXPECT_EQ(filesIn("Mirror"), QStringList{s("Plans 2027.md")});
    EXPECT_EQ(service->cachedItems(*markdown).value(s("D1")).url, QUrl::fromLocalFile(folder("Mirror") + s("/Plans 2027.md")));

    // The records survive a restart unchanged.
    const auto before = service->cachedItems(*markdown);
    // The library is opened again but not started, so the records compared are those that were
    // stored, not the result of a new export.
    close();
    open();
    EXPECT_EQ(service->cachedItems(*markdown), before);
}

// An edit not read back yet is read into the project before the renamed
// project is written: the edit is in the library and in the new file, and
// the old file, read, goes.
TEST_F(MirrorServiceExportTests, AFileEditedBeforeItsProjectIsRenamedIsReadBackFirst) {
    writeProject(s("D1"), s("Plans"), {note(s("Week"), {s("Buy paint")})});
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    ASSERT_TRUE(saveLikeAnEditor(folder("Mirror") + s("/Plans.md"), "# Week\n\nBuy green paint\n"));
    // The project is loaded and only its title is set, so the library still says "Buy paint" here.
    // "Buy green paint" can therefore only have come from the file.
    Document renamed = *project(s("D1"));
    renamed.setTitle(s("Plans 2027"));
    ondrix::update(*database, renamed);
    database->save(SaveContext());
    EXPECT_FALSE(processUpdate(s("D1")));
    EXPECT_EQ(filesIn("Mirror"), QStringList{s("Plans 2027.md")});
    EXPECT_TRUE(fileContents(folder("Mirror") + s("/Plans 2027.md")).value_or("").contains("Buy green paint"));
    const QList<Section> notes = project(s("D1"))->sections();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().paragraphs().first().contentText().string(), s("Buy green paint"));
}

// A file that cannot be read back keeps what was written into it: the
// project is not written over it.
TEST_F(MirrorServiceExportTests, AnEditedFileThatCannotBeReadBackIsNotWrittenOver) {
    writeProject(s("D1"), s("Plans"), {note(s("Week"), {s("Buy paint")})});
    added("M1", "Mirror", IOComponentType::markdown);
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so the file cannot be decoded as text.
    // The space after \xfe also ends the escape; a "B" directly behind it would be taken as
    // another hex digit.
    const QByteArray unreadable("# Week\n\n\xff\xfe Buy paint\n");
    ASSERT_TRUE(saveLikeAnEditor(folder("Mirror") + s("/Plans.md"), unreadable));
    writeProject(s("D1"), s("Plans"), {note(s("Week"), {s("Buy brushes")})});
    const CapturedLog log;
    EXPECT_FALSE(processUpdate(s("D1")));
    // Comparing all the bytes shows that neither the new text nor a repaired form of the old one
    // was written.
    EXPECT_EQ(fileContents(folder("Mirror") + s("/Plans.md")), unreadable);
    EXPECT_TRUE(log.text().contains(s("holds an edit that could not be read"))) << log.text().toStdString();
}

TEST_F(MirrorServiceExportTests, FileNamesAreOneSafeComponentUniqueAndStable) {
    ASSERT_TRUE(QDir().mkpath(folder("Mirror")));
    // This file is there before the mirror is added, so the name that the project "Foreign" would
    // get is already taken.
    ASSERT_FALSE(testsupport::writtenFile(folder("Mirror") + s("/Foreign.md"), "the user's own").isEmpty());
    // Each row gives a title and the file name expected for it. A taken name gets a number, so the
    // second "Same" becomes "Same 2.md"; slashes and backslashes become dashes, as in "a-b-c.md";
    // leading dots and the "#" and "~" are dropped; a line break becomes a space.
    const struct {
        const char *identifier;
        const char *title;
        const char *file;
    } cases[] = {
        {"D1", "Same", "Same.md"},
        {"D2", "Same", "Same 2.md"},
        {"D3", "a/b\\c", "a-b-c.md"},
        {"D4", "..hidden", "hidden.md"},
        {"D5", "#draft~", "draft.md"},
        {"D6", "Line\nbreak", "Line break.md"},
        {"D7", "Foreign", "Foreign 2.md"},
    };
    for (const auto &c : cases)
        writeProject(s(c.identifier), s(c.title), {note(s("N"), {s(c.identifier)})});
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    for (const auto &c : cases)
        EXPECT_EQ(service->cachedItems(*markdown).value(s(c.identifier)).url.fileName(), s(c.file)) << c.title;
    EXPECT_EQ(fileContents(folder("Mirror") + s("/Foreign.md")), QByteArray("the user's own"));

    // Written again, in another order, every project keeps its file.
    for (const char *identifier : {"D2", "D1", "D7"})
        EXPECT_FALSE(processUpdate(s(identifier)));
    // D2 was written before D1 this time. Names handed out afresh in that order would swap
    // "Same.md" and "Same 2.md", so the recorded name has to win.
    for (const auto &c : cases)
        EXPECT_EQ(service->cachedItems(*markdown).value(s(c.identifier)).url.fileName(), s(c.file)) << c.title;
    // Seven projects and the user's own file make eight; a higher number would mean that a rewrite
    // had left a second copy.
    EXPECT_EQ(filesIn("Mirror").size(), qsizetype(std::size(cases)) + 1);
}

TEST_F(MirrorServiceExportTests, ALinkPutInPlaceOfAnExportedFileIsReplacedNotWrittenThrough) {
    writeProject(s("D1"), s("Plans"), {note(s("Week"), {s("Buy paint")})});
    added("M1", "Mirror", IOComponentType::markdown);
    const QString exported = folder("Mirror") + s("/Plans.md");
    const QString outside = folder("outside.txt");
    ASSERT_FALSE(testsupport::writtenFile(outside, "precious").isEmpty());
    // The exported file has to go first, since symlink fails when the path exists.
    ASSERT_TRUE(QFile::remove(exported));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(exported).constData()), 0);

    // The project itself has not changed, yet its file must be put back. Opening the path for
    // writing would follow the link and overwrite outside.txt, which the next check rules out.
    EXPECT_FALSE(processUpdate(s("D1")));
    EXPECT_EQ(fileContents(outside), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(exported).isSymLink());
    EXPECT_TRUE(fileContents(exported).value_or("").contains("Buy paint"));
    // No private folder is left behind.
    EXPECT_EQ(QDir(folder("Mirror")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{s("Plans.md")});
}

TEST_F(MirrorServiceExportTests, WritesInterruptedBeforeLeaveNothingOnceTheMirrorStarts) {
    // The leftover is named with the prefix and a UUID, and holds a half-written file.
    const QString leftover = folder("Mirror") + s("/.mirror-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(QDir().mkpath(leftover));
    ASSERT_FALSE(testsupport::writtenFile(leftover + s("/Plans.md"), "half").isEmpty());
    // This folder shares the prefix but has no UUID behind it. It must survive, so the prefix
    // alone is not enough for a folder to be removed.
    ASSERT_TRUE(QDir().mkpath(folder("Mirror") + s("/.mirror-mine")));
    added("M1", "Mirror", IOComponentType::markdown);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo(folder("Mirror") + s("/.mirror-mine")).isDir());
}

TEST_F(MirrorServiceExportTests, EveryMirrorGetsItsFormatAndAFailingOneStopsNoOther) {
    writeProject(s("D1"), s("Plans"), {note(s("Week"), {s("Buy paint")})});
    added("M1", "Markdown", IOComponentType::markdown);
    added("M2", "Archive", IOComponentType::ondrix);
    EXPECT_EQ(filesIn("Archive"), QStringList{s("Plans.ondrix")});
    // "PK" is the signature at the start of a ZIP archive.
    EXPECT_TRUE(fileContents(folder("Archive") + s("/Plans.ondrix")).value_or("").startsWith("PK"));

    // The first mirror's folder became a file: its export fails, the other's does not.
    ASSERT_TRUE(QDir(folder("Markdown")).removeRecursively());
    ASSERT_FALSE(testsupport::writtenFile(folder("Markdown"), "not a folder").isEmpty());
    writeProject(s("D1"), s("Plans"), {note(s("Week"), {s("Buy brushes")})});
    const CapturedLog log;
    EXPECT_FALSE(processUpdate(s("D1")));
    EXPECT_TRUE(log.text().contains(s("Failed to export documents for mirror "))) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(s("Failed to export updated document ")));
    // The mirror is built again from the same values, so the lookup cannot depend on the very
    // object that was added.
    EXPECT_NE(service->cachedItems(*mirror("M2", "Archive", IOComponentType::ondrix)).value(s("D1")).checksum, QString());
}

TEST_F(MirrorServiceExportTests, UnknownProjectsAndDeletionsWithoutRecordsChangeNothing) {
    added("M1", "Mirror", IOComponentType::markdown);
    const CapturedLog log;
    // A project that the library does not hold is logged and skipped; the update still completes
    // without an error.
    EXPECT_FALSE(processUpdate(s("Nowhere")));
    EXPECT_TRUE(log.text().contains(s("MirrorService failed to retrieve document with identifier Nowhere, skipping...")));
    EXPECT_FALSE(processDeletion(s("Nowhere")));
    EXPECT_TRUE(filesIn("Mirror").isEmpty());
}

TEST_F(MirrorServiceExportTests, ADeletedProjectLeavesItsFileAndAMarkedRecord) {
    writeProject(s("D1"), s("Plans"), {note(s("Week"), {s("Buy paint")})});
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    // Only the service is told of the deletion; the project is not removed from the database. The
    // exported file stays with the user, and the record is kept but marked as a tombstone.
    EXPECT_FALSE(processDeletion(s("D1")));
    EXPECT_EQ(filesIn("Mirror"), QStringList{s("Plans.md")});
    EXPECT_TRUE(service->cachedItems(*markdown).value(s("D1")).isTombstone);
    // The mark must be stored, not just held in memory, to be found after reopening.
    close();
    open();
    EXPECT_TRUE(service->cachedItems(*markdown).value(s("D1")).isTombstone);
}
