/*
 * Exercises a managed object context against a real SQLite file in a temporary folder. Objects are
 * inserted through the fixture's helpers, left pending or saved, and then read back with predicate
 * fetches whose results are compared as lists of names. Many tests run the same check over saved
 * rows and over pending objects, because SQL answers one and in-memory evaluation the other, and
 * the two must agree. Reopening the store drops whatever was not saved, so what is read afterwards
 * has come from the file. Child contexts, notifications, validation, migration and page layout are
 * checked on the same fixture.
 */
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <optional>
#include <atomic>
#include <thread>
#include "ObjectStoreTestSupport.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "OrvexFoundation/ObjectStore/PredicateFormat.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using orvex::FetchRequest;
using orvex::ManagedObject;
using orvex::ManagedObjectContext;
using orvex::ObjectStoreError;
using orvex::PersistentStore;
using orvex::Predicate;
using Concurrency = ManagedObjectContext::ConcurrencyType;

namespace {

using testsupport::s;

class ManagedObjectContextTests : public ::testing::Test {
protected:
    // A failed assertion returns from SetUp at once, so no store is opened on a folder that could
    // not be created.
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        open();
    }

    // Also serves as a reopen in the middle of a test: pending changes go with the old context,
    // and the file stays. The context is released before its store, and both before the new store
    // is built on the same path. The arguments choose the model, which lets a test open an
    // existing file with a later version.
    void open(int version = 1, bool withExtra = false) {
        context.reset();
        store.reset();
        store = std::make_shared<PersistentStore>(objectstoretest::itemModel(version, withExtra), path());
        context = ManagedObjectContext::create(Concurrency::mainQueue, store);
    }

    QString path() const { return m_folder.filePath(QStringLiteral("store.db")); }

    // Leaves the object pending; saving is up to the caller. A null name becomes an invalid
    // variant, so it is stored as nil and not as empty text, and an omitted count is nil too. The
    // tag is filled in because the model makes it mandatory and a save would otherwise fail
    // validation.
    std::shared_ptr<ManagedObject> item(const QString &name, const QVariant &count = {},
                                        const std::shared_ptr<ManagedObjectContext> &in = nullptr) {
        auto object = (in ? in : context)->insertNewObject(s("Item"));
        object->setValue(name.isNull() ? QVariant() : QVariant(name), s("name"));
        object->setValue(count, s("count"));
        object->setValue(s("t"), s("tag"));
        return object;
    }

    // Fetches through the given context, or the fixture's when none is given. The default sort by
    // name makes the expected lists predictable, with nil first, and a limit of 0 returns all
    // matches. An object without a name shows up as "<nil>", so it can be told from one with an
    // empty name.
    QStringList names(const QString &format, const QVariantList &arguments = {},
                      const std::shared_ptr<ManagedObjectContext> &in = nullptr,
                      QList<orvex::SortDescriptor> sort = {{s("name"), true}}, qsizetype limit = 0) {
        FetchRequest request{s("Item"), Predicate::withFormat(format, arguments), sort, limit, {}, {}, {}, false, true};
        QStringList result;
        for (const auto &object : (in ? in : context)->fetch(request))
            result.append(object->value(s("name")).isValid() ? object->value(s("name")).toString() : s("<nil>"));
        return result;
    }

    // Declared first and so destroyed last: the context and then the store are released before the
    // folder is removed from under them.
    QTemporaryDir m_folder;
    std::shared_ptr<PersistentStore> store;
    std::shared_ptr<ManagedObjectContext> context;
};

} // namespace

TEST_F(ManagedObjectContextTests, PendingInsertsUpdatesAndDeletesAreSeenByFetches) {
    item(s("saved"), 1);
    auto doomed = item(s("doomed"), 2);
    auto changed = item(s("changed"), 3);
    context->save();
    // From here on everything is pending: one insertion, one update from 3 to 40 and one deletion.
    // The file still holds the three saved rows unchanged, so a fetch that asked only SQL would
    // get all of the checks below wrong.
    item(s("pending"), 4);
    changed->setValue(qint64(40), s("count"));
    context->deleteObject(doomed);

    EXPECT_EQ(names(s("TRUEPREDICATE")), QStringList({s("changed"), s("pending"), s("saved")}));
    EXPECT_EQ(names(s("count >= 4")), QStringList({s("changed"), s("pending")}));   // the pending value counts, not the stored 3
    // Dictionary fetches must merge pending changes as well. Sorted by count descending, "changed"
    // with 40 comes before "pending" with 4; "saved" has 1 and fails the predicate, and "doomed"
    // is gone.
    FetchRequest dictionaries{s("Item"), Predicate::withFormat(s("count > 3")), {{s("count"), false}}, 0,
                              FetchRequest::ResultType::dictionaries, {s("name"), s("count")}, {}, false, true};
    const QList<QVariantMap> rows = context->fetchDictionaries(dictionaries);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(s("name")).toString(), s("changed"));
    EXPECT_EQ(rows[1].value(s("name")).toString(), s("pending"));
}

