/*
 * Tests the conversions between enum values and their raw strings or numbers, and their uses as
 * keys and text attributes. Reading a raw value gives an optional, empty when no case matches
 * exactly. Attributes are compared by key and by the content of their value, and hashed to agree
 * with that.
 */
#include "OrvexFoundation/Core/RawRepresentable.h"

#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Core/Keyed.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Support/TestRecord.h"
#include "Support/TestSupport.h"

using namespace testrecords;

TEST(RawRepresentableTests, RawValuesAreExactAndCaseSensitive) {
    const struct { const char *text; std::optional<Mood> expected; } cases[] = {
        {"calm", Mood::calm},
        {"busy", Mood::busy},
        {"Calm", std::nullopt},
        {" calm", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::fromRawValue<Mood>(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(orvex::fromRawValue<Shade>(50), Shade::striped);
    EXPECT_EQ(orvex::fromRawValue<Shade>(49), std::nullopt);
    // Flag sets convert as whole numbers, not as single cases: 6 is 4 | 2 and 3 is 2 | 1, with
    // completed as the shared bit 2.
    EXPECT_EQ(orvex::fromRawValue<Flags>(6), Flags(Flag::completed | Flag::footnote));
    EXPECT_EQ(orvex::rawValue(Flags(Flag::pinned | Flag::completed)), 3);
}

TEST(RawRepresentableTests, KeysAndAttributeKeysAreTheRawValues) {
    static_assert(orvex::Keyed<TestRecordProperty>);
    static_assert(orvex::RawRepresentable<TestRecordProperty>);
    static_assert(!orvex::Keyed<Shade>);   // numeric raw values are no keys
    EXPECT_EQ(orvex::key(TestRecordProperty::dueDate), QStringLiteral("dueDate"));
    EXPECT_EQ(orvex::attributedStringKey(Mood::busy), QStringLiteral("busy"));
    EXPECT_EQ(orvex::fromAttributedStringKey<Mood>(QStringLiteral("calm")), Mood::calm);
    EXPECT_EQ(orvex::fromAttributedStringKey<Mood>(QStringLiteral("bold")), std::nullopt);
    EXPECT_EQ(orvex::attributedStringKeys(QList<Mood>{Mood::busy, Mood::calm}),
              (QList<QString>{QStringLiteral("busy"), QStringLiteral("calm")}));
}

TEST(RawRepresentableTests, StringAttributesCompareKeyAndValueDeeply) {
    const orvex::StringAttribute list(QStringLiteral("list"), QVariantMap{{QStringLiteral("style"), 1}});
    EXPECT_EQ(list.dictionaryRepresentation(),
              (QVariantMap{{QStringLiteral("list"), QVariantMap{{QStringLiteral("style"), 1}}}}));
    // An integer 1 and a double 1.0 count as equal even inside a nested map, but true is a kind of
    // its own and does not equal 1.
    EXPECT_EQ(list, orvex::StringAttribute(QStringLiteral("list"), QVariantMap{{QStringLiteral("style"), 1.0}}));
    EXPECT_NE(list, orvex::StringAttribute(QStringLiteral("list"), QVariantMap{{QStringLiteral("style"), true}}));
    EXPECT_NE(list, orvex::StringAttribute(QStringLiteral("body"), list.value()));
    // Equal attributes must hash alike, or a QSet could keep both; hence 1 and 1.0 need the same
    // hash inside the map.
    EXPECT_EQ(qHash(list), qHash(orvex::StringAttribute(QStringLiteral("list"), QVariantMap{{QStringLiteral("style"), 1.0}})));
}
