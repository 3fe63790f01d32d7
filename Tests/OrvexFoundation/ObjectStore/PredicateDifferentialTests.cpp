/*
 * Draws rows and predicates from a seeded generator and compares the sets of object IDs that each
 * way of answering selects. The first test commits rows straight to a store and checks SQL and the
 * in-memory evaluator separately against the oracle. The second goes through a context in which
 * some objects are saved and others pending, and checks the merged fetch. Both keep the generated
 * rows beside the stored ones, because the oracle judges only the generated form.
 */
#include <QRandomGenerator>
#include <algorithm>
#include <set>
#include "OrvexFoundation/ObjectStore/EntityColumns.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/PredicateSQL.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Support/TestSupport.h"
#include "ObjectStoreTestSupport.h"

// Random predicates over random rows, answered three ways: by SQLite through
// the SQL compiler, by the in-memory evaluator, and by the small oracle
// below, which knows only this test's tiny alphabet and shares no code with
// either back end.

using orvex::Predicate;
using O = Predicate::Operator;

namespace {

// One generated item as the oracle sees it. An empty optional stands for nil, and optionalValue
// turns it into an invalid QVariant on the way into the store.
struct Row {
    std::optional<QString> name;
    std::optional<qint64> count;
    std::optional<double> score;
};

// The alphabet: plain and accented a in both cases, b, and the characters
// that SQL's LIKE would treat as wildcards.
const QString alphabet = QStringLiteral("aA\u00e1\u00c1b%_");

// With both options, capital accented a first loses its accent and then its case, ending as plain
// a. With case folding alone it becomes the small accented a and stays different from a. Only
// letters of the alphabet above are known here, so a letter added there needs its folding added
// here.
QChar oracleFold(QChar c, int options) {
    if (options & Predicate::diacriticInsensitive) {
        if (c == QChar(0xe1))
            c = QLatin1Char('a');
        else if (c == QChar(0xc1))
            c = QLatin1Char('A');
    }
    if (options & Predicate::caseInsensitive) {
        if (c == QLatin1Char('A'))
            c = QLatin1Char('a');
        else if (c == QChar(0xc1))
            c = QChar(0xe1);
        else if (c == QLatin1Char('B'))
            c = QLatin1Char('b');
    }
    return c;
}

// Folds one character at a time, so the length never changes. It is applied to LIKE patterns as
// well, whose * and ? pass through untouched.
QString oracleFold(const QString &text, int options) {
    QString result;
    for (const QChar c : text)
        result.append(oracleFold(c, options));
    return result;
}

// A star either matches nothing and is dropped, or swallows one character and stays. For "ab"
// against "a*", the a is consumed, the star swallows b, and the empty rest matches once the star
// is dropped. The % and _ characters are ordinary here. The branching is affordable because
// generated texts have at most three characters.
bool oracleLike(QStringView subject, QStringView pattern) {
    if (pattern.isEmpty())
        return subject.isEmpty();
    if (pattern.front() == QLatin1Char('*'))
        return oracleLike(subject, pattern.mid(1)) || (!subject.isEmpty() && oracleLike(subject.mid(1), pattern));
    // Stars are dealt with above, so what is left of the pattern needs a character to match. This
    // must come before subject.front(), which requires a view that is not empty.
    if (subject.isEmpty())
        return false;
    if (pattern.front() == QLatin1Char('?') || pattern.front() == subject.front())
        return oracleLike(subject.mid(1), pattern.mid(1));
    return false;
}

// Counts are widened to double so that both columns compare as one type, which is exact for the
// small values generated. Every key other than "count" reads the score, so callers must sort out
// "name" first.
std::optional<double> number(const Row &row, const QString &key) {
    if (key == QLatin1String("count"))
        return row.count ? std::optional<double>(double(*row.count)) : std::nullopt;
    return row.score;
}

// Works in plain true and false, with no third state for nil. A comparison that fails because of
// nil is simply false, so NOT (count < 1) holds for a row without a count, whereas a bare NULL
// comparison in SQL would stay unknown under NOT and drop the row.
bool oracle(const Predicate &predicate, const Row &row) {
    switch (predicate.kind()) {
    case Predicate::Kind::constant: return predicate.matchesEveryObject();
    case Predicate::Kind::negation: return !oracle(predicate.subpredicates().front(), row);
    // An AND without parts falls through the loop and is true; an OR without parts is false. The
    // generator produces both.
    case Predicate::Kind::conjunction:
        for (const Predicate &p : predicate.subpredicates())
            if (!oracle(p, row))
                return false;
        return true;
    case Predicate::Kind::disjunction:
        for (const Predicate &p : predicate.subpredicates())
            if (oracle(p, row))
                return true;
        return false;
    // Membership is equality with each value in turn, without folding options. A nil in the list
    // therefore matches a row whose value is nil, and an empty list matches no row.
    case Predicate::Kind::oneOf:
        for (const QVariant &value : predicate.values()) {
            Predicate equal = Predicate::comparison(predicate.key(), O::equalTo, value);
            if (oracle(equal, row))
                return true;
        }
        return false;
    case Predicate::Kind::comparison: break;
    }
    const O op = predicate.comparisonOperator();
    const QVariant value = predicate.value();
    const bool isText = predicate.key() == QLatin1String("name");
    const bool rowNil = isText ? !row.name.has_value() : !number(row, predicate.key()).has_value();
    const bool valueNil = !value.isValid();
    // Nil equals only nil and differs from every real value. All other operators answer false as
    // soon as one side is nil, so even nil <= nil does not hold. Returning here also keeps the
    // dereferences below from touching an empty optional.
    if (rowNil || valueNil) {
        if (op == O::equalTo)
            return rowNil && valueNil;
        if (op == O::notEqualTo)
            return !(rowNil && valueNil);
        return false;
    }
    int order = 0;
    if (isText) {
        const QString a = oracleFold(*row.name, predicate.options());
        const QString b = oracleFold(value.toString(), predicate.options());
        // The text operators answer at once; the ordering ones only set order, which the last
        // switch reads.
        switch (op) {
        case O::contains: return a.contains(b);
        case O::beginsWith: return a.startsWith(b);
        case O::endsWith: return a.endsWith(b);
        case O::like: return oracleLike(a, b);
        default: order = a < b ? -1 : (a == b ? 0 : 1);   // the alphabet is all in the BMP
        }
    } else {
        const double a = *number(row, predicate.key());
        const double b = value.toDouble();
        order = a < b ? -1 : (a == b ? 0 : 1);
    }
    switch (op) {
    case O::equalTo: return order == 0;
    case O::notEqualTo: return order != 0;
    case O::lessThan: return order < 0;
    case O::lessThanOrEqualTo: return order <= 0;
    case O::greaterThan: return order > 0;
    case O::greaterThanOrEqualTo: return order >= 0;
    default: return false;
    }
}

// Source of all randomness in a test. In one build, the same seed repeats the same run, so a
// failing trial can be reached again. Each draw moves the sequence on, so adding or removing one
// changes every row and predicate after it.
class Generator {
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    // Gives 0 to n - 1, so below(6) != 0 is true five times in six.
    int below(int n) { return int(m_random.bounded(n)); }

