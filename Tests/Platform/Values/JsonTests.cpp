#include "Platform/Values/Json.h"

#include <QDateTime>
#include <QUrl>
#include <cmath>
#include <limits>
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace platform;

namespace {

std::optional<JsonError::Case> errorCaseOf(const std::function<void()> &body) {
    try {
        body();
    } catch (const JsonError &error) {
        EXPECT_FALSE(error.description().isEmpty());
        return error.errorCase();
    }
    return std::nullopt;
}

} // namespace

TEST(JsonTests, SixtyFourBitIntegersAreExactBothWays) {
    const struct { const char *text; qint64 value; } cases[] = {
        {"9007199254740993", 9007199254740993LL},  // 2^53 + 1: a double would round it
        {"-9007199254740993", -9007199254740993LL},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"-1", -1},
        {"0", 0},
    };
    for (const auto &c : cases) {
        const QVariant value = readJson(QByteArray("[") + c.text + "]").toList().value(0);
        EXPECT_EQ(value.typeId(), QMetaType::LongLong) << c.text;
        EXPECT_EQ(value.toLongLong(), c.value) << c.text;
        EXPECT_EQ(writeJson(QVariantList{c.value}), QByteArray("[") + c.text + "]");
        EXPECT_EQ(writeJson(c.value, JsonWritingOption::fragmentsAllowed), QByteArray(c.text));
    }
}

TEST(JsonTests, NumbersReadAsIntegersWhenIntegralAndDoublesOtherwise) {
    const struct { const char *text; QMetaType::Type type; double value; } cases[] = {
        {"1.0", QMetaType::LongLong, 1},
        {"1e2", QMetaType::LongLong, 100},
        {"1.5", QMetaType::Double, 1.5},
        {"0.1", QMetaType::Double, 0.1},
        {"18446744073709551615", QMetaType::Double, 18446744073709551615.0},  // above qint64: the nearest double
        {"-2.5e-3", QMetaType::Double, -0.0025},
    };
    for (const auto &c : cases) {
        const QVariant value = readJson(c.text, JsonReadingOption::fragmentsAllowed);
        EXPECT_EQ(value.typeId(), c.type) << c.text;
        EXPECT_EQ(value.toDouble(), c.value) << c.text;
    }
}

TEST(JsonTests, ValuesRoundTripCompactAndPretty) {
    const QVariantMap value{
        {"null", nullValue()},
        {"flags", QVariantList{true, false}},
        {"numbers", QVariantList{0.1, -2.5, 1e300, 5e-324, qint64(1) << 62, 0.5f}},
        {"texts", QVariantList{QString(), QStringLiteral("café 😀"), QStringLiteral("quote \" back\\slash / tab\t nul") + QChar(0),
                               QString(QChar(0xD800)), QStringLiteral("\r\n\x01")}},
        {"nested", QVariantMap{{"empty list", QVariantList()}, {"empty map", QVariantMap()},
                               {"strings", QStringList{QStringLiteral("a"), QStringLiteral("b")}}}},
    };
    for (JsonWritingOptions options : {JsonWritingOptions(), JsonWritingOptions(JsonWritingOption::prettyPrinted)}) {
        const QByteArray text = writeJson(value, options);
        EXPECT_EQ(text.contains("\n    "), options.testFlag(JsonWritingOption::prettyPrinted)) << text.constData();
        const QVariant result = readJson(text);
        EXPECT_TRUE(valuesEqual(result, value)) << valueDescription(result).toStdString();
        EXPECT_TRUE(isNullValue(result.toMap().value("null")));
    }
}

TEST(JsonTests, LeadingZeroWidthNoBreakSpaceInStringsSurvives) {
    // U+FEFF at the start of a string is text, not a byte-order mark.
    const QString marked = QString(QChar(0xFEFF)) + QStringLiteral("b");
    const QVariantMap value{{marked, QString(QChar(0xFEFF))}, {QStringLiteral("x"), QVariantList{marked}}};
    EXPECT_TRUE(valuesEqual(readJson(writeJson(value)), value)) << writeJson(value).constData();
    EXPECT_TRUE(valuesEqual(readJson("\xEF\xBB\xBF[\"\xEF\xBB\xBF\xEF\xBB\xBF" "b\"]"), QVariantList{QString(2, QChar(0xFEFF)) + QStringLiteral("b")}));
    EXPECT_TRUE(valuesEqual(readJson("[\"\\\\\xEF\xBB\xBF\"]"), QVariantList{QStringLiteral("\\") + QChar(0xFEFF)}));
    EXPECT_EQ(errorCaseOf([] { (void)readJson("[\"\\\xEF\xBB\xBF\"]"); }), JsonError::Case::malformed);  // a backslash before it
    EXPECT_EQ(errorCaseOf([] { (void)readJson("[1,\xEF\xBB\xBF 2]"); }), JsonError::Case::malformed);      // not whitespace
}

