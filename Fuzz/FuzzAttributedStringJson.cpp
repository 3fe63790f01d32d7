// Attributed strings from arbitrary JSON text (as an import reads an export
// file): reading either fails cleanly or gives a string whose JSON form,
// written and read again, gives the same string.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/ValueJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariantMap object;
    try {
        object = platform::readJsonObject(bytes);
    } catch (const platform::JsonError &) {
        return 0;
    }
    // The same object read as a tagged value of any kind must not crash either.
    (void)platform::valueFromJsonValue(object);

    const std::optional<platform::AttributedString> string = platform::AttributedString::fromJsonValue(object);
    if (!string)
        return 0;
    std::optional<platform::AttributedString> again;
    try {
        again = platform::AttributedString::fromJsonValue(platform::readJsonObject(platform::writeJson(string->jsonValue())));
    } catch (const platform::JsonError &error) {
        std::fprintf(stderr, "JSON form does not write and read: %s\n", error.what());
        std::abort();
    }
    if (!again || !(*again == *string)) {
        std::fprintf(stderr, "JSON round trip changed the string: %s\n", qPrintable(string->description()));
        std::abort();
    }
    return 0;
}
