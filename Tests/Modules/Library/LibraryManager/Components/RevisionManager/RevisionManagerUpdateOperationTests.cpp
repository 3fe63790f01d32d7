/*
 * Runs update operations against a store held in memory and a fake service that records its calls.
 * An operation gets an update, a service and two callbacks, one for the store and one for the
 * timestamps already processed per device. From these it works out where replay starts, reads the
 * later changes and hands them to the service, whose answer ends it. The tests then check what the
 * service received, the operation's error and the latest timestamp recorded per device.
 */
#include "LibraryManager/Components/RevisionManager/RevisionManagerUpdateOperation.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "RevisionManagerOperationTestSupport.h"

using namespace ondrix;
using orvex::Timestamp;
using revisionoperationtests::FakeService;
using Timestamps = QHash<QString, Timestamp>;

namespace {

/// An in-memory store S1 with changes of device A at 100 and 200 and of
/// device B at 150.
std::shared_ptr<Store> storeWithChanges() {
    auto store = std::make_shared<Store>(QStringLiteral("S1"), StoreType::document);
    // Both records write the same property, so a replay that covers 100 and 200 has to deliver one
    // entry for N1, with the value "second".
    store->appendChanges({orvex::ChangeRecord(QStringLiteral("Section:N1:title"), QStringLiteral("first"), 100),
                          orvex::ChangeRecord(QStringLiteral("Section:N1:title"), QStringLiteral("second"), 200)},
                         QStringLiteral("A"));
    store->appendChanges({orvex::ChangeRecord(QStringLiteral("Section:N2:title"), QStringLiteral("other"), 150)},
                         QStringLiteral("B"));
    return store;
}

// Builds an update of S1 for a whole set of devices, although the constructor takes a single one.
// `devices` must not be empty, because its first element is dereferenced.
RevisionManagerUpdate updateOf(const QSet<QString> &devices, const std::shared_ptr<LibraryService> &service,
                               SourceTypes source = SourceTypes::application,
                               RevisionManagerUpdateContext context = {}) {
    RevisionManagerUpdate update(QStringLiteral("S1"), Device(*devices.cbegin()), source, {service}, context);
    // Replaces the constructor's device with the full set, so it does not matter which element the
    // unordered set yielded first.
    update.setDevices(devices);
    return update;
}

// Prepares an operation without running it. A null `store` still installs a store callback, one
// that answers null: that is a store which is gone, not a callback that was never set.
std::shared_ptr<RevisionManagerUpdateOperation> operationOver(const RevisionManagerUpdate &update,
                                                              const std::shared_ptr<LibraryService> &service,
                                                              std::shared_ptr<Store> store,
                                                              const Timestamps &processed) {
    auto operation = std::make_shared<RevisionManagerUpdateOperation>(update, service);
    operation->setStoreProvider([store] { return store; });
    operation->setProcessedTimestampsProvider([processed] { return processed; });
    return operation;
}

PropertyChangeIdentifier key(const char *identifier) {
    return {QStringLiteral("Section"), QString::fromUtf8(identifier), QStringLiteral("title")};
}

/// A store whose changes cannot be read.
class UnreadableStore : public Store {
public:
    UnreadableStore() : Store(QStringLiteral("S1"), StoreType::document) {}
    QVariantMap changes(Timestamp) override { throw std::runtime_error("disk I/O error"); }
};

} // namespace

TEST(RevisionManagerUpdateOperationTests, ANewOperationHasItsUpdatesStoreAndNothingRecorded) {
    const auto service = std::make_shared<FakeService>(LibraryServiceType::uiDatabase);
    const RevisionManagerUpdateOperation operation(updateOf({QStringLiteral("A")}, service), service);
    EXPECT_EQ(operation.storeIdentifier(), QStringLiteral("S1"));
    EXPECT_EQ(operation.service(), service);
    EXPECT_FALSE(operation.storeProvider());
    EXPECT_FALSE(operation.processedTimestampsProvider());
    EXPECT_TRUE(operation.mostRecentDeviceTimestamps().isEmpty());
    EXPECT_EQ(operation.description(), QStringLiteral("RevisionManagerUpdateOperation { Service = uiDatabase, Store = S1 }"));
}

// A missing store is a normal end, so the error stays null. No device timestamp is recorded
// either, since no changes were read that could count as processed.
TEST(RevisionManagerUpdateOperationTests, AStoreThatIsGoneEndsTheOperationWithoutCallingTheService) {
    const auto service = std::make_shared<FakeService>(LibraryServiceType::uiDatabase);
    const auto operation = operationOver(updateOf({QStringLiteral("A")}, service), service, nullptr, {});
    revisionoperationtests::run(operation);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(operation->error(), nullptr);
    EXPECT_EQ(service->updateCount, 0);
    EXPECT_TRUE(operation->mostRecentDeviceTimestamps().isEmpty());
}

