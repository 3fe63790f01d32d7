// Stored values from arbitrary bytes: decoding either fails with
// ValueDecodingError or gives a value that encodes and decodes back equal,
// and whose JSON-ready form reads back equal too. The direct reader and the
// one through a QCborValue tree accept the same bytes and give the same value.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueCbor.h"
#include "Platform/Values/ValueJson.h"

namespace {

[[noreturn]] void failure(const char *what, const QVariant &value) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(platform::valueDescription(value)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<QVariant> throughTree;
    try {
        throughTree = platform::decodeValueThroughTree(bytes);
    } catch (const platform::ValueDecodingError &) {
    }
    QVariant value;
    try {
        value = platform::decodeValue(bytes);
    } catch (const platform::ValueDecodingError &error) {
        if (throughTree) {
            std::fprintf(stderr, "only the direct reader refuses the bytes: %s\n", error.what());
            failure("tree reader's value", *throughTree);
        }
        return 0;
    }
    if (!throughTree)
        failure("only the tree reader refuses the bytes; direct reader's value", value);
    if (!platform::valuesEqual(value, *throughTree) || value.typeId() != throughTree->typeId())
        failure("the readers differ; direct reader's value", value);
    QVariant again;
    try {
        again = platform::decodeValue(platform::encodeValue(value));
    } catch (const platform::ValueDecodingError &error) {
        std::fprintf(stderr, "re-encoded value does not decode: %s\n", error.what());
        failure("value", value);
    }
    if (!platform::valuesEqual(value, again))
        failure("CBOR round trip changed the value", value);
    if (value.isValid()) {
        const std::optional<QVariant> fromJson = platform::valueFromJsonValue(platform::jsonValue(value));
        if (!fromJson || !platform::valuesEqual(*fromJson, value))
            failure("JSON round trip changed the value", value);
    }
    return 0;
}
