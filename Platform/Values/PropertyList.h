#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include "Platform/Values/PropertyListError.h"

namespace platform {

enum class PropertyListFormat { xml, binary };

// Property lists to and from values. Both formats are read and written by our
// own codec (the XML flavour with Qt's XML stream reader), so that every
// reader of outside data checks each size, offset and nesting level itself.
//
//   property list   value
//   string          QString
//   integer         qint64; positive integers above the qint64 range read as quint64
//   real            double; a 32-bit binary real reads as float (and a float is
//                   written as one in binary, as its exact double value in XML)
//   true / false    bool
//   date            QDateTime in UTC, to the millisecond (property lists count
//                   seconds since 2001-01-01 00:00:00 UTC)
//   data            QByteArray
//   array           QVariantList (QStringList is written as an array)
//   dict            QVariantMap with string keys (QVariantHash is written as a dict)
//   uid (binary)    QVariantMap {"CF$UID": qint64}, the form the XML flavour
//                   gives references; written as that dictionary
//
// Property lists cannot hold null: the writer leaves null entries (the null
// object and invalid QVariants) out of arrays and dictionaries; a null root
// value, or any other kind of value anywhere, throws PropertyListError.
// XML dates carry milliseconds as a fraction of the seconds only when there
// are any ("2021-03-04T05:06:07.250Z"). XML 1.0 cannot carry every character:
// a text holding a control character other than tab, line feed and carriage
// return, or an unpaired surrogate, cannot be written as XML (use binary).
// Nesting deeper than `propertyListMaximumDepth` is rejected both ways.

inline constexpr int propertyListMaximumDepth = 512;

/// Reads either format (binary data begins with "bplist00"). Throws
/// PropertyListError (case `malformed`) for anything that is not a complete,
/// well-formed property list.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant readPropertyList(const QByteArray &data, PropertyListFormat *detectedFormat = nullptr);

/// Throws PropertyListError (case `unsupportedValue`) when the value cannot be
/// written; nothing is written then.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QByteArray writePropertyList(const QVariant &value, PropertyListFormat format);

/// Reads a file (a Qt resource path such as ":/bundles/…" works too).
/// A file that cannot be read throws case `readFailed`.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant readPropertyListFile(const QString &path, PropertyListFormat *detectedFormat = nullptr);

/// Replaces the file atomically: the old content stays whole until the new
/// one is on disk. The value is encoded before the file is touched.
ONDRIX_PLATFORM_EXPORT void writePropertyListFile(const QString &path, const QVariant &value, PropertyListFormat format);

} // namespace platform
