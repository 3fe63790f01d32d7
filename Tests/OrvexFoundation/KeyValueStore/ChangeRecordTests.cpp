/*
 * Checks that a change record survives the way to a dictionary or to JSON and back, and that a
 * dictionary which can't be read exactly yields no record. The round trip sends sample values of
 * many types through both the variant-map form and the JSON-object form and compares the outcome
 * with the record it began from. The refusal test starts from one small valid dictionary and
 * spoils a single entry per case. A failed read shows as an empty optional, so a result is
 * asserted before it is dereferenced.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <limits>
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Support/TestSupport.h"

using orvex::ChangeRecord;

namespace {

/// What sync does with a record: its dictionary, written as JSON text and read back.
std::optional<ChangeRecord> throughJson(const ChangeRecord &record) {
    // Going through text matters: the parser hands back only JSON's own types, so anything else,
    // such as a date or a UUID, survives only if the dictionary form has marked it in a way JSON
    // can hold.
    const QByteArray json = QJsonDocument::fromVariant(record.propertyDictionary()).toJson(QJsonDocument::Compact);
    return ChangeRecord::withPropertyDictionary(QJsonDocument::fromJson(json).toVariant().toMap());
}

} // namespace

TEST(ChangeRecordTests, DictionaryFormComesBackEqualThroughJson) {
    // JSON numbers are commonly read as doubles, which hold whole numbers exactly up to 2^53,
    // about 9.007e15. This value, about 7.56e14, is below that, so it must come back to the last
    // digit.
    const qint64 timestamp = 756'000'123'456'789;   // beyond what a float would keep exact
    const struct {
        const char *name;
        QVariant value;
    } cases[] = {
        {"text", QStringLiteral("Résumé \"quoted\" ✓")},
        {"integer", qint64(-42)},
        {"double", 0.1},
        {"float", QVariant::fromValue(0.25f)},
        {"bool", true},
        {"date", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC)},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"uuid", QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"))},
        {"list", QVariantList{1, QStringLiteral("two"), QVariantList{3.5}}},
        {"map with a $type key", QVariantMap{{QStringLiteral("$type"), QStringLiteral("date")}, {QStringLiteral("n"), 1}}},
        {"attributed string", QVariant::fromValue(testsupport::styledText(QStringLiteral("Bold "), QStringLiteral("link")))},
        {"no value", QVariant()},
    };
    for (const auto &c : cases) {
        const ChangeRecord record(QStringLiteral("Paragraph:P_1%:content"), c.value, timestamp);
        const std::optional<ChangeRecord> back = throughJson(record);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(*back, record) << c.name << ": " << back->description().toStdString();
        // An invalid QVariant is how a record without a value is made, so "no value" is the one
        // case here that expects false.
        EXPECT_EQ(back->hasPropertyList(), c.value.isValid()) << c.name;
        // The JSON object form is the dictionary's, and reads back the same.
        EXPECT_EQ(record.jsonObject(), QJsonObject::fromVariantMap(record.propertyDictionary())) << c.name;
        // Written out and parsed again, so that withJsonObject gets what a parser produces and not
        // the object as it was built in memory.
        const QByteArray json = QJsonDocument(record.jsonObject()).toJson(QJsonDocument::Compact);
        const std::optional<ChangeRecord> fromObject = ChangeRecord::withJsonObject(QJsonDocument::fromJson(json).object());
        ASSERT_TRUE(fromObject) << c.name;
        EXPECT_EQ(*fromObject, record) << c.name;
    }
}

TEST(ChangeRecordTests, TheNullObjectIsNoValue) {
    const ChangeRecord record(QStringLiteral("k"), platform::nullValue(), 1);
    EXPECT_FALSE(record.hasPropertyList());
    EXPECT_FALSE(record.propertyDictionary().contains(QStringLiteral("propertyList")));
    // The null object and an invalid QVariant must give equal records, or the same missing value
    // would count as two different changes.
    EXPECT_EQ(record, ChangeRecord(QStringLiteral("k"), QVariant(), 1));
}

TEST(ChangeRecordTests, DictionariesThatCannotBeReadExactlyAreRefused) {
    const QVariantMap valid{{QStringLiteral("key"), QStringLiteral("k")}, {QStringLiteral("timestamp"), 5}};
    // The unspoiled dictionary has to be readable, otherwise each refusal below could pass for
    // some other reason.
    ASSERT_TRUE(ChangeRecord::withPropertyDictionary(valid));
    // Gives a copy of the valid dictionary with one entry altered: a valid value replaces or adds
    // the entry, an invalid one removes it. So with("key", {}) leaves just the timestamp, while
    // with("timestamp", 5.5) keeps the key.
    const auto with = [&](const QString &name, const QVariant &value) {
        QVariantMap dictionary = valid;
        if (value.isValid())
            dictionary.insert(name, value);
        else
            dictionary.remove(name);
        return dictionary;
    };
    const struct {
        const char *name;
        QVariantMap dictionary;
    } cases[] = {
        {"no key", with(QStringLiteral("key"), {})},
        {"key not text", with(QStringLiteral("key"), 7)},
        {"no timestamp", with(QStringLiteral("timestamp"), {})},
        {"timestamp as text", with(QStringLiteral("timestamp"), QStringLiteral("5"))},
        {"timestamp as bool", with(QStringLiteral("timestamp"), true)},
        {"fractional timestamp", with(QStringLiteral("timestamp"), 5.5)},
        {"infinite timestamp", with(QStringLiteral("timestamp"), std::numeric_limits<double>::infinity())},
        {"unknown value tag", with(QStringLiteral("propertyList"),
                                   QVariantMap{{QStringLiteral("$type"), QStringLiteral("spaceship")}})},
        {"malformed data", with(QStringLiteral("propertyList"),
                                QVariantMap{{QStringLiteral("$type"), QStringLiteral("data")}, {QStringLiteral("value"), 3}})},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(ChangeRecord::withPropertyDictionary(c.dictionary)) << c.name;
        EXPECT_FALSE(ChangeRecord::withJsonObject(QJsonObject::fromVariantMap(c.dictionary))) << c.name;
    }
    // Does for the JSON reader what the first assertion does for the dictionary reader: shows that
    // the refusals come from the spoiled entry.
    EXPECT_TRUE(ChangeRecord::withJsonObject(QJsonObject::fromVariantMap(valid)));
}

TEST(ChangeRecordTests, AnIntegralRealTimestampIsAccepted) {
    // JSON readers may hand whole numbers back as reals.
    const auto record = ChangeRecord::withPropertyDictionary(
        {{QStringLiteral("key"), QStringLiteral("k")}, {QStringLiteral("timestamp"), 756000000000000.0}});
    ASSERT_TRUE(record);
    // The real is whole and within a double's exact range, so it converts without loss, unlike the
    // 5.5 refused above.
    EXPECT_EQ(record->timestamp(), 756'000'000'000'000);
}
