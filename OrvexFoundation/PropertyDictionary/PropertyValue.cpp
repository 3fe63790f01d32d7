/*
 * Converts plain values to the entries a property dictionary stores and reads them back. The
 * writers settle on one stored form per kind, and turn an invalid date or QVariant into the nil
 * marker. The readers first test the entry's kind through the platform layer, then convert, and
 * assign the output last, so a refused entry leaves the caller's value alone. The integer readers
 * here widen to 64 bits, and the template in the header narrows the result to the field's own
 * type.
 */
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariantHash>
#include <cmath>
#include "Platform/Dates/Date.h"
#include "Platform/Values/Value.h"

namespace orvex {

using platform::ValueFamily;

QVariant nilPlaceholder() {
    return platform::nullValue();
}

bool valueRepresentsNil(const QVariant &value) {
    return !value.isValid() || platform::isNullValue(value);
}

QVariant propertyValue(const QString &value) {
    return value;
}

QVariant propertyValue(bool value) {
    return value;
}

QVariant propertyValue(float value) {
    return QVariant::fromValue(value);
}

QVariant propertyValue(double value) {
    return value;
}

QVariant propertyValue(const QDateTime &value) {
    // UTC keeps the instant and drops the zone: 14:00 at UTC+2 is stored as 12:00 UTC.
    return value.isValid() ? QVariant(value.toUTC()) : nilPlaceholder();
}

QVariant propertyValue(const platform::Date &value) {
    return value.toQDateTime();
}

QVariant propertyValue(const QByteArray &value) {
    return value;
}

QVariant propertyValue(const QVariantMap &value) {
    return value;
}

QVariant propertyValue(const QVariantList &value) {
    return value;
}

QVariant propertyValue(const QStringList &value) {
    // Storing a QVariantList rather than a QStringList gives lists of texts the same stored type
    // as other lists.
    QVariantList list;
    list.reserve(value.size());
    for (const QString &text : value)
        list.append(text);
    return list;
}

QVariant propertyValue(const QVariant &value) {
    return value.isValid() ? value : nilPlaceholder();
}

bool readPropertyValue(const QVariant &entry, QString &value) {
    if (platform::valueFamily(entry) != ValueFamily::string)
        return false;
    value = entry.toString();
    return true;
}

bool readPropertyValue(const QVariant &entry, bool &value) {
    if (!platform::isBoolean(entry))
        return false;
    value = entry.toBool();
    return true;
}

bool readPropertyValue(const QVariant &entry, float &value) {
    if (!platform::isNumber(entry))
        return false;
    const std::optional<float> number = platform::floatValue(entry);
    // Being a number is not enough: the conversion can still yield nothing, and then the field
    // keeps its value.
    if (!number)
        return false;
    value = *number;
    return true;
}

bool readPropertyValue(const QVariant &entry, double &value) {
    if (!platform::isNumber(entry))
        return false;
    const std::optional<double> number = platform::doubleValue(entry);
    if (!number)
        return false;
    value = *number;
    return true;
}

bool readPropertyValue(const QVariant &entry, QDateTime &value) {
    if (platform::valueFamily(entry) != ValueFamily::date)
        return false;
    const QDateTime date = entry.toDateTime();
    // An entry can be of the date family and still hold an invalid date, which is refused here.
    if (!date.isValid())
        return false;
    value = date.toUTC();
    return true;
}

bool readPropertyValue(const QVariant &entry, platform::Date &value) {
    if (platform::valueFamily(entry) != ValueFamily::date)
        return false;
    const std::optional<platform::Date> date = platform::Date::fromQDateTime(entry.toDateTime());
    if (!date)
        return false;
    value = *date;
    return true;
}

bool readPropertyValue(const QVariant &entry, QByteArray &value) {
    if (platform::valueFamily(entry) != ValueFamily::data)
        return false;
    value = entry.toByteArray();
    return true;
}

bool readPropertyValue(const QVariant &entry, QVariantMap &value) {
    if (platform::valueFamily(entry) != ValueFamily::map)
        return false;
    // The map family also admits a QVariantHash, whose entries are copied one by one into the
    // sorted map.
    if (entry.typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = entry.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        value = map;
    } else {
        value = entry.toMap();
    }
    return true;
}

bool readPropertyValue(const QVariant &entry, QVariantList &value) {
    if (platform::valueFamily(entry) != ValueFamily::list)
        return false;
    value = entry.toList();
    return true;
}

bool readPropertyValue(const QVariant &entry, QStringList &value) {
    if (platform::valueFamily(entry) != ValueFamily::list)
        return false;
    if (entry.typeId() == QMetaType::QStringList) {
        value = entry.toStringList();
        return true;
    }
    const QVariantList list = entry.toList();
    // Texts gather in a local list because a later element may be refused: for "a" followed by 1
    // the result is false and `value` still holds what it held before. An empty list succeeds and
    // empties `value`.
    QStringList texts;
    texts.reserve(list.size());
    for (const QVariant &element : list) {
        if (platform::valueFamily(element) != ValueFamily::string)
            return false;
        texts.append(element.toString());
    }
    value = texts;
    return true;
}

bool readPropertyValue(const QVariant &entry, QVariant &value) {
    // Refusing nil here lets an untyped plain field keep its value when the extractor meets the
    // marker.
    if (valueRepresentsNil(entry))
        return false;
    value = entry;
    return true;
}

std::optional<qint64> signedIntegerPropertyValue(const QVariant &entry) {
    if (!platform::isNumber(entry))
        return std::nullopt;
    return platform::integerValue(entry);
}

std::optional<quint64> unsignedIntegerPropertyValue(const QVariant &entry) {
    if (!platform::isNumber(entry))
        return std::nullopt;
    // Unsigned entries are returned directly, because values above 2^63 - 1 would not fit the
    // qint64 that integerValue gives.
    switch (entry.typeId()) {
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::ULong:
        return entry.toULongLong();
    default:
        break;
    }
    // Handles what fits the signed range: 2.0 gives 2, while -1 is refused rather than wrapping
    // round to a huge unsigned number.
    if (const std::optional<qint64> number = platform::integerValue(entry)) {
        if (*number < 0)
            return std::nullopt;
        return quint64(*number);
    }
    // Reals from 2^63 up to (not including) 2^64 with an integral value.
    const std::optional<double> real = platform::doubleValue(entry);
    constexpr double twoTo63 = 9223372036854775808.0;
    constexpr double twoTo64 = 18446744073709551616.0;
    // The range is tested before the cast, since converting a double outside the target's range is
    // undefined. 2^63 passes and gives 9223372036854775808; 2^64 is one past the largest quint64
    // and is refused, as is NaN, which fails the comparisons.
    if (real && *real >= twoTo63 && *real < twoTo64 && std::floor(*real) == *real)
        return quint64(*real);
    return std::nullopt;
}

} // namespace orvex