TEST_F(ManagedObjectContextTests, NilAndNotEqualMeanTheSameInSQLAndOverPendingObjects) {
    // The first pass saves the objects and is answered from the file; the second leaves them
    // pending. One table of expected results serves both.
    for (const bool saved : {true, false}) {
        context.reset();
        store.reset();
        // The context and store are released first, so the fixture no longer has the file open
        // when it is removed and the next pass starts empty.
        QFile::remove(path());
        open();
        item(s("a"), 1);
        item(QString(), 2);
        item(s("b"), QVariant());
        if (saved)
            context->save();
        // The rows are a/1, nil/2 and b/nil. For "count != 1" that leaves the nil name with 2 and
        // "b" with no count, while "count < 5" drops "b". Plain SQL would yield NULL for a
        // comparison with a missing value and lose those rows under != and NOT.
        const struct {
            const char *format;
            QStringList expected;
        } cases[] = {
            {"name != 'a'", {s("<nil>"), s("b")}},   // no value differs from every value
            {"name == nil", {s("<nil>")}},
            {"name != nil", {s("a"), s("b")}},
            {"count != 1", {s("<nil>"), s("b")}},
            {"count < 5", {s("<nil>"), s("a")}},      // nothing orders against no value
            {"NOT (name == 'a')", {s("<nil>"), s("b")}},
            {"NOT (name CONTAINS 'a')", {s("<nil>"), s("b")}},
            {"name > nil", {}},
        };
        for (const auto &c : cases)
            EXPECT_EQ(names(s(c.format)), c.expected) << c.format << (saved ? " (saved)" : " (pending)");
    }
}

TEST_F(ManagedObjectContextTests, CaseDiacriticAndWildcardMatchingTreatsSQLWildcardsAsText) {
    // The last name is full-width "caf" followed by a plain e and a combining accent, so it shares
    // no code unit with an ordinary "CAFÉ" and matches only after folding.
    for (const char *name : {"Crème Brûlée", "creme brulee", "100% sure", "100 percent", "snake_case", "snakeXcase", "ß",
                             "\uFF43\uFF41\uFF46e\u0301"})
        item(s(name));
    context->save();
    // In LIKE patterns the wildcards are * and ?, while % and _ stand for themselves. So "100%*"
    // takes "100% sure" but not "100 percent", and "snake_case" does not take "snakeXcase", which
    // "SNAKE?CASE" with [c] does. With [c] alone accents still count, so "brûlée" misses "creme
    // brulee".
    const struct {
        const char *format;
        QVariantList arguments;
        QStringList expected;
    } cases[] = {
        {"name CONTAINS[cd] %@", {s("BRÛLÉE")}, {s("Crème Brûlée"), s("creme brulee")}},
        {"name CONTAINS[c] %@", {s("brûlée")}, {s("Crème Brûlée")}},
        {"name ==[cd] %@", {s("CREME BRULEE")}, {s("Crème Brûlée"), s("creme brulee")}},
        {"name CONTAINS %@", {s("%")}, {s("100% sure")}},
        {"name LIKE %@", {s("100%*")}, {s("100% sure")}},
        {"name LIKE %@", {s("snake_case")}, {s("snake_case")}},
        {"name LIKE[c] %@", {s("SNAKE?CASE")}, {s("snakeXcase"), s("snake_case")}},
        {"name BEGINSWITH[cd] %@", {s("crem")}, {s("Crème Brûlée"), s("creme brulee")}},
        {"name ENDSWITH %@", {s("sure")}, {s("100% sure")}},
        {"name ==[c] %@", {s("SS")}, {s("ß")}},   // full case folding
        // The rule every search uses: full width and decomposed accents too.
        {"name ==[cd] %@", {s("CAFÉ")}, {s("\uFF43\uFF41\uFF46e\u0301")}},
    };
    // Only the set of matches matters here, so both sides are sorted the same way before they are
    // compared.
    for (const auto &c : cases) {
        QStringList got = names(s(c.format), c.arguments);
        QStringList expected = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.format << " " << c.arguments.front().toString().toStdString();
    }
}

