#include "Platform/Values/ValueJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include <limits>
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueTestSupport.h"

using namespace platform;

namespace {

/// Through JSON text and back, as an export file does.
QVariant throughJsonText(const QVariant &jsonReady) {
    const QByteArray text = QJsonDocument(QJsonArray{QJsonValue::fromVariant(jsonReady)}).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(text).array().at(0).toVariant();
}

AttributedString styledJsonText() {
    MutableAttributedString string(QStringLiteral("a 😀 b\nc"));
    string.addAttribute(QStringLiteral("date"), QDateTime(QDate(2024, 2, 29), QTime(8, 30, 0, 5), Qt::UTC), Range(0, 2));
    string.addAttribute(QStringLiteral("data"), QByteArray("\x00\x01", 2), Range(2, 2));
    string.addAttribute(QStringLiteral("link"), QUrl(QStringLiteral("https://example.com/ü?a=b c")), Range(4, 3));
    string.addAttribute(QStringLiteral("priority"), 0.1f, string.wholeRange());
    string.addAttribute(QStringLiteral("sneaky"), QVariantMap{{QStringLiteral("$type"), QStringLiteral("date")}}, Range(7, 1));
    return string;
}

} // namespace

TEST(ValueJsonTests, ValuesComeBackEqualThroughJsonText) {
    MutableAttributedString nested(QStringLiteral("xy"));
    nested.addAttribute(QStringLiteral("inner"), QVariant::fromValue(styledJsonText()), Range(0, 1));
    const std::pair<const char *, QVariant> cases[] = {
        {"null object", nullValue()},
        {"Boolean", true},
        {"integer", qint64(-9007199254740993)},   // beyond double precision
        {"int64 max", std::numeric_limits<qint64>::max()},
        {"uint64 max", std::numeric_limits<quint64>::max()},
        {"double", 0.1},
        {"float", 0.1f},
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"text", QStringLiteral("\"quoted\" \u2028")},
        {"data", QByteArray("\xff\x00", 2)},
        {"date", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, 7200)},
        {"URL", QUrl(QStringLiteral("mailto:a@example.com"))},
        {"date beyond year 9999", QDateTime(QDate(12345, 6, 7), QTime(8, 9, 10, 11), Qt::UTC)},
        {"invalid date", QDateTime()},
        {"UUID", QUuid::createUuid()},
        {"list with an absent value", QVariantList{1, QVariant(), QStringLiteral("x")}},
        {"hash", QVariantHash{{QStringLiteral("a"), 1}, {QStringLiteral("$type"), QStringLiteral("x")}}},
        {"text list", QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {"map with a $type key of its own", QVariantMap{{QStringLiteral("$type"), QStringLiteral("url")}, {QStringLiteral("value"), 3}}},
        {"attributed string", QVariant::fromValue(styledJsonText())},
        {"nested attributed string", QVariant::fromValue(AttributedString(nested))},
    };
    for (const auto &[name, value] : cases) {
        const QVariant json = jsonValue(value);
        const std::optional<QVariant> back = valueFromJsonValue(throughJsonText(json));
        ASSERT_TRUE(back.has_value()) << name;
        EXPECT_TRUE(valuesEqual(*back, value)) << name << ": " << valueDescription(*back).toStdString();
    }
}

TEST(ValueJsonTests, AttributedStringsComeBackEqualFromTheirJsonForm) {
    const AttributedString string = styledJsonText();
    const QVariantMap json = string.jsonValue();
    const QByteArray text = QJsonDocument::fromVariant(json).toJson();
    const std::optional<AttributedString> back = AttributedString::fromJsonValue(QJsonDocument::fromJson(text).toVariant().toMap());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, string);
    EXPECT_EQ(json.value(QStringLiteral("string")).toString(), string.string());
    EXPECT_EQ(json.value(QStringLiteral("runs")).toList().size(), string.runCount());
}

