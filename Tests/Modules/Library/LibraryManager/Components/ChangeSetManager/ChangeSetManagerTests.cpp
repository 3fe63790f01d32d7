/*
 * Tests how a device's change log is cut into chained change sets and how their entries are
 * recorded, queried and kept across reopening. Most tests hand the manager a fetch callback over a
 * made-up log, so that timestamps are exact, and run it in a library over a scratch folder. A
 * generation asks the log for what follows the latest recorded change set, cuts it after about 500
 * records without splitting a timestamp, links each set to the one before and records it. The
 * remaining tests cover a manager that was not set up, a setup that fails, and generations running
 * on several threads.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QUrl>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/ManifestError.h"
#include "LibraryManager/RootsConfiguration.h"
#include "Support/TestSupport.h"

using ondrix::ChangeSetManager;
using ondrix::ChangeSetManagerManifestEntry;
using ondrix::LibraryComponentState;
using orvex::Timestamp;

namespace {

const QString store = QStringLiteral("STORE-1");
const QString device = QStringLiteral("DEVICE-A");
constexpr qint64 firstMoment = 694224000000000;   // 2023-01-01 in microseconds since 2001

/// A device's change log as the manager sees it: timestamps in ascending
/// order, with the "since" arguments it was asked for.
struct FakeLog {
    // One element per record, so a timestamp shared by several records appears several times.
    QList<Timestamp> timestamps;
    // One element per call of the callback; nullopt means the log was asked for from its
    // beginning.
    QList<std::optional<Timestamp>> asked;

    // The callback keeps a pointer to this log: the log must outlive it, and records appended
    // later are seen by it. It also writes to `asked` without a lock, so the tests with threads
    // bring callbacks of their own.
    ChangeSetManager::ChangeTimestampsFetch fetch() {
        return [this](const std::optional<Timestamp> &since) {
            asked.append(since);
            QList<Timestamp> result;
            // Strictly later than `since`, because the record at `since` already belongs to the
            // change set that ended there.
            for (Timestamp timestamp : std::as_const(timestamps))
                if (!since || timestamp > *since)
                    result.append(timestamp);
            return result;
        };
    }
    /// `count` records a millisecond apart, after those already there.
    void append(int count) {
        // Continues one step after the last record, which keeps the list ascending. append(3) then
        // append(2) gives offsets 0, 1000, 2000 and then 3000, 4000 from the first moment.
        const qint64 start = timestamps.isEmpty() ? firstMoment : timestamps.last().numberValue() + 1000;
        for (int i = 0; i < count; ++i)
            timestamps.append(Timestamp(start + qint64(i) * 1000));
    }
};

/// A library over its own scratch folder with a set-up, started change-set manager.
class Library {
public:
    // The manager is created without components or services of its own; the change-set manager
    // under test is made by open() instead.
    Library()
        : manager(ondrix::LibraryManager::create(
              ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
              QList<ondrix::LibraryComponentType>{}, QList<ondrix::LibraryServiceType>{})) {
        open();
    }
    // Builds a new change-set manager over the same library and folder, so after close() it can
    // know earlier change sets only from what was stored on disk.
    void open() {
        changeSets = std::make_unique<ChangeSetManager>(*manager);
        changeSets->setup();
        changeSets->awake();
        changeSets->start(false);
    }
    // Tears down before destroying, and leaves the folder in place so that the manifest outlives
    // the manager. Until open() is called again `changeSets` is null.
    void close() {
        changeSets->tearDown();
        changeSets.reset();
    }

    // Has to stay the first member: members are initialized in declaration order and the manager's
    // roots are made from this folder's path. Being first also means it is destroyed last.
    testsupport::ScratchFolder folder;
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::unique_ptr<ChangeSetManager> changeSets;
};

// Counts with both ends included, by timestamp alone. If two change sets shared a timestamp, its
// records would be counted for both, which is how the tests notice overlapping cuts.
qint64 countBetween(const QList<Timestamp> &timestamps, const ChangeSetManagerManifestEntry &entry) {
    return std::count_if(timestamps.cbegin(), timestamps.cend(), [&](Timestamp timestamp) {
        return timestamp >= entry.firstTimestamp() && timestamp <= entry.lastTimestamp();
    });
}

/// The identifier a change set gets: the SHA-1, as lower-case hex, of its
/// store, device, first and last timestamp written one after the other.
QString digestOf(const QString &store, const QString &device, qint64 first, qint64 last) {
    // The parameters hide the file's constants of the same names. QString::number writes plain
    // ASCII digits whatever the default locale is, and no separator stands between the four parts.
    const QString text = store + device + QString::number(first) + QString::number(last);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

TEST(ChangeSetManagerTests, ThousandAndOneRecordsGiveThreeChainedChangeSetsAlikeOnEveryInstallation) {
    FakeLog log;
    // 1001 is 500 + 500 + 1: two full change sets and the smallest possible remainder.
    log.append(1001);

    Library here;
    const QList<ChangeSetManagerManifestEntry> mine = here.changeSets->generateNewChangeSets(store, device, log.fetch());

    // Another installation, formatting numbers its own way, cuts the same log.
    const QLocale previousLocale;
    // This locale writes numbers with other digits, so an identifier built from locale-formatted
    // timestamps would differ from the one made above.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    Library there;
    const QList<ChangeSetManagerManifestEntry> theirs =
        there.changeSets->generateNewChangeSets(store, device, log.fetch());
    // The default locale belongs to the whole process. It is put back before the assertions, since
    // a failing ASSERT leaves the test at once and would carry the locale into later tests.
    QLocale::setDefault(previousLocale);

    ASSERT_EQ(mine.size(), 3);
    EXPECT_EQ(countBetween(log.timestamps, mine[0]), 500);
    EXPECT_EQ(countBetween(log.timestamps, mine[1]), 500);
    EXPECT_EQ(countBetween(log.timestamps, mine[2]), 1);
    // A change set of one record starts and ends at the same timestamp, which works because both
    // ends count as part of it.
    EXPECT_EQ(mine[2].firstTimestamp(), mine[2].lastTimestamp());
    EXPECT_EQ(mine[0].previousIdentifierOnSameDevice(), std::nullopt);
    EXPECT_EQ(mine[1].previousIdentifierOnSameDevice(), mine[0].changeSetIdentifier());
    EXPECT_EQ(mine[2].previousIdentifierOnSameDevice(), mine[1].changeSetIdentifier());
    // Records a millisecond apart: the first set spans records 0…499, the
    // last holds record 1000 alone.
    EXPECT_EQ(mine[0].changeSetIdentifier(), digestOf(store, device, firstMoment, firstMoment + 499 * 1000));
    // Record 1000 lies 1000 steps of 1000 microseconds after the first, and its timestamp enters
    // the digest twice.
    EXPECT_EQ(mine[2].changeSetIdentifier(), digestOf(store, device, firstMoment + 1000 * 1000, firstMoment + 1000 * 1000));

    // The loop indexes both lists by the size of the first, so unequal sizes have to stop the test
    // here.
    ASSERT_EQ(theirs.size(), mine.size());
    for (qsizetype i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(theirs[i].changeSetIdentifier(), mine[i].changeSetIdentifier()) << i;
        EXPECT_EQ(theirs[i].previousIdentifierOnSameDevice(), mine[i].previousIdentifierOnSameDevice()) << i;
        EXPECT_EQ(theirs[i].firstTimestamp(), mine[i].firstTimestamp()) << i;
        EXPECT_EQ(theirs[i].lastTimestamp(), mine[i].lastTimestamp()) << i;
    }
    // Each was recorded as it was made.
    EXPECT_EQ(here.changeSets->changeSetIdentifiers(store).size(), 3);
}

TEST(ChangeSetManagerTests, EachGenerationContinuesTheChainFromTheLatestRecordedChangeSet) {
    FakeLog log;
    log.append(3);
    Library library;
    const QList<ChangeSetManagerManifestEntry> first = library.changeSets->generateNewChangeSets(store, device, log.fetch());
    ASSERT_EQ(first.size(), 1);
    // With no change set recorded yet there is no starting point, so the whole log is requested.
    EXPECT_EQ(log.asked.last(), std::nullopt);

    // Nothing new: nothing asked beyond the last change set, nothing recorded.
    EXPECT_TRUE(library.changeSets->generateNewChangeSets(store, device, log.fetch()).isEmpty());
    // The log is still asked, but only for records after the first set's last timestamp, 2000
    // microseconds past the first moment.
    EXPECT_EQ(log.asked.last(), first[0].lastTimestamp());

    // The chain survives closing and reopening the library.
    library.close();
    // The new manager holds no state from the old one, so the link checked below must come from
    // the stored manifest.
    library.open();
    log.append(2);
    const QList<ChangeSetManagerManifestEntry> second =
        library.changeSets->generateNewChangeSets(store, device, log.fetch());
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].previousIdentifierOnSameDevice(), first[0].changeSetIdentifier());
    // Only the two records appended after reopening; counting all five would mean the starting
    // point had been lost.
    EXPECT_EQ(countBetween(log.timestamps, second[0]), 2);
    EXPECT_EQ(library.changeSets->mostRecentEntry(store, device), second[0]);
    EXPECT_EQ(library.changeSets->entries(store, device).size(), 2);
}

// A cut is put off until the current timestamp's run has ended, so a change set can hold more than
// 500 records but two sets cannot share a timestamp.
TEST(ChangeSetManagerTests, RecordsOfOneTimestampNeverSpanTwoChangeSets) {
    // One write records all its changes under one timestamp; cutting such a
    // run would give two change sets fetching the same records, or with one
    // identifier chained to itself.
    const struct {
        const char *name;
        QList<int> runLengths;          // records per timestamp, in order
        QList<qint64> expectedSizes;    // records per change set
    } cases[] = {
        {"one write larger than a change set", {600, 1}, {600, 1}},
        {"a run across the boundary", {499, 3, 1}, {502, 1}},
        {"a run ending on the boundary", {498, 2, 1}, {500, 1}},
        {"distinct timestamps", {1, 1, 1}, {3}},
    };
    // With runs of 499, 3 and 1 the 500th record falls inside the run of three, so the first set
    // takes all of it and ends at 502, leaving 1. With 498, 2 and 1 the run ends exactly at 500
    // and the cut falls there. A run of 600 goes into one set as a whole.
    for (const auto &c : cases) {
        FakeLog log;
        qint64 moment = firstMoment;
        for (int length : c.runLengths) {
            // The log is filled by hand because append() would give each record a timestamp of its
            // own.
            for (int i = 0; i < length; ++i)
                log.timestamps.append(Timestamp(moment));
            moment += 1000;
        }
        Library library;
        const QList<ChangeSetManagerManifestEntry> entries =
            library.changeSets->generateNewChangeSets(store, device, log.fetch());
        QList<qint64> sizes;
        QSet<QString> identifiers;
        for (const ChangeSetManagerManifestEntry &entry : entries) {
            // Sizes are counted from the log by range, not taken from the manager, so a split run
            // would make both of its sets too large.
            sizes.append(countBetween(log.timestamps, entry));
            identifiers.insert(entry.changeSetIdentifier());
        }
        EXPECT_EQ(sizes, c.expectedSizes) << c.name;
        // The set merges equal identifiers, so a smaller count than the entries means two change
        // sets got the same one.
        EXPECT_EQ(identifiers.size(), entries.size()) << c.name;
        EXPECT_EQ(library.changeSets->changeSetIdentifiers(store), identifiers) << c.name;
    }
}

TEST(ChangeSetManagerTests, IdentifierDependsOnStoreDeviceAndBothTimestampsOnly) {
    // Two moments a single microsecond apart must already lead to different identifiers.
    const Timestamp a(firstMoment);
    const Timestamp b(firstMoment + 1);
    const ChangeSetManagerManifestEntry base(store, device, a, b);
    const struct {
        const char *name;
        ChangeSetManagerManifestEntry entry;
        bool same;
    } cases[] = {
        {"same four values", ChangeSetManagerManifestEntry(store, device, a, b, QStringLiteral("previous")), true},
        {"other store", ChangeSetManagerManifestEntry(QStringLiteral("STORE-2"), device, a, b), false},
        {"other device", ChangeSetManagerManifestEntry(store, QStringLiteral("DEVICE-B"), a, b), false},
        {"other first", ChangeSetManagerManifestEntry(store, device, b, b), false},
        {"other last", ChangeSetManagerManifestEntry(store, device, a, a), false},
    };
    // The first case differs from the base only in its previous identifier, which therefore stays
    // out of the digest. The cases for the timestamps use b to b and a to a, changing one end each
    // while keeping first at or before last.
    for (const auto &c : cases)
        EXPECT_EQ(c.entry.changeSetIdentifier() == base.changeSetIdentifier(), c.same) << c.name;
    // The empty entry's identifier comes from empty texts and the distant past.
    const qint64 distantPast = Timestamp::distantPast().numberValue();
    EXPECT_EQ(ChangeSetManagerManifestEntry().changeSetIdentifier(), digestOf(QString(), QString(), distantPast, distantPast));
}

TEST(ChangeSetManagerTests, EntriesRoundTripThroughTheirDictionaries) {
    ChangeSetManagerManifestEntry withPrevious(store, device, Timestamp(firstMoment), Timestamp(firstMoment + 5),
                                               QStringLiteral("PREVIOUS"));
    // Replaces the identifier computed from the four values; reading that calculated it anew
    // instead of taking it from the dictionary would fail below.
    withPrevious.setChangeSetIdentifier(QStringLiteral("FROM-A-PAYLOAD"));   // received identifiers are kept
    // Covers the absent previous identifier, which has to come back as absent and not as an empty
    // text.
    const ChangeSetManagerManifestEntry withoutPrevious(store, device, Timestamp(1), Timestamp(2));
    for (const ChangeSetManagerManifestEntry &entry : {withPrevious, withoutPrevious}) {
        const auto back = ChangeSetManagerManifestEntry::withPropertyDictionary(entry.propertyDictionary());
        EXPECT_EQ(back.changeSetIdentifier(), entry.changeSetIdentifier());
        EXPECT_EQ(back.previousIdentifierOnSameDevice(), entry.previousIdentifierOnSameDevice());
        EXPECT_EQ(back.storeIdentifier(), entry.storeIdentifier());
        EXPECT_EQ(back.deviceIdentifier(), entry.deviceIdentifier());
        EXPECT_EQ(back.firstTimestamp(), entry.firstTimestamp());
        EXPECT_EQ(back.lastTimestamp(), entry.lastTimestamp());
    }
}

TEST(ChangeSetManagerTests, InsertRecordsOnlyUnknownIdentifiers) {
    Library library;
    const ChangeSetManagerManifestEntry known(store, device, Timestamp(1), Timestamp(2));
    library.changeSets->insert({known});
    // An empty insert is allowed and changes nothing.
    library.changeSets->insert({});

    // Differs from the known entry in device and timestamps and shares just the identifier, so
    // only a check by identifier can turn it away.
    ChangeSetManagerManifestEntry sameIdentifier(store, QStringLiteral("DEVICE-B"), Timestamp(7), Timestamp(9));
    sameIdentifier.setChangeSetIdentifier(known.changeSetIdentifier());
    const ChangeSetManagerManifestEntry fresh(store, QStringLiteral("DEVICE-B"), Timestamp(3), Timestamp(4));
    // The repeated entry tests duplicates within one call, which a comparison with the already
    // recorded entries alone would miss.
    library.changeSets->insert({sameIdentifier, fresh, fresh});

    // Identifiers that are not recorded are simply absent from the result: three are asked for and
    // two come back.
    const auto recorded = library.changeSets->entriesByChangeSetIdentifier(
        {known.changeSetIdentifier(), fresh.changeSetIdentifier(), QStringLiteral("UNKNOWN")});
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded.value(known.changeSetIdentifier()).deviceIdentifier(), device);   // the first one stays
    // Only `fresh`, once. A recorded clash or a second copy would raise the count to 2 or 3.
    EXPECT_EQ(library.changeSets->entries(QStringLiteral("STORE-1"), QStringLiteral("DEVICE-B")).size(), 1);
}

TEST(ChangeSetManagerTests, QueriesSelectTheirStoreDeviceAndIdentifiers) {
    Library library;
    const ChangeSetManagerManifestEntry older(store, device, Timestamp(1), Timestamp(10));
    const ChangeSetManagerManifestEntry newer(store, device, Timestamp(11), Timestamp(20));
    const ChangeSetManagerManifestEntry otherDevice(store, QStringLiteral("DEVICE-B"), Timestamp(1), Timestamp(99));
    const ChangeSetManagerManifestEntry otherStore(QStringLiteral("STORE-2"), device, Timestamp(1), Timestamp(99));
    // The newer entry goes in first, so the most recent one cannot be found by order of insertion.
    library.changeSets->insert({newer, older, otherDevice, otherStore});

    // The entries of the other device and the other store end at 99, later than 20, so ignoring
    // either condition would return the wrong one.
    EXPECT_EQ(library.changeSets->mostRecentEntry(store, device), newer);
    EXPECT_EQ(library.changeSets->mostRecentEntry(store, QStringLiteral("DEVICE-C")), std::nullopt);
    // This query covers all devices of the store, hence the entry of DEVICE-B is included and that
    // of STORE-2 is not.
    EXPECT_EQ(library.changeSets->changeSetIdentifiers(store),
              (QSet<QString>{older.changeSetIdentifier(), newer.changeSetIdentifier(), otherDevice.changeSetIdentifier()}));
    EXPECT_TRUE(library.changeSets->entries(QSet<QString>{}).isEmpty());
    // Given identifiers, entries() returns the subset that is recorded, as identifiers; given a
    // store and a device, it returns the entries themselves.
    EXPECT_EQ(library.changeSets->entries(QSet<QString>{older.changeSetIdentifier(), QStringLiteral("UNKNOWN")}),
              QSet<QString>{older.changeSetIdentifier()});
    EXPECT_EQ(library.changeSets->entries(store, device), (QSet<ChangeSetManagerManifestEntry>{older, newer}));
    EXPECT_TRUE(library.changeSets->entriesByChangeSetIdentifier({}).isEmpty());
}

TEST(ChangeSetManagerTests, WithoutSetUpTheManifestIsMissingNotTouched) {
    testsupport::ScratchFolder folder;
    const auto manager = ondrix::LibraryManager::create(
        ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
        QList<ondrix::LibraryComponentType>{}, QList<ondrix::LibraryServiceType>{});
    // Left without setup() on purpose, so there is no manifest for the calls below to work on.
    ChangeSetManager changeSets(*manager);
    // Suspending is possible straight from the initial state, without passing through setup, and
    // waiting afterwards returns although nothing was started.
    changeSets.suspend();
    EXPECT_EQ(changeSets.state(), LibraryComponentState::suspended);
    changeSets.waitUntilFinished();
    EXPECT_THROW((void)changeSets.mostRecentEntry(store, device), ondrix::ManifestError);
    FakeLog log;
    log.append(1);
    EXPECT_THROW((void)changeSets.generateNewChangeSets(store, device, log.fetch()), ondrix::ManifestError);
    // The manifest is needed before the log is read, since it supplies the starting point; the
    // failure therefore comes before the callback runs.
    EXPECT_TRUE(log.asked.isEmpty());
    // A suspended component can no longer be set up, only torn down as below.
    EXPECT_THROW(changeSets.setup(), ondrix::LibraryComponentStateError);
    changeSets.tearDown();
    EXPECT_EQ(changeSets.state(), LibraryComponentState::tornDown);
}

TEST(ChangeSetManagerTests, AFullLibraryMakesItsChangeSetManagerFromTheStandardTable) {
    testsupport::ScratchFolder folder;
    const QUrl root = QUrl::fromLocalFile(folder.path());
    const auto manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                        QList<ondrix::LibraryComponentType>{},
                                                        QList<ondrix::LibraryServiceType>{});
    const auto factory =
        ondrix::LibraryComponentRegistry::standard().componentFactory(ondrix::LibraryComponentType::changeSetManager);
    // An empty factory would throw when called, so the test stops here.
    ASSERT_TRUE(factory);
    // Gives null if the registered factory makes some other component type, which the next
    // assertion reports.
    const auto made = std::dynamic_pointer_cast<ChangeSetManager>(factory(*manager));
    ASSERT_NE(made, nullptr);
    // The factory only constructs; moving the component on to setup is left to its caller.
    EXPECT_EQ(made->state(), LibraryComponentState::uninitialized);
    made->setup();
    // The manifest database comes into being in setup() itself, before awake() or start() is
    // called.
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("PersistentInfo/ChangeSets.db"))));
}

TEST(ChangeSetManagerTests, OverlappingGenerationsRecordEachChangeSetOnce) {
    FakeLog log;
    log.append(1001);
    // A copy that no thread changes, so the callbacks can read it side by side without a lock.
    const QList<Timestamp> timestamps = log.timestamps;
    const ChangeSetManager::ChangeTimestampsFetch fetch = [&](const std::optional<Timestamp> &since) {
        QList<Timestamp> result;
        for (Timestamp timestamp : timestamps)
            if (!since || timestamp > *since)
                result.append(timestamp);
        return result;
    };
    Library library;
    // Sized before the threads start, so each one assigns to its own element and the vector does
    // not reallocate under them.
    std::vector<QList<ChangeSetManagerManifestEntry>> results(4);
    std::vector<std::thread> threads;
    for (auto &result : results)
        threads.emplace_back([&] { result = library.changeSets->generateNewChangeSets(store, device, fetch); });
    // Joining comes before the results are read, and before the locals captured by reference go
    // away.
    for (std::thread &thread : threads)
        thread.join();

    // A list and not a set, so duplicates stay visible. If all four calls had cut the log, 12
    // identifiers would be returned, while the manifest would still show 3 because insert drops
    // known identifiers.
    QStringList returned;
    for (const auto &result : results)
        for (const ChangeSetManagerManifestEntry &entry : result)
            returned.append(entry.changeSetIdentifier());
    EXPECT_EQ(returned.size(), 3);   // one call cut them, the others found nothing new
    EXPECT_EQ(library.changeSets->entries(store, device).size(), 3);
    EXPECT_EQ(library.changeSets->entriesByChangeSetIdentifier(returned).size(), 3);
}

TEST(ChangeSetManagerTests, GenerationsOfDifferentStoresGoSideBySideAndEachChainsItsOwn) {
    // Each store's read of its log waits until the other store's read has
    // begun too: one lock for every store would keep them apart.
    FakeLog log;
    log.append(1001);
    std::mutex mutex;
    std::condition_variable changed;
    // Number of reads begun so far; read and written only with the mutex held.
    int reading = 0;
    bool metWhileReading[2] = {false, false};
    const auto fetchFor = [&](int index) -> ChangeSetManager::ChangeTimestampsFetch {
        // The index is copied because the parameter is gone once fetchFor returns, whereas the
        // log, mutex and results outlive the threads and are captured by reference.
        return [&, index](const std::optional<Timestamp> &since) {
            std::unique_lock lock(mutex);
            ++reading;
            changed.notify_all();
            // Waiting releases the mutex, which lets the other callback enter, count itself and
            // wake this one. The time limit turns a lock shared by both stores into a failed
            // expectation instead of a hang.
            metWhileReading[index] = changed.wait_for(lock, std::chrono::seconds(10), [&] { return reading >= 2; });
            QList<Timestamp> result;
            for (Timestamp timestamp : log.timestamps)
                if (!since || timestamp > *since)
                    result.append(timestamp);
            return result;
        };
    };
    Library library;
    const QStringList stores{QStringLiteral("STORE-A"), QStringLiteral("STORE-B")};
    std::vector<QList<ChangeSetManagerManifestEntry>> results(2);
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop goes on changing its variable while the
    // thread runs.
    for (int index = 0; index < 2; ++index)
        threads.emplace_back([&, index] {
            results[std::size_t(index)] = library.changeSets->generateNewChangeSets(stores.at(index), device, fetchFor(index));
        });
    for (std::thread &thread : threads)
        thread.join();

    // Both flags are needed. If the stores ran one after the other, the first read would time out
    // with false, but the second would find two reads counted and still report true.
    EXPECT_TRUE(metWhileReading[0] && metWhileReading[1]);
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(stores.at(index).toStdString());
        const QList<ChangeSetManagerManifestEntry> &made = results[std::size_t(index)];
        ASSERT_EQ(made.size(), 3);
        // Both stores use the same device, so a chain kept by device alone could link one store's
        // first set to the other's.
        EXPECT_FALSE(made.first().previousIdentifierOnSameDevice());
        for (qsizetype entry = 1; entry < made.size(); ++entry)
            EXPECT_EQ(made.at(entry).previousIdentifierOnSameDevice(), made.at(entry - 1).changeSetIdentifier());
        EXPECT_EQ(library.changeSets->entries(stores.at(index), device).size(), 3);
    }
}

TEST(ChangeSetManagerTests, AFailedSetUpLeavesNoManifestAndCanBeTornDown) {
    testsupport::ScratchFolder folder;
    QFile blocker(folder.filePath(QStringLiteral("PersistentInfo")));   // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // The file only has to exist; closing it makes sure it does not stay open during setup().
    blocker.close();
    const QUrl root = QUrl::fromLocalFile(folder.path());
    const auto manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                        QList<ondrix::LibraryComponentType>{},
                                                        QList<ondrix::LibraryServiceType>{});
    ChangeSetManager changeSets(*manager);
    EXPECT_THROW(changeSets.setup(), platform::Error);
    // A failed setup does not fall back to the initial state, so the component is left midway
    // until it is torn down.
    EXPECT_EQ(changeSets.state(), LibraryComponentState::settingUp);
    EXPECT_THROW((void)changeSets.changeSetIdentifiers(store), ondrix::ManifestError);
    // Writing is refused with the same error as reading, so callers see a failed setup just like
    // one that did not happen.
    EXPECT_THROW(changeSets.insert({ChangeSetManagerManifestEntry()}), ondrix::ManifestError);
    // Tearing down has to work from the half-finished state as well, without a manifest to close.
    changeSets.tearDown();
    EXPECT_EQ(changeSets.state(), LibraryComponentState::tornDown);
}