TEST_F(ManagedObjectContextTests, InListsOfFortyThousandValuesWork) {
    QVariantList identifiers;
    // The whole list is later wrapped in one variant, so it fills a single %@ instead of being
    // spread over 40000 arguments.
    for (int index = 0; index < 40000; ++index)
        identifiers.append(QStringLiteral("id-%1").arg(index));
    // Saves id-0, id-800 and so on up to id-39200, all of them in the list.
    for (int index = 0; index < 50; ++index)
        item(QStringLiteral("id-%1").arg(index * 800));
    item(s("other"));
    context->save();
    item(s("id-39999"));   // pending too
    // 50 saved rows plus the pending id-39999, which is no multiple of 800 and so repeats none of
    // them. The negated form must leave just "other", the one name outside the list.
    EXPECT_EQ(names(s("name IN %@"), {QVariant(identifiers)}).size(), 51);
    EXPECT_EQ(names(s("NOT (name IN %@)"), {QVariant(identifiers)}), QStringList{s("other")});
}

// A long list travels as JSON text: texts that JSON escapes must still
// match themselves, and only themselves.
TEST_F(ManagedObjectContextTests, LongInListsMatchTextsThatJSONEscapes) {
    // Quotes, a backslash, control characters, an accent, a character beyond the 16-bit range and
    // DEL, next to plain text as a control.
    const QStringList special{s("say \"hi\""), s("back\\slash"), s("line\nbreak"), s("tab\there"), QString(QChar(1)) + s("low"),
                              s("caf\u00e9"), s("smile \U0001F600"), s("ABC-123"), s("del\x7f")};
    QVariantList list;
    for (const QString &name : special) {
        item(name);
        list.append(name);
    }
    // The loop watches the list's size and not the index: nine special texts are padded with pad-0
    // to pad-291, which makes 301 entries and keeps the list long. The padding is not inserted as
    // objects, so it adds no matches.
    for (int index = 0; list.size() <= 300; ++index)
        list.append(QStringLiteral("pad-%1").arg(index));
    // Near misses: a text one escape away from a listed one.
    item(s("say \\\"hi\\\""));
    // These near misses hold literal backslashes, as the JSON spelling of the listed texts would.
    // They would match if a listed text were compared in its escaped form.
    item(s("back\\\\slash"));
    item(s("line\\nbreak"));
    context->save();
    QStringList expected = special;
    expected.sort();
    // The first pass has saved rows only. The second adds a pending "pad-7", which is in the
    // padding and so must join the matches.
    for (const bool pending : {false, true}) {
        if (pending)
            item(s("pad-7"));
        // An empty sort is passed and the result sorted here, so both lists are ordered by the
        // same QString comparison.
        QStringList got = names(s("name IN %@"), {QVariant(list)}, nullptr, {});
        got.sort();
        QStringList wanted = expected;
        if (pending) {
            wanted.append(s("pad-7"));
            wanted.sort();
        }
        EXPECT_EQ(got, wanted) << pending;
    }
}

TEST_F(ManagedObjectContextTests, InListsMatchNumbersByValueAlikeInSQLAndOverPendingObjects) {
    for (const bool saved : {true, false}) {
        context.reset();
        store.reset();
        QFile::remove(path());
        open();
        const struct {
            const char *name;
            QVariant count;
            QVariant score;
        } items[] = {{"one", qint64(1), 0.0}, {"two", qint64(2), 2.5}, {"three", qint64(3), 3.0}, {"none", {}, {}}};
        // The helper returns the object, which allows the score to be set in the same statement;
        // "none" keeps nil for both count and score.
        for (const auto &entry : items)
            item(s(entry.name), entry.count)->setValue(entry.score, s("score"));
        if (saved)
            context->save();
        // Numbers match by value across kinds, without rounding: 3.0 finds the count 3, but 1.5
        // does not find 1. Text in a list matches whole and with its case, so "ONE" and "thre"
        // find nothing. Under NOT, the object without a count passes, since it is not in the list.
        const struct {
            const char *format;
            QVariantList list;
            QStringList expected;
        } cases[] = {
            {"count IN %@", {qint64(1), 3.0}, {s("one"), s("three")}},    // an integer equals the same double
            {"count IN %@", {1.5, qint64(9)}, {}},
            {"score IN %@", {qint64(3), 2.5}, {s("three"), s("two")}},
            {"score IN %@", {-0.0}, {s("one")}},                          // -0 and 0 are one number
            {"count IN %@", {QVariant(), qint64(2)}, {s("none"), s("two")}},   // nil in the list matches no value
            {"NOT (count IN %@)", {qint64(2)}, {s("none"), s("one"), s("three")}},
            {"name IN %@", {s("one"), s("ONE"), s("thre")}, {s("one")}},
        };
        for (const auto &c : cases)
            EXPECT_EQ(names(s(c.format), {QVariant(c.list)}), c.expected)
                << c.format << ' ' << platform::valueDescription(c.list).toStdString() << (saved ? " (saved)" : " (pending)");
    }
}

