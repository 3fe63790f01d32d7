/*
 * Checks how a compound filter, which joins member filters with an operator, is read from and
 * written to its stored dictionary. Reading is forgiving: members of unknown type are skipped, and
 * values of the wrong shape leave the filter as it was. Equality is defined through the same
 * dictionaries, so what is written decides which filters count as equal. Two helpers build the
 * stored forms that the tests read, damage and compare.
 */
#include "Filter/CompoundFilter.h"

#include <gtest/gtest.h>
#include <memory>
#include "Filter/StoredFilter.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// The "filterType" entry tells the compound filter which kind of member to make; without it the
// member is skipped.
QVariantMap tagFilterMember(const char *query) {
    return {{QStringLiteral("filterType"), QStringLiteral("TagFilter")},
            {QStringLiteral("property"), QStringLiteral("name")},
            {QStringLiteral("query"), QString::fromUtf8(query)},
            {QStringLiteral("condition"), 0}};
}

/// An `and` filter named "Mine" with a person filter and a nested `or` of two tag filters.
QVariantMap nestedDictionary() {
    // The outer dictionary has no "filterType", just as a compound filter leaves it out of its own
    // dictionary, while each member needs one. The nested filter also has no "name", which matters
    // when it is written back.
    const QVariantMap person{{QStringLiteral("filterType"), QStringLiteral("PersonFilter")},
                             {QStringLiteral("property"), QStringLiteral("alias")},
                             {QStringLiteral("query"), QStringLiteral("ada")},
                             {QStringLiteral("condition"), 1}};
    const QVariantMap nested{{QStringLiteral("filterType"), QStringLiteral("CompoundFilter")},
                             {QStringLiteral("filterOperator"), 0},
                             {QStringLiteral("filters"), QVariantList{tagFilterMember("a"), tagFilterMember("b")}}};
    return {{QStringLiteral("filterOperator"), 10},
            {QStringLiteral("name"), QStringLiteral("Mine")},
            {QStringLiteral("filters"), QVariantList{person, nested}}};
}

} // namespace

// The numbers are part of the stored form, so they must not be renumbered. The values 1 and 2,
// which plain counting would give, must be unknown and not taken for an operator.
TEST(CompoundFilterTests, OperatorRawValuesAreZeroTenAndTwenty) {
    const struct {
        qint16 raw;
        std::optional<FilterOperator> expected;
    } cases[] = {{0, FilterOperator::or_}, {10, FilterOperator::and_}, {20, FilterOperator::not_},
                 {1, std::nullopt},        {2, std::nullopt},          {-10, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(orvex::fromRawValue<FilterOperator>(c.raw), c.expected) << c.raw;
}

TEST(CompoundFilterTests, NewFilterIsAnAndWithoutMembersOrName) {
    const CompoundFilter filter;
    EXPECT_EQ(filter.filterOperator(), FilterOperator::and_);
    EXPECT_TRUE(filter.filters().isEmpty());
    EXPECT_EQ(filter.name(), std::nullopt);
    const QVariantMap dictionary = filter.propertyDictionary();
    // A filter doesn't write its own type; the compound filter that holds it adds the type to the
    // member's dictionary.
    EXPECT_FALSE(dictionary.contains(QStringLiteral("filterType")));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value(QStringLiteral("filterOperator")), 10));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value(QStringLiteral("filters")), QVariantList()));
    // The missing name has to survive a write and a read as missing, and not come back as an empty
    // or placeholder text.
    EXPECT_EQ(CompoundFilter::withPropertyDictionary(dictionary).name(), std::nullopt);
}

TEST(CompoundFilterTests, NestedStoredFormReadsAndWritesBackUnchanged) {
    const QVariantMap stored = nestedDictionary();
    const CompoundFilter filter = CompoundFilter::withPropertyDictionary(stored);
    EXPECT_EQ(filter.filterOperator(), FilterOperator::and_);
    EXPECT_EQ(filter.name(), QStringLiteral("Mine"));
    // Stops here on a wrong count, because the lines below index the list directly.
    ASSERT_EQ(filter.filters().size(), 2);
    EXPECT_EQ(filter.filters()[0]->filterType(), QStringLiteral("PersonFilter"));
    // Members are held through a common base, so the cast is what proves that the nested entry
    // became a real compound filter and not just a stored dictionary.
    const auto nested = std::dynamic_pointer_cast<const CompoundFilter>(filter.filters()[1]);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->filterOperator(), FilterOperator::or_);
    EXPECT_EQ(nested->filters().size(), 2);

    const QVariantMap written = filter.propertyDictionary();
    // Two written forms are accepted: one equal to the stored dictionary, or one that differs only
    // in the nested filter's name.
    EXPECT_TRUE(orvex::dictionariesEqual(written, stored) ||
                orvex::dictionariesEqual(written, [&] {
                    // A nested filter without a name writes the nil marker for it.
                    QVariantMap expected = stored;
                    // toList() and toMap() return copies, so the changed member has to be put back
                    // into the list, and the list back into the dictionary.
                    QVariantList members = expected.value(QStringLiteral("filters")).toList();
                    QVariantMap nestedMember = members[1].toMap();
                    nestedMember.insert(QStringLiteral("name"), orvex::nilPlaceholder());
                    members[1] = nestedMember;
                    expected.insert(QStringLiteral("filters"), members);
                    return expected;
                }()))
        << platform::valueDescription(written).toStdString();
    // Whichever form was written, reading it again must give an equal filter.
    EXPECT_EQ(CompoundFilter::withPropertyDictionary(written), filter);
}

