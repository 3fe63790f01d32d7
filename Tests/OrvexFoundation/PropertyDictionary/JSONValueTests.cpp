/*
 * Checks that property values and whole records survive being turned into JSON text and read back,
 * including kinds JSON lacks, such as dates, bytes, NaN and attributed text. Single values travel
 * inside a one-entry dictionary, are made JSON-ready, written, parsed and restored. Records go
 * through their own JSON methods, either into a new record or onto an existing one. The remaining
 * tests fix what happens with cleared optionals, bad input, foreign JSON and values that cannot be
 * written.
 */
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"

#include <QDateTime>
#include <QUrl>
#include <QUuid>
#include <cmath>
#include <limits>
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/JSONTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Support/TestRecord.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/JsonError.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace testrecords;

namespace {

/// The value after its JSON-ready form went through JSON text and back.
std::optional<QVariant> throughJsonText(const QVariant &value) {
    // The value is wrapped under a key because the reading side returns a dictionary. If the value
    // were dropped on the way, the lookup below would give an invalid QVariant and the comparison
    // in the test would fail.
    const QByteArray text = platform::writeJson(QVariantMap{{QStringLiteral("v"), orvex::jsonValue(value)}});
    const std::optional<QVariantMap> read = orvex::dictionaryWithJSONValue(platform::readJson(text));
    if (!read)
        return std::nullopt;
    return read->value(QStringLiteral("v"));
}

// The attributes cover the four characters of "bold", which start at offset 6. The nested
// dictionary makes the attributes go through the conversion themselves, and the emoji adds a
// character that takes two UTF-16 units.
platform::AttributedString styledText() {
    platform::MutableAttributedString text(QStringLiteral("Plain bold 🎉"));
    text.addAttributes(platform::Attributes{{QStringLiteral("bold"), true},
                                            {QStringLiteral("tag"), QVariantMap{{QStringLiteral("name"), QStringLiteral("x")}}}},
                       platform::Range(6, 4));
    return text;
}

} // namespace

TEST(JSONValueTests, EveryValueKindComesBackEqualThroughJsonText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The extremes guard precision: the largest qint64 and quint64 do not fit a double exactly,
    // and 5e-324 is the smallest positive double. The byte array needs its explicit length of 9
    // because it begins with a zero byte. The dictionary with its own $type key must come back as
    // a dictionary and not be taken for a tagged date.
    const struct { const char *what; QVariant value; } cases[] = {
        {"text", QStringLiteral("Grüße \"quoted\"\n")},
        {"empty text", QString()},
        {"true", true},
        {"false", false},
        {"integer", qint64(-42)},
        {"largest integer", std::numeric_limits<qint64>::max()},
        {"unsigned beyond the signed range", QVariant::fromValue(std::numeric_limits<quint64>::max())},
        {"float", QVariant::fromValue(0.1f)},
        {"integral float", QVariant::fromValue(3.0f)},
        {"double", 2.5},
        {"integral double", 2.0},
        {"tiny double", 5e-324},
        {"NaN", nan},
        {"infinity", infinity},
        {"negative infinity", -infinity},
        {"date", QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)},
        {"date before 1970", QDateTime::fromMSecsSinceEpoch(-1234567890123, Qt::UTC)},
        {"data", QByteArray("\x00\xff binary", 9)},
        {"URL", QUrl(QStringLiteral("https://example.org/a%20b?q=%C3%A9"))},
        {"UUID", QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"))},
        {"nil marker", orvex::nilPlaceholder()},
        {"list", QVariantList{1, QStringLiteral("two"), QVariantList{3.5, orvex::nilPlaceholder()}}},
        {"dictionary", QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), 2}}}}},
        {"dictionary with a key that looks like a tag",
         QVariantMap{{QStringLiteral("$type"), QStringLiteral("date")}, {QStringLiteral("value"), 5}}},
        {"attributed text", QVariant::fromValue(styledText())},
        {"attributed text inside a list", QVariantList{QVariant::fromValue(styledText())}},
    };
    for (const auto &c : cases) {
        const std::optional<QVariant> read = throughJsonText(c.value);
        // Asserted rather than expected, since the next line dereferences the result; a value that
        // cannot be read ends the test here.
        ASSERT_TRUE(read) << c.what;
        EXPECT_TRUE(platform::valuesEqual(*read, c.value))
            << c.what << ": " << platform::valueDescription(*read).toStdString() << " vs "
            << platform::valueDescription(c.value).toStdString();
    }
}

