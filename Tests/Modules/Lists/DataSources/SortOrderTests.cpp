/*
 * Checks that a sort order survives its trip through the defaults string and that unreadable text
 * still gives a usable order.
 */
#include "DataSources/SortOrder.h"

#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(SortOrderTests, DefaultsStringsRoundTripAndReadLeniently) {
    EXPECT_EQ(SortOrder::date(false).defaultsValue(), QStringLiteral("OndrixFoundation.SortOrder.date(ascending: false)_descending"));
    for (const auto &order : {SortOrder::priority(true), SortOrder::priority(false), SortOrder::date(true), SortOrder::date(false)}) {
        const auto back = SortOrder::withDefaultsValue(order.defaultsValue());
        EXPECT_EQ(back.kind(), order.kind());
        EXPECT_EQ(back.ascending(), order.ascending());
    }
    // Text that is empty or has another prefix falls back to descending priority. The direction
    // comes from the suffix, not from the brackets: "date(ascending: false)_ascending" reads as
    // ascending.
    const struct { const char *text; SortOrder::Kind kind; bool ascending; } cases[] = {
        {"", SortOrder::Kind::priority, false},
        {"Other.SortOrder.date(ascending: true)_ascending", SortOrder::Kind::priority, false},
        {"OndrixFoundation.SortOrder.date(ascending: false)_ascending", SortOrder::Kind::date, true},
        {"OndrixFoundation.SortOrder.priority(ascending: true)_descending", SortOrder::Kind::priority, false},
    };
    for (const auto &c : cases) {
        const auto order = SortOrder::withDefaultsValue(QString::fromUtf8(c.text));
        EXPECT_EQ(order.kind(), c.kind) << c.text;
        EXPECT_EQ(order.ascending(), c.ascending) << c.text;
    }
}
