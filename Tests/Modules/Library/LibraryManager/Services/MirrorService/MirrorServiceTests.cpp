/*
 * Exercises a mirror service end to end: projects are written, mirrors are listed, and the
 * exported files, the configuration file and the log are then checked. The fixture supplies the
 * service, its manager and a scratch folder, and the tests share its helpers to open, start, drain
 * and close them. Export work has to be drained before the disk is inspected, because the files
 * are not promised any earlier. Closing and reopening shows what survives in the configuration and
 * the manifest.
 */
#include "LibraryManager/Services/MirrorService/MirrorService.h"

#include <QDir>
#include <atomic>
#include <thread>
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Services/MirrorService/MirrorConfiguration.h"
#include "LibraryManager/FileSystemObserver/FDFileSystemEvent.h"
#include "Modules/Library/LibraryManager/Services/MirrorService/MirrorServiceTestSupport.h"

using namespace ondrix;
using namespace mirrortests;

namespace {

// Keeps the order of the list, so comparing the result also checks the order of the mirrors.
QStringList identifiers(const MirrorService::MirrorList &mirrors) {
    QStringList list;
    for (const auto &mirror : mirrors)
        list.append(mirror->identifier());
    return list;
}

class MirrorServiceTests : public MirrorServiceFixture {
protected:
    // Reads the file again instead of asking the service, so it shows what was really persisted. A
    // failed read gives a one-entry list, which keeps it from passing for an empty configuration.
    [[nodiscard]] QStringList configured() const {
        const auto read = readMirrorConfiguration(service->configurationURL());
        return read ? identifiers(*read) : QStringList{s("<unreadable>")};
    }
};

class MirrorServiceThreadTests : public MirrorServiceFixture {};

} // namespace

TEST(MirrorServiceRegistryTests, TheStandardTableMakesTheServiceButNoListNamesItByDefault) {
    EXPECT_TRUE(LibraryComponentRegistry::standard().serviceFactory(LibraryServiceType::mirrorService));
    EXPECT_FALSE(LibraryManager::defaultServices().contains(LibraryServiceType::mirrorService));
}

TEST_F(MirrorServiceTests, AddSkipsConflictsAndMirrorsWithoutAFolder) {
    start();
    EXPECT_FALSE(service->isEnabled());
    service->add(mirror("M1", "One", IOComponentType::markdown));
    EXPECT_TRUE(service->isEnabled());

    // Has an identifier and a format but no URL, so the missing folder is the only reason left to
    // refuse it.
    auto noFolder = std::make_shared<LibraryMirror>();
    noFolder->setIdentifier(s("M4"));
    noFolder->setLibraryComponentType(IOComponentType::markdown);
    // The cases run in order against one service that already lists M1. The first clashes by
    // identifier although folder and format differ, the second by folder and format together. The
    // third shares only the folder, so it is accepted and the list grows from one entry to two.
    const struct {
        std::shared_ptr<LibraryMirror> candidate;
        bool accepted;
        const char *message;
    } cases[] = {
        {mirror("M1", "Elsewhere", IOComponentType::ondrix), false, "already configured"},
        {mirror("M2", "One", IOComponentType::markdown), false, "already configured"},
        {mirror("M3", "One", IOComponentType::ondrix), true, nullptr},
        {noFolder, false, "has not configured a URL"},
    };
    for (const auto &c : cases) {
        const CapturedLog log;
        const QStringList before = identifiers(service->mirrors());
        service->add(c.candidate);
        const QStringList after = identifiers(service->mirrors());
        // Finding the identifier is not enough: the rejected M1 candidate is found too, since the
        // first M1 is still listed. Only a longer list proves that the candidate itself went in.
        EXPECT_EQ(after.contains(c.candidate->identifier()) && after.size() > before.size(), c.accepted)
            << c.candidate->debugDescription().toStdString();
        if (c.message) {
            EXPECT_TRUE(log.text().contains(s(c.message))) << log.text().toStdString();
        }
    }
    EXPECT_EQ(identifiers(service->mirrors()), (QStringList{s("M1"), s("M3")}));
    EXPECT_EQ(configured(), (QStringList{s("M1"), s("M3")}));
    EXPECT_TRUE(QFileInfo(folder("One")).isDir());
}

