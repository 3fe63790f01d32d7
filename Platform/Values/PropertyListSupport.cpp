/*
 * Holds the rules the property-list codecs share: which node a QVariant becomes, how containers
 * are unified, and how dates convert. Failures while writing end in throwUnsupported(), failures
 * while reading in throwMalformed(), so the error case tells the direction. Dates pass through
 * milliseconds since 1970, with the same limit applied both ways.
 */
#include "Platform/Values/PropertyListSupport.h"

#include <QStringList>
#include <QVariantHash>
#include <cmath>
#include <limits>
#include "Platform/Values/PropertyListError.h"
#include "Platform/Values/Value.h"

namespace platform::propertylist {

namespace {

constexpr qint64 maximumOffsetMSecs = qint64(maximumReferenceSeconds) * 1000;

QString typeName(const QVariant &value) {
    const char *name = value.typeName();
    return name ? QString::fromLatin1(name) : QStringLiteral("an unknown type");
}

} // namespace

NodeKind nodeKind(const QVariant &value) {
    // Tested before the switch, because neither kind has a case there and both would throw as
    // unsupported.
    if (!value.isValid() || isNullValue(value))
        return NodeKind::skipped;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return NodeKind::boolean;
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::SChar: case QMetaType::Char: case QMetaType::Long:
        return NodeKind::integer;
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::ULong:
        // Only the value decides, not the unsigned type: 5u is a plain integer,
        // 9223372036854775808 an unsignedInteger.
        return value.toULongLong() > quint64(std::numeric_limits<qint64>::max())
            ? NodeKind::unsignedInteger : NodeKind::integer;
    case QMetaType::Double:
        return NodeKind::real;
    case QMetaType::Float:
        return NodeKind::float32;
    case QMetaType::QString:
        return NodeKind::string;
    case QMetaType::QByteArray:
        return NodeKind::data;
    case QMetaType::QDateTime:
        return NodeKind::date;
    case QMetaType::QVariantList: case QMetaType::QStringList:
        return NodeKind::array;
    case QMetaType::QVariantMap: case QMetaType::QVariantHash:
        return NodeKind::dictionary;
    default:
        throwUnsupported(QStringLiteral("a value of type %1").arg(typeName(value)));
    }
}

QVariantList arrayElements(const QVariant &value) {
    if (value.typeId() == QMetaType::QStringList) {
        const QStringList strings = value.toStringList();
        QVariantList elements;
        elements.reserve(strings.size());
        for (const QString &string : strings)
            elements.append(string);
        return elements;
    }
    return value.toList();
}

// Copying a hash into a map sorts the keys, so the order of entries does not depend on the hash's
// own iteration order.
QVariantMap dictionaryEntries(const QVariant &value) {
    if (value.typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = value.toHash();
        QVariantMap entries;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            entries.insert(it.key(), it.value());
        return entries;
    }
    return value.toMap();
}

qint64 dateMSecs(const QDateTime &date) {
    if (!date.isValid())
        throwUnsupported(QStringLiteral("an invalid date"));
    const qint64 msecs = date.toMSecsSinceEpoch();
    // Compare the offset without overflowing near the ends of the qint64 range.
    if (msecs > referenceDateMSecs + maximumOffsetMSecs || msecs < referenceDateMSecs - maximumOffsetMSecs)
        throwUnsupported(QStringLiteral("a date too far from the present (%1 ms since 1970)").arg(msecs));
    return msecs;
}

double referenceSeconds(const QDateTime &date) {
    // The subtraction is done in integers before the division: 978307201500 ms leaves 1500, which
    // gives 1.5 seconds.
    return double(dateMSecs(date) - referenceDateMSecs) / 1000.0;
}

QDateTime dateFromMSecs(qint64 msecs) {
    if (msecs > referenceDateMSecs + maximumOffsetMSecs || msecs < referenceDateMSecs - maximumOffsetMSecs)
        throwMalformed(QStringLiteral("a date too far from the present"));
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QDateTime dateFromReferenceSeconds(double seconds) {
    // NaN needs the isfinite test, since comparing it with the limit is false and would let it
    // through to llround, whose result is then unspecified. The limit also keeps the product below
    // within qint64: at most 1e17.
    if (!std::isfinite(seconds) || std::fabs(seconds) > maximumReferenceSeconds)
        throwMalformed(QStringLiteral("a date of %1 seconds").arg(seconds));
    // Rounds instead of truncating, because 1.005 * 1000.0 comes out just under 1005 and a plain
    // cast would lose a millisecond.
    return dateFromMSecs(referenceDateMSecs + qint64(std::llround(seconds * 1000.0)));
}

void throwMalformed(const QString &detail) {
    throw PropertyListError(PropertyListError::Case::malformed, detail);
}

void throwUnsupported(const QString &detail) {
    throw PropertyListError(PropertyListError::Case::unsupportedValue, detail);
}

} // namespace platform::propertylist
