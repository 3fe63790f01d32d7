/*
 * Checks how predicates and sort descriptors become SQL text, and which property names are let
 * into it. Values are not written into the text: each becomes a `?` with an entry in the parameter
 * list. Names cannot be bound, so they are looked up in a `ManifestColumns` and written in quotes;
 * an unknown name throws. The names that `ManifestColumns` itself accepts are checked last, where
 * a bad one ends the process.
 */
#include <QDateTime>
#include <QTimeZone>
#include "LibraryManager/Manifest/ManifestColumns.h"
#include "LibraryManager/Manifest/ManifestKeyPropertyError.h"
#include "LibraryManager/Manifest/ManifestPredicate.h"
#include "LibraryManager/Manifest/ManifestSQL.h"
#include "LibraryManager/Manifest/ManifestSortDescriptor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"
#include "ManifestTestSupport.h"
#include "Support/TestSupport.h"

using ondrix::ManifestAttributeType;
using ondrix::ManifestColumns;
using ondrix::ManifestKeyPropertyError;
using ondrix::ManifestPredicate;

using manifesttests::s;

namespace {

// Has one column for each of five attribute types, so the cases can cover text, both integer
// widths, booleans and dates. The names are all lower case, which the "Store" case below relies
// on.
ManifestColumns columns() {
    return ManifestColumns({{s("store"), ManifestAttributeType::string},
                            {s("timestamp"), ManifestAttributeType::integer64},
                            {s("service"), ManifestAttributeType::integer16},
                            {s("deleted"), ManifestAttributeType::boolean},
                            {s("start"), ManifestAttributeType::date}});
}

} // namespace

TEST(ManifestSQLTests, PredicatesBecomeSQLWithEveryValueBound) {
    // Midnight UTC one day after the reference date, 1 January 2001, so it is bound as 24 * 60 *
    // 60 = 86400.0 seconds. A local time zone would shift that number.
    const QDateTime start(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc());
    const QVariant nil = orvex::nilPlaceholder();
    // Parameters are listed in the order of their question marks. Nil is never bound, because in
    // SQL `= NULL` and `IN (NULL)` are not true for any row: "one of A, nil, B" gives two marks
    // and a separate `IS NULL`. An order comparison against nil becomes "0" and matches nothing.
    // Empty groups take the neutral value, "1" for AND and "0" for OR. Booleans and integers are
    // bound as 64-bit integers, so `true` arrives as 1.
    const struct {
        const char *name;
        ManifestPredicate predicate;
        const char *sql;
        QVariantList parameters;
    } cases[] = {
        {"true", ManifestPredicate(), "1", {}},
        {"false", ManifestPredicate::withValue(false), "0", {}},
        {"equal", ManifestPredicate::equalTo(s("store"), s("it's")), "\"store\" = ?", {s("it's")}},
        {"equal nil", ManifestPredicate::equalTo(s("store"), nil), "\"store\" IS NULL", {}},
        {"is null", ManifestPredicate::isNull(s("timestamp")), "\"timestamp\" IS NULL", {}},
        {"order against nil", ManifestPredicate::lessThan(s("timestamp"), QVariant()), "0", {}},
        {"comparisons", ManifestPredicate::andPredicate({ManifestPredicate::greaterThan(s("timestamp"), 1),
                                                         ManifestPredicate::lessThanOrEqualTo(s("timestamp"), 2),
                                                         ManifestPredicate::greaterThanOrEqualTo(s("timestamp"), 3),
                                                         ManifestPredicate::lessThan(s("timestamp"), 4)}),
         "(\"timestamp\" > ? AND \"timestamp\" <= ? AND \"timestamp\" >= ? AND \"timestamp\" < ?)",
         {qint64(1), qint64(2), qint64(3), qint64(4)}},
        {"one of nothing", ManifestPredicate::oneOf(s("store"), {}), "0", {}},
        {"one of", ManifestPredicate::oneOf(s("store"), {s("A"), s("B")}), "\"store\" IN (?,?)", {s("A"), s("B")}},
        {"one of with nil", ManifestPredicate::oneOf(s("store"), {s("A"), nil, s("B")}),
         "(\"store\" IN (?,?) OR \"store\" IS NULL)", {s("A"), s("B")}},
        {"one of only nil", ManifestPredicate::oneOf(s("store"), {nil}), "\"store\" IS NULL", {}},
        {"AND of nothing", ManifestPredicate::andPredicate({}), "1", {}},
        {"OR of nothing", ManifestPredicate::orPredicate({}), "0", {}},
        {"nested", ManifestPredicate::andPredicate({ManifestPredicate::equalTo(s("deleted"), true),
                                                    ManifestPredicate::orPredicate({ManifestPredicate::equalTo(s("service"), 10),
                                                                                    ManifestPredicate::isNull(s("service"))})}),
         "(\"deleted\" = ? AND (\"service\" = ? OR \"service\" IS NULL))", {qint64(1), qint64(10)}},
        {"dates as seconds since the reference date", ManifestPredicate::greaterThan(s("start"), start),
         "\"start\" > ?", {86400.0}},
    };
    for (const auto &c : cases) {
        const ondrix::ManifestSQLFragment sql = ondrix::sqlCondition(c.predicate, columns());
        // The text is compared exactly, so the brackets count too: they keep an OR inside an AND
        // from being regrouped.
        EXPECT_EQ(sql.text, s(c.sql)) << c.name;
        EXPECT_TRUE(platform::valuesEqual(sql.parameters, c.parameters))
            << c.name << ": " << platform::valueDescription(sql.parameters).toStdString();
    }
}

