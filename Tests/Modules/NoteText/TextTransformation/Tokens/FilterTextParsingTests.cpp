#include "TextTransformation/Tokens/FilterTextParsing.h"

#include <gtest/gtest.h>
#include "Filter/CompoundFilter.h"
#include "Filter/FullTextFilter.h"
#include "Filter/PersonFilter.h"
#include "Filter/TagFilter.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using C = FilterCondition;

namespace {

using testsupport::s;

FilterPointer fullText(const char *query) {
    return std::make_shared<const FullTextFilter>(FullTextFilter::text(s(query), C::contains));
}
FilterPointer tag(const char *name, const std::optional<TagValue> &value = std::nullopt) {
    return std::make_shared<const TagFilter>(TagFilter::withNameAndValue(s(name), value));
}
FilterPointer person(const char *alias) {
    return std::make_shared<const PersonFilter>(PersonFilter::alias(s(alias), C::contains));
}
FilterPointer all(const char *text, QList<FilterPointer> members) {
    return std::make_shared<const CompoundFilter>(FilterOperator::and_, members, s(text));
}

} // namespace

TEST(FilterTextParsingTests, TypedTextBecomesTagPersonOrFullTextFilters) {
    const struct { const char *text; FilterPointer expected; } cases[] = {
        {"", fullText("")},
        {"budget review", fullText("budget review")},
        {"#work #status(done)", all("#work #status(done)", {tag("work"), tag("status", TagValue::text(s("done")))})},
        {"#work plans today", tag("work")},                              // the other words of a piece are ignored
        {"status(done)", tag("status", TagValue::text(s("done")))},    // one valued tag stands alone
        {"status( done )", tag("status", TagValue::text(s("done")))},  // blanks inside the parentheses go
        {"status (done)", fullText("status (done)")},                   // a blank: no value, no tag search
        {"#!!", fullText("#!!")},
        {" #work", fullText(" #work")},                                 // a blank first is no tag search
        {"@ada @bob", all("@ada @bob", {person("ada"), person("bob")})},
        {"@ada lovelace", person("ada")},
        {"@status(done)", tag("status", TagValue::text(s("done")))},
        {"@ada status(done)", person("ada")},                           // the piece's first tag is "ada", valueless
        {"@!", fullText("@!")},
        {"#woONDRIX-INSERTION-POINTrk", tag("work")},
        {"#ONDRIX-INSERTION-POINT", tag("")},
        {"@adONDRIX-INSERTION-POINTa", person("ada")},
        {"#caf\xC3\xA9(2)", tag("caf\xC3\xA9", TagValue::number(2))},
        // A combining accent is composed, so the query meets stored text either way.
        {"cafe\xCC\x81", fullText("caf\xC3\xA9")},
        // Empty parentheses hold no value: the empty text is none.
        {"#task()", tag("task")},
    };
    for (const auto &c : cases) {
        const FilterPointer parsed = parsedAsFilter(s(c.text));
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->filterType(), c.expected->filterType()) << c.text;
        EXPECT_TRUE(filtersEqual(*parsed, *c.expected))
            << c.text << ": " << platform::valueDescription(parsed->propertyDictionary()).toStdString();
    }
}
