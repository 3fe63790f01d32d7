/*
 * Checks the values a fresh DocumentDescription starts with, its trip through a property
 * dictionary and back, and its ordering, equality and hashing. Each test builds its own
 * descriptions through the setters, so the tests can run in any order.
 */
#include "LibraryManager/Models/SettingsParts/DocumentDescription.h"

#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

TEST(DocumentDescriptionTests, NewDescriptionHasTheDefaults) {
    const DocumentDescription description;
    EXPECT_EQ(description.identifier().size(), 36);
    EXPECT_EQ(description.templateIdentifier(), std::nullopt);
    EXPECT_FALSE(description.isUnique());
    EXPECT_EQ(description.title(),
              orvex::localized(QStringLiteral("models.defaultDocumentDescriptionName"), foundationBundle()));
    EXPECT_EQ(description.displaySortOrder(), DisplaySortOrder::newestFirst);
    EXPECT_TRUE(description.initialSectionDescriptionIdentifiers().isEmpty());
}

TEST(DocumentDescriptionTests, RoundTripsThroughItsPropertyDictionary) {
    DocumentDescription description;
    description.setTemplateIdentifier(QStringLiteral("T"));
    description.setIsUnique(true);
    description.setTitle(QStringLiteral("plan.title"));
    description.setDisplaySortOrder(DisplaySortOrder::oldestFirst);
    description.setInitialSectionDescriptionIdentifiers({QStringLiteral("a"), QStringLiteral("b")});
    const QVariantMap dictionary = description.propertyDictionary();
    // A round trip would also pass with any other reversible encoding, so this line fixes the
    // stored form to the enumerator's word.
    EXPECT_EQ(dictionary.value(QStringLiteral("displaySortOrder")), QVariant(QStringLiteral("oldestFirst")));
    // The default description goes through as well, to cover a missing template identifier and an
    // empty list.
    for (const DocumentDescription &d : {DocumentDescription(), description})
        EXPECT_EQ(DocumentDescription::withPropertyDictionary(d.propertyDictionary()), d);
}

TEST(DocumentDescriptionTests, OrderByTitleThenIdentifierAndHashByIdentifier) {
    const testsupport::EnglishLocale english;
    DocumentDescription a;
    a.setIdentifier(QStringLiteral("z"));
    a.setTitle(QStringLiteral("Item 9"));
    DocumentDescription b;
    b.setIdentifier(QStringLiteral("a"));
    b.setTitle(QStringLiteral("Item 10"));
    // The identifiers "z" and "a" would give the opposite order, so the title decides first.
    // Digits count as numbers: by characters alone "Item 10" would precede "Item 9".
    EXPECT_TRUE(a < b);
    b.setTitle(QStringLiteral("Item 9"));
    EXPECT_TRUE(b < a);
    DocumentDescription c = a;
    c.setTitle(QStringLiteral("Other"));
    EXPECT_NE(a, c);
    // Only equal values must hash alike; the title stays out of the hash.
    EXPECT_EQ(qHash(a), qHash(c));
}
