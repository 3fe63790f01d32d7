// JSON from arbitrary bytes: reading either fails with JsonError or gives a
// value that writes (compact and pretty) and reads back equal.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "Platform/Values/Json.h"
#include "Platform/Values/Value.h"

namespace {

[[noreturn]] void failure(const char *what, const QVariant &value) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(platform::valueDescription(value)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariant value;
    try {
        value = platform::readJson(bytes, platform::JsonReadingOption::fragmentsAllowed);
    } catch (const platform::JsonError &) {
        return 0;
    }
    // The object reader agrees with the general one.
    try {
        const QVariantMap object = platform::readJsonObject(bytes);
        if (!platform::valuesEqual(object, value))
            failure("readJsonObject differs from readJson", value);
    } catch (const platform::JsonError &) {
        if (value.typeId() == QMetaType::QVariantMap)
            failure("readJsonObject refused an object", value);
    }
    for (const platform::JsonWritingOptions options :
         {platform::JsonWritingOptions(platform::JsonWritingOption::fragmentsAllowed),
          platform::JsonWritingOption::fragmentsAllowed | platform::JsonWritingOption::prettyPrinted}) {
        QVariant again;
        try {
            again = platform::readJson(platform::writeJson(value, options), platform::JsonReadingOption::fragmentsAllowed);
        } catch (const platform::JsonError &error) {
            std::fprintf(stderr, "round trip failed: %s\n", error.what());
            failure("value", value);
        }
        if (!platform::valuesEqual(value, again))
            failure("JSON round trip changed the value", value);
    }
    return 0;
}