TEST_F(ManagedObjectContextTests, AChildsPendingChangesWinOverItsParentsInFetches) {
    auto moved = item(s("moved"), 5);
    auto doomed = item(s("doomed"), 6);
    item(s("stays"), 7);
    context->save();
    // The count of "moved" now has three values: 5 in the file, 50 pending in the parent and, from
    // the lines below, 1 pending in the child. Each context has to answer with the nearest one.
    moved->setValue(qint64(50), s("count"));   // pending in the parent only
    item(s("parentNew"), 8);
    auto child = ManagedObjectContext::createChild(Concurrency::mainQueue, context);
    // The child has its own object for the same identifier, so this change does not reach the
    // parent's object until the child saves.
    child->existingObject(s("Item"), moved->objectID())->setValue(qint64(1), s("count"));
    child->deleteObject(child->existingObject(s("Item"), doomed->objectID()));
    item(s("childNew"), 9, child);

    // "moved" is missing because its count is 1 here, though both the parent and the file would
    // match it. "stays" comes from the file and "parentNew" from the parent's pending insertions.
    EXPECT_EQ(names(s("count >= 5"), {}, child), QStringList({s("childNew"), s("parentNew"), s("stays")}));
    EXPECT_EQ(names(s("count < 5"), {}, child), QStringList({s("moved")}));
    // The parent sees nothing of the child's unsaved work: "moved" is still 50, "doomed" is still
    // there and "childNew" is unknown.
    EXPECT_EQ(names(s("count >= 5"), {}), QStringList({s("doomed"), s("moved"), s("parentNew"), s("stays")}));
    // The 1 matches the child's value for "moved". The 6 would match "doomed", which the child has
    // deleted, so one row remains.
    FetchRequest dictionaries{s("Item"), Predicate::withFormat(s("count IN %@"), {QVariant(QVariantList{qint64(1), qint64(6)})}),
                              {}, 0, FetchRequest::ResultType::dictionaries, {s("name")}, {}, false, true};
    const QList<QVariantMap> rows = child->fetchDictionaries(dictionaries);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("name")).toString(), s("moved"));
}

TEST_F(ManagedObjectContextTests, ObjectsBecomeUpdatedOnlyWhenAValueReallyChanges) {
    auto object = item(s("a"), 1);
    object->setValue(QVariantMap{{s("k"), 1}}, s("payload"));
    context->save();
    EXPECT_FALSE(context->hasChanges());
    // Setting a value that is already there must not mark the object, whether it is text, a number
    // of another integer width or a nested map with equal contents.
    object->setValue(s("a"), s("name"));
    object->setValue(1, s("count"));                                // an int equal to the stored 64-bit 1
    object->setValue(QVariantMap{{s("k"), 1}}, s("payload"));
    EXPECT_FALSE(context->hasChanges());
    object->setValue(s("b"), s("name"));
    EXPECT_TRUE(object->isUpdated());
    // The committed value stays at the last saved one while a change is pending, and moves on to
    // "b" with the next save.
    EXPECT_EQ(object->committedValue(s("name")).toString(), s("a"));
    EXPECT_EQ(object->committedValues().value(s("count")).toLongLong(), 1);
    context->save();
    EXPECT_EQ(object->committedValue(s("name")).toString(), s("b"));
}

TEST_F(ManagedObjectContextTests, ValuesSurviveTheFileWithTheirKinds) {
    // The 250 milliseconds are there to show that fractions of a second are kept.
    const QDateTime when(QDate(2024, 3, 1), QTime(12, 30, 15, 250), QTimeZone::utc());
    // The byte array is given its length because it begins with a zero byte, which would otherwise
    // end the text at once. The float has to come back as a float and not widened to a double.
    const QVariantMap payload{{s("float"), 1.5f}, {s("double"), 0.1}, {s("data"), QByteArray("\0x", 2)}};
    // 2 to the power of 40 does not fit in 32 bits, so a narrowing anywhere on the way to the file
    // or back would show.
    auto object = item(s("a"), qint64(1) << 40);
    object->setValue(true, s("flag"));
    object->setValue(when, s("when"));
    object->setValue(payload, s("payload"));
    object->setValue(2.25, s("score"));
    context->save();
    // Without a new store and context the fetch could hand back the values still held in memory.
    open();
    const auto fetched = context->fetch(FetchRequest{s("Item"), std::nullopt, {}, 0, {}, {}, {}, false, true});
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched[0]->value(s("count")).toLongLong(), qint64(1) << 40);
    EXPECT_EQ(fetched[0]->value(s("flag")).typeId(), QMetaType::Bool);
    EXPECT_EQ(fetched[0]->value(s("when")).toDateTime(), when);
    EXPECT_TRUE(platform::valuesEqual(fetched[0]->value(s("payload")), payload));
    EXPECT_EQ(fetched[0]->value(s("payload")).toMap().value(s("float")).typeId(), QMetaType::Float);
}

