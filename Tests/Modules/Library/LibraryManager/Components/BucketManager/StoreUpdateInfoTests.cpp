/*
 * Fills a StoreUpdateInfo with a value for each argument, then a second one with empty timestamps,
 * no changes and no context, and checks what the getters give back.
 */
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"

#include <gtest/gtest.h>
#include "Platform/Values/Value.h"

using namespace ondrix;

TEST(StoreUpdateInfoTests, KeepsEveryArgumentAndTellsRemovedValuesByTheNullObject) {
    const PropertyChangeIdentifier title(QStringLiteral("Section"), QStringLiteral("S1"), QStringLiteral("title"));
    const PropertyChangeIdentifier removed(QStringLiteral("Section"), QStringLiteral("S1"), QStringLiteral("endDate"));
    StoreUpdateInfo::PropertyChanges changes;
    changes.insert(title, QStringLiteral("Plan"));
    // A removed property stays among the changes as a key that holds the null object, so it still
    // counts toward the size of 2 checked below.
    changes.insert(removed, platform::nullValue());

    const StoreUpdateInfo info(QStringLiteral("S"), StoreType::templates, orvex::Timestamp(5), orvex::Timestamp(9),
                               changes, SourceTypes{SourceTypes::application, SourceTypes::remote},
                               RevisionManagerUpdateContext::undo);

    EXPECT_EQ(info.storeIdentifier(), QStringLiteral("S"));
    EXPECT_EQ(info.storeType(), StoreType::templates);
    EXPECT_EQ(info.startTimestamp(), orvex::Timestamp(5));
    EXPECT_EQ(info.endTimestamp(), orvex::Timestamp(9));
    // The number is pinned, not just the names: application and remote joined must give 3.
    EXPECT_EQ(info.sourceTypes().rawValue(), 3);
    // ASSERT ends the test here if the context is empty, because the next line dereferences it.
    ASSERT_TRUE(info.context());
    EXPECT_EQ(info.context()->rawValue(), 1);
    ASSERT_EQ(info.propertyChanges().size(), 2);
    EXPECT_TRUE(platform::valuesEqual(info.propertyChanges().value(title), QStringLiteral("Plan")));
    EXPECT_TRUE(platform::isNullValue(info.propertyChanges().value(removed)));

    const StoreUpdateInfo withoutContext(QStringLiteral("S"), StoreType::document, orvex::Timestamp(), orvex::Timestamp(),
                                         {}, SourceTypes::none, std::nullopt);
    EXPECT_FALSE(withoutContext.context());
    EXPECT_TRUE(withoutContext.propertyChanges().isEmpty());
}
