/*
 * Pins down the meaning of the ten filter conditions: their stored names, their results on texts
 * and on day ranges, and the predicates built from them. The direct tests run every condition on
 * one pair of values and compare a string of ten digits, so a single row shows the whole
 * behaviour. The last test turns a condition into a predicate, runs it as SQL on a real table and
 * again in memory, and requires the same titles from both.
 */
#include "Filter/FilterCondition.h"

#include <QStringList>
#include <gtest/gtest.h>
#include "Models/Section.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/PredicateSQL.h"
#include "Platform/Dates/TimeZone.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using C = FilterCondition;

namespace {

QString utf8(const char *text) { return QString::fromUtf8(text); }

// The position here is the column in every ten-digit expected string below, so inserting or moving
// a condition shifts the meaning of all those strings.
constexpr C allConditions[] = {C::contains,    C::doesNotContain, C::equalTo,  C::notEqualTo,
                               C::startsWith,  C::endsWith,       C::greaterThan, C::lessThan,
                               C::greaterThanOrEqualTo, C::lessThanOrEqualTo};

/// Results of all ten conditions, in the order of `allConditions`, as "1"/"0".
template <typename Test>
QString resultsOf(Test &&test) {
    QString results;
    for (const C condition : allConditions)
        results += test(condition) ? QLatin1Char('1') : QLatin1Char('0');
    return results;
}

} // namespace

TEST(FilterConditionTests, RawValuesAreTheExactCaseNames) {
    for (const C condition : allConditions)
        EXPECT_EQ(fromRawValue(std::type_identity<C>{}, rawValue(condition)), condition);
    EXPECT_EQ(rawValue(C::greaterThanOrEqualTo), QStringLiteral("greaterThanOrEqualTo"));
    // Reading is exact: a different case, a trailing space, a shortened name and the empty text
    // are all refused.
    for (const char *refused : {"Contains", "CONTAINS", "notEqual", "", "contains ", "lessThanOrEqual"})
        EXPECT_EQ(fromRawValue(std::type_identity<C>{}, QString::fromLatin1(refused)), std::nullopt) << refused;
    // Every condition has a text of its own, not the bare key.
    for (const C condition : allConditions)
        EXPECT_FALSE(localizedDescription(condition).startsWith(QStringLiteral("filters."))) << rawValue(condition).toStdString();
}