TEST_F(ManagedObjectContextTests, SortsPutNilFirstOrderTextByCodePointAndBreakTiesByInsertion) {
    // In UTF-16 the emoji starts with the surrogate D83D, which is below FF21. Comparing code
    // units would put it before Ａ; comparing code points puts it after.
    for (const char *name : {"b", "B", "\xf0\x9f\x98\x80", "\xef\xbc\xa1", "a"})   // 😀 (U+1F600) after Ａ (U+FF21)
        item(s(name));
    item(QString());
    context->save();
    item(s("a"), 2);   // pending, ties with the saved "a"
    const QStringList expected{s("<nil>"), s("B"), s("a"), s("a"), s("b"), s("\xef\xbc\xa1"), s("\xf0\x9f\x98\x80")};
    EXPECT_EQ(names(s("TRUEPREDICATE")), expected);
    // The limit applies after sorting the saved and pending objects together, so the two highest
    // names are returned and not the first two rows stored.
    EXPECT_EQ(names(s("TRUEPREDICATE"), {}, nullptr, {{s("name"), false}}, 2),
              QStringList({s("\xf0\x9f\x98\x80"), s("\xef\xbc\xa1")}));
    context->save();
    EXPECT_EQ(names(s("TRUEPREDICATE")), expected);   // the same order from SQL alone
}

TEST_F(ManagedObjectContextTests, DistinctAndGroupedDictionaryFetchesDropRepeats) {
    for (const char *name : {"x", "y", "x"})
        item(s(name));
    context->save();
    // "y" now exists once in the file and once pending, so repeats have to be dropped across both
    // sources and not just within the SQL result. Five objects, x, y, x, y and z, give three rows.
    item(s("y"));
    item(s("z"));
    FetchRequest request{s("Item"), std::nullopt, {{s("name"), true}}, 0, FetchRequest::ResultType::dictionaries,
                         {s("name")}, {s("name")}, false, true};
    const QList<QVariantMap> rows = context->fetchDictionaries(request);
    QStringList values;
    for (const QVariantMap &row : rows)
        values.append(row.value(s("name")).toString());
    EXPECT_EQ(values, QStringList({s("x"), s("y"), s("z")}));
}

TEST_F(ManagedObjectContextTests, AChildPushesIntoItsParentWhichThenSaves) {
    auto kept = item(s("kept"));
    auto removed = item(s("removed"));
    context->save();
    auto child = ManagedObjectContext::createChild(Concurrency::privateQueue, context);
    // Written by the worker and read by the main thread while it serves its queue, hence atomic.
    std::atomic<bool> done = false;
    // The child's save needs the main queue for the parent's side of the push. It therefore runs
    // on another thread, which leaves the main thread free to serve that queue.
    std::thread worker([&] {
        child->performAndWait([&] {
            item(s("new"), 1, child);
            auto inChild = child->existingObject(s("Item"), kept->objectID());
            inChild->setValue(s("renamed"), s("name"));
            child->deleteObject(child->existingObject(s("Item"), removed->objectID()));
            child->performAndWait([&] { child->save(); });   // re-entrant on its own queue
        });
        done = true;
    });
    // The push waits for the main queue, so the main thread keeps serving it.
    ASSERT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return done.load(); }));
    // Joining is right only once the flag is set: a join before that would block the main thread
    // while the worker waits for it.
    worker.join();
    // The child's save ends in the parent and not in the file. The parent's existing objects take
    // on the new name and the deletion, and the parent has to save before reopening shows them.
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(kept->value(s("name")).toString(), s("renamed"));
    EXPECT_TRUE(removed->isDeleted());
    EXPECT_EQ(names(s("TRUEPREDICATE")), QStringList({s("new"), s("renamed")}));
    context->save();
    open();
    EXPECT_EQ(names(s("TRUEPREDICATE")), QStringList({s("new"), s("renamed")}));
}

