#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>
#include <QVariant>

// The XML property-list codec behind readPropertyList and writePropertyList;
// see PropertyList.h for the values it maps.
namespace platform::propertylist {

[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant readXml(const QByteArray &data);
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QByteArray writeXml(const QVariant &value);

/// The XML date text of milliseconds since 1970 ("2001-01-01T00:00:00Z", with
/// ".mmm" before the Z when the milliseconds are not zero), and back; the
/// reader throws PropertyListError for anything else.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QString xmlDateText(qint64 msecs);
[[nodiscard]] ONDRIX_PLATFORM_EXPORT qint64 msecsFromXmlDateText(const QString &text);

} // namespace platform::propertylist
