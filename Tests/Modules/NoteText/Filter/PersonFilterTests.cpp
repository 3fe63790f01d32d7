/*
 * Checks that a person filter selects notes by the people they mention, and that its description,
 * search terms and stored dictionary come from the same alias and condition. The selection test
 * writes people through the database fixture, each tied to one note, then applies the filters to a
 * separate set of given notes. A note is therefore expected only if it has a matching person and
 * is in that set. The second test writes no people and works on filter values alone.
 */
#include "Filter/PersonFilter.h"

#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "FilterDatabaseFixture.h"
#include "OrvexFoundation/Text/Localization.h"

using namespace ondrix;
using C = FilterCondition;
using filtertests::ids;

namespace {
class PersonFilterTests : public filtertests::FilterDatabaseFixture {};
} // namespace

TEST_F(PersonFilterTests, SelectsTheGivenNotesMentioningAMatchingPerson) {
    writePerson("p1", "J\xC3\xBCrgen Weber", "jurgen");
    writePerson("p2", "Ada", "ada");
    writePerson("p3", "Adam", "adam");
    writePerson("p4", "ada", "outside");
    // The given notes and the written people differ on both sides: "outside" has a matching person
    // but is not given, and "nobody" is given but has no person, so neither may appear in a
    // result.
    const QSet<Section> given = filtertests::notes({"jurgen", "ada", "adam", "nobody"});
    const struct { const char *name; PersonFilter filter; QSet<QString> expected; } cases[] = {
        {"full alias in other case", PersonFilter::alias(s("ADA"), C::equalTo), ids({"ada"})},
        {"without diacritics", PersonFilter::alias(s("jurgen"), C::startsWith), ids({"jurgen"})},
        {"contains", PersonFilter::alias(s("ada"), C::contains), ids({"ada", "adam"})},
        // Notes that mention nobody are never selected, not even by a negation.
        {"does not contain", PersonFilter::alias(s("ada"), C::doesNotContain), ids({"jurgen"})},
        {"ordering matches nothing", PersonFilter::alias(s("a"), C::greaterThan), {}},
        {"like wildcard", PersonFilter::alias(s("ad*"), C::equalTo), ids({"ada", "adam"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filtertests::sorted(selected(c.filter, given)), filtertests::sorted(c.expected)) << c.name;
}

TEST_F(PersonFilterTests, DescriptionTermsAndStoredForm) {
    EXPECT_EQ(PersonFilter::alias(s("Ada"), C::contains).minimumDescription(), s("@Ada"));
    EXPECT_EQ(PersonFilter::alias(s("Ada"), C::endsWith).minimumDescription(),
              orvex::localized(s("filters.personFilter"), {localizedDescription(C::endsWith), s("Ada")}, foundationBundle()));
    // Each word of the alias becomes its own lowercased person term, so "Ada Lovelace" gives two.
    EXPECT_EQ(PersonFilter::alias(s("Ada Lovelace"), C::contains).matchingTerms(),
              (QSet<SearchTerm>{SearchTerm::person(s("ada")), SearchTerm::person(s("lovelace"))}));

    const PersonFilter filter = PersonFilter::alias(s("Ada"), C::notEqualTo);
    EXPECT_EQ(PersonFilter::withPropertyDictionary(filter.propertyDictionary()), filter);
    // An unexpected property does not fail the read. It yields an empty alias with contains,
    // dropping the stored query "Ada" and its notEqualTo.
    QVariantMap other = filter.propertyDictionary();
    other.insert(s("property"), s("name"));
    EXPECT_EQ(PersonFilter::withPropertyDictionary(other), PersonFilter::alias(QString(), C::contains));
    // A query of the wrong type does fail the read: the number 4 in place of a text gives no
    // filter.
    QVariantMap broken = filter.propertyDictionary();
    broken.insert(s("query"), 4);
    EXPECT_EQ(PersonFilter::withPropertyDictionary(broken), std::nullopt);
}
