// Inline metadata from arbitrary JSON: each member of the JSON object is read
// as one attribute of note text (name and value, in the stored JSON form).
// Reading either gives no metadata or metadata whose attribute form reads
// back to an equal value under the same attribute name.
#include <QByteArray>
#include <QVariantMap>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "Models/InlineMetadata.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/JsonError.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueJson.h"

namespace {

[[noreturn]] void failure(const char *what, const QString &key, const QVariant &value) {
    std::fprintf(stderr, "%s: %s = %s\n", what, qPrintable(key), qPrintable(platform::valueDescription(value)));
    std::abort();
}

void check(const QString &key, const QVariant &value) {
    const std::optional<ondrix::InlineMetadata> metadata =
        ondrix::InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value));
    if (!metadata)
        return;
    const orvex::StringAttribute written = metadata->stringAttributeValue();
    if (written.key() != key)
        failure("metadata moved to another attribute", key, value);
    const std::optional<ondrix::InlineMetadata> again = ondrix::InlineMetadata::withStringAttributeValue(written);
    if (!again)
        failure("written form does not read back", key, value);
    if (!(*again == *metadata))
        failure("written form reads back to another value", key, value);
    (void)metadata->hasSameIdentity(*again);
    (void)metadata->isTypable();
    (void)metadata->isTokenized();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariantMap object;
    try {
        object = platform::readJsonObject(bytes);
    } catch (const platform::JsonError &) {
        return 0;
    }
    for (auto it = object.cbegin(); it != object.cend(); ++it) {
        // Both the plain JSON value and the value it stands for in stored text.
        check(it.key(), it.value());
        if (const std::optional<QVariant> stored = platform::valueFromJsonValue(it.value()))
            check(it.key(), *stored);
    }
    return 0;
}
