#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"

#include <QDateTime>
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Support/TestRecord.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace testrecords;
using P = TestRecordProperty;

TEST(DictionaryBuilderTests, RecordRoundTripsThroughItsDictionary) {
    const TestRecord record = filledTestRecord();
    const TestRecord read = TestRecord::withPropertyDictionary(record.propertyDictionary());
    EXPECT_EQ(read, record);
    EXPECT_EQ(read.children.size(), 2);
    EXPECT_EQ(read.count, record.count);
    EXPECT_EQ(read.flags, record.flags);
    EXPECT_EQ(read.link, record.link);
}
