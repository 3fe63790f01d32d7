#include "Platform/Values/Value.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/ValueTestSupport.h"

using namespace platform;

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr quint64 uint64Max = std::numeric_limits<quint64>::max();

struct EqualityCase {
    const char *name;
    QVariant a;
    QVariant b;
    bool equal;
};

std::vector<EqualityCase> equalityCases() {
    const QVariant sharedToken = testsupport::token(QStringLiteral("shared"));
    const QDateTime utc(QDate(2024, 3, 1), QTime(12, 0, 0, 250), Qt::UTC);
    QVariantHash hash;
    hash.insert(QStringLiteral("a"), 1);
    return {
        // numbers of different kinds compare by value
        {"int and integral double", 1, 1.0, true},
        {"int and float", 1, 1.0f, true},
        {"int and unsigned", 7, 7u, true},
        {"long long and short", qint64(-3), short(-3), true},
        {"float and the double it widens to", 0.5f, 0.5, true},
        {"float 0.1 and double 0.1 differ in value", 0.1f, 0.1, false},
        {"int and non-integral double", 1, 1.5, false},
        {"negative zero and zero", -0.0, 0, true},
        {"2^63 as unsigned and as double", quint64(1) << 63, 9223372036854775808.0, true},
        {"int64 max and 2^63 as double", int64Max, 9223372036854775808.0, false},
        {"uint64 max and 2^64 as double", uint64Max, 18446744073709551616.0, false},
        {"-1 and uint64 max", -1, uint64Max, false},
        {"infinities", infinity, float(infinity), true},
        // NaN equals NaN, in every width
        {"NaN and NaN", notANumber, notANumber, true},
        {"float NaN and double NaN", std::numeric_limits<float>::quiet_NaN(), notANumber, true},
        {"NaN and a number", notANumber, 1.0, false},
        // families never mix
        {"Boolean and 1", true, 1, false},
        {"Boolean and 1.0", true, 1.0, false},
        {"text 1 and number 1", QStringLiteral("1"), 1, false},
        {"text and data", QStringLiteral("a"), QByteArray("a"), false},
        {"text true and Boolean", QStringLiteral("true"), true, false},
        {"null and absent", nullValue(), QVariant(), false},
        {"null and empty text", nullValue(), QString(), false},
        {"absent and absent", QVariant(), QVariant(), true},
        {"null and null", nullValue(), nullValue(), true},
        {"Booleans", false, false, true},
        {"texts", QStringLiteral("é"), QStringLiteral("é"), true},
        {"different texts", QStringLiteral("a"), QStringLiteral("A"), false},
        {"data", QByteArray("\x00\x01", 2), QByteArray("\x00\x01", 2), true},
        // values by value
        {"same instant in two zones", utc, utc.toOffsetFromUtc(3600), true},
        {"dates a millisecond apart", utc, utc.addMSecs(1), false},
        {"URLs", QUrl(QStringLiteral("https://example.com/a")), QUrl(QStringLiteral("https://example.com/a")), true},
        {"URL and its text", QUrl(QStringLiteral("https://example.com")), QStringLiteral("https://example.com"), false},
        {"UUIDs", QUuid(QStringLiteral("{12345678-1234-1234-1234-123456789abc}")),
         QUuid(QStringLiteral("12345678-1234-1234-1234-123456789ABC")), true},
        // containers, deeply
        {"lists with mixed numbers", QVariantList{1, QStringLiteral("a"), QVariantList{2.0}},
         QVariantList{1.0, QStringLiteral("a"), QVariantList{2}}, true},
        {"lists of different length", QVariantList{1}, QVariantList{1, 2}, false},
        {"list and text list", QStringList{QStringLiteral("a")}, QVariantList{QStringLiteral("a")}, true},
        {"maps with NaN", QVariantMap{{QStringLiteral("a"), notANumber}}, QVariantMap{{QStringLiteral("a"), notANumber}}, true},
        {"maps with different keys", QVariantMap{{QStringLiteral("a"), 1}}, QVariantMap{{QStringLiteral("b"), 1}}, false},
        {"maps with Boolean and number", QVariantMap{{QStringLiteral("a"), true}}, QVariantMap{{QStringLiteral("a"), 1}}, false},
        {"hash and map", hash, QVariantMap{{QStringLiteral("a"), 1.0}}, true},
        {"list and map", QVariantList{}, QVariantMap{}, false},
        // identity objects by identity
        {"same identity object", sharedToken, sharedToken, true},
        {"two identity objects", testsupport::token(QStringLiteral("x")), testsupport::token(QStringLiteral("x")), false},
        {"identity object and null", sharedToken, nullValue(), false},
        // attributed strings by characters and attributes
        {"equal attributed strings",
         QVariant::fromValue(AttributedString(QStringLiteral("ab"), {{QStringLiteral("k"), 1}})),
         QVariant::fromValue(AttributedString(QStringLiteral("ab"), {{QStringLiteral("k"), 1.0}})), true},
        {"attributed strings with other attributes",
         QVariant::fromValue(AttributedString(QStringLiteral("ab"), {{QStringLiteral("k"), 1}})),
         QVariant::fromValue(AttributedString(QStringLiteral("ab"), {{QStringLiteral("k"), 2}})), false},
        {"attributed string and its text", QVariant::fromValue(AttributedString(QStringLiteral("ab"))), QStringLiteral("ab"), false},
        {"mutable and immutable attributed strings",
         QVariant::fromValue(MutableAttributedString(QStringLiteral("ab"))), QVariant::fromValue(AttributedString(QStringLiteral("ab"))), true},
    };
}

} // namespace

