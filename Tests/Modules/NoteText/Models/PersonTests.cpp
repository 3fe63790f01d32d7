/*
 * Covers a person attached to a paragraph: its default alias, its stored dictionary, equality,
 * order, description and merge. Most tests start from one sample person, copy it and change a
 * single field, so a failure points at that field. The ordering test also pins the locale, because
 * aliases are compared as text for readers and not by character code.
 */
#include "Models/Person.h"

#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "Modules/NoteText/Models/ModelTestSupport.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

namespace ondrix {
inline void PrintTo(const Person &person, std::ostream *os) { *os << person.description().toStdString(); }
} // namespace ondrix

using namespace ondrix;

namespace {

// The sample has a parent and a section but no contact, so tests can add a contact as a change of
// its own.
Person ann() { return Person(QStringLiteral("P1"), "Ann", std::nullopt, QStringLiteral("PARA"), QStringLiteral("S")); }

} // namespace

TEST(PersonTests, TheStoredDictionaryReadsAndIsWrittenBackUnchanged) {
    modeltests::expectStoredDictionaryReadsAndWritesBackUnchanged<Person>(QStringLiteral("Person"));
}

TEST(PersonTests, AFreshPersonHasTheLocalisedDefaultAlias) {
    const Person person;
    const QString defaultAlias = orvex::localized("models.defaultPersonAlias", foundationBundle());
    // Guards the checks below: if the text were missing and the lookup gave back the key, the
    // alias could match it and the test would still pass.
    EXPECT_NE(defaultAlias, "models.defaultPersonAlias");
    EXPECT_EQ(person.alias(), defaultAlias);
    EXPECT_EQ(person.identifier().size(), 36);
    EXPECT_FALSE(person.isInline());

    // An empty alias passed in is kept as it is. The default stands in only when no alias is
    // given.
    EXPECT_EQ(Person(std::nullopt, "", std::nullopt, std::nullopt, std::nullopt).alias(), "");
    // A dictionary without an alias leaves the default in place.
    EXPECT_EQ(Person::withPropertyDictionary({{"identifier", "X"}}).alias(), defaultAlias);
}

TEST(PersonTests, TheContactSurvivesTheDictionaryOnlyWhenThereIsOne) {
    const Person without = ann();
    EXPECT_EQ(Person::withPropertyDictionary(without.propertyDictionary()).contactIdentifier(), std::nullopt);
    Person with = ann();
    with.setContactIdentifier("C-9");
    with.setStoreIdentifier("D-1");
    const Person read = Person::withPropertyDictionary(with.propertyDictionary());
    EXPECT_EQ(read.contactIdentifier(), "C-9");
    EXPECT_EQ(read, with);
    // A QVariantMap returns its keys sorted, hence the alphabetical list. The contact and store
    // identifiers were both set above, so their keys belong in it.
    EXPECT_EQ(with.propertyDictionary().keys(),
              QStringList({"alias", "contactIdentifier", "identifier", "markedDeleted", "parentIdentifier",
                           "sectionIdentifier", "storeIdentifier"}));
}

TEST(PersonTests, EqualityNeedsIdentifierAndFields) {
    const Person person = ann();
    Person realiased = person;
    realiased.setAlias("Anne");
    EXPECT_NE(realiased, person);
    // The hash ignores the alias, so renaming a person leaves it unchanged, and equality does the
    // telling apart.
    EXPECT_EQ(qHash(realiased), qHash(person));
    const Person twin(QStringLiteral("P2"), "Ann", std::nullopt, QStringLiteral("PARA"), QStringLiteral("S"));
    EXPECT_NE(twin, person);
}

TEST(PersonTests, OrderIsByAliasAsPeopleReadItThenByIdentifier) {
    // The named object keeps the en_US locale in force until the test ends; a temporary would
    // restore it at once.
    modeltests::PinnedWorld world(modeltests::thursdayMorning());
    // Character by character "Guest 10" would come before "Guest 2", so digits must be compared as
    // numbers. The identifiers run the other way, B before A, so the tie-break cannot produce this
    // result by chance.
    const Person two(QStringLiteral("B"), "Guest 2", std::nullopt, std::nullopt, std::nullopt);
    const Person ten(QStringLiteral("A"), "Guest 10", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(two < ten);
    // By character code the capital B precedes the small a, so this order shows that case does not
    // decide.
    const Person a(QStringLiteral("A"), "ann", std::nullopt, std::nullopt, std::nullopt);
    const Person b(QStringLiteral("B"), "Bob", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(a < b);
    const Person first(QStringLiteral("A"), "Ann", std::nullopt, std::nullopt, std::nullopt);
    const Person second(QStringLiteral("B"), "Ann", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(first < second);
    EXPECT_FALSE(first < first);
}

TEST(PersonTests, DescriptionEndsWithALoneParenthesis) {
    EXPECT_EQ(ann().description(), "Person - P1: Ann)");
}

TEST(PersonTests, MergeCombinesFieldsOnlyOnConflict) {
    const Person ancestor = ann();
    Person linked = ancestor;
    linked.setContactIdentifier("C-1");
    Person renamed = ancestor;
    renamed.setAlias("Anne");
    Person deleted = ancestor;
    deleted.setMarkedDeleted(true);

    // Own equals the ancestor, so the result is the counterpart as a whole.
    EXPECT_EQ(ancestor.merged(linked, ancestor), linked);
    // Each side changed a different field, the contact here and the alias there, so both changes
    // are kept.
    const Person both = linked.merged(renamed, ancestor);
    EXPECT_EQ(both.contactIdentifier(), "C-1");
    EXPECT_EQ(both.alias(), "Anne");
    EXPECT_TRUE(linked.merged(deleted, ancestor).markedDeleted());
    EXPECT_TRUE(deleted.merged(linked, ancestor).markedDeleted());
}
