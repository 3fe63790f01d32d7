// A key is stored as the integers of its object (up to its last colon) and
// its property. A write names each part once however many changes share it,
// so keys whose parts nearly match must still come back exactly as written,
// by a save of this device and by changes of another device taken in.
#include <limits>
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeRecord;

namespace {

constexpr qint64 keyNameTime = 700'000'000'000'000;

QStringList keyNameManyProperties() {
    // More properties than a write compares before it looks them up, then
    // an early one again on another object.
    QStringList keys;
    for (int index = 0; index < 20; ++index)
        keys.append(QStringLiteral("Section:S1:property%1").arg(index));
    keys.append(QStringLiteral("Section:S2:property3"));
    keys.append(QStringLiteral("Section:S3:property19"));
    return keys;
}

/// Each key with the value it was written with, as the latest changes read them.
QMap<QString, QVariant> keyNameLatest(ChangeLogStore &store) {
    QMap<QString, QVariant> values;
    for (const ChangeRecord &record : store.fetchMostRecentChangesMatchingKeyPrefix(QString()))
        values.insert(record.key(), record.propertyList());
    for (const ChangeRecord &record : store.fetchChangesSinceTimestamp(std::numeric_limits<qint64>::min()))
        EXPECT_EQ(values.value(record.key()), record.propertyList()) << record.key().toStdString();
    return values;
}

} // namespace

TEST(ChangeLogStoreKeyNameTests, KeysWhosePartsNearlyMatchComeBackAsWritten) {
    const struct {
        const char *name;
        QStringList keys;   // in the order written
    } cases[] = {
        {"objects taking turns", {QStringLiteral("Paragraph:P1:text"), QStringLiteral("Paragraph:P2:text"),
                                  QStringLiteral("Paragraph:P1:style"), QStringLiteral("Paragraph:P2:style")}},
        {"an object that begins another", {QStringLiteral("A:b"), QStringLiteral("A:b:c"), QStringLiteral("A:bc"),
                                           QStringLiteral("A:b:cd"), QStringLiteral("A:")}},
        {"no colon, or one at either end", {QStringLiteral("plain"), QStringLiteral(":lead"), QStringLiteral("trail:"),
                                            QStringLiteral("plainer"), QStringLiteral("::")}},
        {"a property named as an object", {QStringLiteral("x:y"), QStringLiteral("y:x"), QStringLiteral("x:x"),
                                           QStringLiteral("y:y")}},
        {"many properties", keyNameManyProperties()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchFolder folder;
        QMap<QString, QVariant> expected;
        QList<ChangeLogStore::Entry> entries;
        QList<ChangeRecord> records;
        for (qsizetype index = 0; index < c.keys.size(); ++index) {
            const QVariant value = QStringLiteral("value %1").arg(index);
            expected.insert(c.keys.at(index), value);
            entries.append({c.keys.at(index), value});
            records.append(ChangeRecord(c.keys.at(index), value, keyNameTime + index / 3));
        }

        ChangeLogStore saved(testsupport::storeUrl(folder.path(), QStringLiteral("Saved")), QStringLiteral("DEVICE-HERE"));
        (void)saved.setEntries(entries);
        EXPECT_EQ(keyNameLatest(saved), expected);

        ChangeLogStore appended(testsupport::storeUrl(folder.path(), QStringLiteral("Appended")), QStringLiteral("DEVICE-HERE"));
        appended.appendChanges(records, QStringLiteral("DEVICE-B"));
        EXPECT_EQ(keyNameLatest(appended), expected);

        const QUrl madeURL = testsupport::storeUrl(folder.path(), QStringLiteral("Made"));
        ASSERT_TRUE(ChangeLogStore::makeWithChanges(madeURL, {{QStringLiteral("DEVICE-B"), records}}));
        ChangeLogStore made(madeURL, QStringLiteral("DEVICE-HERE"));
        EXPECT_EQ(keyNameLatest(made), expected);
    }
}

// A save naming many objects the file lacks gives them their integers a
// group at a time; objects it names that an earlier save named keep theirs,
// and every key still comes back with its own value.
TEST(ChangeLogStoreKeyNameTests, ManyObjectsOfOneSaveComeBackAsWrittenWhetherNewOrNamedBefore) {
    const struct {
        const char *name;
        int objects;
        int namedBeforeEvery;   // every n-th object was written by an earlier save; 0: none
    } cases[] = {
        {"all new", 100, 0},
        {"every fifth named before", 100, 5},
        {"all named before", 100, 1},
        {"fewer than a group", 10, 0},
        {"one named before at the end of a group", 64, 31},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchFolder folder;
        ChangeLogStore store(testsupport::storeUrl(folder.path(), QStringLiteral("Store")), QStringLiteral("DEVICE-HERE"));
        const auto key = [](int object, const char *property) {
            return QStringLiteral("Paragraph:P%1:").arg(object) + QLatin1String(property);
        };
        QMap<QString, QVariant> expected;
        QList<ChangeLogStore::Entry> before;
        for (int object = 0; c.namedBeforeEvery > 0 && object < c.objects; object += c.namedBeforeEvery) {
            before.append({key(object, "before"), QStringLiteral("before %1").arg(object)});
            expected.insert(before.constLast().first, before.constLast().second);
        }
        if (!before.isEmpty())
            (void)store.setEntries(before);
        QList<ChangeLogStore::Entry> entries;
        for (int object = 0; object < c.objects; ++object) {
            for (const char *property : {"style", "text"}) {
                entries.append({key(object, property), QStringLiteral("%1 of %2").arg(QLatin1String(property)).arg(object)});
                expected.insert(entries.constLast().first, entries.constLast().second);
            }
        }
        (void)store.setEntries(entries);
        EXPECT_EQ(keyNameLatest(store), expected);
    }
}
