// The mirror service's configuration file from arbitrary bytes: reading
// gives no mirrors or mirrors that, written again, read back equal.
#include <QByteArray>
#include <QVariantList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "LibraryManager/Services/MirrorService/MirrorConfiguration.h"
#include "Platform/Values/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto mirrors = ondrix::mirrorsFromConfiguration(bytes);
    if (!mirrors)
        return 0;
    QVariantList dictionaries;
    for (const auto &mirror : *mirrors) {
        (void)mirror->debugDescription();
        dictionaries.append(mirror->propertyDictionary());
    }
    QByteArray written;
    try {
        written = platform::writePropertyList(dictionaries, platform::PropertyListFormat::binary);
    } catch (const std::exception &) {
        std::fprintf(stderr, "mirrors read from a property list cannot be written as one\n");
        std::abort();
    }
    const auto again = ondrix::mirrorsFromConfiguration(written);
    if (!again || again->size() != mirrors->size()) {
        std::fprintf(stderr, "written mirrors do not read back\n");
        std::abort();
    }
    for (qsizetype index = 0; index < mirrors->size(); ++index) {
        if (!(*again->at(index) == *mirrors->at(index))) {
            std::fprintf(stderr, "mirror differs after a round trip: %s\n", qPrintable(mirrors->at(index)->debugDescription()));
            std::abort();
        }
    }
    return 0;
}
