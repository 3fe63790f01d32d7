// A process that dies while making a store's database file leaves it under
// a name of its own; the sweep at the library's opening must remove those
// files (and their side files), yet keep every file a living maker still
// makes, in this process or another, and every other file.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <limits>
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "OrvexFoundation/KeyValueStore/NewStoreFileHold.h"
#include "OrvexFoundation/KeyValueStore/PreparedStoreFile.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeRecord;
using orvex::PreparedStoreFile;

namespace {

constexpr qint64 leftoversTime = 700'000'000'000'000;

QString leftoversId() { return QUuid::createUuid().toString(QUuid::Id128); }

/// A file of `bytes` bytes at `path`, last written `secondsAgo` ago.
void leftoversWrite(const QString &path, qint64 secondsAgo = 0, qsizetype bytes = 4096) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(QByteArray(bytes, 'x'));
    ASSERT_TRUE(file.flush());   // a later write would stamp the file anew
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
}

QStringList leftoversListing(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList leftoversRead(const QUrl &location) {
    ChangeLogStore store(location, QStringLiteral("DEVICE-HERE"));
    QStringList described;
    for (const ChangeRecord &record : store.fetchChangesSinceTimestamp(std::numeric_limits<qint64>::min()))
        described.append(record.description());
    return described;
}

PreparedStoreFile::ChangesByDevice leftoversChanges(const QString &value) {
    return {{QStringLiteral("DEVICE-B"), {ChangeRecord(QStringLiteral("Section:S1:title"), value, leftoversTime)}}};
}

} // namespace

TEST(ChangeLogStoreLeftoversTests, FilesOfDeadMakersGoWhileLivingMakersFilesAndOtherFilesStay) {
    testsupport::ScratchFolder scratch;
    const QString stores = scratch.path() + QStringLiteral("/Stores");
    const QUrl keptURL = testsupport::storeUrl(stores, QStringLiteral("Kept"));
    const QString kept = keptURL.toLocalFile();
    ASSERT_TRUE(ChangeLogStore::makeWithChanges(keptURL, leftoversChanges(QStringLiteral("kept"))));
    const QStringList keptContent = leftoversRead(keptURL);
    const QString database = ChangeLogStore::databaseFileName();
    const QString beside = QFileInfo(testsupport::storeUrl(stores, QStringLiteral("Gone")).toLocalFile()).fileName();
    constexpr qint64 longAgo = 2 * 3600;

    const struct {
        const char *name;
        QString folder;
        QStringList files;   // the leftover and what lies with it
        qint64 secondsAgo;
        bool goes;
    } cases[] = {
        // What a maker that died leaves: its file, side files and the
        // companion it held its lock on, the lock gone with the process.
        {"beside the stores, with its companion", stores,
         [&] {
             const QString made = QLatin1Char('.') + beside + QStringLiteral(".new-") + leftoversId();
             return QStringList{made, made + QStringLiteral("-hold"), made + QStringLiteral("-journal")};
         }(),
         0, true},
        {"in a store's folder, with its companion", kept,
         [&] {
             const QString made = database + QStringLiteral(".new-") + leftoversId();
             return QStringList{made, made + QStringLiteral("-hold")};
         }(),
         0, true},
        // What builds before the companions left, long untouched.
        {"beside the stores, without companion, quiet", stores,
         [&] {
             const QString made = QStringLiteral(".Old.ondrix-document.new-") + leftoversId();
             return QStringList{made, made + QStringLiteral("-wal")};
         }(),
         longAgo, true},
        {"in a store's folder, without companion, quiet", kept,
         QStringList{database + QStringLiteral(".new-") + leftoversId()}, longAgo, true},
        // Such a file written just now may be one such a build still makes.
        {"without companion, just written", stores,
         QStringList{QStringLiteral(".Busy.ondrix-document.new-") + leftoversId()}, 0, false},
        // Nothing else is touched, however close its name.
        {"other hidden files", stores,
         QStringList{QStringLiteral(".DS_Store"), QStringLiteral(".Odd.ondrix-document.new-notanidentifier"),
                     QStringLiteral(".Odd.ondrix-document.new-") + leftoversId() + QStringLiteral(".bak")},
         longAgo, false},
        {"other files in a store's folder", kept,
         QStringList{QStringLiteral("Other.sqlite.new-") + leftoversId(), QStringLiteral(".new-") + leftoversId()}, longAgo,
         false},
    };
    for (const auto &c : cases)
        for (const QString &file : c.files)
            leftoversWrite(c.folder + QLatin1Char('/') + file, c.secondsAgo);

    // Living makers: a store file made ahead in this process, and a file
    // whose maker holds its name the way another process's would.
    auto prepared = PreparedStoreFile::make(testsupport::storeUrl(stores, QStringLiteral("Live")),
                                            leftoversChanges(QStringLiteral("live")));
    ASSERT_TRUE(prepared);
    const QString heldMade = kept + QLatin1Char('/') + database + QStringLiteral(".new-") + leftoversId();
    auto held = orvex::detail::NewStoreFileHold::claim(heldMade);
    leftoversWrite(heldMade);
    const QStringList storesWhileMaking = leftoversListing(stores);
    const QStringList keptWhileMaking = leftoversListing(kept);

    EXPECT_EQ(ChangeLogStore::removeLeftoversOfMaking(QUrl::fromLocalFile(stores)), 4);

    QStringList storesLeft = storesWhileMaking;
    QStringList keptLeft = keptWhileMaking;
    for (const auto &c : cases)
        if (c.goes)
            for (const QString &file : c.files)
                (c.folder == stores ? storesLeft : keptLeft).removeAll(file);
    EXPECT_EQ(leftoversListing(stores), storesLeft);
    EXPECT_EQ(leftoversListing(kept), keptLeft);
    EXPECT_EQ(leftoversRead(keptURL), keptContent);

    // The living makers finish as if nothing happened, and leave nothing.
    EXPECT_TRUE(prepared->putInPlace());
    prepared.reset();
    EXPECT_EQ(leftoversRead(testsupport::storeUrl(stores, QStringLiteral("Live"))).size(), 1);
    QFile::remove(heldMade);
    held.release();
    EXPECT_EQ(ChangeLogStore::removeLeftoversOfMaking(QUrl::fromLocalFile(stores)), 0);
    for (const QString &folder : {stores, kept})
        for (const QString &name : leftoversListing(folder))
            EXPECT_FALSE(name.endsWith(QStringLiteral("-hold"))) << qPrintable(name);
}