TEST(CompoundFilterTests, MembersWithoutAKnownTypeAreSkippedAndTheOthersKeepTheirOrder) {
    // Three ways to have no known type: the entry is absent, is a number, or differs in case, as
    // "sectionfilter" does from "SectionFilter". They sit between two good members, so five go in
    // and "a" and "b" remain, in that order.
    QVariantMap missingType = tagFilterMember("x");
    missingType.remove(QStringLiteral("filterType"));
    QVariantMap numericType = tagFilterMember("y");
    numericType.insert(QStringLiteral("filterType"), 3);
    QVariantMap lowerCase = tagFilterMember("z");
    lowerCase.insert(QStringLiteral("filterType"), QStringLiteral("sectionfilter"));
    const QVariantMap stored{{QStringLiteral("filters"), QVariantList{tagFilterMember("a"), missingType, numericType,
                                                                      lowerCase, tagFilterMember("b")}}};
    const CompoundFilter filter = CompoundFilter::withPropertyDictionary(stored);
    ASSERT_EQ(filter.filters().size(), 2);
    EXPECT_EQ(filter.filters()[0]->propertyDictionary().value(QStringLiteral("query")), QVariant(QStringLiteral("a")));
    EXPECT_EQ(filter.filters()[1]->propertyDictionary().value(QStringLiteral("query")), QVariant(QStringLiteral("b")));
}

TEST(CompoundFilterTests, FiltersThatAreNotAListOfDictionariesLeaveTheMembers) {
    const CompoundFilter original = CompoundFilter::withPropertyDictionary(nestedDictionary());
    // In the second value the 5 is no dictionary, and that spoils the whole list: the valid "a"
    // beside it is not taken either. This differs from a dictionary of unknown type, which is
    // skipped alone.
    const QVariant notMembers[] = {QStringLiteral("filters"), QVariantList{tagFilterMember("a"), 5},
                                   QVariantMap{{QStringLiteral("a"), 1}}, orvex::nilPlaceholder()};
    for (const QVariant &value : notMembers) {
        // A fresh copy for each value, so that one case can't hide the effect of another.
        CompoundFilter filter = original;
        filter.setPropertyValues({{QStringLiteral("filters"), value}});
        EXPECT_EQ(filter.filters().size(), 2) << platform::valueDescription(value).toStdString();
    }
    CompoundFilter emptied = original;
    // An empty list is a valid list of members, so it clears the filter instead of being ignored.
    emptied.setPropertyValues({{QStringLiteral("filters"), QVariantList()}});
    EXPECT_TRUE(emptied.filters().isEmpty());
}

TEST(CompoundFilterTests, UnknownOperatorKeepsTheCurrentOne) {
    // Starts from not_ because a new filter has and_: falling back to the default on the unknown
    // value 5 would then show. The 0 that follows is a real operator and must not be mistaken for
    // a missing value.
    CompoundFilter filter(FilterOperator::not_, {});
    filter.setPropertyValues({{QStringLiteral("filterOperator"), 5}});
    EXPECT_EQ(filter.filterOperator(), FilterOperator::not_);
    filter.setPropertyValues({{QStringLiteral("filterOperator"), 0}});
    EXPECT_EQ(filter.filterOperator(), FilterOperator::or_);
}

TEST(CompoundFilterTests, FiltersOfAnyKindsAreEqualWhenTheirDictionariesAre) {
    const QVariantMap keys{{QStringLiteral("property"), QStringLiteral("title")},
                           {QStringLiteral("query"), QStringLiteral("x")},
                           {QStringLiteral("condition"), 0}};
    const StoredFilter document(QStringLiteral("DocumentFilter"), keys);
    const StoredFilter section(QStringLiteral("SectionFilter"), keys);
    // The two differ in type alone, and the type is not in their own dictionaries, so on their own
    // they are equal.
    EXPECT_TRUE(filtersEqual(document, section));
    EXPECT_FALSE(document.propertyDictionary().contains(QStringLiteral("filterType")));

    const CompoundFilter a(FilterOperator::or_, {std::make_shared<const StoredFilter>(document)});
    const CompoundFilter b(FilterOperator::or_, {std::make_shared<const StoredFilter>(section)});
    EXPECT_NE(a, b); // the member's type is part of the compound dictionary
    // The member here is a separate object, so equality must look at the contents and not at the
    // pointers.
    EXPECT_EQ(a, CompoundFilter(FilterOperator::or_, {std::make_shared<const StoredFilter>(document)}));
    // The operator is written to the dictionary too, so the same member under and_ makes a
    // different filter.
    EXPECT_NE(a, CompoundFilter(FilterOperator::and_, {std::make_shared<const StoredFilter>(document)}));
}
