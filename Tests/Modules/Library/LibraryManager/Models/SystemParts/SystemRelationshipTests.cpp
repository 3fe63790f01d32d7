/*
 * Checks SystemRelationship values: creation date, the type integer and its view as SystemParts,
 * description, dictionary round trip, order and hashing. The type is an optional integer, and
 * systemPart reads and writes that same integer as an option set. Records without a type must stay
 * usable throughout.
 */
#include "LibraryManager/Models/SystemParts/SystemRelationship.h"

#include <gtest/gtest.h>
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// Seconds from the platform's reference date, so a larger number is a later moment.
platform::Date relationshipDate(double seconds) {
    return platform::Date::withTimeIntervalSinceReferenceDate(seconds);
}

} // namespace

TEST(SystemRelationshipTests, NewRelationshipHasNoKindAndStartsNow) {
    // The clock is fixed just while the relationship is built, then cleared, so creationDate can
    // be compared exactly and later tests get the normal clock.
    platform::Date::setNowProvider([] { return relationshipDate(1234.5); });
    const SystemRelationship relationship;
    platform::Date::setNowProvider({});
    EXPECT_EQ(relationship.storeIdentifier(), QStringLiteral("System"));
    EXPECT_EQ(relationship.type(), std::nullopt);
    EXPECT_EQ(relationship.localIdentifier(), std::nullopt);
    EXPECT_EQ(relationship.externalIdentifier(), std::nullopt);
    EXPECT_EQ(relationship.creationDate(), relationshipDate(1234.5));
    EXPECT_FALSE(relationship.markedDeleted());
}

TEST(SystemRelationshipTests, SystemPartIsTheTypeAsAnOptionSet) {
    // An absent type and type 0 are different: the first gives no set, the second an empty one. 12
    // splits into 4 + 8, and 64, which belongs to no named kind, is kept as it is.
    const struct {
        std::optional<qint64> type;
        std::optional<SystemParts> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {4, SystemParts::calendarEvent},
        {12, SystemParts{SystemParts::calendarEvent, SystemParts::reminder}},
        {0, SystemParts::none},
        {64, SystemParts(64)},
    };
    for (const auto &c : cases) {
        SystemRelationship relationship;
        relationship.setType(c.type);
        // The streamed -1 stands for an absent type in the failure message.
        EXPECT_EQ(relationship.systemPart(), c.expected) << c.type.value_or(-1);
    }
    SystemRelationship relationship;
    // The opposite direction: setting the part stores its raw value, here 4, as the type.
    relationship.setSystemPart(SystemParts::calendarEvent);
    EXPECT_EQ(relationship.type(), 4);
    EXPECT_EQ(relationship.systemPart(), SystemParts::calendarEvent);
}

TEST(SystemRelationshipTests, RecordsWithoutAKindStillDescribeAndRoundTrip) {
    // Defaults and synced records may lack the type.
    SystemRelationship withoutType = SystemRelationship::withPropertyDictionary(
        {{QStringLiteral("identifier"), QStringLiteral("I")}, {QStringLiteral("localIdentifier"), QStringLiteral("L")}});
    EXPECT_EQ(withoutType.systemPart(), std::nullopt);
    // The missing type prints as nil, while the local identifier keeps its Optional wrapper and
    // quotes. The missing external identifier prints as a bare nil.
    EXPECT_EQ(withoutType.description(), QStringLiteral("SystemRelationship - nil: 'Optional(\"L\")' <-> nil."));
    EXPECT_EQ(SystemRelationship::withPropertyDictionary(withoutType.propertyDictionary()), withoutType);
}

TEST(SystemRelationshipTests, DescriptionOfAReminderPair) {
    SystemRelationship relationship;
    relationship.setSystemPart(SystemParts::reminder);
    relationship.setLocalIdentifier(QStringLiteral("L"));
    // The set is printed by its raw value, 8 for a reminder. The external side changes from nil to
    // a wrapped value once it is set below.
    EXPECT_EQ(relationship.description(),
              QStringLiteral("SystemRelationship - SystemParts(rawValue: 8): 'Optional(\"L\")' <-> nil."));
    relationship.setExternalIdentifier(QStringLiteral("E"));
    EXPECT_EQ(relationship.description(), QStringLiteral("SystemRelationship - SystemParts(rawValue: 8): "
                                                         "'Optional(\"L\")' <-> Optional(\"E\")."));
}

TEST(SystemRelationshipTests, RoundTripsAndKeepsAnyTypeInteger) {
    SystemRelationship relationship;
    // 1000 has bits above the known kinds, whose sum is 31. It must come back whole and not be cut
    // down to the known bits.
    relationship.setType(1000);
    relationship.setLocalIdentifier(QStringLiteral("L"));
    relationship.setExternalIdentifier(QStringLiteral("E"));
    relationship.setCreationDate(relationshipDate(5000));
    relationship.setMarkedDeleted(true);
    const QVariantMap dictionary = relationship.propertyDictionary();
    EXPECT_EQ(dictionary.size(), 7);
    const SystemRelationship read = SystemRelationship::withPropertyDictionary(dictionary);
    EXPECT_EQ(read, relationship);
    EXPECT_EQ(read.type(), 1000);
    // A moment finer than the dictionary's milliseconds reads back equal too.
    const SystemRelationship fresh;
    EXPECT_EQ(SystemRelationship::withPropertyDictionary(fresh.propertyDictionary()), fresh);
}

TEST(SystemRelationshipTests, OrdersByCreationDateThenIdentifier) {
    SystemRelationship early;
    // The identifiers run against the dates, "z" for the earlier and "a" for the later, so the
    // first comparison can succeed only through the date.
    early.setIdentifier(QStringLiteral("z"));
    early.setCreationDate(relationshipDate(1));
    SystemRelationship late;
    late.setIdentifier(QStringLiteral("a"));
    late.setCreationDate(relationshipDate(2));
    EXPECT_TRUE(early < late);
    // Now the dates are equal and the identifier decides, which turns the order around.
    late.setCreationDate(relationshipDate(1));
    EXPECT_TRUE(late < early);
    EXPECT_FALSE(early < early);

    SystemRelationship other = early;
    other.setExternalIdentifier(QStringLiteral("E"));
    EXPECT_NE(other, early);
    // The external identifier counts for equality but not for the hash, so the two unequal records
    // share one hash value.
    EXPECT_EQ(qHash(other), qHash(early));
}
