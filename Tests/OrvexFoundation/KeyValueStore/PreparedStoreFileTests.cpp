// A store file made ahead must leave the store missing until it is put in
// place, then read as one made with makeWithChanges, and leave nothing
// behind however it ends: put in place, refused, or dropped.
#include <QDir>
#include <QFileInfo>
#include <limits>
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "OrvexFoundation/KeyValueStore/HybridLogicalClock.h"
#include "OrvexFoundation/KeyValueStore/PreparedStoreFile.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeLogStoreError;
using orvex::ChangeRecord;
using orvex::PreparedStoreFile;

namespace {

// Base of the sample timestamps. The changes lie at this value, 1 above it and 2 above it, so
// their order in time is fixed.
constexpr qint64 preparedTime = 700'000'000'000'000;

// Both devices change Section:S1:title, DEVICE-C 2 later than DEVICE-B, so a store holding these
// changes has two candidates for the most recent value of that key.
PreparedStoreFile::ChangesByDevice preparedChanges() {
    return {{QStringLiteral("DEVICE-B"),
             {ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("first"), preparedTime),
              ChangeRecord(QStringLiteral("Paragraph:P1:text"), QStringLiteral("line"), preparedTime + 1)}},
            {QStringLiteral("DEVICE-C"), {ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("later"), preparedTime + 2)}}};
}

/// Every entry of a folder, hidden ones too.
QStringList preparedListing(const QString &folder) {
    // A prepared file waits beside the stores as a hidden file. Without the Hidden flag a leftover
    // one would go unnoticed, and the checks that nothing stays behind would prove nothing.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Turns a store's content into text that can be compared: first the changes from the lowest
// possible timestamp on, then the most recent ones, asked for with an empty prefix so that no key
// is left out. It opens the store under a device name that made none of the changes.
QStringList preparedRead(const QUrl &location) {
    ChangeLogStore store(location, QStringLiteral("DEVICE-HERE"));
    QStringList described;
    for (const ChangeRecord &record : store.fetchChangesSinceTimestamp(std::numeric_limits<qint64>::min()))
        described.append(record.description());
    for (const ChangeRecord &record : store.fetchMostRecentChangesMatchingKeyPrefix(QString()))
        described.append(QStringLiteral("latest ") + record.description());
    return described;
}

class PreparedStoreFileTests : public ::testing::Test {
protected:
    [[nodiscard]] QString stores() const { return m_folder.path() + QStringLiteral("/Stores"); }
    [[nodiscard]] QUrl url(const QString &identifier) const { return testsupport::storeUrl(stores(), identifier); }
    // GoogleTest builds a new fixture for each test, so the folder has to be made each time before
    // a store can be placed in it.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(stores())); }
    testsupport::ScratchFolder m_folder;
};

} // namespace

TEST_F(PreparedStoreFileTests, TheStoreAppearsOnlyWhenPutInPlaceAndReadsAsOneMadeWithItsChanges) {
    ASSERT_TRUE(ChangeLogStore::makeWithChanges(url(QStringLiteral("Made")), preparedChanges()));
    // The store made directly serves as the reference, so the test needs no list of descriptions
    // written by hand.
    const QStringList expected = preparedRead(url(QStringLiteral("Made")));

    auto prepared = PreparedStoreFile::make(url(QStringLiteral("Prepared")), preparedChanges());
    ASSERT_TRUE(prepared);
    EXPECT_FALSE(QFileInfo::exists(url(QStringLiteral("Prepared")).toLocalFile()));
    // Only a hidden file lies beside the stores meanwhile.
    EXPECT_EQ(QDir(stores()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList{QFileInfo(url(QStringLiteral("Made")).toLocalFile()).fileName()});

    EXPECT_TRUE(prepared->putInPlace());
    EXPECT_FALSE(prepared->putInPlace());   // once only
    // Destroying the object must not take away the file it has already put in place. The checks
    // that follow come after this point so that they cover the destructor too.
    prepared.reset();
    // Listed before preparedRead opens the store, so the listing shows what putting the file in
    // place left there.
    EXPECT_EQ(preparedListing(url(QStringLiteral("Prepared")).toLocalFile()), QStringList{ChangeLogStore::databaseFileName()});
    EXPECT_EQ(preparedListing(stores()).size(), 2);   // the two store folders, nothing else
    EXPECT_EQ(preparedRead(url(QStringLiteral("Prepared"))), expected);
}

TEST_F(PreparedStoreFileTests, AFileNotPutInPlaceLeavesNothingBehind) {
    const QUrl there = url(QStringLiteral("There"));
    {
        // Constructing a store where there is none makes it. The inner block ends its life before
        // the folder is listed and the store is read again.
        ChangeLogStore existing(there, QStringLiteral("DEVICE-HERE"));
        existing.appendChanges({ChangeRecord(QStringLiteral("k"), QStringLiteral("before"), preparedTime)}, QStringLiteral("DEVICE-B"));
    }
    const QStringList before = preparedRead(there);
    const QStringList storesBefore = preparedListing(stores());
    const struct {
        const char *name;
        QUrl location;
        bool place;
    } cases[] = {
        {"dropped unplaced", url(QStringLiteral("Dropped")), false},
        {"refused: the store's file is there", there, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto prepared = PreparedStoreFile::make(c.location, preparedChanges());
        // Making the file succeeds even where a store already exists; the refusal comes only from
        // putInPlace.
        ASSERT_TRUE(prepared);
        if (c.place) {
            EXPECT_FALSE(prepared->putInPlace());
        }
        prepared.reset();
        // The names must match those from before: no folder for the dropped store and no hidden
        // file from either case.
        EXPECT_EQ(preparedListing(stores()), storesBefore);
        // Checked in both cases, since neither a refused nor a dropped file may alter the store
        // that was there first.
        EXPECT_EQ(preparedRead(there), before);
    }
}

TEST_F(PreparedStoreFileTests, AChangeAStoreCannotHoldMakesNothing) {
    // The first change is acceptable and the second is 1 past the latest timestamp a store takes.
    // One bad change must therefore stop the whole file, even when good ones come before it.
    const PreparedStoreFile::ChangesByDevice changes{
        {QStringLiteral("DEVICE-B"),
         {ChangeRecord(QStringLiteral("k"), 1, preparedTime),
          ChangeRecord(QStringLiteral("late"), 2, orvex::HybridLogicalClock::latestAcceptableTimestamp + 1)}}};
    try {
        (void)PreparedStoreFile::make(url(QStringLiteral("Refused")), changes);
        ADD_FAILURE() << "the change out of range was taken";
    } catch (const ChangeLogStoreError &error) {
        EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::invalidRecord);
    }
    // Runs after the exception has left make, so a partly written file, hidden or not, would show
    // up here.
    EXPECT_TRUE(preparedListing(stores()).isEmpty());
}
