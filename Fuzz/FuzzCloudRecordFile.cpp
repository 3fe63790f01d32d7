// A record file of the folder container, as another installation or a file
// sync tool left it. Reading fails with CloudRecordFileError or gives a
// record whose names are safe to use as file names where they become ones,
// and which writes back and reads again unchanged.
#include <QByteArray>
#include <cstdint>
#include "FuzzSupport.h"
#include "Platform/CloudKit/CloudRecordFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString assets = QStringLiteral("/container/device/Assets");
    platform::CloudRecordFile file;
    try {
        file = platform::CloudRecordFile::read(bytes, assets);
    } catch (const platform::CloudRecordFileError &) {
        return 0;
    }
    if (!platform::isSafeFileNameComponent(file.record.recordID().zoneID.zoneName) ||
        !platform::isSafeFileNameComponent(file.device))
        fuzzsupport::fail("an unsafe name was accepted");
    for (const platform::CKRecordValue &value : file.record.fields()) {
        if (const auto *asset = std::get_if<platform::CKAsset>(&value)) {
            if (!asset->fileURL.toLocalFile().startsWith(assets + QLatin1Char('/')))
                fuzzsupport::fail("an asset outside the asset folder was accepted");
        }
    }
    try {
        if (!(platform::CloudRecordFile::read(file.bytes(), assets) == file))
            fuzzsupport::fail("the record differs after writing it back");
    } catch (const platform::CloudRecordFileError &) {
        fuzzsupport::fail("a written record cannot be read");
    }
    return 0;
}