    // Gives zero to three characters; the empty text is a real value, distinct from nil. With
    // wildcards allowed, each position is a star or question mark one time in four.
    QString text(bool withWildcards) {
        QString result;
        const int length = below(4);
        for (int index = 0; index < length; ++index) {
            if (withWildcards && below(4) == 0)
                result.append(below(2) ? QLatin1Char('*') : QLatin1Char('?'));
            else
                result.append(alphabet.at(below(int(alphabet.size()))));
        }
        return result;
    }

    // Each field is nil one time in six. Counts run from -3 to 3 and scores from -2 to 2 in
    // halves, a range narrow enough for equal values to be common. Halves are exact in binary, so
    // the oracle can compare them with ==.
    Row row() {
        Row row;
        if (below(6) != 0)
            row.name = text(false);
        if (below(6) != 0)
            row.count = below(7) - 3;
        if (below(6) != 0)
            row.score = (below(9) - 4) * 0.5;
        return row;
    }

    // The type is drawn without regard to the key, so a count also meets values such as 1.5 and a
    // score meets integers.
    QVariant numberValue() {
        if (below(8) == 0)
            return QVariant();
        return below(2) ? QVariant(qint64(below(7) - 3)) : QVariant((below(9) - 4) * 0.5);
    }

    Predicate leaf() {
        switch (below(5)) {
        case 0:
        case 1: {
            // The cast needs the ten operators numbered from 0. Only a LIKE pattern gets
            // wildcards; one value in ten is nil.
            const O op = O(below(10));
            const QVariant value = below(10) == 0 ? QVariant() : QVariant(text(op == O::like));
            return Predicate::comparison(QStringLiteral("name"), op, value, below(4));
        }
        // Number keys draw from the first six operators only, which is meant to leave out the text
        // ones; the oracle has no answer but false for those on a number.
        case 2: return Predicate::comparison(below(2) ? QStringLiteral("count") : QStringLiteral("score"), O(below(6)), numberValue());
        case 3: {
            QVariantList values;
            const int size = below(12) == 0 ? 300 : below(4);   // sometimes beyond the bound-parameter list
            for (int index = 0; index < size; ++index)
                values.append(below(10) == 0 ? QVariant() : QVariant(text(false)));
            return Predicate::oneOf(QStringLiteral("name"), values);
        }
        default: {
            QVariantList values;
            const int size = below(12) == 0 ? 300 : below(4);
            // With only 7 integers, 9 halves and nil to draw from, a list of 300 is bound to hold
            // duplicates.
            for (int index = 0; index < size; ++index)
                values.append(numberValue());
            return Predicate::oneOf(below(2) ? QStringLiteral("count") : QStringLiteral("score"), values);
        }
        }
    }

