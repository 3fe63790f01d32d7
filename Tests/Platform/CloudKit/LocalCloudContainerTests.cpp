/*
 * Runs several containers over one shared folder, as installations do that meet only through a
 * file sync. Each writer adds numbered files under its own device folder, and readers combine all
 * device folders into zones, records and deletions, going on from the token of their last look.
 * The fixture gives A and B settable clocks and separate state files outside the shared folder.
 * Many tests then disturb the files directly, by renaming, cutting or copying them, and check what
 * a reader delivers, awaits or reports. Position numbers in the paths follow from the order of the
 * writes, so adding a write moves those after it.
 */
#include "Platform/CloudKit/LocalCloudContainer.h"

#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "Platform/CloudKit/CloudFileCheck.h"
#include "Platform/CloudKit/CloudRecordFile.h"
#include "Platform/CloudKit/CloudZoneEventFile.h"
#include "Support/FileSizeLimit.h"
#include "Support/TestSupport.h"

using namespace platform;

namespace {

const CKRecordZoneID containerZone{QStringLiteral("Z")};

// The record always goes into zone Z, and its title is the field that titles() reads back. Tests
// that need another zone build their records by hand.
CKRecord record(const QString &name, const QString &title) {
    CKRecord result(QStringLiteral("ChangeSet"), CKRecordID{name, containerZone});
    result.setValue(QStringLiteral("title"), title);
    return result;
}

/// While it lives, this thread writes with the rights of an ordinary user:
/// root's override of file permissions is dropped from its effective set
/// (capabilities are per thread), so a folder without write permission
/// refuses it as it would anyone else.
class WithoutPermissionOverride {
public:
    // Reads the thread's present rights first, so that the destructor can put back exactly these.
    // Version 3 of the interface takes two 32-bit halves, hence the array of two.
    WithoutPermissionOverride() {
        EXPECT_EQ(::syscall(SYS_capget, &m_header, m_saved), 0);
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // The three capabilities have numbers below 32, so only the first half changes. They leave
        // the effective set but stay in the permitted one; without that the destructor could not
        // raise them again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        EXPECT_EQ(::syscall(SYS_capset, &m_header, lowered), 0);
    }
    ~WithoutPermissionOverride() { ::syscall(SYS_capset, &m_header, m_saved); }
    // A copy would put the saved rights back when it ends, while the first object is still meant
    // to hold them down.
    WithoutPermissionOverride(const WithoutPermissionOverride &) = delete;
    WithoutPermissionOverride &operator=(const WithoutPermissionOverride &) = delete;

private:
    // Process number 0 means the calling thread, so other threads keep their rights.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
};

// Two installations over one container folder, each with a clock the test sets.
class LocalCloudContainerTests : public ::testing::Test {
protected:
    // The clocks are read through the fixture's fields at each call, so a test changes the time by
    // assigning timeA or timeB. The state files lie in the scratch folder because they belong to
    // one installation and must not reach the other through the shared folder.
    void SetUp() override {
        a = std::make_unique<LocalCloudContainer>(folder.path(), QStringLiteral("A"), [this] { return timeA; },
                                                  scratch.filePath(QStringLiteral("A.state")));
        b = std::make_unique<LocalCloudContainer>(folder.path(), QStringLiteral("B"), [this] { return timeB; },
                                                  scratch.filePath(QStringLiteral("B.state")));
    }
    // Writes outside the shared folder, so the file is a source to save from and not yet part of
    // the container. Using the same name again replaces the earlier content.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = scratch.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    /// Every file under a device's folder whose path ends with `suffix`.
    QStringList files(const QString &device, const QString &suffix) {
        // A device that has written nothing has no folder; the iterator then finds nothing and the
        // list is empty. An empty suffix matches every path, which is how tests ask for all files.
        QStringList result;
        QDirIterator it(folder.filePath(QStringLiteral("devices/") + device), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(suffix))
                result.append(path);
        }
        // The iterator promises no order. Sorting lets tests compare two lists directly and makes
        // first() the lowest position within a zone.
        result.sort();
        return result;
    }
    /// The record or batch file at a device's position.
    QString entryFile(const QString &device, qint64 position) {
        // Positions are padded with zeros to sixteen digits: 2 becomes "0000000000000002.". The
        // check file beside an entry has the same beginning and is left out below, or it could be
        // returned in place of the entry.
        const QString name = QStringLiteral("%1.").arg(position, 16, 10, QLatin1Char('0'));
        for (const QString &path : files(device, QString()))
            if (QFileInfo(path).fileName().startsWith(name) && !path.endsWith(QStringLiteral(".check")))
                return path;
        ADD_FAILURE() << "no file at position " << position;
        return {};
    }
    // Gives the first asset by path, or an empty string when there is none. It is meant for tests
    // in which the device has saved a single asset.
    QString assetOf(const QString &device) { return files(device, QString()).filter(QStringLiteral("/assets/")).value(0); }
    // Turns each changed record into text such as "r1=one", in the order delivered, so comparing
    // lists checks order as well as content. A record without a title gives "r2=".
    static QStringList titles(const LocalCloudContainer::ZoneChanges &changes) {
        QStringList result;
        for (const CKRecord &r : changes.changedRecords)
            result.append(r.recordID().recordName + QLatin1Char('=') + r.valueOfType<QString>(QStringLiteral("title")).value_or(QString()));
        return result;
    }
    // Expects the call to throw a CKError. If it does not, the failure is recorded and a
    // placeholder with partialFailure comes back, so the caller can go on; a test expecting that
    // code still fails through the recorded failure.
    static CKError errorOf(const std::function<void()> &call) {
        try {
            call();
        } catch (const CKError &error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return CKError(CKError::Code::partialFailure);
    }
    static CKError::Code codeOf(const std::function<void()> &call) { return errorOf(call).errorCode(); }
    // Changes the lowest bit of one byte and keeps the length. The file then looks whole but has
    // other content, which separates damage from a file still arriving. An offset past the end
    // fails the test.
    static void flipByte(const QString &path, qint64 at) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        ASSERT_LT(at, bytes.size());
        bytes[at] = char(bytes[at] ^ 0x01);
        // Reading moved to the end of the file; writing from there would append a second copy
        // instead of replacing the first.
        file.seek(0);
        file.write(bytes);
    }

    // The folders are declared before the containers and so are destroyed after them.
    testsupport::ScratchFolder folder;
    testsupport::ScratchFolder scratch;
    qint64 timeA = 1000;
    qint64 timeB = 1000;
    std::unique_ptr<LocalCloudContainer> a;
    std::unique_ptr<LocalCloudContainer> b;
};

} // namespace