TEST(ValueJsonTests, TheJsonFormHoldsOnlyJsonTypes) {
    const QVariant json = jsonValue(QVariantMap{{QStringLiteral("d"), QByteArray("a")}, {QStringLiteral("f"), 0.5f}});
    EXPECT_TRUE(valuesEqual(json, QVariantMap{
        {QStringLiteral("d"), QVariantMap{{QStringLiteral("$type"), QStringLiteral("data")}, {QStringLiteral("value"), QStringLiteral("YQ==")}}},
        {QStringLiteral("f"), 0.5},
    }));
    EXPECT_FALSE(jsonValue(testsupport::token(QStringLiteral("t"))).isValid());
    EXPECT_FALSE(jsonValue(QUrl(QStringLiteral("http://exa mple.com:99999"))).isValid());
    EXPECT_TRUE(valuesEqual(jsonValue(QVariantList{testsupport::token(QStringLiteral("t")), 1}), QVariantList{1}));
}

TEST(ValueJsonTests, MalformedJsonFormsGiveNothing) {
    const auto map = [](std::initializer_list<std::pair<QString, QVariant>> entries) {
        QVariantMap result;
        for (const auto &[key, value] : entries)
            result.insert(key, value);
        return QVariant(result);
    };
    const auto typed = [&](const char *type, const QVariant &value) {
        return map({{QStringLiteral("$type"), QString::fromLatin1(type)}, {QStringLiteral("value"), value}});
    };
    const std::pair<const char *, QVariant> values[] = {
        {"unknown tag", typed("regex", QStringLiteral("a"))},
        {"tag not text", map({{QStringLiteral("$type"), 3}})},
        {"bad base64", typed("data", QStringLiteral("@@@"))},
        {"bad date", typed("date", QStringLiteral("yesterday"))},
        {"bad UUID", typed("uuid", QStringLiteral("xyz"))},
        {"URL that does not parse", typed("url", QStringLiteral("http://exa mple.com:99999"))},
        {"date as a fraction", typed("date", 1.5)},
        {"bad uint64", typed("uint64", QStringLiteral("-1"))},
        {"bad double", typed("double", QStringLiteral("zero"))},
        {"escaped map not a map", typed("map", 1)},
        {"a QDateTime is no JSON type", QDateTime::currentDateTimeUtc()},
        {"absent", QVariant()},
        {"bad attributed string", typed("attributedString", map({{QStringLiteral("string"), 1}}))},
    };
    for (const auto &[name, value] : values)
        EXPECT_FALSE(valueFromJsonValue(value).has_value()) << name;

    const auto run = [&](const QVariant &length, const QVariant &attributes) {
        return map({{QStringLiteral("length"), length}, {QStringLiteral("attributes"), attributes}});
    };
    const std::pair<const char *, QVariant> strings[] = {
        {"no string", map({{QStringLiteral("runs"), QVariantList{}}})},
        {"no runs", map({{QStringLiteral("string"), QStringLiteral("")}})},
        {"runs too short", map({{QStringLiteral("string"), QStringLiteral("ab")}, {QStringLiteral("runs"), QVariantList{run(1, QVariantMap{})}}})},
        {"runs too long", map({{QStringLiteral("string"), QStringLiteral("ab")}, {QStringLiteral("runs"), QVariantList{run(3, QVariantMap{})}}})},
        {"fractional length", map({{QStringLiteral("string"), QStringLiteral("ab")}, {QStringLiteral("runs"), QVariantList{run(1.5, QVariantMap{}), run(0.5, QVariantMap{})}}})},
        {"Boolean length", map({{QStringLiteral("string"), QStringLiteral("a")}, {QStringLiteral("runs"), QVariantList{run(true, QVariantMap{})}}})},
        {"attributes not a map", map({{QStringLiteral("string"), QStringLiteral("a")}, {QStringLiteral("runs"), QVariantList{run(1, 5)}}})},
        {"run not a map", map({{QStringLiteral("string"), QStringLiteral("a")}, {QStringLiteral("runs"), QVariantList{1}}})},
    };
    for (const auto &[name, value] : strings)
        EXPECT_FALSE(AttributedString::fromJsonValue(value.toMap()).has_value()) << name;
}
