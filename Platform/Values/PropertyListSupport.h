#pragma once
#include "OndrixPlatformExport.h"
#include <QDateTime>
#include <QString>
#include <QVariant>

// Shared by the XML and binary property-list codecs; not for other callers.
namespace platform::propertylist {

/// What a value becomes in a property list.
enum class NodeKind {
    skipped,          ///< null object or invalid QVariant: left out of its container
    boolean,
    integer,          ///< fits qint64
    unsignedInteger,  ///< above the qint64 range
    real,             ///< double
    float32,
    string,
    data,
    date,
    array,
    dictionary,
};

/// The node a value is written as; throws PropertyListError (unsupportedValue)
/// for values with no property-list form.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT NodeKind nodeKind(const QVariant &value);

/// Elements of a QVariantList or QStringList, entries of a QVariantMap or
/// QVariantHash (sorted by key), for the writers.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariantList arrayElements(const QVariant &value);
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariantMap dictionaryEntries(const QVariant &value);

/// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
inline constexpr qint64 referenceDateMSecs = 978307200000;
/// Dates further than this from the reference date (about three million
/// years) are refused: beyond it milliseconds no longer survive a double.
inline constexpr double maximumReferenceSeconds = 1e14;

/// A date as seconds since the reference date; throws unsupportedValue for an
/// invalid or far-out date.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT double referenceSeconds(const QDateTime &date);
/// Milliseconds since 1970 of a date; throws unsupportedValue as above.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT qint64 dateMSecs(const QDateTime &date);
/// The date of seconds since the reference date, rounded to the millisecond;
/// throws malformed for a non-finite or far-out number.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QDateTime dateFromReferenceSeconds(double seconds);
/// The UTC date of milliseconds since 1970; throws malformed when far out.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QDateTime dateFromMSecs(qint64 msecs);

[[noreturn]] ONDRIX_PLATFORM_EXPORT void throwMalformed(const QString &detail);
[[noreturn]] ONDRIX_PLATFORM_EXPORT void throwUnsupported(const QString &detail);

} // namespace platform::propertylist