TEST_F(MirrorServiceTests, AFolderThatCannotBeMadeFailsTheAddButTheMirrorStays) {
    start();
    // A regular file stands where a parent directory is needed, so creating the folder below it
    // must fail.
    ASSERT_FALSE(testsupport::writtenFile(folder("plain file"), "x").isEmpty());
    auto blocked = std::make_shared<LibraryMirror>(s("M1"), s("x"), QUrl::fromLocalFile(folder("plain file") + s("/inside")),
                                                   IOComponentType::markdown, std::nullopt);
    // The exception does not undo the listing: the mirror is in memory and in the configuration
    // afterwards, so a caller must not read a throw as a refusal.
    EXPECT_ANY_THROW(service->add(blocked));
    EXPECT_EQ(identifiers(service->mirrors()), QStringList{s("M1")});
    EXPECT_EQ(configured(), QStringList{s("M1")});
}

TEST_F(MirrorServiceTests, RemoveTakesOnlyAnEqualMirrorAndDeletesOnlyRecordedFiles) {
    start();
    writeProject(s("D1"), s("First"), {note(s("Note"), {s("text")})});
    const auto listed = mirror("M1", "One", IOComponentType::markdown);
    service->add(listed);
    drain();
    writeProject(s("D2"), s("Second"), {note(s("Note"), {s("text")})});
    // The result is an error pointer, so false means that the update succeeded. D2 was written
    // after the drain and reaches the mirror through this call.
    EXPECT_FALSE(processUpdate(s("D2")));
    ASSERT_TRUE(QFile::exists(folder("One") + s("/First.md")));
    // Second.md was exported and then changed from outside, while Foreign.md was never exported.
    // Both have to outlive a removal that deletes files; only the untouched First.md may go.
    ASSERT_TRUE(saveLikeAnEditor(folder("One") + s("/Second.md"), "edited outside"));
    ASSERT_FALSE(testsupport::writtenFile(folder("One") + s("/Foreign.md"), "mine").isEmpty());

    // Another object with the identifier but another label is not the mirror.
    {
        const CapturedLog log;
        auto other = mirror("M1", "One", IOComponentType::markdown);
        other->setLabel(s("Renamed"));
        service->remove(other, true);
        EXPECT_TRUE(log.text().contains(s("LibraryMirror not configured for use with the MirrorService, skipping removal... ")));
        EXPECT_EQ(identifiers(service->mirrors()), QStringList{s("M1")});
    }
    // The listed object itself is, whatever was changed through it.
    listed->setLabel(s("Renamed"));
    service->remove(listed, true);
    EXPECT_TRUE(service->mirrors().isEmpty());
    EXPECT_TRUE(configured().isEmpty());
    EXPECT_FALSE(QFile::exists(folder("One") + s("/First.md")));
    EXPECT_TRUE(QFile::exists(folder("One") + s("/Foreign.md")));
    EXPECT_EQ(fileContents(folder("One") + s("/Second.md")), QByteArray("edited outside"));
    EXPECT_TRUE(QFileInfo(folder("One")).isDir());
    // The export records go together with the mirror, not just its list entry.
    EXPECT_TRUE(service->cachedItems(*listed).isEmpty());
}

TEST_F(MirrorServiceTests, ConfiguredMirrorsWithoutFolderOrFormatAreNeverStarted) {
    writeProject(s("D1"), s("First"), {note(s("Note"), {s("text")})});
    auto withoutFormat = std::make_shared<LibraryMirror>();
    withoutFormat->setIdentifier(s("M1"));
    withoutFormat->setUrl(QUrl::fromLocalFile(folder("NoFormat")));
    // Going through the dictionary allows the format to be given as a raw number instead of an
    // enum constant.
    auto unknownFormat = std::make_shared<LibraryMirror>(
        LibraryMirror::withPropertyDictionary({{s("identifier"), s("M2")},
                                               {s("url"), QUrl::fromLocalFile(folder("Unknown")).toString()},
                                               {s("libraryComponentType"), qint64(25)}}));
    auto noFolder = std::make_shared<LibraryMirror>();
    noFolder->setIdentifier(s("M3"));
    noFolder->setLibraryComponentType(IOComponentType::markdown);
    auto remote = std::make_shared<LibraryMirror>(s("M4"), s("Web"), QUrl(s("https://example.org/notes")),
                                                  IOComponentType::markdown, std::nullopt);
    // Writes the file directly because add() refuses a mirror without a folder. Closing and
    // reopening then makes the service load these entries as its own configuration.
    ASSERT_TRUE(writeMirrorConfiguration(service->configurationURL(), {withoutFormat, unknownFormat, noFolder, remote}));
    close();
    open();
    // Entries that cannot run are still listed after loading, in file order, and they do not keep
    // the manager from reaching the started state below.
    EXPECT_EQ(identifiers(service->mirrors()), (QStringList{s("M1"), s("M2"), s("M3"), s("M4")}));
    start();
    drain();
    EXPECT_EQ(manager->state(), LibraryComponentState::started);
    EXPECT_FALSE(QFileInfo::exists(folder("NoFormat")));
    EXPECT_FALSE(QFileInfo::exists(folder("Unknown")));
}

