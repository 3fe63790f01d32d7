#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>
#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>

QT_BEGIN_NAMESPACE
class QByteArray;
class QDateTime;
QT_END_NAMESPACE

namespace platform {
class Date;
}

namespace orvex {

// How plain values sit in a property dictionary, and how they are read back.
//
// Kinds stay apart: a text is a QString, a Boolean a bool, a 32-bit float a
// float, a double a double, every signed integer a qint64 and every unsigned
// one a quint64, a date (QDateTime or platform::Date) a QDateTime in UTC
// to the millisecond, data a QByteArray, a dictionary
// a QVariantMap and a list (texts included) a QVariantList.
//
// Reading accepts an entry of the field's kind only; numbers are the
// exception: JSON, property lists and CBOR do not keep the exact kind of a
// number, so integer and floating fields read any number that holds their
// value (an integer field takes 2.0 but not 2.5 and not a value outside its
// range). Booleans are not numbers here.

/// The nil marker: what a dictionary holds under the key of an optional
/// without a value. It is the null object, so JSON and CBOR keep it; the
/// property-list writer leaves it out and the reader treats the missing key
/// as absent.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant nilPlaceholder();

/// True for the nil marker and for an invalid QVariant: both stand for "no value".
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool valueRepresentsNil(const QVariant &value);

template <typename T>
concept PropertyInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                          !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                          !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

/// The types a builder writes and an extractor reads as plain values.
template <typename T>
concept PropertyValue = std::same_as<T, QString> || std::same_as<T, bool> || std::same_as<T, float> ||
                        std::same_as<T, double> || PropertyInteger<T> || std::same_as<T, QDateTime> ||
                        std::same_as<T, platform::Date> || std::same_as<T, QByteArray> || std::same_as<T, QVariantMap> ||
                        std::same_as<T, QVariantList> || std::same_as<T, QStringList> ||
                        std::same_as<T, QVariant>;

// Writing: the dictionary form of a plain value.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(const QString &value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(bool value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(float value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(double value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(const QDateTime &value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(const platform::Date &value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(const QByteArray &value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(const QVariantMap &value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(const QVariantList &value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(const QStringList &value);
/// An untyped value as it is; an invalid QVariant becomes the nil marker.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant propertyValue(const QVariant &value);

template <PropertyInteger T>
[[nodiscard]] QVariant propertyValue(T value) {
    if constexpr (std::is_signed_v<T>)
        return QVariant::fromValue(qint64(value));
    else
        return QVariant::fromValue(quint64(value));
}

// Reading: each returns true and sets `value` when `entry` is of the kind
// (see above); otherwise it leaves `value` and returns false. The nil marker
// is of no kind.
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, QString &value);
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, bool &value);
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, float &value);
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, double &value);
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, QDateTime &value);
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, platform::Date &value);
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, QByteArray &value);
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, QVariantMap &value);
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, QVariantList &value);
/// A list whose every element is a text.
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, QStringList &value);
/// Any entry but the nil marker.
ORVEX_FOUNDATION_EXPORT bool readPropertyValue(const QVariant &entry, QVariant &value);

/// Any number whose value is an integer in the signed 64-bit range.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<qint64> signedIntegerPropertyValue(const QVariant &entry);
/// Any number whose value is an integer in the unsigned 64-bit range.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<quint64> unsignedIntegerPropertyValue(const QVariant &entry);

template <PropertyInteger T>
bool readPropertyValue(const QVariant &entry, T &value) {
    if constexpr (std::is_signed_v<T>) {
        const std::optional<qint64> number = signedIntegerPropertyValue(entry);
        if (!number || *number < qint64(std::numeric_limits<T>::min()) || *number > qint64(std::numeric_limits<T>::max()))
            return false;
        value = T(*number);
    } else {
        const std::optional<quint64> number = unsignedIntegerPropertyValue(entry);
        if (!number || *number > quint64(std::numeric_limits<T>::max()))
            return false;
        value = T(*number);
    }
    return true;
}

} // namespace orvex