TEST(JsonTests, AbsentEntriesAreLeftOut) {
    const QVariantMap value{{"absent", QVariant()}, {"list", QVariantList{1, QVariant(), 2}}, {"null", nullValue()}};
    const QVariantMap expected{{"list", QVariantList{1, 2}}, {"null", nullValue()}};
    EXPECT_TRUE(valuesEqual(readJson(writeJson(value)), expected));
}

TEST(JsonTests, TopLevelValuesOtherThanContainersAreTheCallersChoice) {
    const struct { const char *text; QVariant value; } cases[] = {
        {"1", qint64(1)},
        {" \"text\" ", QStringLiteral("text")},
        {"null", nullValue()},
        {"false", false},
        {"\xEF\xBB\xBF" "2.5", 2.5},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(errorCaseOf([&] { (void)readJson(c.text); }), JsonError::Case::unexpectedType) << c.text;
        EXPECT_TRUE(valuesEqual(readJson(c.text, JsonReadingOption::fragmentsAllowed), c.value)) << c.text;
        EXPECT_EQ(errorCaseOf([&] { (void)writeJson(c.value); }), JsonError::Case::unsupportedValue) << c.text;
        EXPECT_TRUE(valuesEqual(readJson(writeJson(c.value, JsonWritingOption::fragmentsAllowed), JsonReadingOption::fragmentsAllowed), c.value));
    }
    EXPECT_TRUE(valuesEqual(readJson("[1]"), QVariantList{1}));
}

TEST(JsonTests, ReadJsonObjectAcceptsOnlyObjects) {
    EXPECT_TRUE(valuesEqual(readJsonObject("{\"a\": [1, {\"b\": null}]}"),
                            QVariantMap{{"a", QVariantList{1, QVariantMap{{"b", nullValue()}}}}}));
    EXPECT_TRUE(readJsonObject(" {} ").isEmpty());
    EXPECT_EQ(errorCaseOf([] { (void)readJsonObject("[1]"); }), JsonError::Case::unexpectedType);
    EXPECT_EQ(errorCaseOf([] { (void)readJsonObject("\"x\""); }), JsonError::Case::unexpectedType);
    EXPECT_EQ(errorCaseOf([] { (void)readJsonObject("{"); }), JsonError::Case::malformed);
}

TEST(JsonTests, MalformedTextGivesMalformedError) {
    const QByteArray tooDeep = QByteArray(2000, '[') + QByteArray(2000, ']');
    const struct { const char *name; QByteArray text; } cases[] = {
        {"empty", ""},
        {"whitespace", "  \n "},
        {"unclosed object", "{"},
        {"unclosed array", "[1, 2"},
        {"trailing comma", "[1,]"},
        {"trailing comma in object", "{\"a\": 1,}"},
        {"missing colon", "{\"a\" 1}"},
        {"unquoted key", "{a: 1}"},
        {"single quotes", "['a']"},
        {"bad literal", "[nul]"},
        {"nan literal", "[NaN]"},
        {"two values", "1 2"},
        {"value then garbage", "[1] x"},
        {"closing bracket inside", "1],[2"},
        {"unterminated string", "[\"abc]"},
        {"invalid utf-8", "[\"\xff\"]"},
        {"nesting too deep", tooDeep},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(errorCaseOf([&] { (void)readJson(c.text, JsonReadingOption::fragmentsAllowed); }), JsonError::Case::malformed)
            << c.name;
    }
}

TEST(JsonTests, ValuesWithoutJsonFormAreRefused) {
    const QVariant cases[] = {
        QVariant(),
        QVariantList{std::nan("")},
        QVariantList{std::numeric_limits<double>::infinity()},
        QVariantMap{{"f", -std::numeric_limits<float>::infinity()}},
        QVariantList{QDateTime::currentDateTimeUtc()},
        QVariantList{QByteArray("data")},
        QVariantMap{{"url", QUrl(QStringLiteral("https://example.com"))}},
    };
    for (const QVariant &value : cases)
        EXPECT_EQ(errorCaseOf([&] { (void)writeJson(value, JsonWritingOption::fragmentsAllowed); }), JsonError::Case::unsupportedValue)
            << valueDescription(value).toStdString();
}

TEST(JsonTests, UnsignedIntegersAboveTheSignedRangeAreWrittenAsDoubles) {
    const QVariant result = readJson(writeJson(QVariantList{std::numeric_limits<quint64>::max()})).toList().value(0);
    EXPECT_EQ(result.typeId(), QMetaType::Double);
    EXPECT_EQ(result.toDouble(), 18446744073709551616.0);
    EXPECT_EQ(writeJson(QVariantList{quint64(7)}), QByteArray("[7]"));
}
