/*
 * Runs a mirror service against real files and a real library to check how changes travel from a
 * mirror folder back into projects. A typical test stores the Plans project, adds a mirror so that
 * its file is exported, changes the file or the library behind the service's back, runs a scan or
 * an export, and compares projects, records and log lines. The recorded checksum of a file is what
 * ties the tests together: it tells content already read or written by the service from content
 * changed by someone else. Two tests drive the service by file system events instead of direct
 * scans.
 */
#include "LibraryManager/Services/MirrorService/MirrorService.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>
#include "ImportExport/OndrixFileExporter.h"
#include "LibraryManager/FileSystemObserver/FDFileSystemEvent.h"
#include "LibraryManager/Services/MirrorService/MirrorFiles.h"
#include "LibraryManager/Services/UIDatabase/RepositedDocument.h"
#include "Modules/Library/LibraryManager/Services/MirrorService/MirrorServiceTestSupport.h"
#include "Support/DamagedFiles.h"
#include "Support/Platform/ManualClock.h"

using namespace ondrix;
using namespace mirrortests;

namespace {

class MirrorServiceChangesTests : public MirrorServiceFixture {
protected:
    void SetUp() override {
        MirrorServiceFixture::SetUp();
        start();
    }

    // Draining lets the work started by adding the mirror finish, so that on return the projects
    // already stored have their files in the folder. Tests that edit such a file right afterwards
    // depend on it.
    std::shared_ptr<LibraryMirror> added(const char *identifier, const char *folderName, IOComponentType type) {
        auto made = mirror(identifier, folderName, type);
        service->add(made);
        drain();
        return made;
    }

    /// The project with three notes; its notes as stored.
    QList<Section> writePlans() {
        writeProject(s("D1"), s("Plans"),
                     {note(s("Week"), {s("Buy paint")}), note(s("Month"), {s("Plan trip")}), note(s("Year"), {s("Move")})});
        return sortedNotes(s("D1"));
    }

    // Notes are put in the order of their priorities, because the tests address them by index. A
    // project that does not exist gives an empty list, so callers check the size before they
    // index.
    [[nodiscard]] QList<Section> sortedNotes(const QString &identifier) const {
        QList<Section> notes = project(identifier).value_or(Document()).sections();
        std::stable_sort(notes.begin(), notes.end(), [](const Section &a, const Section &b) { return a.priority() < b.priority(); });
        return notes;
    }

    [[nodiscard]] QList<Document> allProjects() const {
        return documents(*database, std::nullopt, {}, 0, DocumentParts::all);
    }

    // The separator makes paragraph bounds visible: two paragraphs "a" and "b" give "a|b", which
    // differs from a single paragraph "ab".
    [[nodiscard]] static QString textOf(const Section &section) {
        QStringList lines;
        for (const Paragraph &paragraph : section.paragraphs())
            lines.append(paragraph.contentText().string());
        return lines.join(QLatin1Char('|'));
    }
};

} // namespace

TEST_F(MirrorServiceChangesTests, AMarkdownFileSavedByAnEditorLandsInTheSameProjectAndNotes) {
    const QList<Section> before = writePlans();
    ASSERT_EQ(before.size(), 3);
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Plans.md");
    QString text = QString::fromUtf8(fileContents(path).value_or(""));
    ASSERT_TRUE(text.contains(s("Plan trip"))) << text.toStdString();

    // The second note edited, the third removed, a new one added.
    text.replace(s("Plan trip"), s("Plan a long trip"));
    // Everything from the last heading on is cut and replaced, so Year disappears from the file
    // while whatever the export put between the notes stays in place before Fresh. The index must
    // be above 0, as a missing heading would give -1.
    const qsizetype yearStart = text.lastIndexOf(s("# Year"));
    ASSERT_GT(yearStart, 0) << text.toStdString();
    text = text.left(yearStart) + s("# Fresh\n\nNew thing\n");
    ASSERT_TRUE(saveLikeAnEditor(path, text.toUtf8()));
    scan(markdown);

    ASSERT_EQ(allProjects().size(), 1);
    const QList<Section> after = sortedNotes(s("D1"));
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after[0].identifier(), before[0].identifier());
    EXPECT_EQ(textOf(after[0]), s("Buy paint"));
    EXPECT_EQ(after[1].identifier(), before[1].identifier());
    EXPECT_EQ(textOf(after[1]), s("Plan a long trip"));
    EXPECT_EQ(after[2].identifier(), before[2].identifier());   // missing from the file: stays
    EXPECT_EQ(textOf(after[2]), s("Move"));
    EXPECT_EQ(after[3].title(), s("Fresh"));
    EXPECT_EQ(textOf(after[3]), s("New thing"));
    EXPECT_EQ(project(s("D1"))->title(), s("Plans"));

    // The file is recorded as read: the next scan reads nothing.
    EXPECT_EQ(service->cachedItems(*markdown).value(s("D1")).checksum, mirrorChecksum(text.toUtf8()));
    const CapturedLog log(orvex::Logger::Level::trace);
    scan(markdown);
    EXPECT_EQ(log.count(s("Importing ")), 0);
}

