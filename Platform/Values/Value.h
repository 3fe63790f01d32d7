#pragma once
#include "OndrixPlatformExport.h"
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace platform {

/// Base of objects that travel as values (attachments, text tokens held as
/// attribute values) but compare by identity: two values are equal only when
/// they hold the same object. Held in a QVariant as
/// `std::shared_ptr<IdentityObject>`; wrap with `identityValue`, read with
/// `identityObject`. Identity objects have no serialised form: the CBOR and
/// JSON writers leave them out.
class ONDRIX_PLATFORM_EXPORT IdentityObject {
public:
    IdentityObject() = default;
    IdentityObject(const IdentityObject &) = delete;
    IdentityObject &operator=(const IdentityObject &) = delete;
    virtual ~IdentityObject();
    /// Shown by descriptions; the default names the object's address.
    [[nodiscard]] virtual QString description() const;
};

using IdentityObjectPointer = std::shared_ptr<IdentityObject>;

} // namespace platform

Q_DECLARE_METATYPE(platform::IdentityObjectPointer)

namespace platform {

/// The kinds of value that deep equality tells apart. Values of different
/// families are never equal; within `number`, integers and reals of every
/// width compare by value.
enum class ValueFamily {
    absent,     ///< an invalid QVariant: "no value"
    null,       ///< the null object (`nullValue()`)
    boolean,    ///< bool: its own family, as JSON and property lists keep it apart
    number,     ///< every integer kind, float and double
    string,     ///< QString
    data,       ///< QByteArray
    date,       ///< QDateTime
    url,        ///< QUrl
    uuid,       ///< QUuid
    list,       ///< QVariantList, QStringList
    map,        ///< QVariantMap, QVariantHash
    attributedString, ///< platform::AttributedString
    identity,   ///< IdentityObjectPointer
    other,      ///< any other type: equal when same type and QMetaType::equals says so
};

[[nodiscard]] ONDRIX_PLATFORM_EXPORT ValueFamily valueFamily(const QVariant &value);

/// Deep value equality for record and attribute values (never use Qt's
/// `QVariant ==`, which converts between kinds). NaN equals NaN; numbers of
/// different kinds compare by exact mathematical value (1 == 1.0, 0.1f != 0.1);
/// lists and maps compare element by element; identity objects by pointer.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool valuesEqual(const QVariant &a, const QVariant &b);
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool dictionariesEqual(const QVariantMap &a, const QVariantMap &b);

/// A hash consistent with `valuesEqual` (equal values hash equal), for QHash keys.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT size_t valueHash(const QVariant &value, size_t seed = 0);

/// The system's null object (the original's NSNull): a QVariant holding
/// nullptr. Distinct from an invalid QVariant, which means "absent".
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant nullValue();
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool isNullValue(const QVariant &value);

/// True for every integer kind, float and double; false for bool, which is a
/// family of its own here (use `isBoolean`).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool isNumber(const QVariant &value);
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool isBoolean(const QVariant &value);

// Lenient numeric reads, following the original platform's number bridging
// (JSON and property-list round trips lose the exact kind of a number):
// - a Boolean reads as 0/1 (and any number reads as a Boolean);
// - any value that is not a Boolean or a number (strings included) reads as nullopt.

/// An integer, or a real with an integral value that fits in 64 bits.
/// A non-integral real (1.5), NaN, an infinity or a value out of range reads
/// as nullopt, as bridging a number to an integer does; truncate `doubleValue`
/// when truncation is wanted.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<qint64> integerValue(const QVariant &value);
/// Any number (large integers round to the nearest double).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<double> doubleValue(const QVariant &value);
/// Any number, rounded to the nearest float.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<float> floatValue(const QVariant &value);
/// A Boolean as is; a number is true when it is not zero (NaN is true).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<bool> boolValue(const QVariant &value);

/// Wraps an identity object (any subclass) as a value.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant identityValue(IdentityObjectPointer object);
/// The identity object a value holds, or null.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT IdentityObjectPointer identityObject(const QVariant &value);
/// The identity object a value holds when it is a T, or null.
template <typename T>
[[nodiscard]] std::shared_ptr<T> identityObjectAs(const QVariant &value) {
    return std::dynamic_pointer_cast<T>(identityObject(value));
}

/// A readable one-line text of a value, for descriptions and test failures:
/// strings quoted, numbers as written, lists in ( ), maps in { } with sorted keys.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QString valueDescription(const QVariant &value);

} // namespace platform
