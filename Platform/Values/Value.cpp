/*
 * Compares, hashes, converts and describes QVariants by family instead of exact type, so int 1,
 * quint64 1 and double 1.0 are one value with one hash. Numbers are read by numberOf() and brought
 * to a single form by canonical() before they are compared or hashed; string lists and hashes are
 * turned into variant lists and maps for the same reason. valuesEqual() and valueHash() must
 * change together: values that compare equal have to hash equal. Containers recurse through the
 * same public functions.
 */
#include "Platform/Values/Value.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantHash>
#include <QVariantList>
#include "Platform/Values/AttributedString.h"
#include <cmath>
#include <cstring>

namespace platform {

IdentityObject::~IdentityObject() = default;

// Shows the object's address in hexadecimal, so the text differs between objects alive at the same
// time and is not stable from run to run.
QString IdentityObject::description() const {
    return QStringLiteral("<object 0x%1>").arg(quintptr(this), 0, 16);
}

namespace {

/// A number of any kind, reduced to one of three exact forms.
struct Number {
    enum class Kind { signedInteger, unsignedInteger, real };
    Kind kind = Kind::signedInteger;
    qint64 signedValue = 0;
    quint64 unsignedValue = 0;   // only above INT64_MAX (smaller values are kept signed)
    double realValue = 0;
};

// Both powers are exact as doubles, while the largest qint64 is not and would round up to 2^63.
// Range checks therefore use "less than" against these limits.
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

// This list and the two below must cover the same types as numberOf(): valueFamily() relies on
// them to report a number, and valuesEqual() and valueHash() then dereference numberOf()'s result
// unchecked.
bool isSignedIntegerType(int type) {
    switch (type) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::SChar: case QMetaType::Char: case QMetaType::Long:
        return true;
    default:
        return false;
    }
}

bool isUnsignedIntegerType(int type) {
    switch (type) {
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isRealType(int type) {
    return type == QMetaType::Double || type == QMetaType::Float;
}

Number integerNumber(qint64 value) {
    Number number;
    number.signedValue = value;
    return number;
}

// Small values become signed so that 7u and 7 have the same kind. Only values from
// 9223372036854775808 up keep the unsigned kind.
Number unsignedNumber(quint64 value) {
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return integerNumber(qint64(value));
    Number number;
    number.kind = Number::Kind::unsignedInteger;
    number.unsignedValue = value;
    return number;
}

/// The value a QVariant holds, read in place (the type must match).
template <typename T>
const T &stored(const QVariant &value) {
    // The reference points into the variant's own storage, so it must not outlive the variant or a
    // change to it. A wrong T is undefined behaviour, not a conversion.
    return *static_cast<const T *>(value.constData());
}

Number realNumber(double value) {
    Number number;
    number.kind = Number::Kind::real;
    number.realValue = value;
    return number;
}

std::optional<Number> numberOf(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int: return integerNumber(stored<int>(value));
    case QMetaType::LongLong: return integerNumber(stored<qlonglong>(value));
    case QMetaType::Short: return integerNumber(stored<short>(value));
    case QMetaType::SChar: return integerNumber(stored<signed char>(value));
    case QMetaType::Char: return integerNumber(stored<char>(value));
    case QMetaType::Long: return integerNumber(stored<long>(value));
    case QMetaType::UInt: return unsignedNumber(stored<uint>(value));
    case QMetaType::ULongLong: return unsignedNumber(stored<qulonglong>(value));
    case QMetaType::UShort: return unsignedNumber(stored<ushort>(value));
    case QMetaType::UChar: return unsignedNumber(stored<uchar>(value));
    case QMetaType::ULong: return unsignedNumber(stored<ulong>(value));
    case QMetaType::Double: return realNumber(stored<double>(value));
    case QMetaType::Float: return realNumber(double(stored<float>(value)));
    default: return std::nullopt;
    }
}

/// A real with an integral value in the 64-bit range as an integer number;
/// anything else unchanged. Gives every value one canonical form, so equality
/// and hashing agree.
Number canonical(Number number) {
    if (number.kind != Number::Kind::real)
        return number;
    const double d = number.realValue;
    // Fractions, NaN and infinities have no integer form and stay real.
    if (!std::isfinite(d) || std::trunc(d) != d)
        return number;
    // 3.0 becomes the signed 3, and -0.0 becomes 0, which removes the sign of zero before hashing.
    // The bound excludes 2^63, which the cast could not hold.
    if (d >= -twoTo63 && d < twoTo63)
        return integerNumber(qint64(d));
    // 9223372036854775808.0 becomes unsigned; 1e20 lies above both ranges and stays real.
    if (d >= twoTo63 && d < twoTo64)
        return unsignedNumber(quint64(d));
    return number;
}

// Comparing canonical forms avoids rounding integers to double: the qint64 9007199254740993
// differs from the double 9007199254740992.0, though converting the first to double would make
// them equal.
bool numbersEqual(const Number &a, const Number &b) {
    const Number x = canonical(a);
    const Number y = canonical(b);
    if (x.kind != y.kind)
        return false;
    switch (x.kind) {
    case Number::Kind::signedInteger:
        return x.signedValue == y.signedValue;
    case Number::Kind::unsignedInteger:
        return x.unsignedValue == y.unsignedValue;
    case Number::Kind::real:
        // NaN counts as equal to NaN, unlike in plain C++, so a value holding one still equals its
        // copy.
        return x.realValue == y.realValue || (std::isnan(x.realValue) && std::isnan(y.realValue));
    }
    return false;
}

size_t numberHash(const Number &number, size_t seed) {
    const Number n = canonical(number);
    switch (n.kind) {
    case Number::Kind::signedInteger:
        return qHash(quint64(n.signedValue), seed);
    case Number::Kind::unsignedInteger:
        return qHash(n.unsignedValue, seed);
    case Number::Kind::real:
        if (std::isnan(n.realValue))
            return qHash(quint64(0x7ff8000000000000ULL), seed);
        quint64 bits = 0;
        // Hashing the bits agrees with equality because zeros of either sign have already become
        // integers, and other equal doubles have the same bits.
        std::memcpy(&bits, &n.realValue, sizeof bits);
        return qHash(bits, seed);
    }
    return seed;
}

// The value must be of the list family: any type but QVariantList is read as a QStringList without
// a check.
QVariantList listOf(const QVariant &value) {
    if (value.typeId() == QMetaType::QVariantList)
        return stored<QVariantList>(value);
    QVariantList list;
    const QStringList &strings = stored<QStringList>(value);
    list.reserve(strings.size());
    for (const QString &string : strings)
        list.append(string);
    return list;
}

// A hash is sorted into a map, so equality and hashing see its entries in key order whatever the
// hash's own order. The value must be of the map family.
QVariantMap mapOf(const QVariant &value) {
    if (value.typeId() == QMetaType::QVariantMap)
        return stored<QVariantMap>(value);
    QVariantMap map;
    const QVariantHash &hash = stored<QVariantHash>(value);
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

bool listsEqual(const QVariantList &x, const QVariantList &y) {
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        if (!valuesEqual(x.at(i), y.at(i)))
            return false;
    }
    return true;
}

/// Equality of two values of the same type, without conversions; nullopt
/// for types the general path handles.
std::optional<bool> sameTypeEqual(const QVariant &a, const QVariant &b) {
    switch (a.typeId()) {
    case QMetaType::QString: return stored<QString>(a) == stored<QString>(b);
    case QMetaType::Bool: return stored<bool>(a) == stored<bool>(b);
    case QMetaType::Int: return stored<int>(a) == stored<int>(b);
    case QMetaType::LongLong: return stored<qlonglong>(a) == stored<qlonglong>(b);
    case QMetaType::Double: {
        const double x = stored<double>(a);
        const double y = stored<double>(b);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case QMetaType::Float: {
        const float x = stored<float>(a);
        const float y = stored<float>(b);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case QMetaType::QVariantMap: return dictionariesEqual(stored<QVariantMap>(a), stored<QVariantMap>(b));
    case QMetaType::QVariantList: return listsEqual(stored<QVariantList>(a), stored<QVariantList>(b));
    default: return std::nullopt;
    }
}

QString quoted(const QString &string) {
    QString text;
    text.reserve(string.size() + 2);
    text += QLatin1Char('"');
    for (const QChar c : string) {
        switch (c.unicode()) {
        case '"': text += QLatin1String("\\\""); break;
        case '\\': text += QLatin1String("\\\\"); break;
        case '\n': text += QLatin1String("\\n"); break;
        case '\r': text += QLatin1String("\\r"); break;
        case '\t': text += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029 || c.unicode() == 0x85 || c.unicode() == 0xFFFC)
                text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                text += c;
        }
    }
    text += QLatin1Char('"');
    return text;
}

} // namespace

ValueFamily valueFamily(const QVariant &value) {
    const int type = value.typeId();
    switch (type) {
    case QMetaType::UnknownType: return ValueFamily::absent;
    case QMetaType::Nullptr: return ValueFamily::null;
    case QMetaType::Bool: return ValueFamily::boolean;
    case QMetaType::QString: return ValueFamily::string;
    case QMetaType::QByteArray: return ValueFamily::data;
    case QMetaType::QDateTime: return ValueFamily::date;
    case QMetaType::QUrl: return ValueFamily::url;
    case QMetaType::QUuid: return ValueFamily::uuid;
    case QMetaType::QVariantList: case QMetaType::QStringList: return ValueFamily::list;
    case QMetaType::QVariantMap: case QMetaType::QVariantHash: return ValueFamily::map;
    default: break;
    }
    // Bool was taken by the switch above and so never counts as a number: true and 1 are different
    // values.
    if (isSignedIntegerType(type) || isUnsignedIntegerType(type) || isRealType(type))
        return ValueFamily::number;
    // Ids of custom types are assigned at run time and cannot be case labels, hence the
    // comparisons.
    if (type == qMetaTypeId<IdentityObjectPointer>())
        return ValueFamily::identity;
    if (type == qMetaTypeId<AttributedString>() || type == qMetaTypeId<MutableAttributedString>())
        return ValueFamily::attributedString;
    return ValueFamily::other;
}

bool dictionariesEqual(const QVariantMap &a, const QVariantMap &b) {
    // Copies that still share their storage are equal without visiting the entries.
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    // Maps iterate in key order, so equal maps have matching keys at each step. The size check
    // above is what lets y go without an end test of its own.
    for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend(); ++x, ++y) {
        if (x.key() != y.key() || !valuesEqual(x.value(), y.value()))
            return false;
    }
    return true;
}

bool valuesEqual(const QVariant &a, const QVariant &b) {
    if (a.typeId() == b.typeId()) {
        // Tests whether there is an answer, not what it is: a definite false is returned too, and
        // only nullopt goes on to the family comparison.
        if (const std::optional<bool> equal = sameTypeEqual(a, b))
            return *equal;
    }
    const ValueFamily family = valueFamily(a);
    // Families never mix: absent differs from null, and the string "1" from the number 1.
    if (family != valueFamily(b))
        return false;
    switch (family) {
    case ValueFamily::absent:
    case ValueFamily::null:
        return true;
    case ValueFamily::boolean:
        return a.toBool() == b.toBool();
    case ValueFamily::number:
        return numbersEqual(*numberOf(a), *numberOf(b));
    case ValueFamily::string:
        return a.toString() == b.toString();
    case ValueFamily::data:
        return a.toByteArray() == b.toByteArray();
    case ValueFamily::date:
        return a.toDateTime() == b.toDateTime();
    case ValueFamily::url:
        return a.toUrl() == b.toUrl();
    case ValueFamily::uuid:
        return a.toUuid() == b.toUuid();
    case ValueFamily::list:
        return listsEqual(listOf(a), listOf(b));
    case ValueFamily::map:
        return dictionariesEqual(mapOf(a), mapOf(b));
    case ValueFamily::attributedString:
        return *attributedStringValue(a) == *attributedStringValue(b);
    case ValueFamily::identity:
        // Compares the pointers, not the objects' contents; two null pointers are equal.
        return identityObject(a) == identityObject(b);
    case ValueFamily::other:
        // Different types of this family are never equal, and a type without a registered equality
        // operator compares as unequal.
        return a.metaType() == b.metaType() && a.metaType().equals(a.constData(), b.constData());
    }
    return false;
}

// Follows the families of valuesEqual(), so that equal values get equal hashes for the same seed.
// Mixing the family in first keeps true apart from 1, which would otherwise feed similar input.
size_t valueHash(const QVariant &value, size_t seed) {
    const ValueFamily family = valueFamily(value);
    seed = qHash(int(family), seed);
    switch (family) {
    case ValueFamily::absent:
    case ValueFamily::null:
        return seed;
    case ValueFamily::boolean:
        return qHash(value.toBool(), seed);
    case ValueFamily::number:
        return numberHash(*numberOf(value), seed);
    case ValueFamily::string:
        return qHash(value.toString(), seed);
    case ValueFamily::data:
        return qHash(value.toByteArray(), seed);
    case ValueFamily::date:
        return qHash(value.toDateTime(), seed);
    case ValueFamily::url:
        return qHash(value.toUrl(), seed);
    case ValueFamily::uuid:
        return qHash(value.toUuid(), seed);
    case ValueFamily::list: {
        const QVariantList list = listOf(value);
        // Each element's hash seeds the next, so the order of elements counts, as it does in
        // listsEqual().
        for (const QVariant &element : list)
            seed = valueHash(element, seed);
        return seed;
    }
    case ValueFamily::map: {
        const QVariantMap map = mapOf(value);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            seed = valueHash(it.value(), qHash(it.key(), seed));
        return seed;
    }
    case ValueFamily::attributedString:
        return qHash(*attributedStringValue(value), seed);
    case ValueFamily::identity:
        return qHash(quintptr(identityObject(value).get()), seed);
    case ValueFamily::other:
        // Only the type is hashed, as an arbitrary type may have no hash function. All values of
        // one such type collide, which is still consistent with equality.
        return qHash(value.typeId(), seed);
    }
    return seed;
}

QVariant nullValue() {
    return QVariant::fromValue(nullptr);
}

bool isNullValue(const QVariant &value) {
    return value.typeId() == QMetaType::Nullptr;
}

bool isNumber(const QVariant &value) {
    return valueFamily(value) == ValueFamily::number;
}

bool isBoolean(const QVariant &value) {
    return value.typeId() == QMetaType::Bool;
}

// Converts only when nothing is lost: true gives 1 and 3.0 gives 3, while 3.5, 9223372036854775808
// and the string "3" give nullopt.
std::optional<qint64> integerValue(const QVariant &value) {
    if (isBoolean(value))
        return value.toBool() ? 1 : 0;
    const std::optional<Number> number = numberOf(value);
    if (!number)
        return std::nullopt;
    const Number n = canonical(*number);
    if (n.kind != Number::Kind::signedInteger)
        return std::nullopt;
    return n.signedValue;
}

// Accepts every number, but large integers round to the nearest double: 9007199254740993 gives
// 9007199254740992.0. Use integerValue() where exactness matters.
std::optional<double> doubleValue(const QVariant &value) {
    if (isBoolean(value))
        return value.toBool() ? 1.0 : 0.0;
    const std::optional<Number> number = numberOf(value);
    if (!number)
        return std::nullopt;
    switch (number->kind) {
    case Number::Kind::signedInteger: return double(number->signedValue);
    case Number::Kind::unsignedInteger: return double(number->unsignedValue);
    case Number::Kind::real: return number->realValue;
    }
    return std::nullopt;
}

std::optional<float> floatValue(const QVariant &value) {
    if (value.typeId() == QMetaType::Float)
        return value.toFloat();
    const std::optional<double> d = doubleValue(value);
    if (!d)
        return std::nullopt;
    return float(*d);
}

std::optional<bool> boolValue(const QVariant &value) {
    if (isBoolean(value))
        return value.toBool();
    const std::optional<Number> number = numberOf(value);
    if (!number)
        return std::nullopt;
    switch (number->kind) {
    case Number::Kind::signedInteger: return number->signedValue != 0;
    // unsignedNumber() gives this kind only to values above the qint64 range, so it cannot be
    // zero.
    case Number::Kind::unsignedInteger: return true;
    // NaN is unequal to 0.0 and therefore reads as true.
    case Number::Kind::real: return number->realValue != 0.0;
    }
    return std::nullopt;
}

QVariant identityValue(IdentityObjectPointer object) {
    return QVariant::fromValue(std::move(object));
}

// A null result means either another type or a stored null pointer; valueFamily() tells them
// apart.
IdentityObjectPointer identityObject(const QVariant &value) {
    if (value.typeId() != qMetaTypeId<IdentityObjectPointer>())
        return nullptr;
    return value.value<IdentityObjectPointer>();
}

// Recurses into containers, with map entries in key order: a list of 1 and "x" reads (1, "x"), and
// a map from a to 1 reads { a = 1; }. Strings are quoted and escaped, but map keys are written as
// they are.
QString valueDescription(const QVariant &value) {
    switch (valueFamily(value)) {
    case ValueFamily::absent:
        return QStringLiteral("<absent>");
    case ValueFamily::null:
        return QStringLiteral("<null>");
    case ValueFamily::boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueFamily::number:
        // A trailing f marks a float. The shortest form uses just enough digits to identify the
        // number, but the float is first widened to double, so 0.5f prints as 0.5f while 0.1f
        // shows the longer digits of its double value.
        if (value.typeId() == QMetaType::Float)
            return QString::number(double(value.toFloat()), 'g', QLocale::FloatingPointShortest) + QLatin1Char('f');
        if (isRealType(value.typeId()))
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (isUnsignedIntegerType(value.typeId()))
            return QString::number(value.toULongLong());
        return QString::number(value.toLongLong());
    case ValueFamily::string:
        return quoted(value.toString());
    case ValueFamily::data:
        return QLatin1Char('<') + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('>');
    case ValueFamily::date:
        // Converted to UTC first, so equal instants held in different time zones read the same.
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case ValueFamily::url:
        return value.toUrl().toString();
    case ValueFamily::uuid:
        return value.toUuid().toString(QUuid::WithoutBraces).toUpper();
    case ValueFamily::list: {
        QStringList parts;
        const QVariantList list = listOf(value);
        for (const QVariant &element : list)
            parts.append(valueDescription(element));
        return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    case ValueFamily::map: {
        QString text = QStringLiteral("{");
        const QVariantMap map = mapOf(value);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text += QLatin1Char(' ') + it.key() + QLatin1String(" = ") + valueDescription(it.value()) + QLatin1Char(';');
        return text + QLatin1String(" }");
    }
    case ValueFamily::attributedString:
        return QLatin1Char('<') + attributedStringValue(value)->description() + QLatin1Char('>');
    case ValueFamily::identity: {
        const IdentityObjectPointer object = identityObject(value);
        return object ? object->description() : QStringLiteral("<null object>");
    }
    case ValueFamily::other:
        return QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName()));
    }
    return QString();
}

} // namespace platform