// Follows B through tokens: an empty one reads from the beginning, the one returned reads on from
// there. In the second half A always writes after B, first with a clock behind and then with an
// equal one, so a rule based on clocks would choose B in the first case.
TEST_F(LocalCloudContainerTests, TwoInstallationsSeeEachOthersRecordsAssetsAndTombstonesOnce) {
    a->saveZones({containerZone});
    CKRecord withAsset = record(QStringLiteral("r1"), QStringLiteral("one"));
    withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "asset bytes"))});
    a->modifyRecords({withAsset, record(QStringLiteral("r2"), QStringLiteral("two"))}, {});

    const auto database = b->databaseChanges({});
    EXPECT_EQ(database.changedZones, QList<CKRecordZoneID>({containerZone}));
    const auto first = b->zoneChanges(containerZone, {});
    EXPECT_EQ(titles(first), QStringList({QStringLiteral("r1=one"), QStringLiteral("r2=two")}));
    // Making the zone took A's position 1, so the two records saved in one call lie in a batch at
    // position 2. The origin names that file by device, zone and position.
    EXPECT_EQ(first.origins.value(CKRecordID{QStringLiteral("r1"), containerZone}), QStringLiteral("A/Z/0000000000000002.batch"));
    QFile asset(first.changedRecords.first().valueOfType<CKAsset>(QStringLiteral("data"))->fileURL.toLocalFile());
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    EXPECT_EQ(asset.readAll(), QByteArray("asset bytes"));
    // Asking again from the new tokens gives nothing.
    EXPECT_TRUE(b->zoneChanges(containerZone, first.token).changedRecords.isEmpty());
    EXPECT_TRUE(b->databaseChanges(database.token).changedZones.isEmpty());

    // The later write wins, whatever the writers' clocks say: A wrote after
    // it had seen B's version, with a clock behind B's.
    timeB = 2000;
    b->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("B's"))}, {});
    timeA = 1500;
    // One call carries a new version of r1 and the deletion of r2. B must see both from its
    // earlier token, the deletion in a list of its own.
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("A's, later"))}, {{QStringLiteral("r2"), containerZone}});
    const auto second = b->zoneChanges(containerZone, first.token);
    EXPECT_EQ(titles(second), QStringList({QStringLiteral("r1=A's, later")}));
    EXPECT_EQ(second.deletedRecordIDs, QList<CKRecordID>({CKRecordID{QStringLiteral("r2"), containerZone}}));
    const auto fetched = b->fetchRecords({{QStringLiteral("r1"), containerZone}, {QStringLiteral("r2"), containerZone}});
    // Two records were asked for and one comes back: a deleted record is left out of the result
    // and raises no error.
    EXPECT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched.value({QStringLiteral("r1"), containerZone}).valueOfType<QString>(QStringLiteral("title")), QStringLiteral("A's, later"));
    // Equal clocks: still the later write.
    timeA = timeB = 3000;
    b->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("from B"))}, {});
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("from A"))}, {});
    // Order of writing decides although both clocks say 3000. Among files that do not tell what
    // their writers had seen, a tie like this goes to B, as a later test shows, so that rule must
    // not be at work here.
    EXPECT_EQ(b->fetchRecords({{QStringLiteral("r3"), containerZone}}).value({QStringLiteral("r3"), containerZone}).valueOfType<QString>(QStringLiteral("title")),
              QStringLiteral("from A"));
}

// Here the record file at position 2 is present but its asset is not. The reader must keep that
// position open in its token, go on to position 3, and return to position 2 once the asset is
// there.
TEST_F(LocalCloudContainerTests, AFileNotFullyArrivedIsAwaitedWithoutHoldingBackWhatFollows) {
    a->saveZones({containerZone});
    // Taken when the zone exists but holds no records, so everything read from this token on was
    // written later in the test.
    const auto start = b->zoneChanges(containerZone, {});
    CKRecord withAsset = record(QStringLiteral("r1"), QStringLiteral("one"));
    withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "bytes"))});
    a->modifyRecords({withAsset}, {});
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("two"))}, {});

    // A sync tool has carried the record files but not the asset yet.
    const QString assetPath = assetOf(QStringLiteral("A"));
    // The asset is renamed within its folder, so the name the record refers to is missing until it
    // is renamed back.
    ASSERT_TRUE(QFile::rename(assetPath, assetPath + QStringLiteral(".later")));
    // And left files of its own that are no records.
    for (const QString &stray : {QStringLiteral("0000000000000099.record (conflicted copy)"), QStringLiteral(".0000000000000098.record.tmp"),
                                 QStringLiteral("000000000000097.record"), QStringLiteral("0000000000000096.zone~"),
                                 QStringLiteral("000000000000009\u0665.record"), QStringLiteral("0000000000000094.records")})
        QFile::copy(files(QStringLiteral("A"), QStringLiteral(".record")).first(), folder.filePath(QStringLiteral("devices/A/Z/") + stray));

    // The strays hold the bytes of a real record file; only their names are wrong: text or a tilde
    // after the extension, a leading dot, fifteen digits instead of sixteen, a digit outside
    // ASCII, or another extension.
    const auto waiting = b->zoneChanges(containerZone, start.token);
    EXPECT_EQ(titles(waiting), QStringList{QStringLiteral("r2=two")});   // r2 does not wait behind r1
    // The strays are copies of r1's file and need the same missing asset, so one of them taken for
    // an entry would raise this count above one.
    ASSERT_EQ(waiting.heldBack.size(), 1);
    EXPECT_TRUE(waiting.heldBack.first().contains(QStringLiteral("devices/A/Z/0000000000000002.record")));
    EXPECT_TRUE(waiting.unreadable.isEmpty());
    // Still awaited, and named only the first time.
    const auto again = b->zoneChanges(containerZone, waiting.token);
    // The token now counts position 3 as read and position 2 as awaited, so neither r2 nor the
    // notice about r1 comes a second time.
    EXPECT_TRUE(again.changedRecords.isEmpty());
    EXPECT_TRUE(again.heldBack.isEmpty());
    // The database lists the zone again while a file of it is awaited.
    const auto listed = b->databaseChanges({});
    // Nothing was written since the first listing, yet the zone is named again. Without this, a
    // caller that reads only changed zones would not return to fetch r1.
    EXPECT_EQ(b->databaseChanges(listed.token).changedZones, QList<CKRecordZoneID>{containerZone});

    ASSERT_TRUE(QFile::rename(assetPath + QStringLiteral(".later"), assetPath));
    const auto whole = b->zoneChanges(containerZone, again.token);
    // Position 2 is delivered after position 3. A token holding just the highest position read
    // would have lost it.
    EXPECT_EQ(titles(whole), QStringList{QStringLiteral("r1=one")});
    EXPECT_TRUE(b->zoneChanges(containerZone, whole.token).changedRecords.isEmpty());
}

