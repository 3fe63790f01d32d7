/*
 * Exercises Store through its public calls: how it is named and located, how stores sort, what a
 * change query returns, how it comes back after a tear-down, and how blob lookups are cached. The
 * tests on disk make a scratch folder first and the stores over an entry in it afterwards, so the
 * stores are destroyed before the folder. Two Store objects over one root act as separate writers
 * that can learn of each other's work only through what is on disk. The last test drives a single
 * object from several threads and counts what arrived.
 */
#include "LibraryManager/Components/BucketManager/Store.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>
#include "LibraryManager/Components/BucketManager/StoreError.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreTestSupport.h"
#include "Models/Section.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Support/Platform/ManualClock.h"
#include "Platform/Values/Value.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// Sets nothing but the identifier, which is the only part of a device these tests compare.
Device deviceNamed(const QString &identifier) {
    Device device;
    device.setIdentifier(identifier);
    return device;
}

// Only builds the URL and creates no entry, so a test can still expect an empty folder after a
// refused location.
QUrl entryURL(const testsupport::ScratchFolder &folder, const QString &name) {
    return QUrl::fromLocalFile(folder.filePath(name));
}

/// A file of the given content in the folder, as a path.
QString fileWith(const testsupport::ScratchFolder &folder, const QString &name, const QByteArray &content) {
    const QString path = folder.filePath(name);
    QFile file(path);
    // A failed open is reported but does not stop the helper, so the caller still gets the path of
    // a file that may not exist.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // The QFile is destroyed on return, which flushes and closes it, so the caller can read the
    // whole content through the path.
    return path;
}


} // namespace

TEST(StoreTests, StoresInMemoryHaveNoLocationAndNoDevice) {
    Store fresh;
    // A store made without a name gets a generated identifier in UUID form, in upper case and
    // without braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(fresh.identifier())
                    .hasMatch())
        << fresh.identifier().toStdString();
    // A second unnamed store must not share the identifier, so it can be neither a constant nor
    // derived from the type.
    EXPECT_NE(Store().identifier(), fresh.identifier());
    EXPECT_EQ(fresh.type(), StoreType::document);

    Store named(QStringLiteral("Templates"), StoreType::templates);
    EXPECT_EQ(named.identifier(), QStringLiteral("Templates"));
    EXPECT_EQ(named.type(), StoreType::templates);

    // Both ways of making a store in memory must give the same answers here, whether the
    // identifier was generated or passed in.
    for (Store *store : {&fresh, &named}) {
        EXPECT_EQ(store->storageType(), StorageType::inMemory);
        EXPECT_FALSE(store->root());
        EXPECT_FALSE(store->device());
        EXPECT_EQ(store->deviceIdentifier(), QString());
        EXPECT_FALSE(store->isValueCacheEnabled());
        EXPECT_FALSE(store->isFileCoordinationEnabled());
    }
}

// Only the last dotted part of the entry name decides the type, and everything before it is the
// identifier. So "P.1.ondrix-templates" gives "P.1" and not "P".
TEST(StoreTests, AStoreOverAnEntryTakesItsIdentifierAndTypeFromTheEntryName) {
    testsupport::ScratchFolder folder;
    const struct {
        const char *name;
        const char *identifier;
        StoreType type;
    } cases[] = {
        {"General.ondrix-document", "General", StoreType::document},
        {"Settings.ondrix-settings", "Settings", StoreType::settings},
        {"P.1.ondrix-templates", "P.1", StoreType::templates},
        {"System.ondrix-system/", "System", StoreType::system},   // a folder URL names the same entry
    };
    for (const auto &c : cases) {
        const QUrl root = entryURL(folder, QString::fromUtf8(c.name));
        Store store(root, deviceNamed(QStringLiteral("D1")));
        EXPECT_EQ(store.identifier(), QString::fromUtf8(c.identifier)) << c.name;
        EXPECT_EQ(store.type(), c.type) << c.name;
        EXPECT_EQ(store.storageType(), StorageType::onDisk);
        // The root comes back equal to the URL passed in, also for the case that ends in a slash.
        EXPECT_EQ(store.root(), std::optional<QUrl>(root));
        EXPECT_EQ(store.deviceIdentifier(), QStringLiteral("D1"));
        // Stops the test when there is no device, because the next line dereferences the optional.
        ASSERT_TRUE(store.device());
        EXPECT_EQ(store.device()->identifier(), QStringLiteral("D1"));
    }
    Store withoutDevice(entryURL(folder, QStringLiteral("General.ondrix-document")), std::nullopt);
    EXPECT_EQ(withoutDevice.deviceIdentifier(), QString());
    // The device is not fixed at construction: a store made without one takes it later.
    withoutDevice.setDevice(deviceNamed(QStringLiteral("D2")));
    EXPECT_EQ(withoutDevice.device()->identifier(), QStringLiteral("D2"));
}

