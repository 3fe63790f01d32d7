/*
 * Converts attribute values between their three forms by switching on the attribute's type. A
 * caller's value is checked and normalized first, then turned into the form SQLite stores; reading
 * goes back from the stored form. Writing, reading and the column types mirror one another, so a
 * change to how one type is stored has to be made in all three places. An invalid QVariant stays
 * invalid through each conversion.
 */
#include "OrvexFoundation/ObjectStore/AttributeValues.h"
#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueCbor.h"

namespace orvex {

namespace {

// Stored dates count seconds from this instant. Writing and reading both use it, so changing it
// would shift the dates already stored.
constexpr qint64 referenceDateMSecsSince1970 = 978307200000LL;

// Because it never returns, a case below can end with this call and no break without running on
// into the next type.
[[noreturn]] void wrongKind(const AttributeDescription &attribute, const QVariant &value) {
    throw ObjectStoreError(ObjectStoreError::invalidRequest,
                           QStringLiteral("Value of the wrong kind for %1: %2")
                               .arg(attribute.name, platform::valueDescription(value)));
}

} // namespace

QVariant normalizedAttributeValue(const AttributeDescription &attribute, const QVariant &value) {
    // Null and invalid values both become the invalid QVariant, so the later conversions need only
    // test isValid.
    if (!value.isValid() || platform::isNullValue(value))
        return {};
    switch (attribute.type) {
    case AttributeType::string:
        if (value.typeId() != QMetaType::QString)
            wrongKind(attribute, value);
        return value;
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
        if (const auto integer = platform::integerValue(value))
            return *integer;
        wrongKind(attribute, value);
    case AttributeType::floatingPoint:
        if (const auto real = platform::floatValue(value))
            return *real;
        wrongKind(attribute, value);
    case AttributeType::doublePrecision:
        if (const auto real = platform::doubleValue(value))
            return *real;
        wrongKind(attribute, value);
    case AttributeType::boolean:
        if (const auto flag = platform::boolValue(value))
            return *flag;
        wrongKind(attribute, value);
    case AttributeType::date:
        if (value.typeId() != QMetaType::QDateTime)
            wrongKind(attribute, value);
        // Keeps the instant and changes only the zone, so the kept form does not depend on the
        // zone the caller used.
        return value.toDateTime().toUTC();
    case AttributeType::binary:
        if (value.typeId() != QMetaType::QByteArray)
            wrongKind(attribute, value);
        return value;
    case AttributeType::transformable:
        return value;
    }
    return value;
}

QVariant storedAttributeValue(const AttributeDescription &attribute, const QVariant &normalized) {
    if (!normalized.isValid())
        return {};
    switch (attribute.type) {
    case AttributeType::string:
    case AttributeType::binary:
        return normalized;
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
        return normalized.toLongLong();
    case AttributeType::boolean:
        return qint64(normalized.toBool() ? 1 : 0);
    case AttributeType::floatingPoint:
        // Widening a float to double is exact, so toFloat on reading gives back the same number.
        return double(normalized.toFloat());
    case AttributeType::doublePrecision:
        return normalized.toDouble();
    case AttributeType::date:
        // Milliseconds become fractional seconds: 1500 ms after the reference date is stored as
        // 1.5, and an earlier date as a negative number.
        return double(normalized.toDateTime().toMSecsSinceEpoch() - referenceDateMSecsSince1970) / 1000.0;
    case AttributeType::transformable:
        return platform::encodeValue(normalized);
    }
    return normalized;
}

QVariant attributeValueFromStored(const AttributeDescription &attribute, const QVariant &stored) {
    if (!stored.isValid())
        return {};
    switch (attribute.type) {
    case AttributeType::string: return stored.toString();
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64: return stored.toLongLong();
    case AttributeType::boolean: return stored.toLongLong() != 0;
    case AttributeType::floatingPoint: return stored.toFloat();
    case AttributeType::doublePrecision: return stored.toDouble();
    case AttributeType::date:
        // Rounds because the product can fall just short of a whole millisecond: 1.005 * 1000.0
        // comes out slightly below 1005, and truncation would give 1004.
        return QDateTime::fromMSecsSinceEpoch(std::llround(stored.toDouble() * 1000.0) + referenceDateMSecsSince1970,
                                              QTimeZone::utc());
    case AttributeType::binary:
    case AttributeType::transformable: return stored.toByteArray();
    }
    return stored;
}

QString sqlColumnType(AttributeType type) {
    switch (type) {
    case AttributeType::string: return QStringLiteral("TEXT");
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::boolean: return QStringLiteral("INTEGER");
    case AttributeType::floatingPoint:
    case AttributeType::doublePrecision:
    // REAL, since a date is stored as seconds with a fraction.
    case AttributeType::date: return QStringLiteral("REAL");
    case AttributeType::binary:
    case AttributeType::transformable: return QStringLiteral("BLOB");
    }
    return {};
}

} // namespace orvex