// Each case spoils the file at position 2 in its own way and then looks from both sides. The
// reader either reports the file and passes it over, or awaits it; apart from that, the writer
// learns whether its own copy is spoilt and the zone has to be written again. The two answers do
// not follow from each other, so the table lists both.
TEST_F(LocalCloudContainerTests, AFileThatArrivedWholeButCannotBeReadIsPassedOverOnceAndWrittenAgainWhenItsWritersCopyIsSpoilt) {
    enum class Reader { passesOver, awaits };
    // The zone folder holds one asset in these cases, so the first one found is the one r1 refers
    // to. With no file there the result is an empty string.
    const auto firstAsset = [](const QString &shared) {
        QDirIterator it(QDir(shared).filePath(QStringLiteral("devices/A/Z/assets")), QDir::Files);
        return it.hasNext() ? it.next() : QString();
    };
    // Replaces what follows the last dot: "0000000000000002.record" becomes
    // "0000000000000002.check".
    const auto checkOf = [](const QString &file) { return file.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".check"); };
    const struct {
        const char *what;
        std::function<void(const QString &shared, const QString &file)> spoil;
        Reader reader;
        bool writtenAgain;   // the writer learns to write the zone again
    } cases[] = {
        {"a bit flipped in the record file",
         [](const QString &, const QString &file) { flipByte(file, QFileInfo(file).size() - 3); }, Reader::passesOver, true},
        {"its asset changed on disk", [&](const QString &shared, const QString &) { flipByte(firstAsset(shared), 2); },
         Reader::passesOver, true},
        {"its asset removed", [&](const QString &shared, const QString &) { QFile::remove(firstAsset(shared)); }, Reader::awaits,
         true},
        {"cut short: still arriving", [](const QString &, const QString &file) { QFile(file).resize(QFileInfo(file).size() / 2); },
         Reader::awaits, false},
        {"written unreadable by its writer",
         [&](const QString &, const QString &file) {
             // The content is replaced and the check below is made to fit it, so the file passes
             // for whole and still is no record. The writer's copy agrees with its check, hence
             // nothing is asked of the writer.
             QFile entry(file);
             ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
             entry.write("not a record");
             entry.close();
             CloudFileCheck check;
             check.file = CloudFileCheck::digest("not a record");
             QFile checkFile(checkOf(file));
             ASSERT_TRUE(checkFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
             checkFile.write(check.bytes());
         },
         Reader::passesOver, false},
        {"unreadable, from a writer that kept no check",
         [&](const QString &, const QString &file) {
             // With no check there is no telling whether ten bytes are a damaged file or the
             // beginning of one still arriving. The reader therefore waits and reports nothing as
             // unreadable.
             QFile::remove(checkOf(file));
             QFile(file).resize(10);
         },
         Reader::awaits, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the positions the same, zone at 1, r1 at 2 and r2 at 3,
        // and keeps what one case spoilt out of the next.
        testsupport::ScratchFolder shared;
        LocalCloudContainer writer(shared.path(), QStringLiteral("A"), {}, shared.filePath(QStringLiteral("writer.state")));
        LocalCloudContainer reader(shared.path(), QStringLiteral("B"), {}, shared.filePath(QStringLiteral("reader.state")));
        writer.saveZones({containerZone});
        const auto start = reader.zoneChanges(containerZone, {});
        // Taken before the reader meets the spoilt file, so what the writer is asked later comes
        // from this case alone.
        const auto writerToken = writer.databaseChanges({}).token;
        CKRecord withAsset = record(QStringLiteral("r1"), QStringLiteral("one"));
        withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "asset bytes"))});
        writer.modifyRecords({withAsset}, {});
        writer.modifyRecords({record(QStringLiteral("r2"), QStringLiteral("two"))}, {});
        // The file is spoilt after both writes and before the reader's next look. Spoiling it
        // earlier would test how the writer copes with its own folder instead.
        c.spoil(shared.path(), shared.filePath(QStringLiteral("devices/A/Z/0000000000000002.record")));

        const auto changes = reader.zoneChanges(containerZone, start.token);
        EXPECT_EQ(titles(changes), QStringList{QStringLiteral("r2=two")});   // what follows goes on
        if (c.reader == Reader::passesOver) {
            ASSERT_EQ(changes.unreadable.size(), 1);
            EXPECT_EQ(changes.unreadable.first().device, QStringLiteral("A"));
            EXPECT_EQ(changes.unreadable.first().zone, QStringLiteral("Z"));
            // The path is relative to the shared folder, so it means the same on each installation
            // whatever the folder is called there.
            EXPECT_EQ(changes.unreadable.first().file, QStringLiteral("devices/A/Z/0000000000000002.record"));
            EXPECT_FALSE(changes.unreadable.first().reason.isEmpty());
            EXPECT_TRUE(changes.heldBack.isEmpty());
        } else {
            EXPECT_TRUE(changes.unreadable.isEmpty());
            EXPECT_EQ(changes.heldBack.size(), 1);
        }
        // Named once: the next look passes it by in silence.
        const auto next = reader.zoneChanges(containerZone, changes.token);
        // The token from the first look already counts the file as dealt with or awaited; in both
        // cases there is no second report.
        EXPECT_TRUE(next.unreadable.isEmpty());
        EXPECT_TRUE(next.changedRecords.isEmpty());

        // The reader has to look first: the writer learns of the trouble through what the reader
        // leaves in the shared folder.
        const auto asked = writer.databaseChanges(writerToken);
        EXPECT_EQ(asked.zonesToWriteAgain, c.writtenAgain ? QList<CKRecordZoneID>{containerZone} : QList<CKRecordZoneID>{});
        // The new token marks the request as answered. Without that the writer would write the
        // zone again after each look, although the spoilt file is still there.
        EXPECT_TRUE(writer.databaseChanges(asked.token).zonesToWriteAgain.isEmpty()) << "answered once";
    }
}

// Uses two folders and copies files between them by hand, so that an asset can be missing on B's
// side while A still has it. In the test before, both share one folder and a missing asset is
// missing for the writer too.
TEST_F(LocalCloudContainerTests, AnAssetStillOnItsWayToAReaderIsNotWrittenAgain) {
    // A writes into its own folder; a sync tool carries everything but the
    // asset to the folder B reads.
    testsupport::ScratchFolder there;
    a->saveZones({containerZone});
    CKRecord withAsset = record(QStringLiteral("r1"), QStringLiteral("one"));
    withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "bytes"))});
    a->modifyRecords({withAsset}, {});
    // Copies what the target does not have yet and leaves existing files alone, so a file changed
    // in place is not carried a second time. With assets set to false, paths inside an assets
    // folder are passed over.
    const auto carry = [&](const QString &from, const QString &to, bool assets) {
        QDirIterator it(QDir(from).filePath(QStringLiteral("devices")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(from).relativeFilePath(it.next());
            if ((!assets && relative.contains(QStringLiteral("/assets/"))) || QFileInfo::exists(QDir(to).filePath(relative)))
                continue;
            QDir().mkpath(QFileInfo(QDir(to).filePath(relative)).absolutePath());
            ASSERT_TRUE(QFile::copy(QDir(from).filePath(relative), QDir(to).filePath(relative)));
        }
    };
    carry(folder.path(), there.path(), false);
    // This B has a state file of its own, apart from that of the fixture's B, which works on the
    // other folder.
    LocalCloudContainer reader(there.path(), QStringLiteral("B"), {}, scratch.filePath(QStringLiteral("there.state")));
    const auto waiting = reader.zoneChanges(containerZone, {});
    EXPECT_TRUE(waiting.changedRecords.isEmpty());
    EXPECT_EQ(waiting.heldBack.size(), 1);
    // B's note comes back to A's folder; A still has the asset.
    carry(there.path(), folder.path(), true);
    // A compares the note with its own files. The asset is there, so the file is only late for B
    // and writing it again would add versions for nothing.
    EXPECT_TRUE(a->databaseChanges({}).zonesToWriteAgain.isEmpty());
    carry(folder.path(), there.path(), true);
    // The last carry brought the asset, and the token from the first look delivers r1 without
    // another write by A.
    EXPECT_EQ(titles(reader.zoneChanges(containerZone, waiting.token)), QStringList{QStringLiteral("r1=one")});
}

