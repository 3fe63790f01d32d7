/*
 * Checks the record that places a document in a category with a priority. Both ends are optional
 * identifiers, so a relationship may name neither, one or both, and this has to survive the trip
 * through a property dictionary. Ordering uses the priority and then the relationship's own
 * identifier, while equality takes in the priority that the hash leaves out. A small helper builds
 * relationships with fixed identifiers, so that the expected orders and texts can be written down.
 */
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"

#include <gtest/gtest.h>
#include <algorithm>
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "Models/Document.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// Starts from a default relationship and overwrites its generated identifier. The two optional
// ends are set even when absent, which leaves them as std::nullopt.
CategoryRelationship relationship(const char *identifier, float priority, std::optional<QString> category = std::nullopt,
                                  std::optional<QString> document = std::nullopt) {
    CategoryRelationship result;
    result.setIdentifier(QString::fromUtf8(identifier));
    result.setPriority(priority);
    result.setCategoryIdentifier(category);
    result.setDocumentIdentifier(document);
    return result;
}

} // namespace

TEST(CategoryRelationshipTests, NewRelationshipNamesNothing) {
    const CategoryRelationship fresh;
    EXPECT_EQ(fresh.storeIdentifier(), QStringLiteral("Settings"));
    EXPECT_EQ(fresh.categoryIdentifier(), std::nullopt);
    EXPECT_EQ(fresh.documentIdentifier(), std::nullopt);
    EXPECT_EQ(fresh.priority(), 0.0f);
    EXPECT_FALSE(fresh.markedDeleted());
    // The second relationship is a temporary made just for this comparison; two default
    // relationships must not share an identity.
    EXPECT_NE(fresh.identifier(), CategoryRelationship().identifier());
}

TEST(CategoryRelationshipTests, PlacingAProjectTakesTheCategorysStore) {
    Category category(QStringLiteral("C"), QStringLiteral("Work"));
    category.setStoreIdentifier(QStringLiteral("Elsewhere"));
    const Document document = Document::withIdentifier(QStringLiteral("D"));
    // The local variable hides the helper function of the same name for the rest of this test. The
    // category is moved to another store beforehand, so that an inherited store can be told from
    // the default one, Settings.
    const CategoryRelationship relationship(category, document, 4.5f);
    EXPECT_EQ(relationship.categoryIdentifier(), QStringLiteral("C"));
    EXPECT_EQ(relationship.documentIdentifier(), QStringLiteral("D"));
    EXPECT_EQ(relationship.priority(), 4.5f);
    EXPECT_EQ(relationship.storeIdentifier(), QStringLiteral("Elsewhere"));
    // The relationship gets a generated identifier of UUID length and reuses neither C nor D.
    EXPECT_EQ(relationship.identifier().size(), 36);
    EXPECT_FALSE(relationship.markedDeleted());
}

TEST(CategoryRelationshipTests, RoundTripsWithAndWithoutItsIdentifiers) {
    // The values differ from the defaults, including the deletion mark and the store, so a key
    // that is dropped on writing or reading shows up as an inequality.
    CategoryRelationship full = relationship("R", 3.25f, QStringLiteral("C"), QStringLiteral("D"));
    full.setMarkedDeleted(true);
    full.setStoreIdentifier(QStringLiteral("Elsewhere"));
    for (const CategoryRelationship &r : {CategoryRelationship(), relationship("R", 1, QStringLiteral("C")), full}) {
        const QVariantMap dictionary = r.propertyDictionary();
        // The size is 6 for the empty relationship too: an absent category or document still takes
        // up an entry instead of being left out.
        EXPECT_EQ(dictionary.size(), 6);
        const CategoryRelationship read = CategoryRelationship::withPropertyDictionary(dictionary);
        EXPECT_EQ(read, r) << r.description().toStdString();
        EXPECT_EQ(read.documentIdentifier(), r.documentIdentifier());
    }
}

TEST(CategoryRelationshipTests, MissingDocumentIdentifierStaysAbsent) {
    // Here the document key is missing altogether, and it must read as absent rather than as an
    // empty text.
    const CategoryRelationship read = CategoryRelationship::withPropertyDictionary(
        {{QStringLiteral("identifier"), QStringLiteral("R")}, {QStringLiteral("categoryIdentifier"), QStringLiteral("C")}});
    EXPECT_EQ(read.documentIdentifier(), std::nullopt);
    EXPECT_EQ(read.categoryIdentifier(), QStringLiteral("C"));
}

TEST(CategoryRelationshipTests, SortsByPriorityThenIdentifierWhateverTheirCategories) {
    // The categories run against the expected order: c belongs to A, the first category, yet comes
    // last because its priority is 2. The tie at priority 1 is settled by the identifiers, a
    // before b.
    QList<CategoryRelationship> list{relationship("b", 1, QStringLiteral("Z")), relationship("c", 2, QStringLiteral("A")),
                                     relationship("a", 1, QStringLiteral("Y"))};
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list[0].identifier(), QStringLiteral("a"));
    EXPECT_EQ(list[1].identifier(), QStringLiteral("b"));
    EXPECT_EQ(list[2].identifier(), QStringLiteral("c"));
    // std::sort requires a strict order, in which a value is never less than its equal.
    EXPECT_FALSE(relationship("a", 1) < relationship("a", 1));
}

TEST(CategoryRelationshipTests, SameIdentifierDifferentPriorityIsUnequalButHashesAlike) {
    const CategoryRelationship a = relationship("R", 1);
    const CategoryRelationship b = relationship("R", 2);
    // Unequal values may share a hash; only equal values are required to.
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(CategoryRelationshipTests, DescriptionWritesOptionalIdentifiersAndTheShortestPriority) {
    // Raw strings keep the quotes around the optional texts readable. A whole priority keeps one
    // decimal, so 1 becomes 1.0. The shortest digits have to be found for the float itself: 1e-5f
    // widened to double is about 9.9999997e-06 and would print as a long number.
    const struct {
        CategoryRelationship relationship;
        const char *expected;
    } cases[] = {
        {relationship("R", 1, QStringLiteral("C")),
         R"(CategoryRelationship - R: Category Optional("C") <-> Document nil - '1.0'.)"},
        {relationship("R", 0.5f, std::nullopt, QStringLiteral("D")),
         R"(CategoryRelationship - R: Category nil <-> Document Optional("D") - '0.5'.)"},
        {relationship("R", 1e-5f), R"(CategoryRelationship - R: Category nil <-> Document nil - '1e-05'.)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.relationship.description(), QString::fromUtf8(c.expected));
}
