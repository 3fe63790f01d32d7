/*
 * Checks how a record is written to a QVariantMap and read back. Some tests fill a
 * DictionaryBuilder directly, while the others go through propertyDictionary() and its reading
 * counterparts. Most start from filledTestRecord(), whose contents several expectations name
 * literally, so a change to that fixture has to be matched here.
 */
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Support/TestRecord.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace testrecords;
using P = TestRecordProperty;

// Compares type IDs because QVariant converts readily on reading: toLongLong() would also accept a
// number kept as text.
TEST(DictionaryBuilderTests, EachKindKeepsItsOwnRepresentation) {
    const QVariantMap dictionary = filledTestRecord().propertyDictionary();
    const struct { const char *key; int typeId; } cases[] = {
        {"identifier", QMetaType::QString},
        {"priority", QMetaType::Float},          // a 32-bit float stays a float
        {"weight", QMetaType::Double},
        {"count", QMetaType::LongLong},
        {"isHidden", QMetaType::Bool},
        {"createdDate", QMetaType::QDateTime},
        {"shade", QMetaType::LongLong},          // raw value, never the case
        {"flags", QMetaType::LongLong},          // an option set as one integer
        {"mood", QMetaType::QString},
        {"link", QMetaType::QString},            // a web address as its text
        {"label", QMetaType::QString},           // a text-represented value as its text
        {"payload", QMetaType::QByteArray},
        {"extra", QMetaType::QVariantMap},
        {"words", QMetaType::QVariantList},
        {"featured", QMetaType::QVariantMap},    // a nested record as its own dictionary
        {"children", QMetaType::QVariantList},
    };
    // A key that is missing yields an invalid QVariant, whose type matches none in the table, so
    // it fails here as well.
    for (const auto &c : cases)
        EXPECT_EQ(dictionary.value(QString::fromUtf8(c.key)).typeId(), c.typeId) << c.key;
    EXPECT_EQ(dictionary.value(QStringLiteral("shade")).toLongLong(), 50);
    EXPECT_EQ(dictionary.value(QStringLiteral("flags")).toLongLong(), 5);
    EXPECT_EQ(dictionary.value(QStringLiteral("mood")).toString(), QStringLiteral("busy"));
    EXPECT_EQ(dictionary.value(QStringLiteral("children")).toList().first().toMap().value(QStringLiteral("identifier")),
              QStringLiteral("CHILD-A"));
}

// An absent optional still has its key, with a marker as the value. That is why contains() is
// asserted first: value() alone could not show whether the key is there.
TEST(DictionaryBuilderTests, AbsentOptionalsWriteTheNilMarker) {
    const QVariantMap dictionary = TestRecord().propertyDictionary();
    for (const char *key : {"note", "dueDate", "mood", "link", "label", "payload", "extra", "featured"}) {
        ASSERT_TRUE(dictionary.contains(QString::fromUtf8(key))) << key;
        EXPECT_TRUE(platform::isNullValue(dictionary.value(QString::fromUtf8(key)))) << key;
        EXPECT_TRUE(orvex::valueRepresentsNil(dictionary.value(QString::fromUtf8(key)))) << key;
    }
    // The marker clears what it is read into.
    TestRecord record = filledTestRecord();
    // Read into a filled record, because on an empty one the checks below would pass without
    // anything being cleared.
    record.setPropertyValues(dictionary);
    EXPECT_FALSE(record.note);
    EXPECT_FALSE(record.featured);
    EXPECT_FALSE(record.link);
}

// The stored type follows the C++ argument, not the property: weight is a double in the record,
// yet a quint32 added under its key is stored as ULongLong. Signed integers widen to LongLong, so
// -3 keeps its sign.
TEST(DictionaryBuilderTests, DatesAreWrittenInUTCAndIntegersWiden) {
    orvex::DictionaryBuilder<P> builder;
    const QDateTime tokyo = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone(QByteArrayLiteral("Asia/Tokyo")));
    builder.add(P::createdDate, tokyo);
    builder.add(P::count, qint16(-3));
    builder.add(P::weight, quint32(7));
    builder.add(P::title, "literal");
    const QVariantMap &dictionary = builder.dictionary();
    // QDateTime equality compares instants, so the comparison with the Tokyo time would pass even
    // without a conversion. The time spec shows that it took place, and the equality shows that
    // the instant survived it.
    EXPECT_EQ(dictionary.value(QStringLiteral("createdDate")).toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(dictionary.value(QStringLiteral("createdDate")).toDateTime(), tokyo);
    EXPECT_EQ(dictionary.value(QStringLiteral("count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(dictionary.value(QStringLiteral("weight")).typeId(), QMetaType::ULongLong);
    EXPECT_EQ(dictionary.value(QStringLiteral("title")).typeId(), QMetaType::QString);
}

// The members are compared one by one as well, so a field lost on the way is noticed even if the
// record's own == does not look at it.
TEST(DictionaryBuilderTests, RecordRoundTripsThroughItsDictionary) {
    const TestRecord record = filledTestRecord();
    const TestRecord read = TestRecord::withPropertyDictionary(record.propertyDictionary());
    EXPECT_EQ(read, record);
    EXPECT_EQ(read.children, record.children);
    EXPECT_EQ(read.count, record.count);
    EXPECT_EQ(read.flags, record.flags);
    EXPECT_EQ(read.link, record.link);
    EXPECT_EQ(read.label, record.label);
    EXPECT_EQ(read.featured, record.featured);
}

// NaN is unequal to itself under ==, so comparing these numbers plainly would make the record
// differ from its own copy. Both widths are covered, float in priority and double in weight.
TEST(DictionaryBuilderTests, NaNDoesNotMakeARecordUnequalToItsCopy) {
    TestRecord record = filledTestRecord();
    record.priority = std::nanf("");
    record.weight = std::nan("");
    const TestRecord copy = TestRecord::withPropertyDictionary(record.propertyDictionary());
    EXPECT_EQ(copy, record);
    // Each call builds its own map, so the two are compared by their contents, NaN included.
    EXPECT_TRUE(orvex::dictionariesEqual(record.propertyDictionary(), record.propertyDictionary()));
}

// Pins only the leading type name and one value, which leaves the rest of the layout free to
// change.
TEST(DictionaryBuilderTests, DebugDescriptionNamesTheTypeAndItsValues) {
    const QString description = orvex::debugDescription(filledTestRecord());
    EXPECT_TRUE(description.startsWith(QStringLiteral("TestRecord "))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("Weekly review"))) << description.toStdString();
}

// The source has plain members and the target has accessors, so the values are matched by
// property, not by the layout of the two types.
TEST(DictionaryBuilderTests, TransformCarriesTheSharedKeysOver) {
    TestRecord record = filledTestRecord();
    const TestChild child = orvex::transform<TestChild>(record);
    EXPECT_EQ(child.identifier(), record.identifier);
    EXPECT_EQ(child.title(), record.title);
    EXPECT_EQ(child.priority(), record.priority);
    EXPECT_EQ(child.note(), record.note);
}
