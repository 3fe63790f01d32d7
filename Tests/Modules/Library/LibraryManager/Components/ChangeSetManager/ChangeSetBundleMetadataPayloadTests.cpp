/*
 * Checks that the metadata of a change set bundle survives being written to a dictionary or to
 * JSON, and that damaged metadata is still read as far as possible. The first test sends one
 * payload down both routes and expects the same fields back. The second feeds in broken
 * dictionaries and also watches the log, because skipped elements are reported there and not to
 * the caller.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/Value.h"
#include "ChangeSetTestSupport.h"
#include "Support/TestSupport.h"

using ondrix::ChangeSetBundleMetadataPayload;

using changesettests::logged;
using changesettests::rawDictionary;

TEST(ChangeSetBundleMetadataPayloadTests, KeepsItsIdentifiersInOrderThroughDictionaryAndJSON) {
    ChangeSetBundleMetadataPayload metadata;
    metadata.setStoreIdentifier(QStringLiteral("General"));
    metadata.setBundleIdentifier(QStringLiteral("B1"));
    // Unsorted on purpose and with an empty identifier at the end: the payload must neither sort
    // the list nor drop empty texts.
    metadata.setChangeSetIdentifiers({QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("M"), QString()});

    const QVariantMap dictionary = metadata.propertyDictionary();
    // Compares the whole set of keys, so an extra key fails the test just as a missing one does.
    EXPECT_EQ(QSet<QString>(dictionary.keyBegin(), dictionary.keyEnd()),
              (QSet<QString>{"storeIdentifier", "bundleIdentifier", "changeSetIdentifiers"}));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value("changeSetIdentifiers"), QVariantList{"Z", "A", "M", ""}));

    const std::optional<QByteArray> json = metadata.json();
    ASSERT_TRUE(json);
    for (const ChangeSetBundleMetadataPayload &read : {ChangeSetBundleMetadataPayload::withPropertyDictionary(dictionary),
                                                       ChangeSetBundleMetadataPayload::withJSON(*json)}) {
        EXPECT_EQ(read.storeIdentifier(), QStringLiteral("General"));
        EXPECT_EQ(read.bundleIdentifier(), QStringLiteral("B1"));
        EXPECT_EQ(read.changeSetIdentifiers(), metadata.changeSetIdentifiers());
    }
}

TEST(ChangeSetBundleMetadataPayloadTests, MalformedMetadataReadsAsFarAsItCan) {
    // A field of the wrong type as a whole reads as empty and logs nothing. Elements inside a list
    // are judged one by one: of "C1", 2, null, ["C3"] and "C4", the three that are no texts are
    // skipped and the other two keep their order.
    const struct {
        const char *name;
        const char *json;
        QString storeIdentifier;
        QStringList expectedIdentifiers;
        int expectedSkips;
    } cases[] = {
        {"empty", "{}", {}, {}, 0},
        {"identifiers null", R"({"changeSetIdentifiers": null})", {}, {}, 0},
        {"identifiers a text", R"({"changeSetIdentifiers": "C1"})", {}, {}, 0},
        {"identifiers that are no texts", R"({"changeSetIdentifiers": ["C1", 2, null, ["C3"], "C4"]})", {},
         {"C1", "C4"}, 3},
        {"store a list", R"({"storeIdentifier": ["S"], "changeSetIdentifiers": []})", {}, {}, 0},
        {"store a text", R"({"storeIdentifier": "S"})", QStringLiteral("S"), {}, 0},
    };
    for (const auto &c : cases) {
        // Declared outside the lambda so that the payload is still there once the log has been
        // captured.
        std::optional<ChangeSetBundleMetadataPayload> read;
        const QString log =
            logged([&] { read = ChangeSetBundleMetadataPayload::withPropertyDictionary(rawDictionary(c.json)); });
        EXPECT_EQ(read->storeIdentifier(), c.storeIdentifier) << c.name;
        EXPECT_EQ(read->changeSetIdentifiers(), c.expectedIdentifiers) << c.name;
        // However many elements are skipped, there is one message for the whole list, and it
        // states the number.
        EXPECT_EQ(log.count(QStringLiteral("Skipping")), c.expectedSkips > 0 ? 1 : 0) << c.name;
        if (c.expectedSkips > 0) {
            EXPECT_TRUE(log.contains(QStringLiteral("Skipping %1 of ").arg(c.expectedSkips))) << c.name;
        }
    }
}