// Callers choose what to do by the code alone: a zone that never existed, a zone that was deleted
// and a token that can't be used each have their own. The later parts check a save that fails for
// some of its records, and failures ordered by the test.
TEST_F(LocalCloudContainerTests, ErrorsComeWithTheCodesCallersTestFor) {
    a->saveZones({containerZone});
    const QByteArray token = a->zoneChanges(containerZone, {}).token;
    const CKRecordZoneID missing{QStringLiteral("Missing")};
    const CKRecordZoneID deleted{QStringLiteral("Gone")};
    a->saveZones({deleted});
    a->deleteZones({deleted});

    EXPECT_EQ(codeOf([&] { (void)a->zoneChanges(missing, {}); }), CKError::Code::zoneNotFound);
    EXPECT_EQ(codeOf([&] { (void)a->zoneChanges(deleted, {}); }), CKError::Code::userDeletedZone);
    EXPECT_EQ(codeOf([&] { (void)a->zoneChanges(containerZone, QByteArray("not a token")); }), CKError::Code::changeTokenExpired);
    a->expireTokens();
    // The token was good until the line before. It now gives the same code as text that is no
    // token, so a caller starts from the beginning in both cases.
    EXPECT_EQ(codeOf([&] { (void)a->zoneChanges(containerZone, token); }), CKError::Code::changeTokenExpired);
    EXPECT_EQ(a->zones(), QList<CKRecordZoneID>({containerZone}));
    // Asking for zones by name leaves out the missing and the deleted one and raises no error,
    // unlike reading their changes.
    EXPECT_EQ(a->fetchZones({missing, containerZone, deleted}), QList<CKRecordZoneID>({containerZone}));

    // Saving into a missing or deleted zone fails item by item and writes nothing.
    const int before = int(files(QStringLiteral("A"), QStringLiteral(".record")).size());
    try {
        // One good record goes with three that cannot be saved, each for its own reason. The good
        // one is valid alone, so the unchanged file count below shows that the call writes
        // everything or nothing.
        a->modifyRecords({record(QStringLiteral("ok"), QStringLiteral("x")),
                          CKRecord(QStringLiteral("Blob"), CKRecordID{QStringLiteral("in missing"), missing}),
                          CKRecord(QStringLiteral("Blob"), CKRecordID{QStringLiteral("in deleted"), deleted}),
                          CKRecord(QStringLiteral("Blob"), CKRecordID{QStringLiteral("../escape"), containerZone})},
                         {});
        ADD_FAILURE() << "no error";
    } catch (const CKError &error) {
        EXPECT_EQ(error.errorCode(), CKError::Code::partialFailure);
        // Errors are looked up by record name. The pointer is used without a test first, so a name
        // missing from the map would crash here and not just fail.
        EXPECT_EQ(error.partialErrorsByItemID().value(QStringLiteral("in missing"))->errorCode(), CKError::Code::zoneNotFound);
        EXPECT_EQ(error.partialErrorsByItemID().value(QStringLiteral("in deleted"))->errorCode(), CKError::Code::userDeletedZone);
        EXPECT_EQ(error.partialErrorsByItemID().value(QStringLiteral("../escape"))->errorCode(), CKError::Code::unknownItem);
        // The good record has no error of its own although it was not saved. A caller must not
        // take its absence from this map as a sign that it was written.
        EXPECT_FALSE(error.partialErrorsByItemID().contains(QStringLiteral("ok")));
    }
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".record")).size(), before);

    // Injected failures come once each, in order, then the call works.
    const CKError::Code injected[] = {CKError::Code::notAuthenticated, CKError::Code::networkFailure,
                                      CKError::Code::partialFailure, CKError::Code::changeTokenExpired};
    // All four are queued before the first call, so the loop after it checks both the order and
    // that each call takes only one.
    for (const CKError::Code code : injected)
        a->injectFailure(code);
    for (const CKError::Code code : injected)
        EXPECT_EQ(codeOf([&] { (void)a->zones(); }), code);
    EXPECT_EQ(a->zones().size(), 1);
}

// Three states of the folder, missing, full and read-only, must each give their own code and a
// message with the folder's path, since that message is what tells a user which folder to look at.
TEST_F(LocalCloudContainerTests, TheFolderSaysWhatIsWrongWithIt) {
    // Missing: a share not mounted. The folder is not made where its parent
    // is missing, and both reading and writing name it.
    const QString unmounted = scratch.filePath(QStringLiteral("share/Ondrix Cloud"));
    LocalCloudContainer away(unmounted, QStringLiteral("A"));
    // Reading and writing go through the same expectations, so neither may treat the missing
    // folder as an empty container.
    for (const auto &call : std::initializer_list<std::function<void()>>{[&] { (void)away.databaseChanges({}); },
                                                                         [&] { away.saveZones({containerZone}); }}) {
        const CKError error = errorOf(call);
        EXPECT_EQ(error.errorCode(), CKError::Code::networkUnavailable);
        EXPECT_TRUE(error.description().contains(QStringLiteral("missing"))) << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(unmounted)) << error.description().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(unmounted));

    // No room left.
    a->saveZones({containerZone});
    // The title has 20000 characters and the limit below is 4096 bytes, so the record file cannot
    // be written whole. The zone is made before the limit applies, or the call would not get as
    // far as the record.
    CKRecord large = record(QStringLiteral("r1"), QString(20000, QLatin1Char('x')));
    {
        // The limit holds for this block only; the write after it has to succeed again in the same
        // folder.
        const testsupport::FileSizeLimit full(4096);
        const CKError error = errorOf([&] { a->modifyRecords({large}, {}); });
        EXPECT_EQ(error.errorCode(), CKError::Code::quotaExceeded);
        EXPECT_TRUE(error.description().contains(QStringLiteral("no space"))) << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(folder.path())) << error.description().toStdString();
    }
    // Nothing half written: the next write takes the position up.
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("two"))}, {});
    // Only r2 appears. A part of r1 left behind would show up as a second record or as a file to
    // wait for.
    EXPECT_EQ(titles(b->zoneChanges(containerZone, {})), QStringList{QStringLiteral("r2=two")});

    // Read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
    {
        // Made after the folder's mode was changed and dropped at the end of the block. For root
        // the mode alone would refuse nothing, and the write would succeed.
        const WithoutPermissionOverride user;
        const CKError error = errorOf([&] { a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("three"))}, {}); });
        EXPECT_EQ(error.errorCode(), CKError::Code::permissionFailure);
        EXPECT_TRUE(error.description().contains(QStringLiteral("read-only"))) << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(folder.path())) << error.description().toStdString();
        // A writer needs a lock file in this folder and cannot create it here. The message must
        // give the read-only folder as the cause, not another writer holding the lock.
        EXPECT_FALSE(error.description().contains(QStringLiteral("locked")));
        // Reading goes on.
        EXPECT_EQ(b->zones(), QList<CKRecordZoneID>{containerZone});
    }
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
}

