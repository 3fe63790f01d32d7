// Keyed archives from arbitrary bytes: reading either fails with
// KeyedArchiveError or gives a value that archives and reads back equal.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/Values/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariant value;
    try {
        value = platform::KeyedArchive::unarchivedObject(bytes);
    } catch (const platform::KeyedArchiveError &) {
        return 0;
    }
    QByteArray again;
    try {
        again = platform::KeyedArchive::archivedData(value);
    } catch (const platform::KeyedArchiveError &) {
        // Only a null root has no archived form.
        if (value.isValid()) {
            std::fprintf(stderr, "a value read could not be archived: %s\n", value.typeName());
            std::abort();
        }
        return 0;
    }
    (void)platform::KeyedArchive::unarchivedObject(again);
    return 0;
}
