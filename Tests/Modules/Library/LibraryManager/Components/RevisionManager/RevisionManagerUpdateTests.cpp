/*
 * Checks the update value that tells the revision manager which store changed, through which
 * devices, and which kinds of service should hear of it. The tests build updates with the helpers
 * below and need no running library, since an update takes nothing but the kind from a service.
 * They cover the key used for throttling, the timestamp from which a service must replay, the
 * merging of two updates of one store, and the bit set that carries the context.
 */
#include "Modules/Library/LibraryManager/Components/RevisionManager/PassiveService.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerUpdate.h"

#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using ondrix::Device;
using ondrix::LibraryService;
using ondrix::LibraryServiceType;
using ondrix::RevisionManagerUpdate;
using ondrix::SourceTypes;
using orvex::Timestamp;
using UpdateContext = RevisionManagerUpdate::Context;

namespace {

/// A service that only names its kind: updates read nothing else of it.

/// Only its kind matters to an update.
using PassiveKindService = revisiontests::PassiveService<>;

std::shared_ptr<LibraryService> service(LibraryServiceType type) { return std::make_shared<PassiveKindService>(type); }

// Takes the kinds as a list rather than a set, so that a test can choose the order in which the
// services reach the constructor.
RevisionManagerUpdate update(const QString &store, const QString &device, QList<LibraryServiceType> types,
                             SourceTypes source = SourceTypes::application, UpdateContext context = {}) {
    QList<std::shared_ptr<LibraryService>> services;
    for (const LibraryServiceType type : types)
        services.append(service(type));
    return RevisionManagerUpdate(store, Device(device), source, services, context);
}

} // namespace

// The constructor reduces the services to a set of their kinds: the null entry is skipped and the
// repeated full-text search counts once, so four list entries leave two kinds.
TEST(RevisionManagerUpdateTests, AnUpdateHoldsItsDeviceAndEachServiceKindOnce) {
    QList<std::shared_ptr<LibraryService>> services{service(LibraryServiceType::fullTextSearchService), nullptr,
                                                    service(LibraryServiceType::uiDatabase),
                                                    service(LibraryServiceType::fullTextSearchService)};
    const RevisionManagerUpdate made(QStringLiteral("S"), Device(QStringLiteral("D")), SourceTypes::remote, services,
                                     UpdateContext::undo);
    EXPECT_EQ(made.storeIdentifier(), QStringLiteral("S"));
    EXPECT_EQ(made.devices(), QSet<QString>{QStringLiteral("D")});
    EXPECT_EQ(made.services(),
              (QSet<LibraryServiceType>{LibraryServiceType::uiDatabase, LibraryServiceType::fullTextSearchService}));
    EXPECT_EQ(made.sourceTypes(), SourceTypes::remote);
    EXPECT_EQ(made.context(), UpdateContext::undo);
    EXPECT_EQ(made.throttlingKey(), QStringLiteral("S-uiDatabase-fullTextSearchService"));
}