TEST_F(ManagedObjectContextTests, ValidationNamesEveryOffendingObjectAndKeepsTheChangesPending) {
    item(s("fine"));
    std::vector<std::shared_ptr<ManagedObject>> broken;
    for (int index = 0; index < 3; ++index) {
        broken.push_back(context->insertNewObject(s("Item")));   // no mandatory "tag"
    }
    try {
        // The save must throw. If it returns, FAIL ends the test there, so the later checks never
        // run on a context that was saved by mistake.
        context->save();
        FAIL() << "saved invalid objects";
    } catch (const ObjectStoreError &error) {
        EXPECT_EQ(error.code(), 1560);
        // Checked with an assertion because the loop below indexes the list. The errors are
        // expected in the order in which the objects were inserted.
        ASSERT_EQ(error.detailedErrors().size(), 3);
        for (int index = 0; index < 3; ++index) {
            EXPECT_EQ(error.detailedErrors()[index]->code(), 1570);
            EXPECT_EQ(error.detailedErrors()[index]->validationObject(), broken[size_t(index)]);
            EXPECT_EQ(error.detailedErrors()[index]->validationKey(), s("tag"));
        }
    }
    // The failed save leaves all four insertions pending, including the valid one, so the caller
    // can mend or delete the broken objects and save again.
    EXPECT_EQ(context->insertedObjects().size(), 4);
    context->deleteObject(broken[0]);
    try {
        context->save();
        FAIL() << "saved invalid objects";
    } catch (const ObjectStoreError &error) {
        EXPECT_EQ(error.code(), 1560);
        EXPECT_EQ(error.detailedErrors().size(), 2);
    }
    context->deleteObject(broken[1]);
    try {
        context->save();
        FAIL() << "saved an invalid object";
    } catch (const ObjectStoreError &error) {
        // With a single offender left, its own error is thrown directly; the 1560 that carries a
        // list of details is used when there are several.
        EXPECT_EQ(error.code(), 1570);
        EXPECT_EQ(error.validationObject(), broken[2]);
    }
    context->deleteObject(broken[2]);
    context->save();
    EXPECT_EQ(names(s("TRUEPREDICATE")), QStringList{s("fine")});
}

TEST_F(ManagedObjectContextTests, SaveNotificationsComeInOrderWithTheContextAsObject) {
    // The first observer counts the insertions still pending and sees 2. The second takes its
    // count from the notification's user info and prints hasChanges as 0, which shows that the
    // context is already clean when it is told.
    QStringList events;
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto willSave = center.addObserver(ManagedObjectContext::willSaveNotification, context.get(),
                                             [&](const platform::Notification &) {
                                                 events.append(QStringLiteral("will %1").arg(context->insertedObjects().size()));
                                             });
    const auto didSave = center.addObserver(ManagedObjectContext::didSaveNotification, context.get(),
                                            [&](const platform::Notification &notification) {
                                                events.append(QStringLiteral("did %1 %2").arg(
                                                    notification.userInfo().value(s("inserted")).toList().size()).arg(context->hasChanges()));
                                            });
    context->save();   // nothing to save: nothing posted
    item(s("a"));
    item(s("b"));
    context->save();
    // The center is shared by the whole process and both handlers refer to local variables, so
    // they have to be removed before the test returns.
    center.removeObserver(willSave);
    center.removeObserver(didSave);
    EXPECT_EQ(events, QStringList({s("will 2"), s("did 2 0")}));
}

TEST_F(ManagedObjectContextTests, AddedAttributesMigrateAndNewerFilesAreRefused) {
    item(s("old"), 1);
    context->save();
    // Opens the version 1 file with a version 2 model that has one more attribute. The existing
    // row must survive and read as nil for it.
    open(2, true);
    EXPECT_EQ(names(s("extra == nil")), QStringList{s("old")});
    auto object = item(s("new"));
    object->setValue(s("x"), s("extra"));
    context->save();
    // A second opening with the same model must find the migrated file in order, with the new
    // attribute's value kept.
    open(2, true);
    EXPECT_EQ(names(s("extra == 'x'")), QStringList{s("new")});
    // The fixture lets go of the file before a store with the older model tries to open it, which
    // must throw because the file has moved on to version 2.
    context.reset();
    store.reset();
    EXPECT_THROW(PersistentStore(objectstoretest::itemModel(1), path()), ObjectStoreError);
}

TEST_F(ManagedObjectContextTests, UnknownKeysAndWrongKindsAreRefusedBeforeAnySQL) {
    // The first key carries a quote and SQL text through %K and must be turned down as an unknown
    // key. The others name a missing attribute, compare a number with text, search inside a
    // number, or compare the map attribute with a number.
    const struct {
        const char *format;
        QVariantList arguments;
    } cases[] = {
        {"%K == 1", {s("name\" OR 1=1 --")}},
        {"nothing == 1", {}},
        {"count == 'one'", {}},
        {"count CONTAINS '1'", {}},
        {"payload == 1", {}},
    };
    // Parsing the format and running the fetch both happen inside the helper, so the error may
    // come from either step.
    for (const auto &c : cases)
        EXPECT_THROW((void)names(s(c.format), c.arguments), orvex::Error) << c.format;
    auto object = item(s("a"));
    EXPECT_THROW(object->setValue(s("one"), s("count")), ObjectStoreError);
    EXPECT_THROW((void)object->value(s("missing")), ObjectStoreError);
    EXPECT_THROW((void)context->insertNewObject(s("Missing")), ObjectStoreError);
}