    // Every level passes on depth - 1, and depth 0 yields a leaf, so the recursion ends. A leaf
    // also comes early one time in three, which mixes shallow and deep trees.
    Predicate predicate(int depth) {
        if (depth == 0 || below(3) == 0)
            return leaf();
        switch (below(3)) {
        case 0: return Predicate::notPredicate(predicate(depth - 1));
        default: {
            QList<Predicate> parts;
            // Zero parts are allowed on purpose of coverage: empty AND and OR nodes reach every
            // back end.
            const int count = below(4);
            for (int index = 0; index < count; ++index)
                parts.append(predicate(depth - 1));
            return below(2) ? Predicate::andPredicate(parts) : Predicate::orPredicate(parts);
        }
        }
    }

private:
    QRandomGenerator m_random;
};

// Tests whether the optional holds something, not what it holds, so 0 and the empty text stay
// values and do not turn into nil.
QVariant optionalValue(const auto &value) { return value ? QVariant(*value) : QVariant(); }

} // namespace

// Generated and stored rows are paired by position: the oracle judges rows[index] and records the
// ID of storedRows[index]. That holds only while an unsorted fetch returns rows in the order they
// were inserted.
TEST(PredicateDifferentialTests, SQLAndMemoryAndOracleAgreeOnRandomPredicates) {
    auto store = std::make_shared<orvex::PersistentStore>(objectstoretest::itemModel(), QString());
    const orvex::EntityDescription &entity = *store->model().entity(QStringLiteral("Item"));
    const orvex::EntityColumns columns(entity);
    Generator generate(20261214);

    std::vector<Row> rows;
    std::vector<orvex::PersistentStore::Change> changes;
    for (int index = 0; index < 80; ++index) {
        rows.push_back(generate.row());
        // One slot per attribute, in the order of itemModel. Slots 3 to 5 stay invalid, meaning
        // nil, while slot 6 is the mandatory tag and has to be filled.
        std::vector<QVariant> stored(size_t(entity.attributes().size()));
        stored[0] = optionalValue(rows.back().name);
        stored[1] = optionalValue(rows.back().count);
        stored[2] = optionalValue(rows.back().score);
        stored[6] = QStringLiteral("t");
        changes.push_back({orvex::PersistentStore::Change::Kind::insert, &entity, store->newObjectID(entity), stored});
    }
    store->commit(changes);
    // Read back from the store, so that the in-memory evaluator works on values as the store
    // returns them, not as they were generated.
    const std::vector<orvex::PersistentStore::Row> storedRows = store->fetchRows(entity, nullptr, {}, 0);
    ASSERT_EQ(storedRows.size(), rows.size());

    for (int trial = 0; trial < 1500; ++trial) {
        const Predicate predicate = generate.predicate(3);
        std::set<qint64> bySQL;
        for (const auto &row : store->fetchRows(entity, &predicate, {}, 0))
            bySQL.insert(row.objectID);
        std::set<qint64> inMemory;
        std::set<qint64> byOracle;
        for (size_t index = 0; index < rows.size(); ++index) {
            const auto &stored = storedRows[index].values;
            if (orvex::evaluatePredicate(predicate, columns,
                                         [&](const QString &key) { return stored[size_t(entity.indexOf(key))]; }))
                inMemory.insert(storedRows[index].objectID);
            if (oracle(predicate, rows[index]))
                byOracle.insert(storedRows[index].objectID);
        }
        // Each back end is compared with the oracle by itself, so the message tells which one
        // differs. The assertion ends the test at the first mismatch and prints its predicate.
        ASSERT_EQ(bySQL, byOracle) << "SQL differs from the oracle for " << predicate.description().toStdString();
        ASSERT_EQ(inMemory, byOracle) << "memory differs from the oracle for " << predicate.description().toStdString();
    }
}