TEST(StoreTests, LocationsThatNameNoStoreAreRefusedBeforeAnythingIsCreated) {
    testsupport::ScratchFolder folder;
    // In order: a suffix in the wrong case, no suffix, nothing before the suffix, ".." as what
    // remains before the suffix, a URL that is not a local file, and an empty URL.
    const QUrl refused[] = {
        entryURL(folder, QStringLiteral("General.ondrix-Document")),
        entryURL(folder, QStringLiteral("General")),
        entryURL(folder, QStringLiteral(".ondrix-document")),
        entryURL(folder, QStringLiteral("...ondrix-document")),
        QUrl(QStringLiteral("https://example.com/Stores/General.ondrix-document")),
        QUrl(),
    };
    for (const QUrl &root : refused) {
        try {
            Store store(root, std::nullopt);
            // Reached only if the constructor returned. An exception of another type is not caught
            // here and fails the test through GoogleTest.
            ADD_FAILURE() << "no error for " << root.toString().toStdString();
        } catch (const StoreError &error) {
            EXPECT_EQ(error.errorCase(), StoreError::Case::invalidStoreLocation);
        }
    }
    // Hidden entries are listed too, since a leftover named ".ondrix-document" would otherwise go
    // unnoticed.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST(StoreTests, StoresSortByIdentifier) {
    std::vector<std::unique_ptr<Store>> stores;
    for (const char *identifier : {"b", "General", "a", "B"})
        stores.push_back(std::make_unique<Store>(QString::fromUtf8(identifier), StoreType::document));
    // Dereferences both pointers so that the stores' own operator decides; comparing the
    // unique_ptrs would sort by address.
    std::sort(stores.begin(), stores.end(), [](const auto &a, const auto &b) { return *a < *b; });
    QStringList order;
    for (const auto &store : stores)
        order.append(store->identifier());
    // The order goes by character code and not by alphabet: B is 66, G is 71, a is 97 and b is 98,
    // so capitals come first.
    EXPECT_EQ(order, (QStringList{"B", "General", "a", "b"}));

    const Store one(QStringLiteral("same"), StoreType::document);
    const Store other(QStringLiteral("same"), StoreType::settings);
    // The type plays no part in the order. Two stores with the same identifier are equivalent, and
    // std::sort may leave them either way round.
    EXPECT_FALSE(one < other);
    EXPECT_FALSE(other < one);
}

TEST(StoreTests, ChangesSinceGiveEachKeysLatestValueOrTheNullObject) {
    Store store;
    EXPECT_TRUE(store.changes(orvex::Timestamp::distantPast()).isEmpty());

    // The returned number marks this write in time and is used below as the starting point of a
    // query.
    const qint64 first = store.setEntriesFromDictionary(
        {{QStringLiteral("Section:S1:title"), QStringLiteral("Old")}, {QStringLiteral("Section:S1:endDate"), 5.0}});
    // Writes both keys again, one with a new value and one with the null object, which stands for
    // a removal.
    const qint64 second = store.setEntriesFromDictionary({{QStringLiteral("Section:S1:title"), QStringLiteral("New")},
                                                          {QStringLiteral("Section:S1:endDate"), platform::nullValue()}});
    // The queries below make sense only if the second write got a later timestamp than the first.
    ASSERT_LT(first, second);

    const QVariantMap all = store.changes(orvex::Timestamp::distantPast());
    // Four values were written under two keys, and the result holds one item for each key.
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(platform::valuesEqual(all.value(QStringLiteral("Section:S1:title")), QStringLiteral("New")));
    // The latest record removed the value; the earlier one must not show through.
    EXPECT_TRUE(platform::isNullValue(all.value(QStringLiteral("Section:S1:endDate"))));

    const qint64 third = store.setEntriesFromDictionary({{QStringLiteral("Tag:T1:name"), QStringLiteral("x")}});
    // The starting point is exclusive: the entries written at exactly `second` are left out, and
    // only the later tag remains.
    const QVariantMap since = store.changes(orvex::Timestamp(second));
    EXPECT_EQ(since.keys(), QStringList{QStringLiteral("Tag:T1:name")});
    EXPECT_TRUE(store.changes(orvex::Timestamp(third)).isEmpty());
}