// The key is the store identifier, a dash, and the service names joined by dashes. The kinds sit
// in an unordered set, so they must be sorted before joining; otherwise two equal updates could
// get different keys, as the first two cases would show. Without services the dash remains, giving
// "S1-".
TEST(RevisionManagerUpdateTests, ThrottlingKeysNameServicesInRawValueOrder) {
    using T = LibraryServiceType;
    const struct {
        QList<T> services;
        const char *expected;
    } cases[] = {
        {{T::fullTextSearchService, T::uiDatabase}, "S1-uiDatabase-fullTextSearchService"},
        {{T::uiDatabase, T::fullTextSearchService}, "S1-uiDatabase-fullTextSearchService"},
        {{T::cloudKitService}, "S1-cloudKitService"},
        {{}, "S1-"},
        {{T::dropboxService, T::undoService, T::fullTextSearchService, T::cloudKitService, T::mirrorService,
          T::uiDatabase, T::none},
         "S1-none-uiDatabase-mirrorService-cloudKitService-fullTextSearchService-undoService-dropboxService"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(update(QStringLiteral("S1"), QStringLiteral("D"), c.services).throttlingKey(),
                  QString::fromUtf8(c.expected))
            << c.expected;
}

// The result is the minimum over the update's devices: 5 and 3 give 3, while C's 1 is ignored when
// the update names A alone. A device without an entry counts as the distant past, which forces a
// full replay, and so does a service the update does not address. With no devices the minimum is
// over nothing and stays at the distant future, so there is nothing to replay.
TEST(RevisionManagerUpdateTests, ReplayStartsAtTheEarliestProcessedTimestampOfTheUpdatesDevices) {
    const auto ui = PassiveKindService(LibraryServiceType::uiDatabase);
    const auto mirror = PassiveKindService(LibraryServiceType::mirrorService);
    const struct {
        const char *name;
        QSet<QString> devices;
        const LibraryService *service;
        QHash<QString, Timestamp> processed;
        Timestamp expected;
    } cases[] = {
        {"earliest of two", {"A", "B"}, &ui, {{"A", Timestamp(5)}, {"B", Timestamp(3)}}, Timestamp(3)},
        {"other devices do not count", {"A"}, &ui, {{"A", Timestamp(5)}, {"C", Timestamp(1)}}, Timestamp(5)},
        {"one device unknown", {"A", "B"}, &ui, {{"A", Timestamp(5)}}, Timestamp::distantPast()},
        {"nothing processed", {"A"}, &ui, {}, Timestamp::distantPast()},
        {"service not addressed", {"A"}, &mirror, {{"A", Timestamp(5)}}, Timestamp::distantPast()},
        {"no devices", {}, &ui, {{"A", Timestamp(5)}}, Timestamp::distantFuture()},
        {"deletion already processed", {"A"}, &ui, {{"A", Timestamp::distantFuture()}}, Timestamp::distantFuture()},
    };
    for (const auto &c : cases) {
        // Addresses the UI database alone, which makes the mirror the service that is not
        // addressed. The device given here is replaced by the next line.
        RevisionManagerUpdate made = update(QStringLiteral("S"), QStringLiteral("A"), {LibraryServiceType::uiDatabase});
        made.setDevices(c.devices);
        EXPECT_EQ(made.replayTimestamp(*c.service, c.processed), c.expected) << c.name;
    }
}

// Devices, services, sources and context are each merged as a union, so the order of the two
// updates does not matter. Context bits without a name survive as well: 6 united with undo, which
// is 1, gives 7.
TEST(RevisionManagerUpdateTests, CombiningUnitesEverythingAndLosesNothing) {
    const struct {
        const char *name;
        SourceTypes firstSource;
        UpdateContext firstContext;
        SourceTypes secondSource;
        UpdateContext secondContext;
        SourceTypes expectedSource;
        UpdateContext expectedContext;
    } cases[] = {
        {"undo with empty", SourceTypes::application, UpdateContext::undo, SourceTypes::application, UpdateContext{},
         SourceTypes::application, UpdateContext::undo},
        {"empty with undo", SourceTypes::application, UpdateContext{}, SourceTypes::application, UpdateContext::undo,
         SourceTypes::application, UpdateContext::undo},
        {"application with remote", SourceTypes::application, UpdateContext{}, SourceTypes::remote, UpdateContext{},
         SourceTypes::application | SourceTypes::remote, UpdateContext{}},
        {"unnamed bits pass", SourceTypes::extension, UpdateContext(6), SourceTypes::none, UpdateContext::undo,
         SourceTypes::extension, UpdateContext(7)},
    };
    for (const auto &c : cases) {
        RevisionManagerUpdate first = update(QStringLiteral("S"), QStringLiteral("A"), {LibraryServiceType::uiDatabase},
                                             c.firstSource, c.firstContext);
        const RevisionManagerUpdate second =
            update(QStringLiteral("S"), QStringLiteral("B"),
                   {LibraryServiceType::fullTextSearchService, LibraryServiceType::uiDatabase}, c.secondSource,
                   c.secondContext);
        // Has to come before the in-place combine below, which changes `first`; the result is a
        // separate value and serves there as the reference.
        const RevisionManagerUpdate result = first.combined(second);
        EXPECT_EQ(result.storeIdentifier(), QStringLiteral("S")) << c.name;
        EXPECT_EQ(result.devices(), (QSet<QString>{"A", "B"})) << c.name;
        EXPECT_EQ(result.services(),
                  (QSet<LibraryServiceType>{LibraryServiceType::uiDatabase, LibraryServiceType::fullTextSearchService}))
            << c.name;
        EXPECT_EQ(result.sourceTypes(), c.expectedSource) << c.name;
        EXPECT_EQ(result.context(), c.expectedContext) << c.name;

        // Combining in place gives the same, and leaves the argument alone.
        first.combine(second);
        EXPECT_EQ(first.devices(), result.devices()) << c.name;
        EXPECT_EQ(first.sourceTypes(), result.sourceTypes()) << c.name;
        EXPECT_EQ(first.context(), result.context()) << c.name;
        EXPECT_EQ(second.devices(), QSet<QString>{"B"}) << c.name;
    }
}

// With A at 40 and B at 20, the merged update replays from 20, so B's changes after 20 are not
// skipped. If B has no entry, A's 40 does not help and the replay starts in the distant past.
TEST(RevisionManagerUpdateTests, CombinedUpdatesReplayFromTheEarliestOfBothDevices) {
    const RevisionManagerUpdate combined =
        update(QStringLiteral("S"), QStringLiteral("A"), {LibraryServiceType::cloudKitService})
            .combined(update(QStringLiteral("S"), QStringLiteral("B"), {LibraryServiceType::cloudKitService}));
    const PassiveKindService cloud(LibraryServiceType::cloudKitService);
    EXPECT_EQ(combined.replayTimestamp(cloud, {{"A", Timestamp(40)}, {"B", Timestamp(20)}}), Timestamp(20));
    EXPECT_EQ(combined.replayTimestamp(cloud, {{"A", Timestamp(40)}}), Timestamp::distantPast());
}

TEST(RevisionManagerUpdateTests, CombiningUpdatesOfTwoStoresStopsTheProcess) {
    // The threadsafe style runs the test again in a fresh process instead of continuing in a plain
    // fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RevisionManagerUpdate first = update(QStringLiteral("S1"), QStringLiteral("A"), {LibraryServiceType::uiDatabase});
    const RevisionManagerUpdate second = update(QStringLiteral("S2"), QStringLiteral("A"), {LibraryServiceType::uiDatabase});
    // Both updates must belong to the same store; breaking this rule is fatal rather than a
    // reported error. The second argument is a pattern that the dying process's error output has
    // to match, so the message must name the store.
    EXPECT_DEATH(first.combine(second), "S1");
}

// The bits can be followed by hand: 5 is 4 + 1 and 6 is 4 + 2, so they share 4 and differ in 3. 5
// does not contain 3, because bit 2 is missing, and the empty set is contained in any set.
TEST(RevisionManagerUpdateTests, ContextOffersTheSetAlgebraOnItsRawValue) {
    const UpdateContext undo = UpdateContext::undo;
    const UpdateContext other(4);
    EXPECT_EQ(UpdateContext().rawValue(), 0);
    EXPECT_TRUE(UpdateContext().isEmpty());
    EXPECT_EQ(undo.rawValue(), 1);
    EXPECT_EQ((UpdateContext{undo, other}).rawValue(), 5);
    EXPECT_EQ(undo.united(other), UpdateContext(5));
    EXPECT_EQ(UpdateContext(5).intersection(UpdateContext(6)), UpdateContext(4));
    EXPECT_EQ(UpdateContext(5).symmetricDifference(UpdateContext(6)), UpdateContext(3));
    EXPECT_EQ(UpdateContext(5).subtracting(undo), UpdateContext(4));
    EXPECT_TRUE(UpdateContext(5).contains(undo));
    EXPECT_FALSE(UpdateContext(5).contains(UpdateContext(3)));
    EXPECT_TRUE(UpdateContext(5).contains(UpdateContext()));
    UpdateContext working;
    working.insert(undo);
    working.insert(other);
    working.remove(undo);
    EXPECT_EQ(working, other);
    // Any raw value is accepted, even -1 with all its bits set, and comes back unchanged, so no
    // unknown bits are masked off.
    EXPECT_EQ(orvex::fromRawValue<UpdateContext>(-1), std::optional<UpdateContext>(UpdateContext(-1)));
    EXPECT_EQ(rawValue(UpdateContext(-1)), -1);
}

// Devices and services come from unordered sets, so the description has to sort them to be stable:
// devices by identifier, services with the UI database first, although both were given the other
// way round. Sources and context appear as raw numbers, here 5 for local and 1 for undo.
TEST(RevisionManagerUpdateTests, DescriptionListsDevicesAndServicesInAFixedOrder) {
    RevisionManagerUpdate made =
        update(QStringLiteral("S1"), QStringLiteral("B"),
               {LibraryServiceType::fullTextSearchService, LibraryServiceType::uiDatabase}, SourceTypes::local,
               UpdateContext::undo);
    made.setDevices({QStringLiteral("B"), QStringLiteral("A")});
    EXPECT_EQ(made.description(), QStringLiteral("RevisionManagerUpdate { Store = S1, Devices = [A, B], Sources = 5, "
                                                 "Services = [uiDatabase, fullTextSearchService], Context = 1 }"));
}