TEST(PredicateDifferentialTests, FetchesOverPendingChangesAgreeWithTheOracle) {
    // Half of the rows saved, half still pending in the context: the fetch
    // then answers from SQL and from memory at once.
    auto store = std::make_shared<orvex::PersistentStore>(objectstoretest::itemModel(), QString());
    auto context = orvex::ManagedObjectContext::create(orvex::ManagedObjectContext::ConcurrencyType::mainQueue, store);
    Generator generate(7);
    std::vector<Row> rows;
    // Ties each object to its generated row by ID, so this test does not depend on the order of a
    // fetch.
    QHash<qint64, size_t> rowOfObject;
    for (int index = 0; index < 60; ++index) {
        // Runs before the 31st insertion: rows 0 to 29 are saved, rows 30 to 59 stay pending.
        if (index == 30)
            context->save();
        rows.push_back(generate.row());
        auto object = context->insertNewObject(QStringLiteral("Item"));
        object->setValue(optionalValue(rows.back().name), QStringLiteral("name"));
        object->setValue(optionalValue(rows.back().count), QStringLiteral("count"));
        object->setValue(optionalValue(rows.back().score), QStringLiteral("score"));
        object->setValue(QStringLiteral("t"), QStringLiteral("tag"));
        // The ID is noted before the object is saved, so the map relies on a save leaving it
        // unchanged.
        rowOfObject.insert(object->objectID(), size_t(index));
    }
    for (int trial = 0; trial < 300; ++trial) {
        orvex::FetchRequest request{QStringLiteral("Item"), generate.predicate(3), {}, 0, {}, {}, {}, false, true};
        std::set<qint64> fetched;
        for (const auto &object : context->fetch(request))
            fetched.insert(object->objectID());
        std::set<qint64> expected;
        for (auto it = rowOfObject.cbegin(); it != rowOfObject.cend(); ++it) {
            if (oracle(*request.predicate, rows[it.value()]))
                expected.insert(it.key());
        }
        ASSERT_EQ(fetched, expected) << request.predicate->description().toStdString();
    }
}