TEST(ValueTests, DeepEqualityKeepsFamiliesApartAndComparesNumbersByValue) {
    for (const EqualityCase &c : equalityCases()) {
        EXPECT_EQ(valuesEqual(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(valuesEqual(c.b, c.a), c.equal) << c.name << " (swapped)";
        EXPECT_TRUE(valuesEqual(c.a, c.a)) << c.name << " (reflexive)";
        if (c.equal) {
            EXPECT_EQ(valueHash(c.a, 7), valueHash(c.b, 7)) << c.name << " (hash)";
        }
    }
}

TEST(ValueTests, QtEqualityWouldEquateWhatDeepEqualityKeepsApart) {
    // The reason deep equality exists: Qt converts between kinds.
    EXPECT_TRUE(QVariant(QStringLiteral("1")) == QVariant(1));
    EXPECT_FALSE(valuesEqual(QStringLiteral("1"), 1));
    EXPECT_FALSE(QVariant(notANumber) == QVariant(notANumber));
    EXPECT_TRUE(valuesEqual(notANumber, notANumber));
}

TEST(ValueTests, DictionariesCompareEntryByEntry) {
    const QVariantMap a{{QStringLiteral("n"), 1}, {QStringLiteral("s"), QStringLiteral("x")}};
    const QVariantMap b{{QStringLiteral("n"), 1.0}, {QStringLiteral("s"), QStringLiteral("x")}};
    const QVariantMap c{{QStringLiteral("n"), 1.0}, {QStringLiteral("s"), QStringLiteral("y")}};
    EXPECT_TRUE(dictionariesEqual(a, b));
    EXPECT_FALSE(dictionariesEqual(a, c));
    EXPECT_FALSE(dictionariesEqual(a, QVariantMap{{QStringLiteral("n"), 1}}));
    EXPECT_TRUE(dictionariesEqual({}, {}));
}

TEST(ValueTests, IntegerReadsFollowNumberBridging) {
    const struct { const char *name; QVariant value; std::optional<qint64> expected; } cases[] = {
        {"integer", 42, 42},
        {"unsigned", 42u, 42},
        {"integral double", 42.0, 42},
        {"integral float", 3.0f, 3},
        {"negative integral double", -7.0, -7},
        {"non-integral double", 1.5, std::nullopt},
        {"NaN", notANumber, std::nullopt},
        {"infinity", infinity, std::nullopt},
        {"double beyond 64 bits", 1e19, std::nullopt},
        {"unsigned beyond qint64", uint64Max, std::nullopt},
        {"true", true, 1},
        {"false", false, 0},
        {"text of a number", QStringLiteral("5"), std::nullopt},
        {"null", nullValue(), std::nullopt},
        {"absent", QVariant(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(integerValue(c.value), c.expected) << c.name;
}

TEST(ValueTests, RealAndBooleanReadsAreLenientAcrossNumberKinds) {
    EXPECT_EQ(doubleValue(2), 2.0);
    EXPECT_EQ(doubleValue(0.5f), 0.5);
    EXPECT_EQ(doubleValue(true), 1.0);
    EXPECT_EQ(doubleValue(QStringLiteral("2")), std::nullopt);
    EXPECT_EQ(floatValue(0.1), 0.1f);
    EXPECT_EQ(floatValue(0.25f), 0.25f);
    EXPECT_EQ(floatValue(3), 3.0f);
    EXPECT_EQ(floatValue(false), 0.0f);
    EXPECT_EQ(floatValue(nullValue()), std::nullopt);

    const struct { const char *name; QVariant value; std::optional<bool> expected; } cases[] = {
        {"true", true, true},
        {"zero", 0, false},
        {"one", 1, true},
        {"two", 2, true},
        {"zero double", 0.0, false},
        {"half", 0.5, true},
        {"unsigned max", uint64Max, true},
        {"text true", QStringLiteral("true"), std::nullopt},
        {"null", nullValue(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(boolValue(c.value), c.expected) << c.name;
}

TEST(ValueTests, NumbersAndBooleansAreSeparateKinds) {
    EXPECT_TRUE(isNumber(1));
    EXPECT_TRUE(isNumber(1.5f));
    EXPECT_TRUE(isNumber(uint64Max));
    EXPECT_FALSE(isNumber(true));
    EXPECT_FALSE(isNumber(QStringLiteral("1")));
    EXPECT_TRUE(isBoolean(false));
    EXPECT_FALSE(isBoolean(0));
}

TEST(ValueTests, NullObjectIsNotAbsence) {
    EXPECT_TRUE(isNullValue(nullValue()));
    EXPECT_FALSE(isNullValue(QVariant()));
    EXPECT_FALSE(isNullValue(QString()));
    EXPECT_EQ(valueFamily(nullValue()), ValueFamily::null);
    EXPECT_EQ(valueFamily(QVariant()), ValueFamily::absent);
}

TEST(ValueTests, IdentityObjectsComeBackAsTheSameObject) {
    const auto object = std::make_shared<testsupport::Token>(QStringLiteral("t"));
    const QVariant value = identityValue(object);
    EXPECT_EQ(identityObject(value).get(), object.get());
    EXPECT_EQ(identityObjectAs<testsupport::Token>(value).get(), object.get());
    EXPECT_EQ(identityObject(QStringLiteral("no")), nullptr);
    EXPECT_EQ(valueFamily(value), ValueFamily::identity);
    EXPECT_EQ(valueDescription(value), QStringLiteral("<token t>"));
}

TEST(ValueTests, DescriptionsAreReadable) {
    const struct { QVariant value; const char *expected; } cases[] = {
        {QStringLiteral("a\"b\n"), "\"a\\\"b\\n\""},
        {1, "1"},
        {0.5, "0.5"},
        {0.25f, "0.25f"},
        {true, "true"},
        {nullValue(), "<null>"},
        {QByteArray("\x01\xff", 2), "<01ff>"},
        {QVariantList{1, QStringLiteral("x")}, "(1, \"x\")"},
        {QVariantMap{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}}, "{ a = 1; b = 2; }"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(valueDescription(c.value), QString::fromUtf8(c.expected));
}