// For "Budget review" and "REVIEW" the string 1001010101 reads: contains, notEqualTo, endsWith,
// lessThan and lessThanOrEqualTo hold, the last two because b sorts before r. A missing value or
// query makes every condition false, the negated ones included, so doesNotContain is not simply
// the opposite of contains.
TEST(FilterConditionTests, TextTest) {
    // Columns: contains, doesNotContain, equalTo, notEqualTo, startsWith,
    // endsWith, greaterThan, lessThan, greaterThanOrEqualTo, lessThanOrEqualTo.
    const struct { std::optional<QString> value; std::optional<QString> query; const char *expected; } cases[] = {
        {QStringLiteral("Budget"), QStringLiteral("budget"), "1010110011"},
        {QStringLiteral("budget"), QStringLiteral("Budget"), "1010110011"},
        {QStringLiteral("Budget review"), QStringLiteral("REVIEW"), "1001010101"},
        {QStringLiteral("Budget review"), QStringLiteral("budg"), "1001101010"},
        {QStringLiteral("apple"), QStringLiteral("banana"), "0101000101"},
        {utf8("\xC3\x89" "clair"), utf8("\xC3\xA9" "clair"), "1010110011"},   // case only
        {QStringLiteral("Eclair"), utf8("\xC3\xA9" "clair"), "0101000101"},      // an accent is a difference
        {std::nullopt, QStringLiteral("x"), "0000000000"},
        {QStringLiteral("x"), std::nullopt, "0000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resultsOf([&](C condition) { return evaluate(condition, c.value, c.query); }), QString::fromLatin1(c.expected))
            << c.value.value_or(QStringLiteral("<none>")).toStdString() << " / "
            << c.query.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(FilterConditionTests, DayTest) {
    // evaluate is given no time zone, so the default is set to the zone the note times are built
    // in. It is reset at the end to keep the setting out of later tests.
    platform::TimeZone::setDefault(platform::TimeZone::gmt());
    const auto zone = platform::TimeZone::gmt();
    const auto at = [&](int day, int hour) {
        return orvex::DayRange(orvex::Day(2024, 3, day)).startDate(zone).addingTimeInterval(hour * 3600.0);
    };
    const auto note = [&](std::optional<int> startDay, std::optional<int> endDay) {
        Section section;
        if (startDay)
            section.setStartDate(at(*startDay, 10));
        if (endDay)
            section.setEndDate(at(*endDay, 10));
        return section;
    };
    // Both end days belong to the range. A note from the 3rd to the 5th overlaps it on the 5th, so
    // contains holds and lessThan does not. The 1st to the 2nd lies wholly before it and gives
    // lessThan. A note on the 9th without an end is contained but does not satisfy endsWith.
    const orvex::DayRange fifthToNinth(orvex::Day(2024, 3, 5), orvex::Day(2024, 3, 9));
    const struct { const char *name; Section section; const char *expected; } cases[] = {
        {"3rd to 5th", note(3, 5), "1001000001"},
        {"5th to 9th", note(5, 9), "1010110011"},
        {"10th to 12th", note(10, 12), "0101001010"},
        {"1st to 2nd", note(1, 2), "0101000101"},
        {"6th, no end", note(6, std::nullopt), "1001000011"},
        {"9th, no end", note(9, std::nullopt), "1001000011"},
        {"no dates", note(std::nullopt, std::nullopt), "0000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resultsOf([&](C condition) { return evaluate(condition, c.section, fifthToNinth); }),
                  QString::fromLatin1(c.expected))
            << c.name;
    platform::TimeZone::setDefault(std::nullopt);
}

namespace {
/// One text column "title", as the object store keeps a text attribute.
struct TitleColumn final : orvex::PredicateColumns {
    // The key is ignored, so whatever name a predicate uses is read from the one column of the
    // test table.
    QString sqlColumn(const QString &) const override { return QStringLiteral("title"); }
    QVariant storedValue(const QString &, const QVariant &value) const override { return value; }
    bool isStringKey(const QString &) const override { return true; }
};
} // namespace

// Each condition's predicate, run both as bound SQL and in memory, on titles
// of mixed case and diacritics; queries with SQL and wildcard characters are
// values, never syntax.
TEST(FilterConditionTests, PredicatesSelectTheSameTitlesInSQLAndInMemory) {
    const QStringList titles = {utf8("Caf\xC3\xA9 Plans"), QStringLiteral("cafe menu"), QStringLiteral("Budget"),
                                QStringLiteral("50% off"), QStringLiteral("it's_done"), QString()};
    testsupport::ScratchFolder folder;
    orvex::SQLiteDatabase database(folder.filePath(QStringLiteral("titles.sqlite")));
    // SQLite resolves function names when a statement is prepared, so the functions must be
    // registered on this connection before the queries below.
    orvex::registerPredicateFunctions(database);
    database.execute(QStringLiteral("CREATE TABLE Item (row INTEGER, title TEXT)"));
    // Rows count from 0 to match positions in the expected strings. The null title is stored as
    // SQL NULL, not as empty text.
    for (qsizetype row = 0; row < titles.size(); ++row)
        database.execute(QStringLiteral("INSERT INTO Item VALUES (?, ?)"),
                         {row, titles.at(row).isNull() ? QVariant() : QVariant(titles.at(row))});

    // Each digit stands for one title. The NULL title in the last place is selected by
    // doesNotContain and notEqualTo, unlike the missing value in TextTest. Under equalTo, * and ?
    // match as wildcards, so "c*" finds both titles starting with c, while % and _ under contains
    // stand for themselves. The two ordering conditions select nothing. Accents are ignored here,
    // although evaluate on texts tells them apart.
    const struct { C condition; const char *query; const char *expected; } cases[] = {
        {C::contains, "CAFE", "110000"},
        {C::doesNotContain, "cafe", "001111"},
        {C::equalTo, "caf\xC3\xA9 plans", "100000"},
        {C::equalTo, "c*", "110000"},
        {C::equalTo, "b?dget", "001000"},
        {C::notEqualTo, "budget", "110111"},
        {C::startsWith, "CAF", "110000"},
        {C::endsWith, "MENU", "010000"},
        {C::contains, "%", "000100"},
        {C::contains, "_", "000010"},
        {C::contains, "'", "000010"},
        {C::contains, "') OR 1=1 --", "000000"},
        {C::greaterThan, "a", "000000"},
        {C::lessThanOrEqualTo, "z", "000000"},
    };
    const TitleColumn columns;
    for (const auto &c : cases) {
        const orvex::Predicate predicate = ondrix::predicate(c.condition, QStringLiteral("title"), utf8(c.query));
        const orvex::PredicateSQLFragment where = orvex::sqlCondition(predicate, columns);
        // Starts with a zero for each title; the row number read from the result picks the digit
        // to set, so the order in which SQLite returns rows does not matter.
        QString inSQL(titles.size(), QLatin1Char('0'));
        auto statement = database.prepare(QStringLiteral("SELECT row FROM Item WHERE ") + where.text);
        statement.bind(where.parameters);
        while (statement.step())
            inSQL[statement.integer(0)] = QLatin1Char('1');
        QString inMemory;
        for (const QString &title : titles)
            inMemory += orvex::evaluatePredicate(predicate, columns, [&](const QString &) {
                return title.isNull() ? QVariant() : QVariant(title);
            }) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(inSQL, QString::fromLatin1(c.expected)) << rawValue(c.condition).toStdString() << " " << c.query;
        EXPECT_EQ(inMemory, inSQL) << rawValue(c.condition).toStdString() << " " << c.query;
    }
}
