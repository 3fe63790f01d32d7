/*
 * Checks the filter that joins other filters with or, and or not: its stored form, its equality
 * and what it selects. Stored dictionaries are read into a filter and written back, with nested
 * filters, unknown types and malformed values among them. Selection is tested with picking filters
 * that return fixed notes and record how often they were applied and what they were given. The
 * last test covers the short description and the search terms gathered from the members.
 */
#include "Filter/CompoundFilter.h"

#include <gtest/gtest.h>
#include <memory>
#include "Filter/DocumentFilter.h"
#include "Filter/SectionFilter.h"
#include "FilterTestSupport.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// The smallest complete tag filter member. Tests remove or replace single keys of it to make
// exactly one thing wrong.
QVariantMap tagFilterMember(const char *query) {
    return {{QStringLiteral("filterType"), QStringLiteral("TagFilter")},
            {QStringLiteral("property"), QStringLiteral("tag")},
            {QStringLiteral("query"), QString::fromUtf8(query)},
            {QStringLiteral("condition"), QStringLiteral("contains")}};
}

/// An `and` filter named "Mine" with a person filter and a nested `or` of two tag filters.
QVariantMap nestedDictionary() {
    // The outer dictionary has a name but no "filterType", while the nested one has a type but no
    // name. A type is needed for a member, since it decides which filter class reads the
    // dictionary.
    const QVariantMap person{{QStringLiteral("filterType"), QStringLiteral("PersonFilter")},
                             {QStringLiteral("property"), QStringLiteral("alias")},
                             {QStringLiteral("query"), QStringLiteral("ada")},
                             {QStringLiteral("condition"), QStringLiteral("doesNotContain")}};
    const QVariantMap nested{{QStringLiteral("filterType"), QStringLiteral("CompoundFilter")},
                             {QStringLiteral("filterOperator"), 0},
                             {QStringLiteral("filters"), QVariantList{tagFilterMember("a"), tagFilterMember("b")}}};
    return {{QStringLiteral("filterOperator"), 10},
            {QStringLiteral("name"), QStringLiteral("Mine")},
            {QStringLiteral("filters"), QVariantList{person, nested}}};
}

} // namespace

TEST(CompoundFilterTests, OperatorRawValuesAreZeroTenAndTwenty) {
    const struct {
        qint16 raw;
        std::optional<FilterOperator> expected;
    } cases[] = {{0, FilterOperator::or_}, {10, FilterOperator::and_}, {20, FilterOperator::not_},
                 {1, std::nullopt},        {2, std::nullopt},          {-10, std::nullopt}};
    // The raw values go in steps of ten, so 1 and 2, which a plain count would give, must not be
    // taken for operators.
    for (const auto &c : cases)
        EXPECT_EQ(orvex::fromRawValue<FilterOperator>(c.raw), c.expected) << c.raw;
}

TEST(CompoundFilterTests, NewFilterIsAnAndWithoutMembersOrName) {
    const CompoundFilter filter;
    EXPECT_EQ(filter.filterOperator(), FilterOperator::and_);
    EXPECT_TRUE(filter.filters().isEmpty());
    EXPECT_EQ(filter.name(), std::nullopt);
    const QVariantMap dictionary = filter.propertyDictionary();
    // A compound filter doesn't write its own type; that key is needed only where a filter is
    // stored as a member of another.
    EXPECT_FALSE(dictionary.contains(QStringLiteral("filterType")));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value(QStringLiteral("filterOperator")), 10));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value(QStringLiteral("filters")), QVariantList()));
    // A missing name must read back as missing and not as an empty string.
    EXPECT_EQ(CompoundFilter::withPropertyDictionary(dictionary).name(), std::nullopt);
}