TEST_F(ManagedObjectContextTests, TextLookupsOverPendingObjectsFollowEveryChange) {
    // Lookups by text on an attribute go through an index of the pending
    // objects; it must follow values that change, deletions, undone
    // insertions and saves, and leave non-text values to the full scan.
    auto renamed = item(s("a"), 1);
    auto kept = item(s("b"), 2);
    auto dropped = item(s("c"), 3);
    EXPECT_EQ(names(s("name IN %@"), {QVariant(QVariantList{s("a"), s("b"), s("c")})}), QStringList({s("a"), s("b"), s("c")}));

    // The index entry under "a" has to go as "z" is added; a stale one would show up in the next
    // lookups.
    renamed->setValue(s("z"), s("name"));
    context->deleteObject(dropped);   // never saved: it simply goes
    EXPECT_EQ(names(s("name == %@"), {s("a")}), QStringList());
    EXPECT_EQ(names(s("name == %@"), {s("z")}), QStringList({s("z")}));
    EXPECT_EQ(names(s("name IN %@"), {QVariant(QVariantList{s("a"), s("b"), s("c"), s("z")})}), QStringList({s("b"), s("z")}));
    // The text lookup only narrows the candidates, and the rest of the predicate is still applied:
    // "b" has count 2, so asking for 3 finds nothing.
    EXPECT_EQ(names(s("name == %@ AND count == 2"), {s("b")}), QStringList({s("b")}));
    EXPECT_EQ(names(s("name == %@ AND count == 3"), {s("b")}), QStringList());

    renamed->setValue(s("a"), s("name"));   // back to a value it had
    EXPECT_EQ(names(s("name == %@"), {s("a")}), QStringList({s("a")}));
    EXPECT_EQ(names(s("name == %@"), {s("z")}), QStringList());

    context->save();
    // The file still says "b" for this object while the pending value is "y". A lookup for "b"
    // must therefore skip the stored row and find just the new object.
    kept->setValue(s("y"), s("name"));
    auto fresh = item(s("b"), 5);
    EXPECT_EQ(names(s("name == %@"), {s("b")}), QStringList({s("b")}));   // the fresh one; the saved row now says "y"
    EXPECT_EQ(fresh->value(s("count")).toLongLong(), 5);
    EXPECT_EQ(names(s("name IN %@"), {QVariant(QVariantList{s("a"), s("y")})}), QStringList({s("a"), s("y")}));
    // This one has been saved, so unlike the earlier deletion a row remains in the file, and the
    // pending deletion must hide it.
    context->deleteObject(renamed);
    EXPECT_EQ(names(s("name IN %@"), {QVariant(QVariantList{s("a"), s("y")})}), QStringList({s("y")}));
    EXPECT_EQ(names(s("name == nil")), QStringList());
    item(QString(), 6);
    EXPECT_EQ(names(s("name == nil")), QStringList({s("<nil>")}));
}

TEST_F(ManagedObjectContextTests, VisitedRowValuesAreThoseOfTheDictionaries) {
    // Saved rows alone go straight from the store; with a change pending
    // they go through the merged fetch. Both give what the dictionaries hold.
    auto first = item(s("a"), 1);
    first->setValue(QVariantMap{{s("k"), s("v")}}, s("payload"));
    item(s("b"));
    context->save();
    for (const bool pending : {false, true}) {
        if (pending)
            item(s("c"), 3);
        FetchRequest request{s("Item"), std::nullopt, {{s("name"), true}}, 0, FetchRequest::ResultType::dictionaries,
                             {s("name"), s("count"), s("payload")}, {}, false, true};
        const QList<QVariantMap> dictionaries = context->fetchDictionaries(request);
        QList<QVariantList> visited;
        // The callback gets a bare pointer without a length: one entry for each requested
        // property, in the order requested. The three values are copied into a list so they can be
        // compared after the visit.
        context->visitDictionaryValues(request, [&](const QVariant *values) { visited.append({values[0], values[1], values[2]}); });
        ASSERT_EQ(visited.size(), dictionaries.size()) << pending;
        // Fixes the actual number of rows, since two equally wrong results would pass the
        // comparison above.
        ASSERT_EQ(visited.size(), pending ? 3 : 2);
        for (qsizetype row = 0; row < visited.size(); ++row) {
            for (qsizetype column = 0; column < 3; ++column) {
                const QVariant expected = dictionaries.at(row).value(request.propertiesToFetch.at(column));
                // Validity is compared apart from the value so that nil is covered explicitly; "b"
                // has neither count nor payload.
                EXPECT_EQ(visited.at(row).at(column).isValid(), expected.isValid()) << pending << row << column;
                EXPECT_TRUE(platform::valuesEqual(visited.at(row).at(column), expected)) << pending << row << column;
            }
        }
        EXPECT_TRUE(platform::valuesEqual(visited.at(0).at(2), QVariantMap{{s("k"), s("v")}}));
    }
}

