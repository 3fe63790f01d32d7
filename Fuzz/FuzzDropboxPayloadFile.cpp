// A payload file downloaded from the Dropbox tree, read as it arrives (gzip)
// and, so the fuzzer reaches the JSON reader, as the JSON inside a valid gzip
// member. Reading either refuses the file or gives payloads whose files
// read back to payloads with the same property dictionaries (a payload may
// fill in defaults once, as a model version it was read without).
#include <QByteArray>
#include <cstdint>
#include "FuzzSupport.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundlePayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPayloadFile.h"
#include "OrvexFoundation/Compression/Gzip.h"
#include "Platform/Values/Value.h"

namespace {

// Small enough that a fuzzer's bomb is refused quickly.
constexpr qsizetype limit = 1024 * 1024;

template <typename Payload>
Payload readAgain(const Payload &payload) {
    const std::optional<QByteArray> written = ondrix::zippedJSONData(payload.propertyDictionary());
    if (!written)
        fuzzsupport::fail("a payload that was read cannot be written");
    const std::optional<QVariantMap> dictionary = ondrix::dictionaryWithZippedJSONData(*written);
    if (!dictionary)
        fuzzsupport::fail("a written payload file cannot be read");
    return Payload::withPropertyDictionary(*dictionary);
}

void check(const QByteArray &data) {
    const std::optional<QVariantMap> dictionary = ondrix::dictionaryWithZippedJSONData(data, limit);
    if (!dictionary)
        return;
    const auto same = [](const auto &a, const auto &b) {
        return platform::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
    };
    const auto changeSet = ondrix::ChangeSetPayload::withPropertyDictionary(*dictionary);
    if (!same(readAgain(changeSet), changeSet))
        fuzzsupport::fail("change set differs after writing it back");
    const auto bundle = ondrix::ChangeSetBundlePayload::withPropertyDictionary(*dictionary);
    if (!same(readAgain(bundle), bundle))
        fuzzsupport::fail("bundle differs after writing it back");
    const auto metadata = ondrix::ChangeSetBundleMetadataPayload::withPropertyDictionary(*dictionary);
    if (!same(readAgain(metadata), metadata))
        fuzzsupport::fail("bundle metadata differs after writing it back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    check(bytes);
    check(orvex::gzipped(bytes));
    return 0;
}
