// The "changesData" of a downloaded change set, read as it arrives (gzip)
// and, so the fuzzer reaches the JSON reader without having to forge
// checksums, with the input as the JSON inside a valid gzip member. Reading
// either fails with ChangesDataError or gives changes that write back and
// read again unchanged.
#include <QByteArray>
#include <cstdint>
#include "FuzzSupport.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesDataError.h"
#include "OrvexFoundation/Compression/Gzip.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"

namespace {

// Small enough that a fuzzer's bomb is refused quickly.
constexpr qsizetype limit = 1024 * 1024;

void check(const QByteArray &data) {
    QList<orvex::ChangeRecord> changes;
    try {
        changes = ondrix::changeRecordsWithChangesData(data, limit);
    } catch (const ondrix::ChangesDataError &) {
        return;
    }
    QByteArray written;
    try {
        written = ondrix::changesData(changes);
    } catch (const ondrix::ChangesDataError &) {
        fuzzsupport::fail("changes that were read cannot be written");
    }
    try {
        if (ondrix::changeRecordsWithChangesData(written) != changes)
            fuzzsupport::fail("changes differ after writing them back");
    } catch (const ondrix::ChangesDataError &) {
        fuzzsupport::fail("written changes cannot be read");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    check(bytes);
    check(orvex::gzipped(bytes));
    return 0;
}
