/*
 * Turns internal links into search filters and checks the shape of the result. A search link with
 * a query gives an unnamed "and" compound around exactly one parsed member; an empty query or
 * another kind of link gives no filter.
 */
#include "DataSources/InternalLinkSearchFilter.h"

#include <gtest/gtest.h>
#include "Filter/FullTextFilter.h"
#include "Models/InternalLink.h"

using namespace ondrix;

TEST(InternalLinkSearchFilterTests, ASearchLinkBecomesTheParsedFilterOfItsQuery) {
    const struct {
        InternalLink link;
        const char *memberType;   // none: no filter
        int nestedMembers;        // members of the parsed filter when it is a compound
    } cases[] = {
        {InternalLink::search("S", "meeting notes"), "FullTextFilter", 0},
        {InternalLink::search("S", "#work"), "TagFilter", 0},
        {InternalLink::search("S", "@anna"), "PersonFilter", 0},
        {InternalLink::search("S", "#work #home"), "CompoundFilter", 2},
        // Text in the form of a stored filter is searched for, never decoded.
        {InternalLink::search("S", R"({"filterType":"SectionFilter","property":"title"})"), "FullTextFilter", 0},
        {InternalLink::search("S", ""), nullptr, 0},
        {InternalLink::section("N", "meeting"), nullptr, 0},
        {InternalLink::overview("O", "#work"), nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.urlString().toStdString());
        const std::optional<CompoundFilter> filter = searchFilter(c.link);
        // A failed assertion ends the whole test, so later cases are not reached; the trace above
        // names the link.
        ASSERT_EQ(filter.has_value(), c.memberType != nullptr);
        if (!filter)
            continue;
        EXPECT_EQ(filter->filterOperator(), FilterOperator::and_);
        EXPECT_FALSE(filter->name());
        // The wrapper has one member even when the query has several terms: "#work #home" gives
        // one inner compound, which holds the two.
        ASSERT_EQ(filter->filters().size(), 1);
        const FilterPointer member = filter->filters().front();
        EXPECT_EQ(member->filterType(), QString::fromLatin1(c.memberType));
        // For other member types the cast gives null, and the expected count is not looked at.
        if (const auto *compound = dynamic_cast<const CompoundFilter *>(member.get())) {
            EXPECT_EQ(compound->filters().size(), c.nestedMembers);
        }
    }
    const auto fullText = searchFilter(InternalLink::search("S", "meeting notes"));
    const auto *member = dynamic_cast<const FullTextFilter *>(fullText->filters().front().get());
    ASSERT_TRUE(member);
    // The words stay together as one query and are not split.
    EXPECT_EQ(member->query(), QStringLiteral("meeting notes"));
}