// The lock is written by hand as a killed process would leave it. Making a zone then has to
// succeed, and B seeing it proves that the write took place and was not just skipped.
TEST_F(LocalCloudContainerTests, AStaleLockOfAKilledWriterIsTakenOver) {
    // The lock file a process leaves when it is killed while writing.
    QFile lock(folder.filePath(QStringLiteral("lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lines hold a process number, a name and this machine's host name. Linux hands out no
    // process number that high, so the owner is sure not to be running, and the host name shows
    // that it can be looked up here.
    lock.write("2147483000\nkilled\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    a->saveZones({containerZone});
    EXPECT_EQ(b->zones(), QList<CKRecordZoneID>({containerZone}));
}

// Position 3 is missing altogether while 2 and 4 are there, unlike the earlier case where the
// entry was present and only its asset was late. The reader must remember the gap in its token and
// fill it later.
TEST_F(LocalCloudContainerTests, AFileASyncToolBringsLateIsDeliveredWhenItArrivesWithoutHoldingBackOthers) {
    // A writes into its own folder; a sync tool carries the files to the
    // folder B reads, one of them late.
    testsupport::ScratchFolder there;
    a->saveZones({containerZone});                                                       // position 1
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("one"))}, {});   // 2
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("two"))}, {});   // 3
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("three"))}, {}); // 4
    const QString late = QStringLiteral("devices/A/Z/0000000000000003.record");
    QDirIterator it(folder.filePath(QStringLiteral("devices")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(folder.path()).relativeFilePath(it.next());
        // Only the record file is held back; the check beside it is carried, so the check is there
        // before the file it belongs to.
        if (relative == late)
            continue;
        QDir().mkpath(QFileInfo(there.filePath(relative)).absolutePath());
        ASSERT_TRUE(QFile::copy(folder.filePath(relative), there.filePath(relative)));
    }
    LocalCloudContainer reader(there.path(), QStringLiteral("B"));

    const auto first = reader.zoneChanges(containerZone, {});
    // Position 4 is delivered across the gap. Waiting for a complete row of positions would let
    // one late file stop the whole device.
    EXPECT_EQ(titles(first), (QStringList{QStringLiteral("r1=one"), QStringLiteral("r3=three")}));
    const auto database = reader.databaseChanges({});
    // With nothing new to read the zone is not listed, although position 3 is still open. It is
    // listed again below, once the file has come.
    EXPECT_TRUE(reader.databaseChanges(database.token).changedZones.isEmpty());

    ASSERT_TRUE(QFile::copy(folder.filePath(late), there.filePath(late)));
    // The token from before the file came delivers just r2; r1 and r3, at the positions around it,
    // do not come again.
    EXPECT_EQ(titles(reader.zoneChanges(containerZone, first.token)), QStringList{QStringLiteral("r2=two")});
    EXPECT_EQ(reader.databaseChanges(database.token).changedZones, QList<CKRecordZoneID>{containerZone});
}

// A reader reads the zones its look at the database named with that look's
// listing, each zone listed afresh: what another installation writes in
// between, in that zone or in another, is neither lost nor delivered twice.
TEST_F(LocalCloudContainerTests, WritesBetweenALookAtTheDatabaseAndTheZoneReadsAreDeliveredOnce) {
    const CKRecordZoneID other{QStringLiteral("Y")};
    // Does for zone Y what record() does for zone Z, so that titles() works on both.
    const auto inOther = [&other](const QString &name, const QString &title) {
        CKRecord result(QStringLiteral("ChangeSet"), CKRecordID{name, other});
        result.setValue(QStringLiteral("title"), title);
        return result;
    };
    a->saveZones({containerZone, other});
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("one"))}, {});
    // The writes below come after this look. Its listing is therefore out of date when the zones
    // are read, and that is the case under test.
    const auto look = b->databaseChanges({});
    EXPECT_EQ(look.changedZones, (QList<CKRecordZoneID>{other, containerZone}));
    a->modifyRecords({inOther(QStringLiteral("y1"), QStringLiteral("why"))}, {});          // another zone, after the look
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("two"))}, {});           // the zone read, after the look

    const auto zone = b->zoneChanges(containerZone, {});
    // r2 was written after the look at the database and is delivered all the same, because reading
    // the zone lists its files again.
    EXPECT_EQ(titles(zone), (QStringList{QStringLiteral("r1=one"), QStringLiteral("r2=two")}));
    EXPECT_EQ(titles(b->zoneChanges(other, {})), QStringList{QStringLiteral("y1=why")});
    // The position in the other zone was awaited by the zone's token; it is
    // found there now, and nothing of the zone comes again.
    EXPECT_TRUE(b->zoneChanges(containerZone, zone.token).changedRecords.isEmpty());
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("three"))}, {});
    EXPECT_EQ(titles(b->zoneChanges(containerZone, zone.token)), QStringList{QStringLiteral("r3=three")});
    // Both zones were written to after the look, so its token must still name both, even though
    // this reader has read their records in the meantime. The zone tokens and the database token
    // move separately.
    EXPECT_EQ(b->databaseChanges(look.token).changedZones, (QList<CKRecordZoneID>{other, containerZone}));
}

// Removes the stored count and checks that the writer finds its next position from the files in
// its folder. Reusing a position would replace a file, or give readers content under a number they
// have already passed.
TEST_F(LocalCloudContainerTests, AWriterKilledBeforeCountingItsFileNeverReusesThePosition) {
    LocalCloudContainer writer(folder.path(), QStringLiteral("C"));   // remembers nothing of its own
    writer.saveZones({containerZone});
    writer.modifyRecords({record(QStringLiteral("r1"), QStringLiteral("one"))}, {});
    // Killed after the record was renamed in, before the count was written.
    QFile::remove(folder.filePath(QStringLiteral("devices/C/position")));
    // The zone took position 1 and r1 position 2. With the count gone, starting again from 1 would
    // collide with both, so r2 has to go to 3.
    writer.modifyRecords({record(QStringLiteral("r2"), QStringLiteral("two"))}, {});
    EXPECT_EQ(files(QStringLiteral("C"), QStringLiteral(".record")).size(), 2);
    QSet<QString> positions;
    // Zone events and records draw their numbers from the same count and are checked together.
    // Check files are left out because they share the number of their entry by design.
    const QStringList written = files(QStringLiteral("C"), QStringLiteral(".record")) + files(QStringLiteral("C"), QStringLiteral(".zone"));
    for (const QString &path : written)
        positions.insert(QFileInfo(path).completeBaseName());
    // A set drops repeated numbers, so it is smaller than the list as soon as two entries share
    // one.
    EXPECT_EQ(positions.size(), written.size()) << "a position was used twice";
    EXPECT_EQ(titles(b->zoneChanges(containerZone, {})), (QStringList{QStringLiteral("r1=one"), QStringLiteral("r2=two")}));
}

// Two containers use device name A with separate memories of what was written. Once the folder
// holds writes that one of them does not remember, that one must stop, or both would hand out the
// same positions.
TEST_F(LocalCloudContainerTests, ACopyOfTheLibraryWritingUnderTheSameIdentityIsRefusedBeforeItWrites) {
    a->saveZones({containerZone});
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("one"))}, {});
    // The library is copied, with what it remembers of its writes; both go on.
    ASSERT_TRUE(QFile::copy(scratch.filePath(QStringLiteral("A.state")), scratch.filePath(QStringLiteral("copy.state"))));
    // This container remembers the writes up to r1, as the state file was copied at that point.
    // The write of r2 below goes into the original's state only, which leaves the copy behind the
    // folder.
    LocalCloudContainer copy(folder.path(), QStringLiteral("A"), {}, scratch.filePath(QStringLiteral("copy.state")));
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("original"))}, {});
    // Listed after r2 and before the copy tries to write. All files count, so even a changed set
    // of check files or assets would show.
    const QStringList before = files(QStringLiteral("A"), QString());
    EXPECT_EQ(codeOf([&] { copy.modifyRecords({record(QStringLiteral("r3"), QStringLiteral("copy"))}, {}); }),
              CKError::Code::identityInUse);
    EXPECT_EQ(codeOf([&] { copy.saveZones({CKRecordZoneID{QStringLiteral("Y")}}); }), CKError::Code::identityInUse);
    EXPECT_EQ(files(QStringLiteral("A"), QString()), before) << "the copy wrote";
    // The first writer goes on, and so do two processes of one library,
    // which share what they remember.
    LocalCloudContainer sameLibrary(folder.path(), QStringLiteral("A"), {}, scratch.filePath(QStringLiteral("A.state")));
    sameLibrary.modifyRecords({record(QStringLiteral("r4"), QStringLiteral("four"))}, {});
    // The first container has to take in the write of r4 made through the shared state. If it
    // relied on what it held in memory, it would refuse itself or take r4's position again.
    a->modifyRecords({record(QStringLiteral("r5"), QStringLiteral("five"))}, {});
    EXPECT_EQ(titles(b->zoneChanges(containerZone, {})), (QStringList{QStringLiteral("r1=one"), QStringLiteral("r2=original"),
                                                             QStringLiteral("r4=four"), QStringLiteral("r5=five")}));
}