TEST(StoreTests, ATornDownStoreAcceptsLaterLoadsReadsAndWrites) {
    testsupport::ScratchFolder folder;
    Store store(entryURL(folder, QStringLiteral("P.ondrix-document")), deviceNamed(QStringLiteral("D1")));
    // With true as the last argument the store is neither loaded nor open once the save returns,
    // as the next two checks show.
    store.save(storetests::section(QStringLiteral("S1"), QStringLiteral("Before")), std::nullopt, true);
    EXPECT_FALSE(store.isLoaded());
    EXPECT_FALSE(store.isDatabaseOpen());

    // A read right after the tear-down.
    ASSERT_TRUE(store.fetchSection(QStringLiteral("S1")));
    EXPECT_EQ(store.fetchSection(QStringLiteral("S1"))->title(), QStringLiteral("Before"));

    store.tearDownNow();
    // Saves straight after a tear-down with no load in between, so the save has to bring the store
    // back by itself.
    store.save(storetests::section(QStringLiteral("S1"), QStringLiteral("After")));
    EXPECT_EQ(store.fetchSection(QStringLiteral("S1"))->title(), QStringLiteral("After"));

    store.tearDownNow();
    // The explicit way back, in contrast to the read and the save above, which were called without
    // it.
    store.loadNow();
    EXPECT_TRUE(store.isLoaded());
    // S1 was saved twice under one identifier, so it counts as one section with the later title.
    EXPECT_EQ(store.fetchSections().size(), 1);

    // And another object over the same entry sees it all from the files.
    Store reopened(entryURL(folder, QStringLiteral("P.ondrix-document")), deviceNamed(QStringLiteral("D2")));
    EXPECT_EQ(reopened.fetchSection(QStringLiteral("S1"))->title(), QStringLiteral("After"));
}

TEST(StoreTests, ALaterDevicesWriteWinsAndEveryObjectReadsTheSameValue) {
    testsupport::ScratchFolder folder;
    const QUrl root = entryURL(folder, QStringLiteral("P.ondrix-document"));
    // The names are chosen against the order of writing: the device that writes first sorts last.
    // The second save wins from A and the third from B, so the time of the write decides and not
    // the device identifier.
    Store application(root, deviceNamed(QStringLiteral("B-application")));
    Store extension(root, deviceNamed(QStringLiteral("A-extension")));

    application.save(storetests::section(QStringLiteral("S1"), QStringLiteral("first")));
    extension.save(storetests::section(QStringLiteral("S1"), QStringLiteral("second")));
    // The application object wrote S1 itself, yet it must show the other object's later title
    // without being reloaded by the test.
    EXPECT_EQ(application.fetchSection(QStringLiteral("S1"))->title(), QStringLiteral("second"));
    EXPECT_EQ(extension.fetchSection(QStringLiteral("S1"))->title(), QStringLiteral("second"));

    application.save(storetests::section(QStringLiteral("S1"), QStringLiteral("third")));
    EXPECT_EQ(extension.fetchSection(QStringLiteral("S1"))->title(), QStringLiteral("third"));
    // The keys come out sorted by device identifier, although B-application was the first to
    // write.
    EXPECT_EQ(application.latestTimestampsByDevice().keys(),
              (QStringList{QStringLiteral("A-extension"), QStringLiteral("B-application")}));
}