// The start is exclusive: with A processed up to 200, its change at 200 is not new, and B's at 150
// is older still. With no changes left the service is not called, yet A is still recorded at 200.
TEST(RevisionManagerUpdateOperationTests, NothingNewSinceTheProcessedTimestampSkipsTheServiceButRecordsTheDevices) {
    const auto service = std::make_shared<FakeService>(LibraryServiceType::uiDatabase);
    const auto operation = operationOver(updateOf({QStringLiteral("A")}, service), service, storeWithChanges(),
                                         {{QStringLiteral("A"), Timestamp(200)}});
    revisionoperationtests::run(operation);
    EXPECT_EQ(operation->error(), nullptr);
    EXPECT_EQ(service->updateCount, 0);
    EXPECT_EQ(operation->mostRecentDeviceTimestamps(), (Timestamps{{QStringLiteral("A"), Timestamp(200)}}));
}

// The start is the earliest processed timestamp among the update's devices, and it then applies to
// the changes of every device in the store. From 120, an update for A delivers N1 from 200 and
// also B's N2 from 150; from 160, N2 drops out. Device C has no processed timestamp, which pulls
// the start back to the distant past even though A has reached 200.
TEST(RevisionManagerUpdateOperationTests, TheServiceGetsEveryChangeSinceTheReplayTimestamp) {
    const struct {
        const char *name;
        QSet<QString> devices;
        Timestamps processed;
        Timestamp expectedStart;
        QList<PropertyChangeIdentifier> expectedKeys;
        // Covers the devices of the update and no others: in the first case B's change is
        // delivered, but B gets no entry because the update names A alone.
        Timestamps expectedMostRecent;
    } cases[] = {
        {"processed up to 120: later changes of every device",
         {QStringLiteral("A")},
         {{QStringLiteral("A"), Timestamp(120)}},
         Timestamp(120),
         {key("N1"), key("N2")},
         {{QStringLiteral("A"), Timestamp(200)}}},
        {"processed up to 160: only the newer change",
         {QStringLiteral("A")},
         {{QStringLiteral("A"), Timestamp(160)}},
         Timestamp(160),
         {key("N1")},
         {{QStringLiteral("A"), Timestamp(200)}}},
        {"a device the store never saw: its timestamp is the distant past and everything is replayed",
         {QStringLiteral("A"), QStringLiteral("C")},
         {{QStringLiteral("A"), Timestamp(200)}},
         Timestamp::distantPast(),
         {key("N1"), key("N2")},
         {{QStringLiteral("A"), Timestamp(200)}, {QStringLiteral("C"), Timestamp::distantPast()}}},
        {"nothing processed yet",
         {QStringLiteral("B")},
         {},
         Timestamp::distantPast(),
         {key("N1"), key("N2")},
         {{QStringLiteral("B"), Timestamp(150)}}},
    };
    for (const auto &c : cases) {
        const auto service = std::make_shared<FakeService>(LibraryServiceType::fullTextSearchService);
        const auto store = storeWithChanges();
        const RevisionManagerUpdate update =
            updateOf(c.devices, service, SourceTypes::remote, RevisionManagerUpdateContext::undo);
        const auto operation = operationOver(update, service, store, c.processed);
        // Read before the run, this is a lower bound for the end timestamp, whose exact value
        // depends on the clock.
        const Timestamp before = Timestamp::now();
        revisionoperationtests::run(operation);

        EXPECT_EQ(operation->error(), nullptr) << c.name;
        ASSERT_EQ(service->updateCount, 1) << c.name;
        ASSERT_TRUE(service->receivedInfo) << c.name;
        const StoreUpdateInfo &info = *service->receivedInfo;
        EXPECT_EQ(service->receivedStore, store) << c.name;
        EXPECT_EQ(info.storeIdentifier(), QStringLiteral("S1")) << c.name;
        EXPECT_EQ(info.storeType(), StoreType::document) << c.name;
        EXPECT_EQ(info.startTimestamp(), c.expectedStart) << c.name;
        EXPECT_GT(info.endTimestamp(), before) << c.name;
        EXPECT_EQ(info.sourceTypes(), SourceTypes::remote) << c.name;
        EXPECT_EQ(info.context(), RevisionManagerUpdateContext::undo) << c.name;
        // Equal size together with the containment checks below means the keys match exactly, with
        // no extra change delivered.
        EXPECT_EQ(info.propertyChanges().size(), c.expectedKeys.size()) << c.name;
        for (const PropertyChangeIdentifier &expected : c.expectedKeys)
            EXPECT_TRUE(info.propertyChanges().contains(expected)) << c.name << " " << expected.storeKey().toStdString();
        // The guard keeps a missing N1, already reported above, from failing a second time. When
        // replay starts in the distant past, the records at 100 and 200 are both in range and the
        // later value has to win.
        if (info.propertyChanges().contains(key("N1"))) {
            EXPECT_EQ(info.propertyChanges().value(key("N1")).toString(), QStringLiteral("second")) << c.name;
        }
        EXPECT_EQ(operation->mostRecentDeviceTimestamps(), c.expectedMostRecent) << c.name;
    }
}

