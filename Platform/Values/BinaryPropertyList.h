#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QVariant>

// The binary ("bplist00") property-list codec behind readPropertyList and
// writePropertyList; see PropertyList.h for the values it maps.
namespace platform::propertylist {

/// True when the data claims to be a binary property list of any version.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool looksBinary(const QByteArray &data);
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant readBinary(const QByteArray &data);
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QByteArray writeBinary(const QVariant &value);

} // namespace platform::propertylist