TEST_F(MirrorServiceChangesTests, AnArchiveRewrittenInPlaceKeepsItsProjectAndNoteIdentifiers) {
    const QList<Section> before = writePlans();
    const auto archive = added("M1", "Archive", IOComponentType::ondrix);
    const QString path = folder("Archive") + s("/Plans.ondrix");
    ASSERT_TRUE(QFile::exists(path));

    Document edited = *project(s("D1"));
    QList<Section> notes = edited.sections();
    // Only the second note gets a new text. The others go into the archive as they are stored, so
    // a changed identifier among them could only come from reading the archive back.
    for (Section &each : notes) {
        if (each.identifier() != before[1].identifier())
            continue;
        QList<Paragraph> paragraphs = each.paragraphs();
        paragraphs[0].setContentText(platform::AttributedString(s("Plan a long trip")));
        each.setParagraphs(paragraphs);
    }
    edited.setSections(notes);
    // The archive is written under a hidden name in the same folder and then renamed over the old
    // one. Within one file system rename() replaces the target in one step, so no scan can meet a
    // half-written Plans.ondrix.
    const QString temporary = folder("Archive") + s("/.Plans.ondrix.tmp");
    OndrixFileExporter exporter;
    exporter.exportSource(ExportSource::document(RepositedDocument{edited, nullptr}),
                          ExportDestination::file(QUrl::fromLocalFile(temporary)));
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
    scan(archive);

    ASSERT_EQ(allProjects().size(), 1);
    const QList<Section> after = sortedNotes(s("D1"));
    ASSERT_EQ(after.size(), 3);
    for (qsizetype index = 0; index < 3; ++index)
        EXPECT_EQ(after[index].identifier(), before[index].identifier());
    EXPECT_EQ(textOf(after[1]), s("Plan a long trip"));
}

TEST_F(MirrorServiceChangesTests, AnArchiveOfAProjectDeletedUnseenBecomesANewProject) {
    writePlans();
    const auto archive = added("M1", "Archive", IOComponentType::ondrix);
    const QString path = folder("Archive") + s("/Plans.ondrix");
    Document edited = *project(s("D1"));
    edited.setTitle(s("Plans revised"));
    // The project is deleted in the database without a call to processDeletion, so the service
    // still has an ordinary record that ties the file to D1. The edited copy was taken beforehand,
    // since the project can no longer be loaded afterwards.
    database->performAndWaitThrowingError([&] { deleteValue(*database, *project(s("D1"))); });
    database->save(SaveContext());

    const QString temporary = folder("Archive") + s("/.Plans.ondrix.tmp");
    OndrixFileExporter exporter;
    exporter.exportSource(ExportSource::document(RepositedDocument{edited, nullptr}),
                          ExportDestination::file(QUrl::fromLocalFile(temporary)));
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
    scan(archive);

    const QList<Document> projects = allProjects();
    ASSERT_EQ(projects.size(), 1);
    // The archive still carries the identifier D1, but the project must not return under it. The
    // record moves along: the entry for D1 goes, and the new project's entry points to the same
    // file.
    EXPECT_NE(projects[0].identifier(), s("D1"));
    EXPECT_EQ(projects[0].title(), s("Plans revised"));
    EXPECT_EQ(projects[0].sections().size(), 3);
    const auto records = service->cachedItems(*archive);
    EXPECT_FALSE(records.contains(s("D1")));
    EXPECT_EQ(records.value(projects[0].identifier()).url.fileName(), s("Plans.ondrix"));
}

