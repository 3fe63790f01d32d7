/*
 * Checks printf-like formatting of localized text with a list of variant arguments. One table
 * holds formats that can be filled in, the other formats with faults, which must come out as
 * written and not fail. Both go through formatLocalized and compare whole strings, converted from
 * UTF-8 because some rows hold non-ASCII text.
 */
#include "Platform/Resources/LocalizedFormat.h"

#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace platform;

TEST(LocalizedFormatTests, SubstitutesArgumentsInOrderAndByPosition) {
    // The conversion decides how an argument is read: 2.9 under %d is cut to 2, and -1 under %lu
    // wraps to 18446744073709551615. 9007199254740993 is 2^53 + 1, which a detour through double
    // would change. Text given to %d is inserted as it stands.
    const struct { const char *format; QVariantList arguments; const char *expected; } cases[] = {
        {"%@ is %@", {QStringLiteral("Anna"), QStringLiteral("here")}, "Anna is here"},
        {"%2$@ before %1$@", {QStringLiteral("one"), QStringLiteral("two")}, "two before one"},
        {"%1$@ and again %1$@", {QStringLiteral("echo")}, "echo and again echo"},
        {"%d items", {3}, "3 items"},
        {"%ld of %lu", {qint64(-2), quint64(18446744073709551615ULL)}, "-2 of 18446744073709551615"},
        {"%lld %i %hd %qd %zd", {qint64(9007199254740993LL), 1, 2, 3, 4}, "9007199254740993 1 2 3 4"},
        {"%lu", {qint64(-1)}, "18446744073709551615"},
        {"%d", {2.9}, "2"},
        {"%d", {true}, "1"},
        {"%f", {1.5}, "1.500000"},
        {"%.2f%%", {12.345}, "12.35%"},    // 12.345 is stored a hair above: rounds up
        {"%.0f", {2.5}, "2"},              // ties to even, as printf
        {"%1$.1f and %1$d", {7}, "7.0 and 7"},
        {"%@ / %@ / %@ / %@", {3, 1.5, 2.0, true}, "3 / 1.5 / 2 / 1"},
        {"%@ and %@", {nullValue(), QVariant()}, "(null) and (null)"},
        {"%d files", {QStringLiteral("several")}, "several files"},
        {"100%% sure", {}, "100% sure"},
        {"no arguments", {QStringLiteral("unused")}, "no arguments"},
        {"é %@ 😀", {QStringLiteral("ü")}, "é ü 😀"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatLocalized(QString::fromUtf8(c.format), c.arguments), QString::fromUtf8(c.expected)) << c.format;
}

TEST(LocalizedFormatTests, FaultyFormatsShowThemselves) {
    // Only the faulty conversion stays as written; the rest is still filled in, so "%@ and %@"
    // with one argument gives "one and %@".
    const struct { const char *format; QVariantList arguments; const char *expected; } cases[] = {
        {"%@ and %@", {QStringLiteral("one")}, "one and %@"},          // missing argument
        {"%3$@", {QStringLiteral("one")}, "%3$@"},                     // position past the arguments
        {"%0$@", {QStringLiteral("one")}, "%0$@"},                     // positions count from 1
        {"%s and %x", {QStringLiteral("a"), 1}, "%s and %x"},          // unsupported conversions
        {"%5d", {1}, "%5d"},                                           // widths are not supported
        {"%.999f", {1.0}, "%.999f"},                                   // absurd precision
        {"trailing %", {}, "trailing %"},
        {"trailing %l", {1}, "trailing %l"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatLocalized(QString::fromUtf8(c.format), c.arguments), QString::fromUtf8(c.expected)) << c.format;
}