TEST(StoreTests, BlobLookupsSeeABlobWrittenThroughTheSameStoreAtOnce) {
    testsupport::ScratchFolder folder;
    Store store(entryURL(folder, QStringLiteral("P.ondrix-document")), std::nullopt);
    EXPECT_TRUE(store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1")).isEmpty());

    store.writeBlobFromPath(fileWith(folder, QStringLiteral("a.jpg"), "one"), QStringLiteral("B1.jpg"));
    QStringList paths = store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1"));
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(paths.first().endsWith(QStringLiteral("/B1.jpg")));

    // Looked up (and cached) with one blob; a second one is seen at once too.
    store.writeBlobFromPath(fileWith(folder, QStringLiteral("b.png"), "two"), QStringLiteral("B1.png"));
    EXPECT_EQ(store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1")).size(), 2);

    // Deleting must also reach the cached lookup, which held both files a moment ago; only the PNG
    // may remain.
    store.deleteBlobAtPath(QStringLiteral("B1.jpg"));
    paths = store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1"));
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(paths.first().endsWith(QStringLiteral("/B1.png")));
}

TEST(StoreTests, BlobLookupsByPrefixAreCachedForTenMinutes) {
    testsupport::ScopedManualClock clock;
    testsupport::ScratchFolder folder;
    const QUrl root = entryURL(folder, QStringLiteral("P.ondrix-document"));
    {
        Store store(root, std::nullopt);
        // A second object with its own cache, so its writes do not touch what `store` remembers.
        Store otherWriter(root, std::nullopt);
        store.writeBlobFromPath(fileWith(folder, QStringLiteral("a"), "one"), QStringLiteral("B1.jpg"));
        ASSERT_EQ(store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1")).size(), 1);

        // Written through another object: this one's cache does not know yet.
        otherWriter.writeBlobFromPath(fileWith(folder, QStringLiteral("b"), "two"), QStringLiteral("B1.png"));
        // Time moves by hand. At 599 seconds the remembered single path is still given, and one
        // second later, at 600, the lookup finds both files. The read at 599 therefore does not
        // extend the life of the cached result.
        clock.clock()->advance(std::chrono::seconds(599));
        EXPECT_EQ(store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1")).size(), 1);
        clock.clock()->advance(std::chrono::seconds(1));
        EXPECT_EQ(store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1")).size(), 2);

        // A miss is not kept, so a blob that arrives elsewhere shows at once.
        EXPECT_TRUE(store.absolutePathsForBlobsWithPrefix(QStringLiteral("B2")).isEmpty());
        otherWriter.writeBlobFromPath(fileWith(folder, QStringLiteral("c"), "three"), QStringLiteral("B2"));
        EXPECT_EQ(store.absolutePathsForBlobsWithPrefix(QStringLiteral("B2")).size(), 1);
    }
}

TEST(StoreTests, BlobWritesAndDeletesThatFailReachTheCallerWithTheCacheEmptied) {
    testsupport::ScratchFolder folder;
    Store store(entryURL(folder, QStringLiteral("P.ondrix-document")), std::nullopt);
    const QString source = fileWith(folder, QStringLiteral("a"), "one");
    store.writeBlobFromPath(source, QStringLiteral("B1"));
    // Makes a successful lookup first, so that there is a cached result when the failing calls
    // below begin.
    ASSERT_EQ(store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1")).size(), 1);

    // Paths that climb out directly, climb out after going down one folder, are absolute, name the
    // parent, or are empty. "x/../../B1" comes to "../B1" once resolved, so checking only the
    // start of the path would miss it.
    for (const QString &path : {QStringLiteral("../B1"), QStringLiteral("x/../../B1"), QStringLiteral("/tmp/B1"),
                                QStringLiteral(".."), QString()}) {
        EXPECT_THROW(store.writeBlobFromPath(source, path), orvex::ChangeLogStoreError) << path.toStdString();
        EXPECT_THROW(store.deleteBlobAtPath(path), orvex::ChangeLogStoreError) << path.toStdString();
    }
    // Here the destination is acceptable and the source file is what is missing.
    EXPECT_THROW(store.writeBlobFromPath(folder.filePath(QStringLiteral("missing")), QStringLiteral("B2")),
                 orvex::ChangeLogStoreError);
    // None of the refused paths may have left a B1 in the scratch folder, beside the store's
    // entry.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("B1"))));

    // The blob itself is still there, and found through the emptied cache.
    EXPECT_EQ(store.absolutePathsForBlobsWithPrefix(QStringLiteral("B1")).size(), 1);
}

TEST(StoreTests, OneStoreObjectServesSeveralThreadsAtOnce) {
    testsupport::ScratchFolder folder;
    Store store(entryURL(folder, QStringLiteral("P.ondrix-document")), deviceNamed(QStringLiteral("D1")));
    const QString source = fileWith(folder, QStringLiteral("a"), "blob");
    constexpr int threadCount = 4;
    constexpr int notesPerThread = 25;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        // The loop variable is captured by value because it changes while the thread runs; the
        // rest is shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, thread] {
            for (int index = 0; index < notesPerThread; ++index) {
                // Thread and index together make each identifier unique, such as "S2-7", so no
                // thread overwrites another's note or blob.
                const QString identifier = QStringLiteral("S%1-%2").arg(thread).arg(index);
                // The saves at 0, 5, 10, 15 and 20 also tear the store down, while other threads
                // may be in the middle of their own calls.
                store.save(storetests::section(identifier, identifier), std::nullopt, index % 5 == 0);
                store.writeBlobFromPath(source, identifier);
                (void)store.absolutePathsForBlobsWithPrefix(QStringLiteral("S%1").arg(thread));
                (void)store.fetchSection(identifier);
                // Changes the device while other threads may be saving.
                store.setDevice(deviceNamed(identifier));
            }
        });
    }
    // All threads must have finished before the totals are counted and before the store they refer
    // to is destroyed.
    for (std::thread &thread : threads)
        thread.join();
    // Four threads with 25 notes each make 100, so a single lost write shows up here.
    EXPECT_EQ(store.fetchSections().size(), threadCount * notesPerThread);
    EXPECT_EQ(store.absolutePathsForBlobsWithPrefix(QStringLiteral("S")).size(), threadCount * notesPerThread);
}
