/*
 * Checks how a hardware identifier becomes a readable device name. A table is asked first for the
 * exact identifier; failing that, a known family prefix gives a general name, and otherwise there
 * is no description. The tests use an empty table, a small one and the shared compiled-in one to
 * look at these steps separately. The last test covers which JSON is accepted as a table.
 */
#include "LibraryManager/Models/SettingsParts/DeviceTypeRegistry.h"

#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(DeviceTypeRegistryTests, FamilyPrefixesMatchCaseSensitivelyLongestFirst) {
    // With an empty table, any description found has to come from the family prefixes.
    const DeviceTypeRegistry empty({});
    // Some prefixes contain others: MacBookPro11,5 also starts with MacBook, and iMacPro1,1 with
    // iMac. The longer one has to be tried first, or both would lose the Pro. Capitals count, so
    // macbookpro11,5 matches nothing.
    const struct {
        const char *model;
        std::optional<QString> expected;
    } cases[] = {
        {"MacBookPro11,5", QStringLiteral("MacBook Pro")},
        {"MacBookAir6,2", QStringLiteral("MacBook Air")},
        {"MacBook8,1", QStringLiteral("MacBook")},
        {"iMacPro1,1", QStringLiteral("iMac Pro")},
        {"iMac18,3", QStringLiteral("iMac")},
        {"Macmini7,1", QStringLiteral("Mac mini")},
        {"MacPro5,1", QStringLiteral("Mac Pro")},
        {"iPhone14,2", QStringLiteral("iPhone")},
        {"iPod9,1", QStringLiteral("iPod")},
        {"iPad13,1", QStringLiteral("iPad")},
        {"Watch6,1", QStringLiteral("Apple Watch")},
        {"Mac14,2", std::nullopt},   // the newer identifiers name no family
        {"macbookpro11,5", std::nullopt},
        {"IMAC18,3", std::nullopt},
        {"ThinkPad X1 Carbon", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(empty.description(QString::fromUtf8(c.model)), c.expected) << c.model;
}

TEST(DeviceTypeRegistryTests, TheTableWinsOverPrefixesForExactIdentifiersOnly) {
    // The first entry also matches a family prefix and shows that the table wins. The second has
    // no family, so the table is its only source. MacBookPro18,4 differs from an entry in one
    // digit and falls back to MacBook Pro.
    const DeviceTypeRegistry registry({{QStringLiteral("MacBookPro18,3"), QStringLiteral("Laptop 14")},
                                       {QStringLiteral("Mac14,2"), QStringLiteral("Air M2")}});
    EXPECT_EQ(registry.description(QStringLiteral("MacBookPro18,3")), QStringLiteral("Laptop 14"));
    EXPECT_EQ(registry.description(QStringLiteral("MacBookPro18,4")), QStringLiteral("MacBook Pro"));
    EXPECT_EQ(registry.description(QStringLiteral("Mac14,2")), QStringLiteral("Air M2"));
    EXPECT_EQ(registry.description(QStringLiteral("mac14,2")), std::nullopt);
    // The trailing blank is not trimmed, so the entry is missed, and no prefix matches either.
    EXPECT_EQ(registry.description(QStringLiteral("Mac14,2 ")), std::nullopt);
}

TEST(DeviceTypeRegistryTests, SharedRegistryReadsTheCompiledInTable) {
    const DeviceTypeRegistry &shared = DeviceTypeRegistry::shared();
    // Equal addresses show that both calls return the same registry instead of building a new one.
    EXPECT_EQ(&shared, &DeviceTypeRegistry::shared());
    EXPECT_FALSE(shared.knownDeviceTypes().isEmpty());
    EXPECT_EQ(shared.description(QStringLiteral("Mac14,2")), QStringLiteral("MacBook Air (M2, 2022)"));
    EXPECT_EQ(shared.description(QStringLiteral("iMacPro1,1")), QStringLiteral("iMac Pro (2017)"));
}

TEST(DeviceTypeRegistryTests, OnlyAJsonObjectOfTextsIsATable) {
    // One value that isn't text, be it a number or null, refuses the whole table rather than
    // dropping that entry. An empty object is a valid table without entries, while empty input, an
    // array or an unclosed object is no table.
    const struct {
        const char *json;
        bool accepted;
    } cases[] = {
        {R"({})", true},
        {R"({"Mac1,1": "One"})", true},
        {R"({"Mac1,1": 1})", false},
        {R"({"Mac1,1": null})", false},
        {R"(["Mac1,1"])", false},
        {R"({"Mac1,1": "One")", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeviceTypeRegistry::knownDeviceTypesWithJSON(QByteArray(c.json)).has_value(), c.accepted) << c.json;
    EXPECT_EQ(DeviceTypeRegistry::knownDeviceTypesWithJSON(R"({"Mac1,1": "One"})")->value(QStringLiteral("Mac1,1")),
              QStringLiteral("One"));
}