TEST_F(LocalCloudContainerTests, WhatIsWrittenAfterAZoneWasDeletedOutlivesTheDeletionWhateverTheClocks) {
    // B's clock is an hour behind A's.
    timeA = 10'000'000;
    // The times are in milliseconds, so B stands at 6,400,000 and the deletion at 10,000,000. By
    // the clocks, what B writes afterwards would be older than the deletion and vanish with the
    // old zone.
    timeB = timeA - 3'600'000;
    a->saveZones({containerZone});
    b->modifyRecords({record(QStringLiteral("before"), QStringLiteral("gone with the zone"))}, {});
    // Both tokens are taken before the deletion, because the end of the test asks what a reader
    // who stopped at this point is told.
    const QByteArray oldZoneToken = b->zoneChanges(containerZone, {}).token;
    const QByteArray oldDatabaseToken = b->databaseChanges({}).token;
    a->deleteZones({containerZone});
    // The zone is gone for B as well, so the save fails for its record. B has to make the zone
    // again first, as it does next.
    EXPECT_EQ(codeOf([&] { b->modifyRecords({record(QStringLiteral("x"), QString())}, {}); }), CKError::Code::partialFailure);
    // B makes the zone again and writes into it, its clock still behind
    // the deletion's.
    b->saveZones({containerZone});
    b->modifyRecords({record(QStringLiteral("after"), QStringLiteral("kept"))}, {});

    LocalCloudContainer reader(folder.path(), QStringLiteral("C"));
    // The new reader has no token and no memory, so it must work out from the files alone which
    // records the deletion covers.
    EXPECT_EQ(titles(reader.zoneChanges(containerZone, {})), QStringList{QStringLiteral("after=kept")});
    const auto fetched = reader.fetchRecords({{QStringLiteral("before"), containerZone}, {QStringLiteral("after"), containerZone}});
    EXPECT_EQ(fetched.keys(), QList<CKRecordID>{(CKRecordID{QStringLiteral("after"), containerZone})});
    EXPECT_EQ(reader.zones(), QList<CKRecordZoneID>{containerZone});
    // One who read before the deletion learns of it, and reads afresh.
    const auto database = b->databaseChanges(oldDatabaseToken);
    // The zone is in both lists: deleted, so that the reader drops what it holds, and changed, so
    // that it reads the new content. Leaving out either one would keep old records or miss new
    // ones.
    EXPECT_EQ(database.deletedZones, QList<CKRecordZoneID>{containerZone});
    EXPECT_EQ(database.changedZones, QList<CKRecordZoneID>{containerZone});
    // The zone exists again, so the code is not the one for a deleted zone. An expired token makes
    // the caller read from the beginning, which also rids it of the record that went with the old
    // zone.
    EXPECT_EQ(codeOf([&] { (void)b->zoneChanges(containerZone, oldZoneToken); }), CKError::Code::changeTokenExpired);
}

// One call saves five versions over two zones, among them r1 twice. Files are made per zone and
// not per record, so the test counts files by extension and then checks that readers still see
// single records.
TEST_F(LocalCloudContainerTests, OneCallsVersionsOfAZoneShareOneFileAndTheLaterWriteWins) {
    const CKRecordZoneID other{QStringLiteral("Y")};
    a->saveZones({containerZone, other});
    CKRecord withAsset = record(QStringLiteral("r3"), QStringLiteral("three"));
    withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "bytes"))});
    CKRecord elsewhere(QStringLiteral("ChangeSet"), CKRecordID{QStringLiteral("y1"), other});
    elsewhere.setValue(QStringLiteral("title"), QStringLiteral("in Y"));
    // The order matters: the record for Y stands between those for Z, so grouping by zone must not
    // depend on neighbours, and the second version of r1 comes last and has to win over the first.
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("first")), elsewhere, record(QStringLiteral("r2"), QStringLiteral("two")),
                      withAsset, record(QStringLiteral("r1"), QStringLiteral("second"))},
                     {});
    // Zone Z's four versions in one batch file, zone Y's lone one in the
    // one-record form: one position each, each with its check beside it.
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".batch")).size(), 1);
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".record")).size(), 1);
    // Four checks for four entries: two zone events, one batch and one single record. The asset
    // gets no check file of its own.
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".check")).size(), 4);

    const auto changes = b->zoneChanges(containerZone, {});
    // Four versions in the batch give three records, since r1 is delivered once, in its last
    // version.
    EXPECT_EQ(titles(changes), (QStringList{QStringLiteral("r1=second"), QStringLiteral("r2=two"), QStringLiteral("r3=three")}));
    EXPECT_TRUE(changes.heldBack.isEmpty());
    // r3 stands third in the list compared above. Its asset shows that a record inside a batch
    // keeps its file like one saved alone.
    const auto asset = changes.changedRecords.at(2).valueOfType<CKAsset>(QStringLiteral("data"));
    ASSERT_TRUE(asset);
    QFile assetFile(asset->fileURL.toLocalFile());
    ASSERT_TRUE(assetFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(assetFile.readAll(), QByteArray("bytes"));
    EXPECT_EQ(titles(b->zoneChanges(other, {})), QStringList{QStringLiteral("y1=in Y")});
    EXPECT_EQ(b->fetchRecords({{QStringLiteral("r1"), containerZone}}).value({QStringLiteral("r1"), containerZone}).valueOfType<QString>(QStringLiteral("title")),
              QStringLiteral("second"));

    // Deleting several records of one call: their tombstones share a batch too.
    a->modifyRecords({}, {{QStringLiteral("r1"), containerZone}, {QStringLiteral("r2"), containerZone}});
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".batch")).size(), 2);
    // Read from the token taken before the deletions, so only the tombstones are new and the
    // untouched r3 does not come again.
    const auto deletions = b->zoneChanges(containerZone, changes.token);
    EXPECT_EQ(deletions.deletedRecordIDs, (QList<CKRecordID>{{QStringLiteral("r1"), containerZone}, {QStringLiteral("r2"), containerZone}}));
    EXPECT_TRUE(deletions.changedRecords.isEmpty());
}

// Each title carries the clock time of its write, which lets the expected list show at a glance
// that an older time can win. Single files and batches replace each other in both directions.
TEST_F(LocalCloudContainerTests, AFolderMixingOneRecordFilesAndBatchesGoesByWhatEachWriterHadSeen) {
    // A writes one record per call (the one-record form), B batches; each
    // write comes after the others', whatever the clocks say, and wins.
    a->saveZones({containerZone});
    timeA = 2000;
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("A 2000"))}, {});
    timeB = 1500;
    // B writes r1 at 1500 after A wrote it at 2000. By clocks A would keep r1, but B had A's
    // version before it, so B's stands.
    b->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("B 1500")), record(QStringLiteral("r2"), QStringLiteral("B 1500"))}, {});
    timeA = 1000;
    // The same in the other direction: a single file at 1000 replaces the version of r2 from a
    // batch at 1500.
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("A 1000"))}, {});
    timeB = 2000;
    b->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("B 2000")), record(QStringLiteral("r4"), QStringLiteral("B 2000"))}, {});
    // timeA still says 1000 while B's batch was written at 2000. The write is later all the same
    // and wins.
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("A 1000"))}, {});
    a->modifyRecords({}, {{QStringLiteral("r4"), containerZone}});   // a tombstone of a record only a batch holds

    LocalCloudContainer reader(folder.path(), QStringLiteral("C"));
    const auto changes = reader.zoneChanges(containerZone, {});
    EXPECT_EQ(titles(changes), (QStringList{QStringLiteral("r1=B 1500"), QStringLiteral("r2=A 1000"), QStringLiteral("r3=A 1000")}));
    EXPECT_EQ(changes.deletedRecordIDs, (QList<CKRecordID>{CKRecordID{QStringLiteral("r4"), containerZone}}));
    // Fetching by ID has to agree with the list of changes: r3 is found and r4, deleted by a
    // single file, is not.
    EXPECT_EQ(reader.fetchRecords({{QStringLiteral("r3"), containerZone}, {QStringLiteral("r4"), containerZone}}).keys(),
              (QList<CKRecordID>{CKRecordID{QStringLiteral("r3"), containerZone}}));
}

