/*
 * Checks how `ManifestQuery` turns chained requirements, sort orders and a limit into a predicate
 * and a fetch request, with no database involved. Requirements are held per property and joined by
 * AND when `predicate()` is asked for, so the tests compare whole predicates with ones built by
 * hand.
 */
#include "LibraryManager/Manifest/ManifestQuery.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "ManifestTestSupport.h"
#include "Support/TestSupport.h"

using ondrix::ManifestPredicate;
using ondrix::ManifestQuery;
using ondrix::ManifestSortDescriptor;

using manifesttests::s;

TEST(ManifestQueryTests, PredicateIsTheConjunctionOfTheRequirementsWhateverTheirOrder) {
    // The two queries differ in the order of the calls and in the list type, `QStringList` against
    // `QVariantList`; neither may show in the predicate.
    ManifestQuery first;
    first.require(s("S1"), s("storeIdentifier")).requireOneOfTheseValues(QStringList{s("D1"), s("D2")}, s("deviceIdentifier"));
    ManifestQuery second;
    second.requireOneOfTheseValues(QVariantList{s("D1"), s("D2")}, s("deviceIdentifier")).require(s("S1"), s("storeIdentifier"));

    EXPECT_EQ(first.predicate(), second.predicate()) << first.predicate().description().toStdString();
    EXPECT_EQ(first.predicate(),
              ManifestPredicate::andPredicate({ManifestPredicate::oneOf(s("deviceIdentifier"), {s("D1"), s("D2")}),
                                               ManifestPredicate::equalTo(s("storeIdentifier"), s("S1"))}));
    // With no requirement the result is an empty conjunction, which `ondrix::sqlCondition` renders
    // as "1": it matches every entry.
    EXPECT_EQ(ManifestQuery().predicate(), ManifestPredicate::andPredicate({}));
}

TEST(ManifestQueryTests, ALaterRequirementReplacesAnEarlierOneForTheSameProperty) {
    // Replacing is not the same as adding: "one of A" followed by "equal to B" must leave just `p
    // = B`, while a conjunction of both could match nothing. An empty list also replaces, and
    // leaves a predicate that no entry meets.
    const struct {
        const char *name;
        ManifestQuery query;
        ManifestPredicate expected;
    } cases[] = {
        {"value replaces list",
         ManifestQuery().requireOneOfTheseValues(QStringList{s("A")}, s("p")).require(s("B"), s("p")),
         ManifestPredicate::equalTo(s("p"), s("B"))},
        {"list replaces value", ManifestQuery().require(s("B"), s("p")).requireOneOfTheseValues(QStringList(), s("p")),
         ManifestPredicate::oneOf(s("p"), {})},
        {"a list as value becomes one-of", ManifestQuery().require(QVariantList{1, 2}, s("p")),
         ManifestPredicate::oneOf(s("p"), {1, 2})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.query.predicate(), ManifestPredicate::andPredicate({c.expected})) << c.name;
}

TEST(ManifestQueryTests, SortDescriptorsKeepTheirOrderAndTheLimitIsKept) {
    ManifestQuery query;
    // The first descriptor is the leading one: "b" descending, with "a" ascending deciding between
    // equal values of "b".
    query.sort(s("b"), false).sort(s("a"), true).limitTo(3);
    EXPECT_EQ(query.sortDescriptors(),
              (QList<ManifestSortDescriptor>{{s("b"), false}, {s("a"), true}}));
    EXPECT_EQ(query.limit(), 3);
    const ondrix::ManifestFetchRequest request = query.fetchRequest();
    EXPECT_EQ(request.sortDescriptors, query.sortDescriptors());
    EXPECT_EQ(request.fetchLimit, 3);
    EXPECT_EQ(request.predicate, query.predicate());
}

TEST(ManifestQueryTests, PrimaryKeyQueryRequiresEachKeyValueAndNothingMatchesWhenOneIsMissing) {
    // "cleared" is present with the nil marker, while "device", used below, is absent altogether;
    // the two cases must not be treated alike.
    const QVariantMap dictionary{{s("store"), s("S1")}, {s("service"), 10}, {s("cleared"), orvex::nilPlaceholder()},
                                 {s("other"), s("x")}};
    const struct {
        const char *name;
        QStringList primaryKey;
        // A missing key property becomes a one-of with no values, which nothing meets. Were it
        // left out, the key (store, device) would shrink to `store = S1` and match entries of
        // every device in that store.
        QList<ManifestPredicate> expected;
    } cases[] = {
        {"all present", {s("store"), s("service")},
         {ManifestPredicate::equalTo(s("service"), 10), ManifestPredicate::equalTo(s("store"), s("S1"))}},
        {"the nil marker is a value: no value is required", {s("cleared")},
         {ManifestPredicate::equalTo(s("cleared"), orvex::nilPlaceholder())}},
        {"a missing property allows no value at all", {s("store"), s("device")},
         {ManifestPredicate::oneOf(s("device"), {}), ManifestPredicate::equalTo(s("store"), s("S1"))}},
    };
    for (const auto &c : cases) {
        const ManifestQuery query = ManifestQuery::primaryKeyQuery(dictionary, c.primaryKey);
        EXPECT_EQ(query.predicate(), ManifestPredicate::andPredicate(c.expected))
            << c.name << ": " << query.predicate().description().toStdString();
        // The key alone picks the entries, so the query adds neither an order nor a limit.
        EXPECT_TRUE(query.sortDescriptors().isEmpty());
        EXPECT_FALSE(query.limit().has_value());
    }
}
