// A store made whole with another device's changes (a first download) must
// read exactly as one made empty that appended the same changes, leave no
// file of its making behind, and never touch a store file already there.
#include <QDir>
#include <QFileInfo>
#include <limits>
#include <utility>
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "OrvexFoundation/KeyValueStore/HybridLogicalClock.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeLogStoreError;
using orvex::ChangeRecord;

namespace {

using MakeWithChangesByDevice = QList<std::pair<QString, QList<ChangeRecord>>>;

// Base time of the records; the cases add small offsets to it (0 to 9), so which change is later
// can be read off the offset alone.
constexpr qint64 makeWithChangesTime = 700'000'000'000'000;

/// Everything a reader can learn of a store, in a form that compares.
struct MakeWithChangesView {
    // Kept as a list and not a set, so a store that returns the same changes in another order, or
    // one of them twice, compares as different.
    QStringList changes;   // each described, in the order read
    QStringList latest;
    QMap<QString, qint64> timestamps;
};

// Records are compared through their description, so a difference that the description leaves out
// would go unnoticed by these tests.
QString makeWithChangesDescribed(const ChangeRecord &record) { return record.description(); }

// The smallest qint64 as lower bound and the empty key prefix keep the two queries from narrowing
// by time or key. The views of two stores can then be compared field by field.
MakeWithChangesView makeWithChangesViewOf(ChangeLogStore &store) {
    MakeWithChangesView view;
    for (const ChangeRecord &record : store.fetchChangesSinceTimestamp(std::numeric_limits<qint64>::min()))
        view.changes.append(makeWithChangesDescribed(record));
    for (const ChangeRecord &record : store.fetchMostRecentChangesMatchingKeyPrefix(QString()))
        view.latest.append(makeWithChangesDescribed(record));
    view.timestamps = store.latestTimestampsByDevice();
    return view;
}

// Hidden files are listed too, since a file left over from making may have a name that starts with
// a dot. A store folder that doesn't exist gives an empty list, the same as an empty folder.
QStringList makeWithChangesFolderListing(const QUrl &store) {
    return QDir(store.toLocalFile()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Each test gets a fixture, and so a scratch folder, of its own; within a test the identifier
// keeps the stores apart.
class ChangeLogStoreMakeWithChangesTests : public ::testing::Test {
protected:
    [[nodiscard]] QUrl url(const QString &identifier) const { return testsupport::storeUrl(m_folder.path(), identifier); }
    testsupport::ScratchFolder m_folder;
};

} // namespace

TEST_F(ChangeLogStoreMakeWithChangesTests, AStoreMadeWithChangesReadsAsOneThatAppendedThem) {
    // The same record is put in the list twice, so key, value and timestamp all agree between the
    // two.
    const ChangeRecord twice(QStringLiteral("Section:S1:title"), QStringLiteral("same"), makeWithChangesTime + 3);
    // No case spells out its result: the store that appended the changes supplies it. In the first
    // case the paragraph's record (+1) is listed after the title's second one (+5), so list order
    // and time order differ. In the tie, both devices write Section:S1:title at +0 with Z listed
    // first, so time alone can't decide which value is the latest.
    const struct {
        const char *name;
        MakeWithChangesByDevice changes;
    } cases[] = {
        {"one device, in order", {{QStringLiteral("DEVICE-B"),
                                   {ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("first"), makeWithChangesTime),
                                    ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("second"), makeWithChangesTime + 5),
                                    ChangeRecord(QStringLiteral("Paragraph:P1:text"),
                                                 QVariant::fromValue(testsupport::styledText(QStringLiteral("a "), QStringLiteral("b"))),
                                                 makeWithChangesTime + 1)}}}},
        {"a change listed twice, and one without a value",
         {{QStringLiteral("DEVICE-B"), {twice, twice, ChangeRecord(QStringLiteral("Section:S1:priority"), QVariant(), makeWithChangesTime + 4)}}}},
        {"two devices tying on a key",
         {{QStringLiteral("DEVICE-Z"), {ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("Z"), makeWithChangesTime)}},
          {QStringLiteral("DEVICE-A"),
           {ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("A"), makeWithChangesTime),
            ChangeRecord(QStringLiteral("Section:S2:title"), QStringLiteral("later"), makeWithChangesTime + 9)}}}},
        {"a device with nothing", {{QStringLiteral("DEVICE-B"), {}},
                                   {QStringLiteral("DEVICE-C"), {ChangeRecord(QStringLiteral("k"), 1, makeWithChangesTime)}}}},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The index gives each case its own pair, Appended0 and Made0, then Appended1 and Made1,
        // because all cases share one scratch folder.
        const QUrl appendedURL = url(QStringLiteral("Appended%1").arg(index));
        const QUrl madeURL = url(QStringLiteral("Made%1").arg(index));
        ++index;
        // Both stores are opened as DEVICE-HERE, so a difference between their views comes from
        // how the changes got in and not from the reading device.
        ChangeLogStore appended(appendedURL, QStringLiteral("DEVICE-HERE"));
        for (const auto &[device, changes] : c.changes)
            appended.appendChanges(changes, device);

        ASSERT_TRUE(ChangeLogStore::makeWithChanges(madeURL, c.changes));
        // Nothing of the making is left beside the file: no log, no copy
        // under another name.
        EXPECT_EQ(makeWithChangesFolderListing(madeURL), QStringList{ChangeLogStore::databaseFileName()});
        // Opened only after the folder was listed, since an open store may keep a log beside its
        // database file.
        ChangeLogStore made(madeURL, QStringLiteral("DEVICE-HERE"));
        const MakeWithChangesView expected = makeWithChangesViewOf(appended);
        const MakeWithChangesView actual = makeWithChangesViewOf(made);
        EXPECT_EQ(actual.changes, expected.changes);
        EXPECT_EQ(actual.latest, expected.latest);
        EXPECT_EQ(actual.timestamps, expected.timestamps);

        // It goes on as any store: the same changes again add nothing, and
        // a save of its own comes after all of them.
        for (const auto &[device, changes] : c.changes)
            made.appendChanges(changes, device);
        EXPECT_EQ(makeWithChangesViewOf(made).changes, expected.changes);
        const qint64 saved = made.setEntriesFromDictionary({{QStringLiteral("own"), true}});
        // These are the latest times per device, read before the save, so beating each of them
        // beats every earlier change. In the tie case the save must come after +9, DEVICE-A's
        // latest, as well as after DEVICE-Z's +0.
        for (const qint64 timestamp : expected.timestamps)
            EXPECT_GT(saved, timestamp);
    }
}