TEST(RevisionManagerUpdateOperationTests, AMalformedKeyIsLeftOutAndTheOtherChangesAreDelivered) {
    const auto service = std::make_shared<FakeService>(LibraryServiceType::uiDatabase);
    const auto store = storeWithChanges();
    // A record key needs three parts separated by colons; these have two and four. Their timestamp
    // of 300 is later than that of any well-formed record, so it shows whether they still count
    // for the device.
    store->appendChanges({orvex::ChangeRecord(QStringLiteral("Section:N3"), QStringLiteral("two parts"), 300),
                          orvex::ChangeRecord(QStringLiteral("Section:N4:title:extra"), QStringLiteral("four"), 300)},
                         QStringLiteral("A"));
    const auto operation = operationOver(updateOf({QStringLiteral("A")}, service), service, store, {});
    revisionoperationtests::run(operation);
    EXPECT_EQ(operation->error(), nullptr);
    ASSERT_TRUE(service->receivedInfo);
    EXPECT_EQ(service->receivedInfo->propertyChanges().size(), 2);
    EXPECT_TRUE(service->receivedInfo->propertyChanges().contains(key("N1")));
    EXPECT_TRUE(service->receivedInfo->propertyChanges().contains(key("N2")));
    // A advances to 300 although both records at 300 were dropped, so a replay starting there does
    // not meet them again.
    EXPECT_EQ(operation->mostRecentDeviceTimestamps(), (Timestamps{{QStringLiteral("A"), Timestamp(300)}}));
}

TEST(RevisionManagerUpdateOperationTests, TheServicesErrorEndsTheOperationFromAnyThread) {
    // One shared object, so the comparison below shows that the operation passes on the service's
    // own error.
    const auto failure = std::make_shared<platform::Error>(QStringLiteral("Fake"), 7, QStringLiteral("failed"));
    for (const bool onAnotherThread : {false, true}) {
        const auto service = std::make_shared<FakeService>(LibraryServiceType::cloudKitService);
        service->answer = failure;
        service->answersOnAnotherThread = onAnotherThread;
        const auto operation =
            operationOver(updateOf({QStringLiteral("A")}, service), service, storeWithChanges(), {});
        revisionoperationtests::run(operation);
        EXPECT_TRUE(operation->isFinished());
        EXPECT_EQ(operation->error(), failure);
        EXPECT_EQ(service->updateCount, 1);
    }
}

// The exception thrown while reading becomes the operation's error, with its text as the
// description. Reading comes before the service call, so the service is not reached.
TEST(RevisionManagerUpdateOperationTests, AStoreThatCannotBeReadEndsWithAnErrorInsteadOfHanging) {
    const auto service = std::make_shared<FakeService>(LibraryServiceType::uiDatabase);
    const auto operation = operationOver(updateOf({QStringLiteral("A")}, service), service,
                                         std::make_shared<UnreadableStore>(), {});
    revisionoperationtests::run(operation);
    EXPECT_TRUE(operation->isFinished());
    ASSERT_NE(operation->error(), nullptr);
    EXPECT_EQ(operation->error()->description(), QStringLiteral("disk I/O error"));
    EXPECT_EQ(service->updateCount, 0);
}

TEST(RevisionManagerUpdateOperationTests, WithoutAProcessedTimestampsProviderEverythingIsReplayed) {
    const auto service = std::make_shared<FakeService>(LibraryServiceType::uiDatabase);
    const auto store = storeWithChanges();
    // Built by hand because operationOver always sets the timestamps callback. Leaving it unset
    // has to act like an empty table: A has no processed timestamp, so replay starts in the
    // distant past and delivers both N1 and N2.
    const auto operation =
        std::make_shared<RevisionManagerUpdateOperation>(updateOf({QStringLiteral("A")}, service), service);
    operation->setStoreProvider([store] { return store; });
    revisionoperationtests::run(operation);
    ASSERT_TRUE(service->receivedInfo);
    EXPECT_EQ(service->receivedInfo->startTimestamp(), Timestamp::distantPast());
    EXPECT_EQ(service->receivedInfo->propertyChanges().size(), 2);
}