TEST_F(LocalCloudContainerTests, FilesOfWritersThatDidNotSayWhatTheyHadSeenGoByTheirClocks) {
    // Files as versions before this one wrote them: no check files, no
    // record of what their writers had seen, deletions by time only.
    const auto put = [&](const QString &device, qint64 position, const QString &extension, const QByteArray &bytes) {
        const QString path = folder.filePath(QStringLiteral("devices/%1/Z/%2.%3").arg(device).arg(position, 16, 10, QLatin1Char('0')).arg(extension));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Leaves the seen positions unset, which makes the reader fall back to the time.
    const auto version = [&](const QString &device, const QString &name, const QString &title, qint64 time) {
        return CloudRecordFile{record(name, title), false, device, time}.bytes();
    };
    // The zone's making is at time 100, before all the records, so each of them falls into a zone
    // that exists.
    put(QStringLiteral("A"), 1, QStringLiteral("zone"), CloudZoneEventFile{false, 100}.bytes());
    put(QStringLiteral("A"), 2, QStringLiteral("record"), version(QStringLiteral("A"), QStringLiteral("r1"), QStringLiteral("A 2000"), 2000));
    put(QStringLiteral("B"), 1, QStringLiteral("record"), version(QStringLiteral("B"), QStringLiteral("r1"), QStringLiteral("B 1500"), 1500));
    put(QStringLiteral("B"), 2, QStringLiteral("record"), version(QStringLiteral("B"), QStringLiteral("r2"), QStringLiteral("B 3000"), 3000));
    put(QStringLiteral("A"), 3, QStringLiteral("record"), version(QStringLiteral("A"), QStringLiteral("r2"), QStringLiteral("A 3000"), 3000));
    LocalCloudContainer reader(folder.path(), QStringLiteral("C"));
    // For r1 the later time 2000 wins over 1500. For r2 both times are 3000 and B's version
    // stands, although A's file has the higher position and was put there last.
    EXPECT_EQ(titles(reader.zoneChanges(containerZone, {})), (QStringList{QStringLiteral("r1=A 2000"), QStringLiteral("r2=B 3000")}));

    // A deletion that says nothing of what it covers covers what is not newer.
    put(QStringLiteral("B"), 3, QStringLiteral("zone"), CloudZoneEventFile{true, 2500}.bytes());
    put(QStringLiteral("B"), 4, QStringLiteral("zone"), CloudZoneEventFile{false, 2600}.bytes());
    // The deletion at 2500 takes r1 with its time of 2000 and leaves r2 with 3000. The event at
    // 2600 makes the zone again, or reading it would fail as deleted.
    EXPECT_EQ(titles(reader.zoneChanges(containerZone, {})), QStringList{QStringLiteral("r2=B 3000")});
}

// A batch counts as one unit: if the asset of one record is missing, the others in it wait too.
// The record r1 has no asset itself and would be readable, which is what makes the case worth
// testing.
TEST_F(LocalCloudContainerTests, ABatchMissingAnAssetIsAwaitedWholeAndWhatFollowsGoesOn) {
    a->saveZones({containerZone});
    const auto start = b->zoneChanges(containerZone, {});
    CKRecord withAsset = record(QStringLiteral("r2"), QStringLiteral("two"));
    withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "bytes"))});
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("one")), withAsset}, {});
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("three"))}, {});

    const QString assetPath = assetOf(QStringLiteral("A"));
    ASSERT_TRUE(QFile::rename(assetPath, assetPath + QStringLiteral(".later")));
    const auto waiting = b->zoneChanges(containerZone, start.token);
    EXPECT_EQ(titles(waiting), QStringList{QStringLiteral("r3=three")});   // r1 is not delivered half a batch early
    EXPECT_EQ(waiting.heldBack.size(), 1);
    // Fetching by ID must not reach into the waiting batch either, or the two ways of reading
    // would disagree about r1.
    EXPECT_EQ(b->fetchRecords({{QStringLiteral("r1"), containerZone}}).size(), 0);
    ASSERT_TRUE(QFile::rename(assetPath + QStringLiteral(".later"), assetPath));
    // Goes on from the token that already counts r3 as read; the awaited batch then comes whole
    // and r3 is not repeated.
    const auto whole = b->zoneChanges(containerZone, waiting.token);
    EXPECT_EQ(titles(whole), (QStringList{QStringLiteral("r1=one"), QStringLiteral("r2=two")}));
}

// The filter applies to the list of changed zones only, and only from a token: there a writer's
// own saves are left out. The rest of the test marks where it ends, at deletions, at others'
// writes and at the records of a zone.
TEST_F(LocalCloudContainerTests, AWriterIsNotToldOfWhatItSavedItselfButOfEverythingElse) {
    const CKRecordZoneID other{QStringLiteral("Other")};
    // Taken while the folder is empty, so the two writes that follow are all the writer could be
    // told about.
    const QByteArray start = a->databaseChanges({}).token;
    a->saveZones({containerZone, other});
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("one"))}, {});
    const auto own = a->databaseChanges(start);
    EXPECT_TRUE(own.changedZones.isEmpty());
    EXPECT_TRUE(own.deletedZones.isEmpty());
    // Another installation reads it all (zones in name order), and from the
    // beginning so does the writer.
    EXPECT_EQ(b->databaseChanges({}).changedZones, (QList<CKRecordZoneID>{other, containerZone}));
    EXPECT_EQ(a->databaseChanges({}).changedZones, (QList<CKRecordZoneID>{other, containerZone}));

    // Its own deletions still count, and so does what others write.
    a->modifyRecords({}, {{QStringLiteral("r1"), containerZone}});
    // Asked from the token before the deletion. The zone is listed although the writer deleted r1
    // itself, so only saves are passed over.
    EXPECT_EQ(a->databaseChanges(own.token).changedZones, QList<CKRecordZoneID>{containerZone});
    // The record is saved without a title, and so it reads as "r2=" at the end of the test.
    b->modifyRecords({CKRecord(QStringLiteral("ChangeSet"), CKRecordID{QStringLiteral("r2"), other})}, {});
    a->deleteZones({containerZone});
    const auto later = a->databaseChanges(own.token);
    // From this token on, A deleted a record in Z and then Z itself, and B wrote to the other
    // zone. Z now appears as deleted only and no longer as changed.
    EXPECT_EQ(later.changedZones, QList<CKRecordZoneID>{other});
    EXPECT_EQ(later.deletedZones, QList<CKRecordZoneID>{containerZone});
    // A zone's changes still hold the writer's own records.
    CKRecord mine(QStringLiteral("ChangeSet"), CKRecordID{QStringLiteral("r3"), other});
    mine.setValue(QStringLiteral("title"), QStringLiteral("three"));
    a->modifyRecords({mine}, {});
    EXPECT_EQ(titles(a->zoneChanges(other, {})), (QStringList{QStringLiteral("r2="), QStringLiteral("r3=three")}));
}

