/*
 * Checks that records survive being written as property lists and read back, in XML, binary and
 * the default form. The tests also cover what cannot be expressed directly: cleared optionals,
 * control characters and values with no property list form. Malformed data has to throw and leave
 * the record untouched.
 */
#include "OrvexFoundation/PropertyDictionary/PropertyListForm.h"

#include "OrvexFoundation/PropertyDictionary/PropertyListTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Support/TestRecord.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/PropertyListError.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace testrecords;
using platform::PropertyListFormat;

TEST(PropertyListFormTests, RecordRoundTripsInBothFormats) {
    const TestRecord record = filledTestRecord();
    for (const PropertyListFormat format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
        const std::optional<QByteArray> data = record.propertyList(format);
        ASSERT_TRUE(data) << int(format);
        const TestRecord read = TestRecord::withPropertyList(*data);
        EXPECT_EQ(read, record) << int(format);
        EXPECT_EQ(read.children, record.children) << int(format);
    }
}

TEST(PropertyListFormTests, MissingKeysReadAsAbsentBecausePropertyListsCannotHoldNil) {
    TestRecord cleared = filledTestRecord();
    cleared.note.reset();
    cleared.mood.reset();
    cleared.featured.reset();
    const std::optional<QByteArray> data = cleared.propertyList(PropertyListFormat::binary);
    ASSERT_TRUE(data);
    // The key is left out entirely, yet the target below ends up with an empty note. Applying a
    // property list therefore has to treat an absent optional as cleared, whereas the extractor
    // alone keeps a field whose key is missing.
    EXPECT_FALSE(orvex::dictionaryWithPropertyList(*data).contains(QStringLiteral("note")));

    TestRecord target = filledTestRecord();
    target.setPropertyValuesFromPropertyList(*data);
    EXPECT_FALSE(target.note);
    EXPECT_FALSE(target.mood);
    EXPECT_FALSE(target.featured);
    EXPECT_EQ(target, cleared);
}

TEST(PropertyListFormTests, DefaultFormCarriesEveryCharacter) {
    TestRecord record = filledTestRecord();
    // XML 1.0 does not allow these two control characters, so the default form must have some way
    // to carry them.
    record.title = QStringLiteral("bell \a and escape \x1b");
    const std::optional<QByteArray> data = record.propertyList();
    ASSERT_TRUE(data);
    EXPECT_EQ(TestRecord::withPropertyList(*data).title, record.title);
}

TEST(PropertyListFormTests, BadDataThrowsAndChangesNothing) {
    // A valid property list whose root is an array, to test the root's type apart from broken
    // syntax. The lambda turns a write error into an empty optional, which the assertion below
    // reports before the value is dereferenced.
    const std::optional<QByteArray> arrayList = [] {
        try {
            return std::optional<QByteArray>(platform::writePropertyList(QVariantList{1, 2}, PropertyListFormat::xml));
        } catch (const platform::PropertyListError &) {
            return std::optional<QByteArray>();
        }
    }();
    ASSERT_TRUE(arrayList);
    // The last entry has the binary signature followed by two stray bytes, so it gets past a check
    // of the header and must fail in the parsing after it.
    for (const QByteArray &data : {QByteArray("not a property list"), QByteArray(), *arrayList,
                                   QByteArray("bplist00\x01\x02", 10)}) {
        TestRecord record = filledTestRecord();
        EXPECT_THROW(record.setPropertyValuesFromPropertyList(data), platform::PropertyListError);
        EXPECT_EQ(record, filledTestRecord());
    }
}

TEST(PropertyListFormTests, ValuesWithoutAPropertyListFormGiveNoData) {
    TestRecord record = filledTestRecord();
    record.extra = QVariantMap{{QStringLiteral("styled"), QVariant::fromValue(platform::AttributedString(QStringLiteral("x")))}};
    // A single value without a form, even nested inside extra, means no data for the whole record;
    // it is not left out as in JSON.
    EXPECT_FALSE(record.propertyList());
}
