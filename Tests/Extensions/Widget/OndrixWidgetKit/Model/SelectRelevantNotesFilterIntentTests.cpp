/*
 * Checks how plain integers become widget filter choices and response codes, and how an intent
 * built from named parameters holds its filter as a raw integer, which falls back to 0 when the
 * parameter is missing or is text.
 */
#include "OndrixWidgetKit/Model/SelectRelevantNotesFilterIntent.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(SelectRelevantNotesFilterIntentTests, RawValuesOutsideTheCasesMakeNothing) {
    // The range runs past both ends of both enums: filters exist for 0 to 4 and response codes for
    // 0 to 6, so 5 is a code but no filter, while -1, 7 and 8 are neither.
    for (int raw = -1; raw <= 8; ++raw) {
        const auto filter = orvex::fromRawValue<RelevantNotesFilter>(raw);
        EXPECT_EQ(filter.has_value(), raw >= 0 && raw <= 4) << raw;
        if (filter) {
            EXPECT_EQ(rawValue(*filter), raw);
        }
        const auto code = orvex::fromRawValue<SelectRelevantNotesFilterIntentResponseCode>(raw);
        EXPECT_EQ(code.has_value(), raw >= 0 && raw <= 6) << raw;
    }
    EXPECT_EQ(SelectRelevantNotesFilterIntentResponse().code(), SelectRelevantNotesFilterIntentResponseCode::unspecified);
}

TEST(SelectRelevantNotesFilterIntentTests, TheIntentTakesItsFilterFromTheParameters) {
    EXPECT_EQ(SelectRelevantNotesFilterIntent().filter(), 0);
    EXPECT_EQ(SelectRelevantNotesFilterIntent::withParameters({{"filter", 3}}).filter(), 3);
    EXPECT_EQ(SelectRelevantNotesFilterIntent::withParameters({{"filter", 9}}).filter(), 9);  // kept; the provider decides
    EXPECT_EQ(SelectRelevantNotesFilterIntent::withParameters({{"filter", "many"}}).filter(), 0);
    EXPECT_EQ(SelectRelevantNotesFilterIntent::withParameters({}).filter(), 0);
    const auto result = RelevantNotesFilterResolutionResult::success(RelevantNotesFilter::upcomingShortly);
    EXPECT_EQ(result.kind(), RelevantNotesFilterResolutionResult::Kind::success);
    EXPECT_EQ(result.value(), 4);
}