// Compares the names of the files that both ways leave behind: same positions, same extensions.
// Readers therefore need no rule of their own for a zone made together with its records.
TEST_F(LocalCloudContainerTests, AZoneMadeWithItsRecordsInOneWriteLeavesTheFilesOfTheTwoCallsOneAfterTheOther) {
    // The same zone and records, written in one call by A and in two by B,
    // each into a folder of its own.
    testsupport::ScratchFolder apart;
    // It is called A as well, because the device name is part of the paths. The separate folder
    // and state file keep the two writers from meeting as one identity.
    LocalCloudContainer twoCalls(apart.path(), QStringLiteral("A"), [this] { return timeA; }, scratch.filePath(QStringLiteral("B2.state")));
    const QList<CKRecord> records{record(QStringLiteral("r1"), QStringLiteral("one")), record(QStringLiteral("r2"), QStringLiteral("two"))};
    a->saveZonesAndModifyRecords({containerZone}, records, {});
    twoCalls.saveZones({containerZone});
    twoCalls.modifyRecords(records, {});

    // Removes the differing root folders so that the two lists can be compared. The order of the
    // paths stays as it was.
    const auto relative = [](const QString &root, const QStringList &paths) {
        QStringList result;
        for (const QString &path : paths)
            result.append(QDir(root).relativeFilePath(path));
        return result;
    };
    QStringList inOne = relative(folder.path(), files(QStringLiteral("A"), QString()));
    QStringList inTwo;
    // The helper files() looks only into the fixture's folder, so the second folder is walked here
    // and sorted afterwards to match its result.
    QDirIterator it(apart.filePath(QStringLiteral("devices/A")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        inTwo.append(QDir(apart.path()).relativeFilePath(it.next()));
    inTwo.sort();
    EXPECT_EQ(inOne, inTwo);
    // The zone event must come before the batch. In the other order the records would stand at a
    // position before the zone was made.
    EXPECT_EQ(QFileInfo(entryFile(QStringLiteral("A"), 1)).suffix(), QStringLiteral("zone"));
    EXPECT_EQ(QFileInfo(entryFile(QStringLiteral("A"), 2)).suffix(), QStringLiteral("batch"));

    // Another installation sees the zone and both records, and A writes on
    // from the next position.
    EXPECT_EQ(b->zones(), QList<CKRecordZoneID>{containerZone});
    EXPECT_EQ(titles(b->zoneChanges(containerZone, {})), (QStringList{QStringLiteral("r1=one"), QStringLiteral("r2=two")}));
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("three"))}, {});
    // One call took positions 1 and 2, so the next write gets 3. Being a single record, it goes
    // into the one-record form again.
    EXPECT_EQ(QFileInfo(entryFile(QStringLiteral("A"), 3)).suffix(), QStringLiteral("record"));
}

// A makes the zone again after B deleted it, in the same call that saves a record, so the record
// must count as written after the deletion. The second half checks that a refused call leaves out
// even the parts that were valid.
TEST_F(LocalCloudContainerTests, AZoneMadeAgainWithItsRecordsInOneWriteOutlivesTheDeletionAndRefusalsWriteNothing) {
    b->saveZones({containerZone});
    b->modifyRecords({record(QStringLiteral("old"), QStringLiteral("gone with the zone"))}, {});
    b->deleteZones({containerZone});
    a->saveZonesAndModifyRecords({containerZone}, {record(QStringLiteral("new"), QStringLiteral("kept"))}, {});
    LocalCloudContainer reader(folder.path(), QStringLiteral("C"));
    EXPECT_EQ(reader.zones(), QList<CKRecordZoneID>{containerZone});
    // The record B saved before the deletion stays gone; making the zone again does not bring back
    // its old content.
    EXPECT_EQ(titles(reader.zoneChanges(containerZone, {})), QStringList{QStringLiteral("new=kept")});

    // A record outside the zones made and those that exist fails the call,
    // a zone that cannot name a folder too; neither leaves a file behind.
    const QStringList before = files(QStringLiteral("A"), QString());
    const CKRecord elsewhere(QStringLiteral("ChangeSet"), CKRecordID{QStringLiteral("x"), CKRecordZoneID{QStringLiteral("None")}});
    // Zone Y could be made, but the record belongs to a zone neither made here nor present before.
    // The whole call fails, so Y must not come into being, as the last line checks.
    const CKError partial = errorOf([&] { a->saveZonesAndModifyRecords({CKRecordZoneID{QStringLiteral("Y")}}, {elsewhere}, {}); });
    EXPECT_EQ(partial.errorCode(), CKError::Code::partialFailure);
    // Stops the test if the entry is missing, because the next line uses the pointer.
    ASSERT_TRUE(partial.partialErrorsByItemID().value(QStringLiteral("x")));
    EXPECT_EQ(partial.partialErrorsByItemID().value(QStringLiteral("x"))->errorCode(), CKError::Code::zoneNotFound);
    // No record is involved, so the code comes directly and not inside a partial failure.
    EXPECT_EQ(codeOf([&] { a->saveZonesAndModifyRecords({CKRecordZoneID{QStringLiteral("../Y")}}, {}, {}); }),
              CKError::Code::zoneNotFound);
    // The list covers all files of the device, including checks and the stored count, so a refused
    // call may not even use up a position in a new file.
    EXPECT_EQ(files(QStringLiteral("A"), QString()), before);
    EXPECT_FALSE(reader.zones().contains(CKRecordZoneID{QStringLiteral("Y")}));
}

// The positions a write takes are remembered before any of its files
// appears: when that cannot be written, the write fails as the network would
// and leaves nothing in the folder, whether it makes a zone alone or makes one
// and writes records with it.
TEST_F(LocalCloudContainerTests, AWriteWhosePositionsCannotBeRememberedLeavesNothing) {
    const QString blocked = scratch.filePath(QStringLiteral("blocked.state"));
    // A folder with something in it stands where the state file should be. No file can be opened
    // for writing there or renamed over it, not even by root, so the failure does not depend on
    // who runs the test.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    LocalCloudContainer writer(folder.path(), QStringLiteral("W"), [this] { return timeA; }, blocked);
    const struct {
        const char *name;
        std::function<void()> call;
    } cases[] = {
        {"a zone alone", [&] { writer.saveZones({containerZone}); }},
        {"a zone with records",
         [&] { writer.saveZonesAndModifyRecords({containerZone}, {record(QStringLiteral("r1"), QStringLiteral("one"))}, {}); }},
    };
    // Both cases use the same writer and folder, so the second also shows that the first failure
    // left nothing that would change the outcome.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CKError error = errorOf(c.call);
        EXPECT_EQ(error.errorCode(), CKError::Code::networkFailure);
        // The message must name the state file, since the shared folder itself is in order and
        // would be the wrong place to look.
        EXPECT_TRUE(error.description().contains(blocked)) << error.description().toStdString();
        // No file at all may exist for this device. A zone event left behind would be seen by
        // others, while its writer would not remember having used the position.
        EXPECT_EQ(files(QStringLiteral("W"), QString()), QStringList());
    }
}
