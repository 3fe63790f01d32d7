/*
 * Checks SettingsParts, a set of kinds held as bits in one integer, together with the words that
 * name the kinds. The compile-time checks come first and tie five model types to the SettingsPart
 * concept. The tests then go from parsing a word, through the raw values, to the set operations,
 * including bits that no kind has claimed.
 */
#include "LibraryManager/Models/SettingsParts/SettingsParts.h"

#include <gtest/gtest.h>
#include <QSet>
#include "LibraryManager/Models/SettingsParts/Alias.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Models/SettingsParts/SettingsPart.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using namespace ondrix;

// A type that stops meeting the concept breaks the build here, before any test runs.
static_assert(SettingsPart<Alias>);
static_assert(SettingsPart<Category>);
static_assert(SettingsPart<CategoryRelationship>);
static_assert(SettingsPart<Device>);
static_assert(SettingsPart<SmartOverview>);

TEST(SettingsPartsTests, WordsAreLowerCasedThenMatchedExactly) {
    // Case is folded but nothing is trimmed, so " category" fails. The alias kind answers to
    // "zalias" only: "ZAlias" folds to it, while plain "alias" gives nothing.
    const struct {
        const char *word;
        std::optional<SettingsParts> expected;
    } cases[] = {
        {"category", SettingsParts::category},
        {"Category", SettingsParts::category},
        {"CATEGORY", SettingsParts::category},
        {" category", std::nullopt},
        {"categories", std::nullopt},
        {"CategoryRelationship", SettingsParts::categoryRelationship},
        {"SmartOverview", SettingsParts::smartOverview},
        {"Device", SettingsParts::device},
        {"Template", SettingsParts::template_},
        {"ZAlias", SettingsParts::alias},
        {"zalias", SettingsParts::alias},
        {"alias", std::nullopt},
        {"contact", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsParts::fromStringValue(QString::fromUtf8(c.word)), c.expected) << c.word;
}

TEST(SettingsPartsTests, AllIsTheUnionOfTheSixKinds) {
    const SettingsParts six{SettingsParts::category, SettingsParts::categoryRelationship, SettingsParts::smartOverview,
                            SettingsParts::device,   SettingsParts::template_,            SettingsParts::alias};
    EXPECT_EQ(SettingsParts::all, six);
    // Six single bits from 1 to 32 add up to 63. A new kind changes this sum and the list above.
    EXPECT_EQ(SettingsParts::all.rawValue(), 63);
    for (const SettingsParts kind : {SettingsParts::category, SettingsParts::alias, SettingsParts::template_})
        EXPECT_TRUE(SettingsParts::all.contains(kind)) << kind.rawValue();
    EXPECT_TRUE(SettingsParts::none.isEmpty());
}

TEST(SettingsPartsTests, UndefinedBitsAreKeptAndTakePartInTheAlgebra) {
    const SettingsParts unknown(64);
    EXPECT_EQ(unknown.rawValue(), 64);
    EXPECT_FALSE(unknown.isEmpty());
    EXPECT_FALSE(SettingsParts::all.contains(unknown));
    EXPECT_TRUE(unknown.isDisjoint(SettingsParts::all));
    // 64 + 8 = 72, which also fixes the raw value of device at 8.
    EXPECT_EQ((unknown | SettingsParts::device).rawValue(), 72);
    // Bit 62 is the highest below the sign bit of a qint64, so the value must not pass through a
    // 32-bit integer.
    EXPECT_EQ(orvex::fromRawValue<SettingsParts>(qint64(1) << 62)->rawValue(), qint64(1) << 62);
}

TEST(SettingsPartsTests, InsertRemoveAndUpdateReportWhatChanged) {
    SettingsParts parts = SettingsParts::device;
    EXPECT_TRUE(parts.insert(SettingsParts::alias));
    EXPECT_FALSE(parts.insert(SettingsParts::alias));
    // Removing a kind that is not in the set gives nothing back and leaves the set as it was.
    EXPECT_EQ(parts.remove(SettingsParts::category), std::nullopt);
    EXPECT_EQ(parts.remove(SettingsParts::device), SettingsParts::device);
    // The kind is already present, so update returns that member, where insert above returned
    // false.
    EXPECT_EQ(parts.update(SettingsParts::alias), SettingsParts::alias);
    EXPECT_EQ(parts, SettingsParts::alias);
    EXPECT_TRUE(parts.isSubset(SettingsParts::all));
    EXPECT_TRUE(SettingsParts::all.isSuperset(parts));
    // 63 without alias is 31, and the bits in which 31 and 63 differ are 32, which is alias again.
    EXPECT_EQ(SettingsParts::all.subtracting(parts).symmetricDifference(SettingsParts::all), parts);
    // The named constant and the raw value 32 must be equal and hash alike, or the set would hold
    // two entries.
    const QSet<SettingsParts> set{SettingsParts::alias, SettingsParts(32)};
    EXPECT_EQ(set.size(), 1);
}
