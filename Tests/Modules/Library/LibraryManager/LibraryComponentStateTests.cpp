/*
 * Pins down the small value types the library manager is built on: the component states with their
 * permitted transitions, the raw values of service, component and store types, and the source type
 * bit set. Most tests walk a table or a range of raw values and check both the accepted values and
 * their rejected neighbours. The last one builds a manager without components and reads the
 * defaults of a service that overrides nothing.
 */
#include "LibraryManager/LibraryComponentState.h"

#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/LibraryComponentType.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/LibraryServiceType.h"
#include "LibraryManager/SourceTypes.h"
#include "LibraryTestSupport.h"
#include "OrvexFoundation/Core/RawRepresentable.h"

using namespace ondrix;
using S = LibraryComponentState;

TEST(LibraryComponentStateTests, TransitionTableAllowsOnlyForwardMovesAndResumption) {
    // This order must match the rows and columns of the table below, since both loops use one
    // index for the state and for its place in the table.
    const S states[] = {S::uninitialized, S::settingUp, S::setUp, S::awaking, S::awake,
                        S::starting, S::started, S::suspended, S::tearingDown, S::tornDown};
    // Row: from; column: to, in the order above. 1 = allowed.
    const int allowed[10][10] = {
        {0, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // uninitialized
        {0, 0, 1, 1, 1, 1, 1, 1, 1, 1},  // settingUp
        {0, 0, 0, 1, 1, 1, 1, 1, 1, 1},  // setUp
        {0, 0, 0, 0, 1, 1, 1, 1, 1, 1},  // awaking
        {0, 0, 0, 0, 0, 1, 1, 1, 1, 1},  // awake
        {0, 0, 0, 0, 0, 0, 1, 1, 1, 1},  // starting
        {0, 0, 0, 0, 0, 0, 0, 1, 1, 1},  // started
        {0, 0, 0, 0, 0, 0, 1, 0, 1, 1},  // suspended: back to started
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // tearingDown
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // tornDown
    };
    // Covers all 100 pairs, including the diagonal: moving to the state already held is refused.
    // From started, for example, only suspended, tearingDown and tornDown are open, and suspended
    // to started is the single step backwards.
    for (int from = 0; from < 10; ++from) {
        for (int to = 0; to < 10; ++to) {
            const QString label = name(states[from]) + QStringLiteral(" -> ") + name(states[to]);
            if (allowed[from][to]) {
                // An allowed transition returns the new state, so the caller can assign the result
                // directly.
                EXPECT_EQ(transition(states[from], states[to]), states[to]) << qPrintable(label);
            } else {
                // Only the exception matters here; the cast discards the result.
                EXPECT_THROW((void)transition(states[from], states[to]), LibraryComponentStateError) << qPrintable(label);
            }
        }
    }
}

TEST(LibraryComponentStateTests, OnlyStartedAndSuspendedAreActive) {
    for (int raw = 0; raw <= 9; ++raw) {
        // Dereferencing without a check relies on every number from 0 to 9 being a state, as the
        // raw value test expects.
        const S state = *orvex::fromRawValue<S>(raw);
        EXPECT_EQ(isActive(state), state == S::started || state == S::suspended) << qPrintable(name(state));
    }
}

TEST(LibraryComponentStateTests, RawValuesArePositionsFromZeroToNine) {
    EXPECT_EQ(rawValue(S::uninitialized), 0);
    EXPECT_EQ(rawValue(S::suspended), 7);
    EXPECT_EQ(rawValue(S::tornDown), 9);
    // One step outside either end gives no state rather than the nearest one.
    EXPECT_EQ(orvex::fromRawValue<S>(-1), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<S>(10), std::nullopt);
    // States compare by position, so suspended ranks above started although a component can go
    // back from it.
    EXPECT_LT(S::starting, S::started);
    EXPECT_LT(S::started, S::suspended);
}

TEST(LibraryComponentStateTests, ServiceTypeRawValuesAreFixed) {
    // The numbers have gaps, so 1 and 25 must give nothing even though they lie between valid
    // values. Here -1 is a real value, none, and differs from a failed lookup, which is nullopt.
    const struct { qint16 raw; std::optional<LibraryServiceType> expected; } cases[] = {
        {-1, LibraryServiceType::none},
        {0, LibraryServiceType::uiDatabase},
        {10, LibraryServiceType::mirrorService},
        {20, LibraryServiceType::cloudKitService},
        {25, std::nullopt},
        {30, LibraryServiceType::fullTextSearchService},
        {40, LibraryServiceType::undoService},
        {50, LibraryServiceType::dropboxService},
        {1, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orvex::fromRawValue<LibraryServiceType>(c.raw), c.expected) << c.raw;
        // Only known values can be converted back; the nullopt rows have nothing to dereference.
        if (c.expected) {
            EXPECT_EQ(rawValue(*c.expected), c.raw);
        }
    }
}

TEST(LibraryComponentStateTests, ComponentTypesRoundTripThroughTheirRawValues) {
    for (qint16 raw = 0; raw <= 8; ++raw) {
        const std::optional<LibraryComponentType> type = orvex::fromRawValue<LibraryComponentType>(raw);
        // Stops the test before the dereference below if a number has no component type.
        ASSERT_TRUE(type) << raw;
        EXPECT_EQ(rawValue(*type), raw);
    }
    EXPECT_EQ(orvex::fromRawValue<LibraryComponentType>(9), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<LibraryComponentType>(-1), std::nullopt);
}

TEST(LibraryComponentStateTests, SourceTypesCombineBitwise) {
    // Local is the union of application and extension, so it contains each of them but not remote.
    EXPECT_EQ(SourceTypes::local, SourceTypes({SourceTypes::application, SourceTypes::extension}));
    EXPECT_TRUE(SourceTypes::local.contains(SourceTypes::application));
    EXPECT_TRUE(SourceTypes::local.contains(SourceTypes::extension));
    EXPECT_FALSE(SourceTypes::local.contains(SourceTypes::remote));
    EXPECT_TRUE(SourceTypes::all.contains(SourceTypes::remote));
    EXPECT_TRUE(SourceTypes::all.contains(SourceTypes::local));
    // Taking local out of all leaves exactly remote. The symmetric difference gives the same
    // result because local lies wholly within all.
    EXPECT_EQ(SourceTypes::all.subtracting(SourceTypes::local), SourceTypes::remote);
    EXPECT_EQ(SourceTypes::local.symmetricDifference(SourceTypes::all), SourceTypes::remote);
    EXPECT_EQ(SourceTypes::none.rawValue(), 0);
    EXPECT_EQ(SourceTypes::all.rawValue(), 7);
    // Inserting remote and application and then removing remote must leave the application bit
    // untouched.
    SourceTypes types = SourceTypes::none;
    types.insert(SourceTypes::remote);
    types.insert(SourceTypes::application);
    types.remove(SourceTypes::remote);
    EXPECT_EQ(types, SourceTypes::application);
}

TEST(LibraryComponentStateTests, StoreTypeRawValuesAreExactAndCaseSensitive) {
    const struct { const char *text; std::optional<StoreType> expected; } cases[] = {
        {"ondrix-document", StoreType::document},
        {"ondrix-settings", StoreType::settings},
        {"ondrix-templates", StoreType::templates},
        {"ondrix-system", StoreType::system},
        {"Ondrix-Document", std::nullopt},
        {"document", std::nullopt},
        {"", std::nullopt},
    };
    // The lookup takes the whole identifier: neither other capitals nor the part after the prefix
    // is enough.
    for (const auto &c : cases)
        EXPECT_EQ(orvex::fromRawValue<StoreType>(QString::fromUtf8(c.text)), c.expected) << c.text;
    // Matches the four accepted rows above; a further store type changes this number too.
    EXPECT_EQ(allStoreTypes().size(), 4);
}

TEST(LibraryComponentStateTests, ServiceThatOverridesNothingTakesEveryChangeAtOnce) {
    testsupport::ScratchFolder scratch;
    auto journal = std::make_shared<librarytests::Journal>();
    const auto manager = LibraryManager::create(
        RootsConfiguration::custom(QUrl::fromLocalFile(scratch.path()), QUrl::fromLocalFile(scratch.path())), QList<LibraryComponentType>{},
        QList<LibraryServiceType>{});
    // The service refers to the manager, so it is declared after it and destroyed first.
    librarytests::StubService service(*manager, LibraryServiceType::mirrorService, QStringLiteral("s"), journal);
    EXPECT_EQ(service.sourcesToProcess(), SourceTypes::all);
    EXPECT_EQ(service.storeTypesToProcess(), allStoreTypes());
    // No interval means that the service asks for no pause between updates.
    EXPECT_EQ(service.minimumUpdateInterval(), std::nullopt);
    EXPECT_EQ(service.libraryComponentType(), LibraryComponentType::service);
    EXPECT_TRUE(service.isEnabled());
}