TEST(CompoundFilterTests, NestedStoredFormReadsAndWritesBackUnchanged) {
    const QVariantMap stored = nestedDictionary();
    const CompoundFilter filter = CompoundFilter::withPropertyDictionary(stored);
    EXPECT_EQ(filter.filterOperator(), FilterOperator::and_);
    EXPECT_EQ(filter.name(), QStringLiteral("Mine"));
    ASSERT_EQ(filter.filters().size(), 2);
    EXPECT_EQ(filter.filters()[0]->filterType(), QStringLiteral("PersonFilter"));
    // Filters are held through a common base pointer, so the cast shows that the nested dictionary
    // was read as a compound filter.
    const auto nested = std::dynamic_pointer_cast<const CompoundFilter>(filter.filters()[1]);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->filterOperator(), FilterOperator::or_);
    EXPECT_EQ(nested->filters().size(), 2);

    // Two written forms are accepted: the stored one as it was, or the same with a nil marker for
    // the nested filter's missing name.
    const QVariantMap written = filter.propertyDictionary();
    EXPECT_TRUE(orvex::dictionariesEqual(written, stored) ||
                orvex::dictionariesEqual(written, [&] {
                    // A nested filter without a name writes the nil marker for it.
                    QVariantMap expected = stored;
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
    // Three members that can't be matched to a type: one lacks the key, one has a number there and
    // one differs from a known name in case alone.
    QVariantMap missingType = tagFilterMember("x");
    missingType.remove(QStringLiteral("filterType"));
    QVariantMap numericType = tagFilterMember("y");
    numericType.insert(QStringLiteral("filterType"), 3);
    QVariantMap lowerCase = tagFilterMember("z");
    lowerCase.insert(QStringLiteral("filterType"), QStringLiteral("sectionfilter"));
    const QVariantMap stored{{QStringLiteral("filters"), QVariantList{tagFilterMember("a"), missingType, numericType,
                                                                      lowerCase, tagFilterMember("b")}}};
    const CompoundFilter filter = CompoundFilter::withPropertyDictionary(stored);
    // Five members go in and two remain, the first and the last, in their old order.
    ASSERT_EQ(filter.filters().size(), 2);
    EXPECT_EQ(filter.filters()[0]->propertyDictionary().value(QStringLiteral("query")), QVariant(QStringLiteral("a")));
    EXPECT_EQ(filter.filters()[1]->propertyDictionary().value(QStringLiteral("query")), QVariant(QStringLiteral("b")));
}

TEST(CompoundFilterTests, FiltersThatAreNotAListOfDictionariesLeaveTheMembers) {
    const CompoundFilter original = CompoundFilter::withPropertyDictionary(nestedDictionary());
    // The second value is a list with one good member and a number. It is refused as a whole,
    // unlike a list of dictionaries in which a single member is unreadable and only that one is
    // dropped.
    const QVariant notMembers[] = {QStringLiteral("filters"), QVariantList{tagFilterMember("a"), 5},
                                   QVariantMap{{QStringLiteral("a"), 1}}, orvex::nilPlaceholder()};
    for (const QVariant &value : notMembers) {
        // A fresh copy for each value, so a change made by one can't hide behind another.
        CompoundFilter filter = original;
        filter.setPropertyValues({{QStringLiteral("filters"), value}});
        EXPECT_EQ(filter.filters().size(), 2) << platform::valueDescription(value).toStdString();
    }
    CompoundFilter emptied = original;
    // An empty list is a valid value and does replace the members, in contrast to the refused
    // values above.
    emptied.setPropertyValues({{QStringLiteral("filters"), QVariantList()}});
    EXPECT_TRUE(emptied.filters().isEmpty());
}

TEST(CompoundFilterTests, UnknownOperatorKeepsTheCurrentOne) {
    CompoundFilter filter(FilterOperator::not_, {});
    // The raw value 5 stands for no operator, so it is ignored and does not fall back to a
    // default.
    filter.setPropertyValues({{QStringLiteral("filterOperator"), 5}});
    EXPECT_EQ(filter.filterOperator(), FilterOperator::not_);
    filter.setPropertyValues({{QStringLiteral("filterOperator"), 0}});
    EXPECT_EQ(filter.filterOperator(), FilterOperator::or_);
}

TEST(CompoundFilterTests, FiltersOfAnyKindsAreEqualWhenTheirDictionariesAre) {
    const auto document = std::make_shared<const DocumentFilter>(DocumentFilter::title(QStringLiteral("x"), FilterCondition::contains));
    const auto section = std::make_shared<const SectionFilter>(SectionFilter::title(QStringLiteral("x"), FilterCondition::contains));
    // Two filters of different classes count as equal here because the comparison looks at their
    // dictionaries, and those leave the class out.
    EXPECT_TRUE(filtersEqual(*document, *section));
    EXPECT_FALSE(document->propertyDictionary().contains(QStringLiteral("filterType")));

    // The same two filters as members make the compounds unequal, as each member is written
    // together with its type.
    const CompoundFilter a(FilterOperator::or_, {document});
    const CompoundFilter b(FilterOperator::or_, {section});
    EXPECT_NE(a, b); // the member's type is part of the compound dictionary
    EXPECT_EQ(a, CompoundFilter(FilterOperator::or_, {document}));
    EXPECT_NE(a, CompoundFilter(FilterOperator::and_, {document}));
}

TEST(CompoundFilterTests, MembersOfKnownKindsDecodeIntoTheirTypesAndUnreadableOnesAreSkipped) {
    QVariantMap section = SectionFilter::hasParagraphs(true).propertyDictionary();
    // The filter doesn't write its own type, so it has to be added before the dictionary can serve
    // as a member.
    section.insert(QStringLiteral("filterType"), QStringLiteral("SectionFilter"));
    QVariantMap badSection = section;
    // Changes the query alone. The type is still known, so it is the value that makes the member
    // unreadable.
    badSection.insert(QStringLiteral("query"), QStringLiteral("yes"));
    QVariantMap badTag = tagFilterMember("t");
    // Condition names are matched with their case, so "Contains" is not "contains".
    badTag.insert(QStringLiteral("condition"), QStringLiteral("Contains"));
    QVariantMap badDocument{{QStringLiteral("filterType"), QStringLiteral("DocumentFilter")},
                            {QStringLiteral("property"), QStringLiteral("type")},
                            {QStringLiteral("query"), QStringLiteral("novel")},
                            {QStringLiteral("condition"), QStringLiteral("equalTo")}};
    const QVariantMap stored{{QStringLiteral("filters"), QVariantList{badSection, section, badTag, badDocument,
                                                                      tagFilterMember("t")}}};
    const CompoundFilter filter = CompoundFilter::withPropertyDictionary(stored);
    // Of the five members the second and the last can be read. Each faulty one is dropped by
    // itself and doesn't affect its neighbours.
    ASSERT_EQ(filter.filters().size(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<const SectionFilter>(filter.filters()[0]));
    EXPECT_EQ(filter.filters()[1]->filterType(), QStringLiteral("TagFilter"));
    EXPECT_EQ(filter.filters()[1]->minimumDescription(), QStringLiteral("#t"));
}

TEST(CompoundFilterTests, OperatorsJoinTheMembersSelectionsOfTheGivenNotes) {
    using filtertests::ids;
    // The notes the compound filter may choose from. One case picks "x", which isn't among them,
    // and it must not turn up in the result.
    const QSet<Section> given = filtertests::notes({"n1", "n2", "n3", "n4"});
    const struct {
        const char *name;
        FilterOperator filterOperator;
        QList<QSet<QString>> picks;
        QSet<QString> expected;
        // How often each member is expected to be applied, in the order of the picks. A 0 marks a
        // member that is never reached.
        QList<int> applications;
    } cases[] = {
        {"or of none selects nothing", FilterOperator::or_, {}, {}, {}},
        {"and of none selects all", FilterOperator::and_, {}, ids({"n1", "n2", "n3", "n4"}), {}},
        {"not of none selects all", FilterOperator::not_, {}, ids({"n1", "n2", "n3", "n4"}), {}},
        {"or is the union", FilterOperator::or_, {ids({"n1"}), ids({"n3", "x"})}, ids({"n1", "n3"}), {1, 1}},
        {"and is the intersection", FilterOperator::and_, {ids({"n1", "n2"}), ids({"n2", "n3"})}, ids({"n2"}), {1, 1}},
        // An earlier member's exclusions do not come back through a later one.
        {"and keeps out what one excluded", FilterOperator::and_, {ids({"n1"}), ids({"n1", "n2", "n3"})}, ids({"n1"}),
         {1, 1}},
        {"and stops at an empty selection", FilterOperator::and_, {ids({"n1"}), ids({}), ids({"n1"})}, {}, {1, 1, 0}},
        {"not removes half", FilterOperator::not_, {ids({"n1", "n2"})}, ids({"n3", "n4"}), {1}},
        {"not removes the rest", FilterOperator::not_, {ids({"n1", "n2"}), ids({"n3", "n4"})}, {}, {1, 1}},
        // Once nothing is left, members are still applied and change nothing.
        {"not after everything is gone", FilterOperator::not_,
         {ids({"n1", "n2", "n3", "n4"}), ids({"n1"})}, {}, {1, 1}},
    };
    // For the `and` case with picks of n1, nothing and n1, the selection is empty after the second
    // member and the third is skipped. `not` starts from all four notes and takes each pick away,
    // so n1 and n2 followed by n3 and n4 leaves nothing.
    for (const auto &c : cases) {
        // Both lists hold the same objects. The typed one gives access to the counters, the other
        // is what the compound filter takes.
        QList<std::shared_ptr<const filtertests::PickingFilter>> members;
        QList<FilterPointer> filters;
        for (const QSet<QString> &pick : c.picks) {
            // Made anew for each case, so the counters start from zero.
            members.append(std::make_shared<const filtertests::PickingFilter>(pick, QStringLiteral("m")));
            filters.append(members.last());
        }
        filtertests::EmptyFilterDatabase database;
        const QSet<Section> selected = CompoundFilter(c.filterOperator, filters).apply(given, database);
        EXPECT_EQ(filtertests::sorted(sectionIdentifiers(selected)), filtertests::sorted(c.expected)) << c.name;
        for (qsizetype i = 0; i < members.size(); ++i) {
            EXPECT_EQ(members[i]->applications, c.applications[i]) << c.name << " member " << i;
            if (members[i]->applications) {
                // Each applied member is given the full set of notes and not what earlier members
                // left over. In the intersection case the second member still sees all four notes,
                // although the first has narrowed the selection to two.
                EXPECT_EQ(members[i]->seen, sectionIdentifiers(given)) << c.name << " member " << i;
            }
        }
    }
}

TEST(CompoundFilterTests, DescriptionJoinsTheMembersAndTermsUniteThem) {
    // The picked set is empty because nothing is applied here; only the text and the search term
    // of a member matter.
    const auto member = [](const char *text, const char *term) {
        return std::make_shared<const filtertests::PickingFilter>(
            QSet<QString>(), QString::fromLatin1(text), QSet<SearchTerm>{SearchTerm::text(QString::fromLatin1(term))});
    };
    const struct { FilterOperator filterOperator; const char *expected; } cases[] = {
        {FilterOperator::or_, "a, b"}, {FilterOperator::and_, "a + b"}, {FilterOperator::not_, "a - b"}};
    for (const auto &c : cases) {
        const CompoundFilter two(c.filterOperator, {member("a", "x"), member("b", "y")}, QStringLiteral("Named"));
        // The filter's own name "Named" must not show up in the description, which is made from
        // the members alone.
        EXPECT_EQ(two.minimumDescription(), QString::fromLatin1(c.expected));
        // The sign stands only between members, so a single member reads the same under each
        // operator, without a leading minus for `not`.
        EXPECT_EQ(CompoundFilter(c.filterOperator, {member("a", "x")}).minimumDescription(), QStringLiteral("a"));
        EXPECT_EQ(CompoundFilter(c.filterOperator, {}).minimumDescription(), QString());
        // A `not` filter highlights its members' terms too.
        EXPECT_EQ(two.matchingTerms(), (QSet<SearchTerm>{SearchTerm::text(QStringLiteral("x")), SearchTerm::text(QStringLiteral("y"))}));
    }
}