// A new file is laid out with larger pages and stays in WAL mode; a file
// laid out before (SQLite's 4 KiB pages) keeps its pages. Either keeps what
// was saved across reopening.
TEST_F(ManagedObjectContextTests, NewFilesTakeLargerPagesAndFilesLaidOutBeforeKeepTheirs) {
    // Reads the setting through a separate short-lived connection, so the answer comes from the
    // file. It is called after the fixture has released its own store.
    const auto pragma = [&](const char *name) {
        orvex::SQLiteDatabase database(path());
        orvex::SQLiteStatement query = database.prepare(s("PRAGMA ") + s(name));
        query.step();
        return query.text(0);
    };
    // In the last case another connection is reading the new file while the store opens. The file
    // is then expected to stay at 4096, yet still to end up in WAL mode and intact.
    const struct {
        const char *name;
        bool laidOutBefore;
        const char *pageSize;
        bool heldByAnother;
    } cases[] = {{"new file", false, "16384", false},
                 {"file laid out before", true, "4096", false},
                 {"new file another connection holds", false, "4096", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        context.reset();
        store.reset();
        // The write-ahead log and shared-memory files belong to the database and must go with it,
        // or leftovers of one case could meet the next one's file.
        for (const QString &suffix : {QString(), s("-wal"), s("-shm")})
            QFile::remove(path() + suffix);
        // The temporary connection closes at the end of the statement, so the file already holds a
        // table when the store first opens it.
        if (c.laidOutBefore)
            orvex::SQLiteDatabase(path()).execute(s("CREATE TABLE Other (pk INTEGER PRIMARY KEY, text TEXT)"));
        // The other connection is in the middle of a read when the store opens.
        std::optional<orvex::SQLiteDatabase> other;
        // Declared after the connection so that it is destroyed before it, also when an assertion
        // leaves the loop early.
        std::optional<orvex::SQLiteStatement> reading;
        if (c.heldByAnother) {
            other.emplace(path());
            reading.emplace(other->prepare(s("SELECT count(*) FROM sqlite_master")));
            // A single step without finishing or resetting the statement keeps its read open while
            // the store is opened below.
            ASSERT_TRUE(reading->step());
        }
        open();
        // The read ends after the first opening and before the save, but the other connection
        // stays open to check that it sees the saved row.
        reading.reset();
        item(s("kept"), 1);
        context->save();
        open();
        if (other) {
            orvex::SQLiteStatement count = other->prepare(s("SELECT count(*) FROM Item"));
            ASSERT_TRUE(count.step());
            EXPECT_EQ(count.integer(0), 1) << "the other connection reads what was saved";
            // The statement is reset before its connection is closed on the next line.
            count.reset();
            other.reset();
        }
        EXPECT_EQ(names(s("count == 1")), QStringList{s("kept")});
        context.reset();
        store.reset();
        EXPECT_EQ(pragma("page_size"), s(c.pageSize));
        EXPECT_EQ(pragma("journal_mode"), s("wal"));
        EXPECT_EQ(pragma("integrity_check"), s("ok"));
    }
}

// Each registration kept its object's storage after the object was gone, so
// a long import held every object it had written; the context keeps about
// as many as are alive.
TEST_F(ManagedObjectContextTests, ObjectsNoLongerHeldAreNotKeptListed) {
    // The returned objects are dropped at once and each chunk is saved, so by the end 10000
    // objects have been written and the test holds none of them.
    for (int chunk = 0; chunk < 10; ++chunk) {
        for (int index = 0; index < 1000; ++index)
            (void)item(s("n%1-%2").arg(chunk).arg(index), index);
        context->save();
    }
    // The bound is loose on purpose: entries of dead objects may linger for a while, but the list
    // must stay well below the 10000 created.
    EXPECT_LT(context->registeredObjectCount(), 6000);
    // Clearing out old entries must not disturb later ones: a new object can still be registered,
    // saved and found.
    const auto kept = item(s("kept"), 1);
    context->save();
    EXPECT_EQ(names(s("name == 'kept'")), QStringList{s("kept")});
}