TEST_F(MirrorServiceTests, LifecycleStepsKeepTheirOrder) {
    EXPECT_EQ(service->state(), LibraryComponentState::setUp);
    // The fixture has already set the service up, so a second call is out of order and throws.
    EXPECT_THROW(service->setup(), LibraryComponentStateError);
    service->waitUntilFinished();   // before the start: nothing to wait for
    writeProject(s("D1"), s("First"), {note(s("Note"), {s("text")})});
    service->setMirrors({mirror("M1", "One", IOComponentType::markdown)});
    EXPECT_FALSE(QFileInfo::exists(folder("One")));   // assigning the list prepares nothing
    // Starting with true leaves the service suspended instead of started.
    start(true);
    EXPECT_EQ(service->state(), LibraryComponentState::suspended);
    drain();
    // A suspended service still prepared its mirrors and exported.
    EXPECT_TRUE(QFile::exists(folder("One") + s("/First.md")));
    manager->unsuspend();
    EXPECT_EQ(service->state(), LibraryComponentState::started);
    manager->waitUntilFinished();
    manager->tearDown();
    EXPECT_EQ(service->state(), LibraryComponentState::tornDown);
    // The manager has already torn the service down, so doing it again directly is a state error.
    EXPECT_THROW(service->tearDown(), LibraryComponentStateError);
    // Without a manifest the bookkeeping reports its error.
    const platform::ErrorPointer error = processUpdate(s("D1"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->description().contains(s("No manifest in scheduled update"))) << error->description().toStdString();
}

TEST_F(MirrorServiceTests, StartExportsOnlyProjectsTheMirrorHasNoRecordOf) {
    writeProject(s("D1"), s("First"), {note(s("Note"), {s("one")})});
    start();
    const auto listed = mirror("M1", "One", IOComponentType::markdown);
    service->add(listed);
    drain();
    // Removes the file but not the record of D1, so that disk and records disagree when the
    // service starts again.
    ASSERT_TRUE(QFile::remove(folder("One") + s("/First.md")));
    // No update is processed for D2, so the mirror has no record of it when the service is closed.
    writeProject(s("D2"), s("Second"), {note(s("Note"), {s("two")})});
    close();
    open();
    // The records come back from the manifest.
    EXPECT_EQ(service->cachedItems(*listed).keys(), QStringList{s("D1")});
    start();
    drain();
    // The record decides, not the disk: D1 is still recorded, so its missing file is not exported
    // again, while the unrecorded D2 is.
    EXPECT_FALSE(QFile::exists(folder("One") + s("/First.md")));
    EXPECT_TRUE(QFile::exists(folder("One") + s("/Second.md")));
}

TEST_F(MirrorServiceThreadTests, MirrorListAndStateCanBeUsedFromSeveralThreads) {
    start();
    const CapturedLog quiet(orvex::Logger::Level::error);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        // The round limit ends the loop even if the flag is never set, and the flag ends it early
        // once the writer is done.
        for (int round = 0; round < 200 && !stop.load(); ++round) {
            // Iterates over a local list, so the other thread can add and remove mirrors without
            // disturbing the loop.
            const MirrorService::MirrorList listed = service->mirrors();
            for (const auto &each : listed)
                (void)each->identifier();
            // The event names the folder of the mirror that the main thread keeps adding and
            // removing, so it may arrive with or without a mirror listed for it.
            service->mirrorDidChange(FDFileSystemEvent(folder("Busy"), platform::Date::now(), 1, 0));
            (void)service->isEnabled();
        }
    });
    for (int round = 0; round < 50; ++round) {
        const auto added = mirror("M1", "Busy", IOComponentType::simplenote);
        service->add(added);
        service->remove(added, false);
    }
    stop.store(true);
    // Joining comes before the drain, since a running reader could still report further changes.
    reader.join();
    drain();
    EXPECT_TRUE(service->mirrors().isEmpty());
}
