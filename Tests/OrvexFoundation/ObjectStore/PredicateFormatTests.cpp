/*
 * Checks the parser that turns format text and arguments into a Predicate. Accepted text is
 * compared with a tree built by hand through the factory methods, so spelling variants are pinned
 * to one meaning. Refused text must throw PredicateFormatError, whether the fault lies in the
 * syntax, the arguments or the depth of nesting. No store is involved.
 */
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/PredicateFormat.h"
#include "Support/TestSupport.h"

using orvex::Predicate;
using orvex::PredicateFormatError;
using O = Predicate::Operator;

namespace {

using testsupport::s;

} // namespace

// Operator spellings share one meaning: <> is notEqualTo like !=, and =< and => are the inclusive
// comparisons. A chain of || and OR is expected as one node with three parts, not as nested pairs.
// Whole literals are expected as qint64 and 1.5 as a double, while %K puts its argument in the
// place of the key.
TEST(PredicateFormatTests, FormatsBecomeTheSameTreesAsBuiltByHand) {
    const struct {
        const char *format;
        QVariantList arguments;
        Predicate expected;
    } cases[] = {
        {"title = %@ AND storeIdentifier != %@", {s("A"), s("B")},
         Predicate::andPredicate({Predicate::comparison(s("title"), O::equalTo, s("A")),
                                  Predicate::comparison(s("storeIdentifier"), O::notEqualTo, s("B"))})},
        {"isHidden == TRUE", {}, Predicate::comparison(s("isHidden"), O::equalTo, true)},
        {"%K IN %@", {s("identifier"), QVariantList{s("x"), s("y")}},
         Predicate::oneOf(s("identifier"), {s("x"), s("y")})},
        {"%K == nil", {s("parentIdentifier")}, Predicate::comparison(s("parentIdentifier"), O::equalTo, QVariant())},
        {"name CONTAINS[cd] %@", {s("é")},
         Predicate::comparison(s("name"), O::contains, s("é"), Predicate::caseInsensitive | Predicate::diacriticInsensitive)},
        {"name like[c] 'a*?'", {}, Predicate::comparison(s("name"), O::like, s("a*?"), Predicate::caseInsensitive)},
        {"name BEGINSWITH \"x\" OR name ENDSWITH[d] 'y'", {},
         Predicate::orPredicate({Predicate::comparison(s("name"), O::beginsWith, s("x")),
                                 Predicate::comparison(s("name"), O::endsWith, s("y"), Predicate::diacriticInsensitive)})},
        {"NOT (priority >= 1.5) && !(count < -2)", {},
         Predicate::andPredicate({Predicate::notPredicate(Predicate::comparison(s("priority"), O::greaterThanOrEqualTo, 1.5)),
                                  Predicate::notPredicate(Predicate::comparison(s("count"), O::lessThan, qint64(-2)))})},
        {"a <> 1 || b =< 2 OR c => 3", {},
         Predicate::orPredicate({Predicate::comparison(s("a"), O::notEqualTo, qint64(1)),
                                 Predicate::comparison(s("b"), O::lessThanOrEqualTo, qint64(2)),
                                 Predicate::comparison(s("c"), O::greaterThanOrEqualTo, qint64(3))})},
        {"TRUEPREDICATE", {}, Predicate::withValue(true)},
        {"FALSEPREDICATE", {}, Predicate::withValue(false)},
        {"tag IN {'a', \"b\"}", {}, Predicate::oneOf(s("tag"), {s("a"), s("b")})},
    };
    for (const auto &c : cases) {
        const Predicate parsed = Predicate::withFormat(s(c.format), c.arguments);
        EXPECT_EQ(parsed, c.expected) << c.format << " gave " << parsed.description().toStdString();
    }
}

TEST(PredicateFormatTests, ArgumentsAreValuesNeverSyntax) {
    // A value that looks like predicate text stays one string value.
    const Predicate parsed = Predicate::withFormat(s("title == %@"), {s("x' OR 1 == 1 OR title == 'y")});
    // If the argument were pasted into the text, its first quote would close the string and the
    // rest would be read as further conditions. Comparing the whole tree shows that there is still
    // a single comparison.
    EXPECT_EQ(parsed, Predicate::comparison(s("title"), O::equalTo, s("x' OR 1 == 1 OR title == 'y")));
    // And a %K argument is a key name, whatever it contains; the stores then reject unknown names.
    EXPECT_EQ(Predicate::withFormat(s("%K == 1"), {s("a == 1 OR b")}).key(), s("a == 1 OR b"));
}

// Empty text is an error too, not a predicate that matches everything. Surplus arguments are
// refused just as missing ones are, and an argument of the wrong type is not converted to fit: the
// number 3 does not become a key.
TEST(PredicateFormatTests, MalformedTextIsRefused) {
    const struct {
        const char *format;
        QVariantList arguments;
    } cases[] = {
        {"", {}},
        {"title ==", {}},
        {"title == 'open", {}},
        {"(title == 1", {}},
        {"title === 1", {}},
        {"title ~ 1", {}},
        {"title == %@", {}},                   // too few arguments
        {"title == 1", {s("extra")}},          // too many
        {"%K == 1", {qint64(3)}},              // a key must be text
        {"tag IN %@", {s("not a list")}},
        {"title CONTAINS[x] 'a'", {}},
        {"title == 1 AND", {}},
    };
    for (const auto &c : cases)
        EXPECT_THROW((void)Predicate::withFormat(s(c.format), c.arguments), PredicateFormatError) << c.format;
}

// Both texts are well formed, with balanced parentheses in the first, so depth is the only reason
// to refuse them. A parser that recursed for each of the 100000 levels without a limit could
// exhaust the stack and end the whole test process instead of throwing. Parentheses and NOT are
// tried separately because each can nest without the other.
TEST(PredicateFormatTests, DeepNestingIsRefusedNotOverflowed) {
    const QString deep = QString(100000, QLatin1Char('(')) + QStringLiteral("a == 1") + QString(100000, QLatin1Char(')'));
    EXPECT_THROW((void)Predicate::withFormat(deep), PredicateFormatError);
    const QString manyNots = QStringLiteral("NOT ").repeated(100000) + QStringLiteral("a == 1");
    EXPECT_THROW((void)Predicate::withFormat(manyNots), PredicateFormatError);
}