TEST_F(ChangeLogStoreMakeWithChangesTests, AStoreFileAlreadyThereIsLeftAsItWas) {
    const QUrl store = url(QStringLiteral("There"));
    {
        // The inner scope closes this store before the making is tried, so its change is already
        // in the file by then.
        ChangeLogStore existing(store, QStringLiteral("DEVICE-HERE"));
        existing.appendChanges({ChangeRecord(QStringLiteral("k"), QStringLiteral("before"), makeWithChangesTime)},
                               QStringLiteral("DEVICE-B"));
    }
    // An existing file is reported by returning false, not by throwing. The offered change has the
    // same key and a later time (+1), so it would show if it were merged in or replaced the file.
    EXPECT_FALSE(ChangeLogStore::makeWithChanges(
        store, {{QStringLiteral("DEVICE-B"), {ChangeRecord(QStringLiteral("k"), QStringLiteral("after"), makeWithChangesTime + 1)}}}));
    ChangeLogStore reopened(store, QStringLiteral("DEVICE-HERE"));
    // The whole list of changes is compared, not just the latest value, so an added change fails
    // the test as surely as a lost one.
    EXPECT_EQ(makeWithChangesViewOf(reopened).changes,
              QStringList{makeWithChangesDescribed(ChangeRecord(QStringLiteral("k"), QStringLiteral("before"), makeWithChangesTime))});
}

TEST_F(ChangeLogStoreMakeWithChangesTests, AChangeAStoreCannotHoldMakesNothing) {
    const QUrl store = url(QStringLiteral("Refused"));
    // The first record is acceptable and only the second lies one past the latest time allowed, so
    // this also shows that the good record isn't written on its own.
    const MakeWithChangesByDevice changes{
        {QStringLiteral("DEVICE-B"),
         {ChangeRecord(QStringLiteral("k"), 1, makeWithChangesTime),
          ChangeRecord(QStringLiteral("late"), 2, orvex::HybridLogicalClock::latestAcceptableTimestamp + 1)}}};
    // Caught by hand because the error's case is checked as well as its type.
    try {
        (void)ChangeLogStore::makeWithChanges(store, changes);
        ADD_FAILURE() << "the change out of range was taken";
    } catch (const ChangeLogStoreError &error) {
        EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::invalidRecord);
    }
    EXPECT_FALSE(QFileInfo::exists(store.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName()));
    // Also catches a partly made file under another name, which the check for the database's own
    // name would miss.
    EXPECT_TRUE(makeWithChangesFolderListing(store).isEmpty());
}
