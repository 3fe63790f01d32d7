/*
 * Checks SmartOverview: its defaults, how an optional filter is stored and read back, and how
 * overviews compare, hash, sort and print. Two helpers supply the inputs, one building a compound
 * filter around a single tag condition and the other an overview with a chosen identifier, name
 * and priority. The filter tests build the same filter afresh for the expected side, so they rely
 * on filters comparing by content.
 */
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include "Core/FoundationBundle.h"
#include "Filter/CompoundFilter.h"
#include "Filter/TagFilter.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

namespace {

// Each call allocates a new TagFilter, so two results for the same query can be equal only if the
// comparison looks through the shared pointers.
CompoundFilter tagFilter(const char *query) {
    return CompoundFilter(FilterOperator::or_,
                          {std::make_shared<const TagFilter>(TagFilter::tag(QString::fromUtf8(query), FilterCondition::contains))},
                          QStringLiteral("Tags"));
}

SmartOverview overview(const char *identifier, const char *name, float priority = 0) {
    SmartOverview result{QString::fromUtf8(identifier), QString::fromUtf8(name)};
    result.setPriority(priority);
    return result;
}

} // namespace

TEST(SmartOverviewTests, NewOverviewsShareTheDefaultTitle) {
    const SmartOverview a;
    const SmartOverview b;
    EXPECT_EQ(a.storeIdentifier(), QStringLiteral("Settings"));
    EXPECT_EQ(a.filter(), std::nullopt);
    EXPECT_EQ(a.priority(), 0.0f);
    EXPECT_FALSE(a.isBuiltIn() || a.isHidden() || a.markedDeleted());
    EXPECT_EQ(a.name(), SmartOverview::defaultTitle());
    EXPECT_EQ(SmartOverview::defaultTitle(),
              orvex::localized(QStringLiteral("models.defaultOverviewName"), foundationBundle()));
    EXPECT_EQ(a.name(), b.name());
    // The default title is shared, so the identifier is what tells two new overviews apart.
    EXPECT_NE(a.identifier(), b.identifier());
    EXPECT_EQ(SmartOverview(std::nullopt, QStringLiteral("Inbox")).name(), QStringLiteral("Inbox"));
}

TEST(SmartOverviewTests, FilterIsStoredAsItsOwnNestedDictionary) {
    SmartOverview withFilter = overview("S", "Tagged");
    withFilter.setFilter(tagFilter("urgent"));
    const QVariantMap dictionary = withFilter.propertyDictionary();
    // The type is checked first because toMap() on a variant that holds no map quietly gives an
    // empty one.
    EXPECT_EQ(dictionary.value(QStringLiteral("filter")).typeId(), QMetaType::QVariantMap);
    EXPECT_TRUE(orvex::dictionariesEqual(dictionary.value(QStringLiteral("filter")).toMap(),
                                         tagFilter("urgent").propertyDictionary()));
    const SmartOverview read = SmartOverview::withPropertyDictionary(dictionary);
    // An assertion that ends the test, since the next line dereferences the optional.
    ASSERT_TRUE(read.filter().has_value());
    EXPECT_EQ(*read.filter(), tagFilter("urgent"));
    EXPECT_EQ(read, withFilter);
}

TEST(SmartOverviewTests, RoundTripsWithoutAFilter) {
    SmartOverview plain = overview("S", "Plain", 3);
    plain.setIsHidden(true);
    const SmartOverview read = SmartOverview::withPropertyDictionary(plain.propertyDictionary());
    EXPECT_EQ(read.filter(), std::nullopt);
    EXPECT_EQ(read, plain);
    // An overview without a filter must come back without one, not with an empty CompoundFilter,
    // which is a value of its own.
    EXPECT_EQ(SmartOverview::withPropertyDictionary(SmartOverview().propertyDictionary()).filter(), std::nullopt);
}

TEST(SmartOverviewTests, OverviewsDifferingOnlyInTheirFiltersAreUnequalButHashAlike) {
    SmartOverview a = overview("S", "Same");
    SmartOverview b = a;
    a.setFilter(tagFilter("one"));
    b.setFilter(tagFilter("two"));
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // b began as a copy of a and was given its filter last; a would show "two" here if the copies
    // shared their state.
    EXPECT_EQ(a.filter(), tagFilter("one"));
}

TEST(SmartOverviewTests, SortsByPriorityThenNameThenIdentifier) {
    const testsupport::EnglishLocale english;
    // Listed out of order, with each tie broken by the next rule. Priority 0 puts "d" first. At
    // priority 1 "Overview 9" precedes "Overview 10", so "a" comes before "b". At priority 2 the
    // names match and the identifiers give "c", then "e".
    QList<SmartOverview> list{overview("d", "Zeta", 0), overview("b", "Overview 10", 1), overview("a", "Overview 9", 1),
                              overview("e", "Same", 2), overview("c", "Same", 2)};
    std::sort(list.begin(), list.end());
    QStringList order;
    for (const SmartOverview &o : list)
        order.append(o.identifier());
    EXPECT_EQ(order, (QStringList{"d", "a", "b", "c", "e"}));
}

TEST(SmartOverviewTests, DescriptionWritesTheFilterOrNil) {
    EXPECT_EQ(overview("S", "Inbox").description(), QStringLiteral("SmartOverview - S: 'Inbox' - filter: 'nil'."));
    SmartOverview filtered = overview("S", "Inbox");
    // A default-made filter still counts as set, so the text must show it and not 'nil'.
    filtered.setFilter(CompoundFilter());
    // The expected text comes from a second default-made filter, so debugDescription must not vary
    // from one instance to the next.
    EXPECT_EQ(filtered.description(), QStringLiteral("SmartOverview - S: 'Inbox' - filter: 'Optional(") +
                                          CompoundFilter().debugDescription() + QStringLiteral(")'."));
    EXPECT_TRUE(CompoundFilter().debugDescription().startsWith(QStringLiteral("CompoundFilter ")));
}