TEST_F(MirrorServiceChangesTests, OnlyRegularFilesTheFormatReadsAreConsidered) {
    added("M1", "Mirror", IOComponentType::markdown);
    const QString mirrorFolder = folder("Mirror");
    const QString outside = folder("Outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_FALSE(testsupport::writtenFile(outside + s("/Secret.md"), "# Secret\n\nkeep out\n").isEmpty());
    const QByteArray note("# Stray\n\nText\n");
    // Each file holds valid Markdown, so the name alone must keep it out. The names cover hidden
    // files, editor backups and lock files, another extension and no extension.
    for (const char *name : {".hidden.md", "Stray.md~", "#Stray.md#", "~$Stray.md", "Stray.png", "4913"})
        ASSERT_FALSE(testsupport::writtenFile(mirrorFolder + s("/") + s(name), note).isEmpty()) << name;
    ASSERT_TRUE(QDir().mkpath(mirrorFolder + s("/.git")));
    ASSERT_FALSE(testsupport::writtenFile(mirrorFolder + s("/.git/Inside.md"), note).isEmpty());
    // The links and the pipe have names the format would accept, so only the kind of file can rule
    // them out. Following a link would bring in text from outside the mirror folder, and opening a
    // pipe for reading blocks until somebody writes to it, which would hang the scan.
    ASSERT_EQ(::symlink(QFile::encodeName(outside + s("/Secret.md")).constData(),
                        QFile::encodeName(mirrorFolder + s("/Link.md")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(mirrorFolder + s("/Linked folder")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(mirrorFolder + s("/Pipe.md")).constData(), 0600), 0);

    scan(mirror("M1", "Mirror", IOComponentType::markdown));
    EXPECT_TRUE(allProjects().isEmpty());
    // The export side counts too: a file outside the folder must not be written through the link.
    EXPECT_EQ(fileContents(outside + s("/Secret.md")), QByteArray("# Secret\n\nkeep out\n"));

    // A file in a real subfolder is read.
    ASSERT_TRUE(QDir().mkpath(mirrorFolder + s("/Sub")));
    ASSERT_FALSE(testsupport::writtenFile(mirrorFolder + s("/Sub/Ideas.md"), note).isEmpty());
    scan(mirror("M1", "Mirror", IOComponentType::markdown));
    ASSERT_EQ(allProjects().size(), 1);
    // The title comes from the file name, Ideas, and not from the heading "# Stray" inside the
    // file.
    EXPECT_EQ(allProjects()[0].title(), s("Ideas"));
}

TEST_F(MirrorServiceChangesTests, FilesThatAreNotTextOrNotTheFormatWriteNothingAndAreLogged) {
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const auto archive = added("M2", "Archive", IOComponentType::ondrix);
    ASSERT_FALSE(testsupport::writtenFile(folder("Mirror") + s("/Binary.md"), QByteArray("# T\n\n\xff\xfe\xc3\x28 bad\n")).isEmpty());
    ASSERT_FALSE(testsupport::writtenFile(folder("Archive") + s("/Broken.ondrix"), QByteArray("PK\x03\x04 not really")).isEmpty());
    // Both files have the right extension, so they pass the choice by name and fail only when they
    // are read. The count of 2 is one line for each file. Neither may leave a record, as a record
    // ties a file to a project and no project was made.
    const CapturedLog log;
    scan(markdown);
    scan(archive);
    EXPECT_TRUE(allProjects().isEmpty());
    EXPECT_EQ(log.count(s("Failed to import document at ")), 2) << log.text().toStdString();
    EXPECT_TRUE(service->cachedItems(*markdown).isEmpty());
    EXPECT_TRUE(service->cachedItems(*archive).isEmpty());
}

TEST_F(MirrorServiceChangesTests, ANewFileBecomesAProjectOnceAndACopyNeverOverwritesItsOriginal) {
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    ASSERT_FALSE(testsupport::writtenFile(folder("Mirror") + s("/Ideas.md"), "# Idea\n\nText\n").isEmpty());
    scan(markdown);
    // The second scan finds the file on record under the project made by the first. Without that
    // record each scan would make another project from it.
    scan(markdown);
    ASSERT_EQ(allProjects().size(), 1);
    const QString ideas = allProjects()[0].identifier();
    EXPECT_EQ(service->cachedItems(*markdown).value(ideas).url.fileName(), s("Ideas.md"));

    // A copy of a mirrored archive carries its project's identifiers.
    writePlans();
    const auto archive = added("M2", "Archive", IOComponentType::ondrix);
    // The copy names D1 inside, although D1 already has a file of its own in this mirror. It has
    // to become a project with its own identity, which gives three: Ideas, Plans and the copy. D1
    // keeping exactly 3 notes shows that the copy was not merged into it.
    ASSERT_TRUE(QFile::copy(folder("Archive") + s("/Plans.ondrix"), folder("Archive") + s("/Plans copy.ondrix")));
    scan(archive);
    const QList<Document> projects = allProjects();
    ASSERT_EQ(projects.size(), 3);
    EXPECT_EQ(sortedNotes(s("D1")).size(), 3);
}

TEST_F(MirrorServiceChangesTests, ADeletedProjectComesBackFromItsFileOnlyWhenTheFileIsEdited) {
    writePlans();
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Plans.md");
    database->performAndWaitThrowingError([&] { deleteValue(*database, *project(s("D1"))); });
    database->save(SaveContext());
    ASSERT_FALSE(project(s("D1")));
    // This time the service is told of the deletion. The file's content has not changed since, so
    // the next scan must not take it for a new file and bring the project back.
    EXPECT_FALSE(processDeletion(s("D1")));

    scan(markdown);
    EXPECT_TRUE(allProjects().isEmpty());

    QByteArray text = fileContents(path).value_or("");
    text.replace("Plan trip", "Plan a long trip");
    ASSERT_TRUE(saveLikeAnEditor(path, text));
    scan(markdown);
    const QList<Document> projects = allProjects();
    ASSERT_EQ(projects.size(), 1);
    // An edit counts as new content, so the file gives a project again, but under a fresh
    // identifier. The record of D1 must go at the same time, or one file would be on record for
    // both the deleted project and the new one.
    EXPECT_NE(projects[0].identifier(), s("D1"));
    EXPECT_EQ(projects[0].title(), s("Plans"));
    const auto records = service->cachedItems(*markdown);
    EXPECT_FALSE(records.contains(s("D1")));
    EXPECT_EQ(records.value(projects[0].identifier()).url.fileName(), s("Plans.md"));

    // A deleted project whose file is gone too leaves no record behind.
    EXPECT_FALSE(processDeletion(projects[0].identifier()));
    ASSERT_TRUE(QFile::remove(path));
    scan(markdown);
    EXPECT_TRUE(service->cachedItems(*markdown).isEmpty());
}

TEST_F(MirrorServiceChangesTests, AnEditWhoseSaveFailsIsReadAgainByTheNextScan) {
    const QList<Section> before = writePlans();
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Plans.md");
    const QString exportedChecksum = service->cachedItems(*markdown).value(s("D1")).checksum;
    QByteArray text = fileContents(path).value_or("");
    text.replace("Plan trip", "Plan a long trip");
    ASSERT_TRUE(saveLikeAnEditor(path, text));

    // While saves fail, the scan reads the edit but cannot store it. Recording the new checksum
    // anyway would make the file look already read, and the edit would never reach the project.
    // The checksum of the export therefore has to stay.
    savesFail->store(true);
    {
        const CapturedLog log;
        scan(markdown);
        EXPECT_TRUE(log.text().contains(s("Failed to save externally changed and reimported document at "))) << log.text().toStdString();
    }
    savesFail->store(false);
    EXPECT_EQ(service->cachedItems(*markdown).value(s("D1")).checksum, exportedChecksum);
    // Reopening checks the stored record and not just the one in memory. The checksum is compared
    // directly after the start, before the queues are drained and the file is read again.
    close();
    open();
    start();
    EXPECT_EQ(service->cachedItems(*markdown).value(s("D1")).checksum, exportedChecksum);

    // The start's scan reads the file again, and this time it is saved.
    drain();
    drain();
    EXPECT_EQ(service->cachedItems(*markdown).value(s("D1")).checksum, mirrorChecksum(text));
    const QList<Section> after = sortedNotes(s("D1"));
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[1].identifier(), before[1].identifier());
    EXPECT_EQ(textOf(after[1]), s("Plan a long trip"));
}

TEST_F(MirrorServiceChangesTests, ABurstOfEventsGivesOneScanAndOnlyTheMirrorFolderCounts) {
    auto clock = std::make_shared<platform::ManualClock>();
    // The clock is replaced before any event arrives, so the waiting times below pass only when
    // the test advances them and no real time is spent.
    service->updateQueue()->setClock(clock);
    added("M1", "Mirror", IOComponentType::markdown);
    const FDFileSystemEvent event(folder("Mirror"), platform::Date::now(), 1, 0);
    // The empty synchronous block goes through the queue after the clock has moved, so work that
    // came due has run before the log is counted.
    const auto settle = [&](std::chrono::milliseconds by) {
        clock->advance(by);
        service->updateQueue()->sync([] {});
    };
    const CapturedLog log(orvex::Logger::Level::trace);
    const QString scanLine = s("Scanning for changes for mirror M1");

    // Events fall at 0, 500 and 1000 ms and each one starts the wait anew. At 1500 ms the last is
    // only 500 ms old and nothing has run; at 2100 ms it is 1100 ms old and one scan has. The
    // three events together cost a single scan.
    for (int index = 0; index < 3; ++index) {
        service->mirrorDidChange(event);
        settle(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(log.count(scanLine), 0);
    settle(std::chrono::milliseconds(600));
    EXPECT_EQ(log.count(scanLine), 1);

    // Events that never stop still give a scan within 30 seconds of the first.
    for (int index = 0; index < 59; ++index) {
        service->mirrorDidChange(event);
        settle(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(log.count(scanLine), 1);
    service->mirrorDidChange(event);
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(log.count(scanLine), 2);

    // A subfolder, or any other folder, starts nothing; a hidden folder
    // inside a mirror is not even worth a line.
    service->mirrorDidChange(FDFileSystemEvent(folder("Mirror") + s("/Sub"), platform::Date::now(), 2, 0));
    service->mirrorDidChange(FDFileSystemEvent(folder("Elsewhere"), platform::Date::now(), 3, 0));
    service->mirrorDidChange(FDFileSystemEvent(folder("Mirror") + s("/.mirror-1/x"), platform::Date::now(), 4, 0));
    // 31 seconds is longer than both the quiet time and the 30 second limit, so a scan wrongly put
    // on the queue would have shown up by now. The count of 2 stands for Sub and Elsewhere,
    // without the hidden folder.
    settle(std::chrono::seconds(31));
    EXPECT_EQ(log.count(scanLine), 2);
    EXPECT_EQ(log.count(s(" cannot be mapped to a configured mirror, ignoring...")), 2);

    // Nothing counts while the service is not started.
    manager->suspend();
    service->mirrorDidChange(event);
    settle(std::chrono::seconds(31));
    EXPECT_EQ(log.count(scanLine), 2);
    manager->unsuspend();
}

TEST_F(MirrorServiceChangesTests, AnEditSeenByTheFileObserverReachesTheProject) {
    const QList<Section> before = writePlans();
    added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Plans.md");
    QByteArray text = fileContents(path).value_or("");
    text.replace("Buy paint", "Buy blue paint");
    ASSERT_TRUE(saveLikeAnEditor(path, text));
    const CapturedLog log(orvex::Logger::Level::trace);
    // No scan is called here; the change has to arrive through the observer, so the main queue
    // runs until the text appears or 20 seconds pass. value(0) gives a default section when there
    // are no notes, which keeps the condition valid at any moment.
    EXPECT_TRUE(platform::DispatchQueue::main()->runUntil(
        [&] { return textOf(sortedNotes(s("D1")).value(0)) == s("Buy blue paint"); }, std::chrono::seconds(20)));
    EXPECT_EQ(sortedNotes(s("D1")).value(0).identifier(), before[0].identifier());
    // The service's own writes are seen too, and cause no complaint.
    const QString scanLine = s("Scanning for changes for mirror M1");
    // Counted before the export, so that the wait below ends only with a scan that came after it.
    // That scan must recognise the service's own file by its checksum: the number of imports stays
    // at 1, the one made for the outside edit.
    const int scans = log.count(scanLine);
    EXPECT_FALSE(processUpdate(s("D1")));
    EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return log.count(scanLine) > scans; }, std::chrono::seconds(20)));
    drain();
    EXPECT_FALSE(log.text().contains(s("cannot be mapped"))) << log.text().toStdString();
    EXPECT_EQ(log.count(s("Importing ")), 1);
}

// The mirror folder is another program's too: a file edited there (as sed
// does, in place) while another note of the project changed in the library
// is read back before the export writes the project again, and both edits
// stay, in the library and in the file.
TEST_F(MirrorServiceChangesTests, AnEditNotYetReadBackIsReadBeforeTheNextExport) {
    const QList<Section> before = writePlans();
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Plans.md");
    QByteArray text = fileContents(path).value_or("");
    ASSERT_TRUE(text.contains("Plan trip")) << text.toStdString();
    text.replace("Plan trip", "Plan a long trip");
    ASSERT_FALSE(testsupport::writtenFile(path, text).isEmpty());

    // From here on file and library have each changed a different note since the last export: the
    // file has the new Month, the library will have the new Week. Writing the project out first
    // would overwrite Month, and taking the file whole would put the old Week back.
    Document edited = *project(s("D1"));
    QList<Section> notes = edited.sections();
    for (Section &each : notes) {
        if (each.identifier() != before[0].identifier())
            continue;
        QList<Paragraph> paragraphs = each.paragraphs();
        paragraphs[0].setContentText(platform::AttributedString(s("Buy blue paint")));
        each.setParagraphs(paragraphs);
    }
    edited.setSections(notes);
    ondrix::update(*database, edited);
    database->save(SaveContext());
    EXPECT_EQ(processUpdate(s("D1")), nullptr);

    const QList<Section> after = sortedNotes(s("D1"));
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(textOf(after[0]), s("Buy blue paint"));
    EXPECT_EQ(after[1].identifier(), before[1].identifier());
    EXPECT_EQ(textOf(after[1]), s("Plan a long trip"));
    EXPECT_EQ(textOf(after[2]), s("Move"));
    const QByteArray written = fileContents(path).value_or("");
    EXPECT_TRUE(written.contains("Plan a long trip")) << written.toStdString();
    EXPECT_TRUE(written.contains("Buy blue paint")) << written.toStdString();
    // The record must match the merged file, which equals neither the outside edit nor the earlier
    // export. Otherwise the next scan would read the service's own output as a change.
    EXPECT_EQ(service->cachedItems(*markdown).value(s("D1")).checksum, mirrorChecksum(written));
}

// A new file's notes keep the file's order, and the export that follows
// writes them in that order again.
TEST_F(MirrorServiceChangesTests, ANewFilesNotesKeepTheFilesOrder) {
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Ideas.md");
    // The titles are out of alphabetical order, so sorting by title at any step would show.
    const QByteArray text = "# Pears\n\nOne\n\n---\n\n# Apples\n\nTwo\n\n---\n\n# Figs\n\nThree\n\n---\n\n"
                            "# Dates\n\nFour\n\n---\n\n# Bananas\n\nFive\n";
    ASSERT_FALSE(testsupport::writtenFile(path, text).isEmpty());
    scan(markdown);
    const QList<Document> projects = allProjects();
    ASSERT_EQ(projects.size(), 1);
    const QList<Section> notes = sortedNotes(projects.first().identifier());
    QStringList titles;
    QSet<float> priorities;
    for (const Section &each : notes) {
        titles.append(each.title());
        priorities.insert(each.priority());
    }
    EXPECT_EQ(titles, (QStringList{s("Pears"), s("Apples"), s("Figs"), s("Dates"), s("Bananas")}));
    // Five different priorities are required because equal ones leave the order of the notes
    // undecided. sortedNotes uses a stable sort and could hide such a tie by keeping the order in
    // which the notes were loaded.
    EXPECT_EQ(priorities.size(), 5);

    EXPECT_EQ(processUpdate(projects.first().identifier()), nullptr);
    const QString written = QString::fromUtf8(fileContents(path).value_or(""));
    // Starting at -1 lets the first heading stand at index 0. A title that is missing gives -1 as
    // well, which is not greater than any earlier index, so the same check catches it.
    qsizetype previous = -1;
    for (const QString &title : std::as_const(titles)) {
        const qsizetype at = written.indexOf(s("# ") + title);
        EXPECT_GT(at, previous) << title.toStdString() << "\n" << written.toStdString();
        previous = at;
    }
}

// A note of more paragraphs than one save takes goes in over several saves,
// in slices of its paragraphs. Every paragraph must land once, in the
// file's order, in one note; an edit of the file reads back into that note.
TEST_F(MirrorServiceChangesTests, ANoteLargerThanOneSaveLandsWholeAndInOrderAndTakesEdits) {
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Long.md");
    constexpr int lineCount = 12'001;
    // Line numbers run from 0, so -1 gives the file without an edit. The short note after the long
    // one shows whether paragraphs spill over into the next note.
    const auto fileText = [&](int editedLine) {
        QByteArray text = "# Long\n\n";
        for (int line = 0; line < lineCount; ++line)
            text += (line == editedLine ? "Edited line " : "Line ") + QByteArray::number(line) + "\n\n";
        return text + "---\n\n# Short\n\nLast\n";
    };
    // An ASSERT inside a lambda leaves only the lambda, so the test itself goes on after a failure
    // here. It still spares the log thousands of follow-up messages, because the loop stops at the
    // first wrong line.
    const auto expectLines = [&](int editedLine) {
        const QList<Document> projects = allProjects();
        ASSERT_EQ(projects.size(), 1);
        const QList<Section> notes = sortedNotes(projects.first().identifier());
        ASSERT_EQ(notes.size(), 2);
        EXPECT_EQ(notes.at(0).title(), s("Long"));
        EXPECT_EQ(textOf(notes.at(1)), s("Last"));
        QList<Paragraph> paragraphs = notes.at(0).paragraphs();
        std::stable_sort(paragraphs.begin(), paragraphs.end(),
                         [](const Paragraph &a, const Paragraph &b) { return a.priority() < b.priority(); });
        ASSERT_EQ(paragraphs.size(), lineCount);
        // Texts in the right order do not rule out a shared identifier. The set shrinks if two
        // slices gave out the same one, so its size must equal the number of lines.
        QSet<QString> identifiers;
        for (int line = 0; line < lineCount; ++line) {
            const QString expected = (line == editedLine ? s("Edited line %1") : s("Line %1")).arg(line);
            ASSERT_EQ(paragraphs.at(line).contentText().string(), expected) << "paragraph " << line;
            identifiers.insert(paragraphs.at(line).identifier());
        }
        EXPECT_EQ(identifiers.size(), lineCount);
    };
    ASSERT_FALSE(testsupport::writtenFile(path, fileText(-1)).isEmpty());
    scan(markdown);
    expectLines(-1);
    const QString project = allProjects().first().identifier();

    // Edited outside, past the first slice.
    ASSERT_FALSE(testsupport::writtenFile(path, fileText(7'000)).isEmpty());
    scan(markdown);
    expectLines(7'000);
    // The same identifier shows that the edit was read into the existing project. The count of 1
    // in expectLines would also hold if the project had been replaced by a new one.
    EXPECT_EQ(allProjects().first().identifier(), project);
}

// A folder made at a project's file name is another program's: the project
// goes on being written, under the next free name.
TEST_F(MirrorServiceChangesTests, AFolderTakingAProjectsFileNameMovesTheProjectToTheNextFreeName) {
    writePlans();
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Plans.md");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    // The first round has to leave the folder alone and move the project to "Plans 2.md". The
    // second shows that the new name lasts: the record already points there, so the project must
    // not go on to another name while the folder is still in the way.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(processUpdate(s("D1")), nullptr);
        EXPECT_TRUE(QFileInfo(path).isDir());
        const QString moved = folder("Mirror") + s("/Plans 2.md");
        EXPECT_TRUE(fileContents(moved).value_or("").contains("Plan trip"));
        EXPECT_EQ(service->cachedItems(*markdown).value(s("D1")).url, mirrorFileURL(moved));
    }
}

// A file the format cannot read is reported once for each version of it,
// not at every scan.
TEST_F(MirrorServiceChangesTests, AnUnreadableFileIsReportedOncePerChange) {
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Binary.md");
    ASSERT_FALSE(testsupport::writtenFile(path, QByteArray("# T\n\n\xff\xfe\xc3\x28 bad\n")).isEmpty());
    // Each version of the file is scanned twice, and only the first scan may log it. The second
    // version is just as unreadable but has other bytes, so it counts as a change and is reported
    // once more, which makes 2 in all. A failed version must not block the mended one.
    const CapturedLog log;
    scan(markdown);
    scan(markdown);
    EXPECT_EQ(log.count(s("Failed to import document at ")), 1) << log.text().toStdString();
    ASSERT_FALSE(testsupport::writtenFile(path, QByteArray("# T\n\n\xff\xfe\xc3\x28 worse\n")).isEmpty());
    scan(markdown);
    scan(markdown);
    EXPECT_EQ(log.count(s("Failed to import document at ")), 2) << log.text().toStdString();
    // Mended, it is read at once.
    ASSERT_FALSE(testsupport::writtenFile(path, QByteArray("# T\n\nfine\n")).isEmpty());
    scan(markdown);
    EXPECT_EQ(allProjects().size(), 1);
}

// The mirror's records only say which file is whose: lost or damaged, the
// library still opens, says so once, and each project takes up its own file
// again, reading back what was edited there meanwhile, instead of the file
// coming back as a second project.
TEST_F(MirrorServiceChangesTests, LostOrDamagedRecordsAreMadeAgainFromTheProjectsFiles) {
    const QList<Section> before = writePlans();
    const auto markdown = added("M1", "Mirror", IOComponentType::markdown);
    const QString path = folder("Mirror") + s("/Plans.md");
    // A deleted file and one of zero bytes count as missing records, not as damage: SQLite opens
    // an empty file as a new, empty database. Only the last two cases leave content that cannot be
    // read as a database, and each case expects exactly one of the two log messages.
    const struct {
        const char *name;
        std::function<bool(const QString &)> damage;
        bool reportsDamage;
    } cases[] = {
        {"deleted", [](const QString &file) { return QFile::remove(file); }, false},
        {"zero bytes", [](const QString &file) { return QFile::resize(file, 0); }, false},
        {"garbage header", [](const QString &file) { return testsupport::overwriteFileStart(file); }, true},
        {"damaged page", testsupport::overwriteSecondSQLitePage, true},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The path is asked for while the service is still open. The damage is done after closing,
        // so that no open connection can write its pages back over it.
        const QString manifest = service->manifestURL().toLocalFile();
        close();
        ASSERT_TRUE(c.damage(manifest));
        // Edited while the library was closed.
        const QString text = QStringLiteral("Plan trip %1").arg(++round);
        QString content = QString::fromUtf8(fileContents(path).value_or(""));
        ASSERT_TRUE(content.contains(s("Plan trip"))) << content.toStdString();
        content.replace(QRegularExpression(s("Plan trip[ 0-9]*")), text);
        ASSERT_FALSE(testsupport::writtenFile(path, content.toUtf8()).isEmpty());
        // Capturing starts before the library opens, since the loss of the records can be noticed
        // from that moment on.
        const CapturedLog log(orvex::Logger::Level::warning);
        open();
        start();
        drain();
        drain();
        EXPECT_EQ(allProjects().size(), 1);
        // Without its record the project might be exported under a fresh name, leaving "Plans
        // 2.md" beside the old file. One project and one file together show that the two found
        // each other again.
        EXPECT_EQ(QDir(folder("Mirror")).entryList(QDir::Files), QStringList{s("Plans.md")});
        EXPECT_EQ(service->cachedItems(*markdown).value(s("D1")).url, mirrorFileURL(path));
        const QList<Section> after = sortedNotes(s("D1"));
        ASSERT_EQ(after.size(), 3);
        EXPECT_EQ(after[1].identifier(), before[1].identifier());
        EXPECT_EQ(textOf(after[1]), text);
        EXPECT_EQ(log.count(s("is damaged")), c.reportsDamage ? 1 : 0) << log.text().toStdString();
        EXPECT_EQ(log.count(s("are missing")), c.reportsDamage ? 0 : 1) << log.text().toStdString();
    }
}
