// Change-set payloads, bundles and bundle metadata from arbitrary JSON, read
// both with the framework's JSON reading (tagged values decoded) and as the
// plain JSON object a service might have stored. Reading either fails with
// JsonError or gives values whose change records all have positive
// timestamps before the distant future, in ascending order, and which read
// back equal from their own dictionaries and JSON texts.
#include <QByteArray>
#include <QJsonDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "FuzzSupport.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundlePayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"
#include "Platform/Values/JsonError.h"

namespace {

[[noreturn]] void fail(const char *what, const QString &detail) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::abort();
}

/// What a payload reads back as from its own dictionary: the same, with the
/// model version it states when it has none.
ondrix::ChangeSetPayload written(ondrix::ChangeSetPayload payload) {
    payload.setModelVersion(payload.modelVersion().value_or(ondrix::ChangeSetPayload::defaultModelVersion));
    return payload;
}

void checkPayload(const ondrix::ChangeSetPayload &payload) {
    qint64 previous = 0;
    for (const orvex::ChangeRecord &record : payload.changes()) {
        if (record.timestamp() <= 0 || record.timestamp() >= orvex::Timestamp::distantFuture().numberValue())
            fail("change record with an impossible timestamp", record.description());
        if (record.timestamp() < previous)
            fail("change records out of order", payload.debugDescription());
        previous = record.timestamp();
    }
    const ondrix::ChangeSetPayload expected = written(payload);
    const ondrix::ChangeSetPayload reread = ondrix::ChangeSetPayload::withPropertyDictionary(payload.propertyDictionary());
    if (!(reread == expected))
        fail("payload differs from its dictionary", payload.debugDescription());
    if (const std::optional<QByteArray> json = payload.json()) {
        if (!(ondrix::ChangeSetPayload::withJSON(*json) == expected))
            fail("payload differs from its JSON", QString::fromUtf8(*json));
    }
}

void checkBundle(const ondrix::ChangeSetBundlePayload &bundle) {
    for (const ondrix::ChangeSetPayload &payload : bundle.changeSetPayloads())
        checkPayload(payload);
    const auto reread = ondrix::ChangeSetBundlePayload::withPropertyDictionary(bundle.propertyDictionary());
    if (reread.storeIdentifier() != bundle.storeIdentifier() || reread.bundleIdentifier() != bundle.bundleIdentifier() ||
        reread.changeSetPayloads().size() != bundle.changeSetPayloads().size())
        fail("bundle differs from its dictionary", bundle.debugDescription());
    for (qsizetype index = 0; index < bundle.changeSetPayloads().size(); ++index) {
        if (!(reread.changeSetPayloads().at(index) == written(bundle.changeSetPayloads().at(index))))
            fail("bundle's change set differs from its dictionary", bundle.debugDescription());
    }
}

void checkMetadata(const ondrix::ChangeSetBundleMetadataPayload &metadata) {
    const auto reread = ondrix::ChangeSetBundleMetadataPayload::withPropertyDictionary(metadata.propertyDictionary());
    if (reread.storeIdentifier() != metadata.storeIdentifier() ||
        reread.bundleIdentifier() != metadata.bundleIdentifier() ||
        reread.changeSetIdentifiers() != metadata.changeSetIdentifiers())
        fail("bundle metadata differs from its dictionary", metadata.debugDescription());
}

void checkDictionary(const QVariantMap &dictionary) {
    checkPayload(ondrix::ChangeSetPayload::withPropertyDictionary(dictionary));
    checkBundle(ondrix::ChangeSetBundlePayload::withPropertyDictionary(dictionary));
    checkMetadata(ondrix::ChangeSetBundleMetadataPayload::withPropertyDictionary(dictionary));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        checkDictionary(document.toVariant().toMap());

    QVariantMap decoded;
    try {
        decoded = orvex::dictionaryWithJSON(bytes);
    } catch (const platform::JsonError &) {
        return 0;
    }
    checkDictionary(decoded);
    return 0;
}