TEST(ManifestSQLTests, SortDescriptorsBecomeOrderingTerms) {
    // No descriptors give an empty string, so the caller can tell that there is nothing to order
    // by.
    EXPECT_EQ(ondrix::sqlOrdering({}, columns()), QString());
    EXPECT_EQ(ondrix::sqlOrdering({{s("timestamp"), false}, {s("store"), true}}, columns()),
              s("\"timestamp\" DESC, \"store\" ASC"));
    // The name starts like the column "store", but the whole string has to match; its quote would
    // otherwise close the quoted name and let the rest run as SQL.
    EXPECT_THROW((void)ondrix::sqlOrdering({{s("store\" DESC; --"), true}}, columns()), ManifestKeyPropertyError);
}

TEST(ManifestSQLTests, NamesOutsideTheColumnsNeverBecomeSQL) {
    // "Store" is refused although SQLite itself ignores case in column names: the lookup is exact.
    // In the last case the OR is already true by its first part, yet the name in the second part
    // is still checked.
    const ManifestPredicate cases[] = {
        ManifestPredicate::equalTo(s("other"), 1),
        ManifestPredicate::isNull(s("store\" OR 1 --")),
        ManifestPredicate::oneOf(s("Store"), {}),   // even an empty one-of checks its name
        ManifestPredicate::orPredicate({ManifestPredicate::withValue(true), ManifestPredicate::lessThan(s("x"), 1)}),
    };
    for (const ManifestPredicate &predicate : cases)
        EXPECT_THROW((void)ondrix::sqlCondition(predicate, columns()), ManifestKeyPropertyError)
            << predicate.description().toStdString();
}

TEST(ManifestSQLTests, KeyPropertyNamesMustBePlainDistinctIdentifiers) {
    // The "threadsafe" style runs the test program afresh for each death check, instead of going
    // on in a forked copy that may lack the parent's other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // `message` is a pattern looked for in the error output of the dying process, so each case
    // must fail for its own reason. "AB" counts as a repeat of "ab", and "PropertyDictionary" as
    // the reserved "propertyDictionary", because SQLite would take them for the same column.
    const struct {
        const char *name;
        QList<ondrix::ManifestKeyProperty> keyProperties;
        const char *message;
    } cases[] = {
        {"space", {{s("a b"), ManifestAttributeType::string}}, "not a plain identifier"},
        {"quote", {{s("a\"b"), ManifestAttributeType::string}}, "not a plain identifier"},
        {"empty", {{QString(), ManifestAttributeType::string}}, "not a plain identifier"},
        {"leading digit", {{s("1a"), ManifestAttributeType::string}}, "not a plain identifier"},
        {"non-ASCII letter", {{s("ä"), ManifestAttributeType::string}}, "not a plain identifier"},
        {"reserved", {{s("PropertyDictionary"), ManifestAttributeType::string}}, "reserved"},
        {"twice, in other case", {{s("ab"), ManifestAttributeType::string}, {s("AB"), ManifestAttributeType::integer64}},
         "listed twice"},
    };
    // Key properties are part of the program's code, so a bad one ends the process here, while an
    // unknown name in a predicate throws an error that can be caught.
    for (const auto &c : cases)
        EXPECT_DEATH((void)ManifestColumns(c.keyProperties, {s("propertyDictionary")}), c.message) << c.name;
}
