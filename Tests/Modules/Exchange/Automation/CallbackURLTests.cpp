/*
 * Checks the two functions that build callback URLs: one appends result items to the caller's URL,
 * the other puts a failure reason in place of the query. Both tests run tables of an input URL and
 * its expected text, and both expect a text that is no URL to come back unchanged. The second test
 * also parses the output again, to show that encoding the reason loses nothing.
 */
#include "Automation/CallbackURL.h"
#include "Automation/URLComponents.h"
#include "Platform/Dates/TimeZone.h"
#include "Support/TestSupport.h"

using ondrix::Automation;
using Result = Automation::Result;

TEST(CallbackURLTests, ResultsAreAppendedAfterTheCallersItemsInOrder) {
    const orvex::DayRange range(orvex::Day(2026, 12, 13), orvex::Day(2026, 12, 15));
    // Computed with a call instead of written out, because the text takes the current time zone
    // and so could differ between machines.
    const QString rangeText = range.absoluteRangeString(orvex::DayRange::Style::mediumStyle,
                                                        platform::TimeZone::current(), false);
    const struct {
        const char *url;
        QList<Result> results;
        // Text already in the query stays as written, so a bare "a" gains no "=" and "x+y" keeps
        // its plus, while new values are percent-encoded and their "+" becomes %2B. Commas that
        // join a list stay plain. An empty list still gives "projects=", but a day range of
        // nullopt gives no item.
        QString expected;
    } cases[] = {
        {"app://done?a", {Result::note("N1"), Result::noteTitle("T")}, "app://done?a&note=N1&note-title=T"},
        {"app://done?note=old&b=x+y", {Result::note("N2")}, "app://done?note=old&b=x+y&note=N2"},
        {"app://done", {Result::notes({"N1", "N2"}), Result::projects({}), Result::categories({"C"})},
         "app://done?notes=N1,N2&projects=&categories=C"},
        {"app://done", {Result::dayRange(std::nullopt), Result::overview("today")}, "app://done?overview=today"},
        {"app://done?", {Result::project("P"), Result::category("C")}, "app://done?project=P&category=C"},
        {"app://done#frag", {Result::noteMarkdown("# A & B = 100%+")},
         "app://done?note-markdown=%23%20A%20%26%20B%20%3D%20100%25%2B#frag"},
        {"app://done", {Result::dayRange(range)},
         "app://done?day-range=" + ondrix::URLComponents::percentEncodedQueryPart(rangeText)},
        {"not a url", {Result::note("N")}, "not a url"},
        {"app://done?a=1", {}, "app://done?a=1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ondrix::appending(QString::fromLatin1(c.url), c.results), c.expected) << c.url;
}

TEST(CallbackURLTests, TheReasonReplacesTheWholeQueryAndReadsBack) {
    const struct { const char *url; const char *reason; const char *expected; } cases[] = {
        {"app://failed?a=1&b", "Target was not found", "app://failed?reason=Target%20was%20not%20found"},
        {"app://failed", "x&y=z", "app://failed?reason=x%26y%3Dz"},
        {"app://failed/p#f", "", "app://failed/p?reason=#f"},
        {"no url here", "r", "no url here"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ondrix::appendingFailureReason(QString::fromLatin1(c.url), QString::fromUtf8(c.reason)),
                  QString::fromLatin1(c.expected))
            << c.url;

    // Left raw, "#" would start the fragment, "&" would end the item and "%" would begin an
    // escape.
    const QString reason = QStringLiteral("Caf\u00e9 + \"quotes\" #1 100% & more");
    const auto back = ondrix::URLComponents::withString(ondrix::appendingFailureReason("x-app://e?z=1", reason));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->queryValue("reason"), reason);
    // A size of one shows that the caller's z=1 went with the old query.
    EXPECT_EQ(back->queryItems()->size(), 1);
}