TEST(JSONValueTests, RecordRoundTripsThroughJson) {
    TestRecord record = filledTestRecord();
    // Puts a date and attributed text one level down, so the conversion has to reach into nested
    // dictionaries and not just the record's direct fields.
    record.extra = QVariantMap{{QStringLiteral("when"), QDateTime::fromMSecsSinceEpoch(5, Qt::UTC)},
                               {QStringLiteral("styled"), QVariant::fromValue(styledText())}};
    const std::optional<QByteArray> json = record.json();
    ASSERT_TRUE(json);
    const TestRecord read = TestRecord::withJSON(*json);
    EXPECT_EQ(read, record);
    EXPECT_EQ(read.priority, record.priority);   // the float comes back exactly
    EXPECT_EQ(read.count, record.count);         // all 64 bits

    const std::optional<QByteArray> pretty = record.prettyPrintedJSON();
    ASSERT_TRUE(pretty);
    // More than ten line breaks show that the text really is laid out over lines; the check after
    // it shows that the layout does not alter what is read.
    EXPECT_GT(pretty->count('\n'), 10);
    EXPECT_EQ(TestRecord::withJSON(*pretty), record);
}

TEST(JSONValueTests, ClearedOptionalsStayClearedThroughJson) {
    TestRecord cleared = filledTestRecord();
    cleared.note.reset();
    cleared.featured.reset();
    // Starts filled, so note and featured become empty only if the JSON says so or its reader
    // treats their absence as cleared. A fresh record could not show the difference.
    TestRecord target = filledTestRecord();
    target.setPropertyValuesFromJSON(*cleared.json());
    EXPECT_FALSE(target.note);
    EXPECT_FALSE(target.featured);
    EXPECT_EQ(target, cleared);
}

TEST(JSONValueTests, ReadingAnythingButAJsonObjectThrows) {
    // The last two rows are well-formed JSON objects that fail later, when a tagged value cannot
    // be restored. They make sure that such a failure throws instead of passing the raw dictionary
    // on.
    const struct { const char *what; QByteArray data; } cases[] = {
        {"array", "[1, 2]"},
        {"number", "3"},
        {"text", "\"text\""},
        {"not JSON", "{\"a\": "},
        {"empty", ""},
        {"malformed tagged value", R"({"a": {"$type": "date", "value": "yesterday"}})"},
        {"unknown tag", R"({"a": {"$type": "spaceship", "value": 1}})"},
    };
    for (const auto &c : cases) {
        EXPECT_THROW((void)TestRecord::withJSON(c.data), platform::JsonError) << c.what;
        TestRecord record = filledTestRecord();
        EXPECT_THROW(record.setPropertyValuesFromJSON(c.data), platform::JsonError) << c.what;
        // Setting values from bad data is all or nothing: the exception must come before the first
        // field changes.
        EXPECT_EQ(record, filledTestRecord()) << c.what;
    }
}

TEST(JSONValueTests, ForeignJsonReadsWithDefaultsForWhatItLacks) {
    // Numbers cross kinds as they do in the extractor: the integer 2 fills a float field and 3.0
    // fills an integer field. Keys that are not given leave the defaults, which for note means
    // empty.
    const TestRecord read = TestRecord::withJSON(R"({"title": "From a file", "priority": 2, "count": 3.0, "words": ["a"]})");
    EXPECT_EQ(read.title, QStringLiteral("From a file"));
    EXPECT_EQ(read.priority, 2.0f);
    EXPECT_EQ(read.count, 3);
    EXPECT_EQ(read.words, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(read.note);
}

TEST(JSONValueTests, JsonDataIsNoneForValuesWithoutAJsonForm) {
    // Identity objects have no serialised form and are left out, not written.
    const QVariantMap dictionary{{QStringLiteral("object"), platform::identityValue(std::make_shared<platform::IdentityObject>())},
                                 {QStringLiteral("kept"), 1}};
    // One entry without a JSON form does not spoil the rest: the data still exists and holds the
    // other key.
    const std::optional<QByteArray> json = orvex::jsonData(dictionary);
    ASSERT_TRUE(json);
    EXPECT_TRUE(orvex::dictionariesEqual(orvex::dictionaryWithJSON(*json), QVariantMap{{QStringLiteral("kept"), 1}}));
}
