// The "changesData" of a downloaded change set, read as it arrives (gzip)
// and, so the fuzzer reaches the JSON reader without having to forge
// checksums, with the input as the JSON inside a valid gzip member. Reading
// either fails with ChangesDataError or gives changes that write back and
// read again unchanged. Wherever the fast reader of the JSON text answers,
// it gives what Qt's JSON document gives.
#include <QByteArray>
#include <QVariant>
#include <algorithm>
#include <bit>
#include <cstdint>
#include "FuzzSupport.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesDataError.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesJsonReader.h"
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

/// Equal values of equal kinds at every level: a number read as an
/// integer by one reader and as a double by the other is a difference.
bool sameValueAndKind(const QVariant &a, const QVariant &b) {
    if (a.metaType() != b.metaType())
        return false;
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList first = a.toList(), second = b.toList();
        return first.size() == second.size()
            && std::equal(first.cbegin(), first.cend(), second.cbegin(), sameValueAndKind);
    }
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap first = a.toMap(), second = b.toMap();
        return first.keys() == second.keys()
            && std::equal(first.cbegin(), first.cend(), second.cbegin(), sameValueAndKind);
    }
    if (a.typeId() == QMetaType::Double)
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    return a == b;
}

bool sameChanges(const QList<orvex::ChangeRecord> &a, const QList<orvex::ChangeRecord> &b) {
    return a.size() == b.size()
        && std::equal(a.cbegin(), a.cend(), b.cbegin(), [](const orvex::ChangeRecord &x, const orvex::ChangeRecord &y) {
               return x.key() == y.key() && x.timestamp() == y.timestamp() && x.hasPropertyList() == y.hasPropertyList()
                   && sameValueAndKind(x.propertyList(), y.propertyList());
           });
}

void checkFastReaderAgainstDocument(const QByteArray &json) {
    const std::optional<QList<orvex::ChangeRecord>> direct = ondrix::changeRecordsFromJsonDirectly(json);
    if (!direct)
        return;
    try {
        if (!sameChanges(ondrix::changeRecordsFromJsonDocument(json), *direct))
            fuzzsupport::fail("the fast reader and the JSON document read different changes");
    } catch (const ondrix::ChangesDataError &) {
        fuzzsupport::fail("the fast reader read changes the JSON document refuses");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    check(bytes);
    check(orvex::gzipped(bytes));
    checkFastReaderAgainstDocument(bytes);
    return 0;
}
