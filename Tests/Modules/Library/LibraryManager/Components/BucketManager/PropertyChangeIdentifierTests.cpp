/*
 * Checks the conversion between a store key such as "Document:D1:title" and its three parts: model
 * type, identifier and property. withStoreKey splits a key and answers nothing, with a logged
 * message, unless there are exactly three parts; storeKey joins them again. isWellFormed tells
 * beforehand whether the joined key can be split back. The last test covers equality and hashing,
 * which sets of identifiers depend on.
 */
#include "LibraryManager/Components/BucketManager/PropertyChangeIdentifier.h"

#include <QSet>
#include <gtest/gtest.h>
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreTestSupport.h"

using namespace ondrix;

TEST(PropertyChangeIdentifierTests, KeysOfThreePartsParseAndFormatBackUnchanged) {
    const struct {
        const char *key;
        const char *modelType;
        const char *identifier;
        const char *property;
    } cases[] = {
        {"Document:D1:title", "Document", "D1", "title"},
        {"Section:2B9E1C4A-0000-4000-8000-00000000000A:markedDeleted", "Section",
         "2B9E1C4A-0000-4000-8000-00000000000A", "markedDeleted"},
        {"Document::title", "Document", "", "title"},   // empty identifier
        {"::", "", "", ""},                             // three empty parts
        {"Calendar:a b_%:x", "Calendar", "a b_%", "x"}, // any model type name, any other character
    };
    for (const auto &c : cases) {
        const std::optional<PropertyChangeIdentifier> parsed = PropertyChangeIdentifier::withStoreKey(c.key);
        ASSERT_TRUE(parsed) << c.key;
        EXPECT_EQ(parsed->modelType(), c.modelType) << c.key;
        EXPECT_EQ(parsed->identifier(), c.identifier) << c.key;
        EXPECT_EQ(parsed->property(), c.property) << c.key;
        // The formatted key must equal the input exactly, so nothing is trimmed, escaped or
        // changed in case on the way.
        EXPECT_EQ(parsed->storeKey(), c.key);
    }
}

TEST(PropertyChangeIdentifierTests, KeysOfAnyOtherPartCountAreRejectedWithTheLoggedMessage) {
    // These have two, four, one and one parts. The empty key counts as a single empty part,
    // whereas "::" above has three and is accepted.
    for (const char *key : {"Document:D1", "Document:D1:title:extra", "", "Document"}) {
        std::optional<PropertyChangeIdentifier> parsed;
        // Parsing runs inside the capture so that its message can be checked, and the result is
        // kept outside for the expectations that follow.
        const QString log = storetests::logged([&] { parsed = PropertyChangeIdentifier::withStoreKey(key); });
        EXPECT_FALSE(parsed) << key;
        EXPECT_TRUE(log.contains(QStringLiteral("Key %1 does not follow the expected format, skipping...").arg(key)))
            << log.toStdString();
    }
}

TEST(PropertyChangeIdentifierTests, AnIdentifierWithASeparatorFormatsAKeyThatDoesNotParseBack) {
    // The colon in "a:b" makes four parts of the joined key, which is more than withStoreKey
    // accepts. Formatting does not refuse it, so code that writes keys has to ask isWellFormed
    // first.
    const PropertyChangeIdentifier identifier(QStringLiteral("Section"), QStringLiteral("a:b"), QStringLiteral("title"));
    EXPECT_EQ(identifier.storeKey(), QStringLiteral("Section:a:b:title"));
    EXPECT_FALSE(identifier.isWellFormed());
    EXPECT_TRUE(PropertyChangeIdentifier(QStringLiteral("Section"), QStringLiteral("ab"), QStringLiteral("title")).isWellFormed());
    storetests::logged([&] { EXPECT_FALSE(PropertyChangeIdentifier::withStoreKey(identifier.storeKey())); });
}

TEST(PropertyChangeIdentifierTests, EachPartTellsIdentifiersApartAsDictionaryKeys) {
    const PropertyChangeIdentifier base(QStringLiteral("Section"), QStringLiteral("S1"), QStringLiteral("title"));
    const QList<PropertyChangeIdentifier> others = {
        {QStringLiteral("Section"), QStringLiteral("S1"), QStringLiteral("priority")},
        {QStringLiteral("Section"), QStringLiteral("S2"), QStringLiteral("title")},
        {QStringLiteral("Paragraph"), QStringLiteral("S1"), QStringLiteral("title")},
        // The same characters split differently are another identifier.
        {QStringLiteral("SectionS"), QStringLiteral("1"), QStringLiteral("title")},
    };
    // Starts with base and adds the four others, so the size must reach 5. If equality compared
    // the joined letters, "SectionS" with "1" would fall together with "Section" and "S1".
    QSet<PropertyChangeIdentifier> set{base};
    for (const PropertyChangeIdentifier &other : others) {
        EXPECT_FALSE(other == base) << other.storeKey().toStdString();
        set.insert(other);
    }
    EXPECT_EQ(set.size(), others.size() + 1);
    // An equal identifier built anew must not grow the set, which needs equal values to have equal
    // hashes too.
    set.insert(PropertyChangeIdentifier(QStringLiteral("Section"), QStringLiteral("S1"), QStringLiteral("title")));
    EXPECT_EQ(set.size(), others.size() + 1);
}
