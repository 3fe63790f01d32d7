// A record file of the folder container, as another installation or a file
// sync tool left it, read both as a one-record file and as a batch file.
// Reading fails with CloudRecordFileError or gives records whose names are
// safe to use as file names where they become ones, and which write back
// and read again unchanged.
#include <QByteArray>
#include <cstdint>
#include "FuzzSupport.h"
#include "Platform/CloudKit/CloudRecordFile.h"

namespace {

void checkNames(const platform::CloudRecordFile &file, const QString &assets) {
    if (!platform::isSafeFileNameComponent(file.record.recordID().zoneID.zoneName) ||
        !platform::isSafeFileNameComponent(file.device))
        fuzzsupport::fail("an unsafe name was accepted");
    for (const platform::CKRecordValue &value : file.record.fields()) {
        if (const auto *asset = std::get_if<platform::CKAsset>(&value)) {
            if (!asset->fileURL.toLocalFile().startsWith(assets + QLatin1Char('/')))
                fuzzsupport::fail("an asset outside the asset folder was accepted");
        }
    }
}

void readOneRecord(const QByteArray &bytes, const QString &assets) {
    platform::CloudRecordFile file;
    try {
        file = platform::CloudRecordFile::read(bytes, assets);
    } catch (const platform::CloudRecordFileError &) {
        return;
    }
    checkNames(file, assets);
    try {
        if (!(platform::CloudRecordFile::read(file.bytes(), assets) == file))
            fuzzsupport::fail("the record differs after writing it back");
    } catch (const platform::CloudRecordFileError &) {
        fuzzsupport::fail("a written record cannot be read");
    }
}

void readBatch(const QByteArray &bytes, const QString &assets) {
    QList<platform::CloudRecordFile> versions;
    try {
        versions = platform::CloudRecordFile::readBatch(bytes, assets);
    } catch (const platform::CloudRecordFileError &) {
        return;
    }
    if (versions.isEmpty())
        fuzzsupport::fail("an empty batch was accepted");
    for (const platform::CloudRecordFile &file : std::as_const(versions))
        checkNames(file, assets);
    try {
        if (!(platform::CloudRecordFile::readBatch(platform::CloudRecordFile::batchBytes(versions), assets) == versions))
            fuzzsupport::fail("the batch differs after writing it back");
    } catch (const platform::CloudRecordFileError &) {
        fuzzsupport::fail("a written batch cannot be read");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString assets = QStringLiteral("/container/device/Assets");
    readOneRecord(bytes, assets);
    readBatch(bytes, assets);
    return 0;
}
