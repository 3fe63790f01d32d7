/*
 * Picks the codec for a property list and adds file access around it. The file functions go
 * through the in-memory ones, so both share one set of rules, and codec or file failures surface
 * as PropertyListError.
 */
#include "Platform/Values/PropertyList.h"

#include <QFile>
#include "Platform/FileSystem/AtomicFileWrite.h"
#include "Platform/Values/BinaryPropertyList.h"
#include "Platform/Values/XmlPropertyList.h"

namespace platform {

QVariant readPropertyList(const QByteArray &data, PropertyListFormat *detectedFormat) {
    if (data.isEmpty())
        throw PropertyListError(PropertyListError::Case::malformed, QStringLiteral("no data"));
    const bool binary = propertylist::looksBinary(data);
    QVariant value = binary ? propertylist::readBinary(data) : propertylist::readXml(data);
    // Set only after parsing succeeds, so a throw leaves the caller's variable untouched.
    if (detectedFormat)
        *detectedFormat = binary ? PropertyListFormat::binary : PropertyListFormat::xml;
    return value;
}

QByteArray writePropertyList(const QVariant &value, PropertyListFormat format) {
    return format == PropertyListFormat::binary ? propertylist::writeBinary(value) : propertylist::writeXml(value);
}

QVariant readPropertyListFile(const QString &path, PropertyListFormat *detectedFormat) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PropertyListError(PropertyListError::Case::readFailed, QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    // readAll() has no failure result of its own: it returns whatever it got, so a broken read
    // would otherwise pass as shorter data.
    if (file.error() != QFileDevice::NoError)
        throw PropertyListError(PropertyListError::Case::readFailed, QStringLiteral("%1: %2").arg(path, file.errorString()));
    try {
        return readPropertyList(data, detectedFormat);
    } catch (const PropertyListError &error) {
        // Uses detail(), not the full description, because the constructor adds the leading
        // sentence again. An empty file gives the detail "<path>: no data".
        throw PropertyListError(error.errorCase(), QStringLiteral("%1: %2").arg(path, error.detail()));
    }
}

void writePropertyListFile(const QString &path, const QVariant &value, PropertyListFormat format) {
    const QByteArray data = writePropertyList(value, format);
    QString reason;
    if (!writeFileAtomically(path, data, &reason))
        throw PropertyListError(PropertyListError::Case::writeFailed, QStringLiteral("%1: %2").arg(path, reason));
}

} // namespace platform
