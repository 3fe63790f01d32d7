#include "Platform/Values/ValueCbor.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QDateTime>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"

namespace platform {

ValueDecodingError::ValueDecodingError(const QString &reason)
    : Error(QStringLiteral("platform.ValueDecodingError"), 1, QStringLiteral("Cannot decode value: %1").arg(reason)) {}

ValueDecodingError::~ValueDecodingError() = default;

namespace {

constexpr int maximumDepth = 512;

QCborValue numberCbor(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
        return QCborValue(value.toDouble());
    case QMetaType::Float:
        return QCborValue(QCborTag(cborFloatTag), QCborValue(double(value.toFloat())));
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::ULong: {
        const quint64 u = value.toULongLong();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return QCborValue(qint64(u));
        QByteArray bytes(8, Qt::Uninitialized);
        qToBigEndian(u, bytes.data());
        return QCborValue(QCborKnownTags::PositiveBignum, bytes);
    }
    default:
        return QCborValue(value.toLongLong());
    }
}

QCborMap attributesCbor(const QVariantMap &map);

/// Whether a URL comes back the same from its CBOR form; an invalid URL, or
/// one that Qt's URL parser would change, has no CBOR form.
bool isStableUrl(const QUrl &url) {
    if (url.isEmpty())
        return true;
    return url.isValid() && QCborValue::fromCbor(QCborValue(url).toCbor()).toUrl() == url;
}

QCborValue attributedStringCbor(const AttributedString &string) {
    QCborArray runs;
    for (const AttributeRun &run : string.runs())
        runs.append(QCborArray{qint64(run.range.length), attributesCbor(run.attributes)});
    return QCborValue(QCborTag(cborAttributedStringTag), QCborArray{string.string(), runs});
}

/// The CBOR form, or an invalid QCborValue for what has none.
QCborValue toCbor(const QVariant &value, bool inContainer) {
    switch (valueFamily(value)) {
    case ValueFamily::absent: return QCborValue(QCborValue::Undefined);
    case ValueFamily::null: return QCborValue(nullptr);
    case ValueFamily::boolean: return QCborValue(value.toBool());
    case ValueFamily::number: return numberCbor(value);
    case ValueFamily::string: return QCborValue(value.toString());
    case ValueFamily::data: return QCborValue(value.toByteArray());
    case ValueFamily::date: {
        const QDateTime date = value.toDateTime();
        return QCborValue(QCborTag(cborDateTag), date.isValid() ? QCborValue(date.toMSecsSinceEpoch()) : QCborValue(nullptr));
    }
    case ValueFamily::url: {
        const QUrl url = value.toUrl();
        if (!isStableUrl(url))
            return inContainer ? QCborValue(QCborValue::Invalid) : QCborValue(QCborValue::Undefined);
        return QCborValue(url);
    }
    case ValueFamily::uuid: return QCborValue(value.toUuid());
    case ValueFamily::list: {
        QCborArray array;
        const QVariantList list = value.toList();   // a QStringList converts
        for (const QVariant &element : list) {
            QCborValue cbor = toCbor(element, true);
            if (!cbor.isInvalid())
                array.append(std::move(cbor));
        }
        return array;
    }
    case ValueFamily::map:
        return attributesCbor(value.toMap());
    case ValueFamily::attributedString:
        return attributedStringCbor(*attributedStringValue(value));
    case ValueFamily::identity:
    case ValueFamily::other:
        return inContainer ? QCborValue(QCborValue::Invalid) : QCborValue(QCborValue::Undefined);
    }
    return QCborValue(QCborValue::Invalid);
}

QCborMap attributesCbor(const QVariantMap &map) {
    QCborMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QCborValue cbor = toCbor(it.value(), true);
        if (!cbor.isInvalid())
            result.insert(it.key(), std::move(cbor));
    }
    return result;
}

[[noreturn]] void fail(const QString &reason) {
    throw ValueDecodingError(reason);
}

thread_local int currentDepth = 0;

struct DepthGuard {
    DepthGuard() {
        if (++currentDepth > maximumDepth) {
            --currentDepth;
            fail(QStringLiteral("nesting deeper than %1").arg(maximumDepth));
        }
    }
    ~DepthGuard() { --currentDepth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;
};

QVariant fromCbor(const QCborValue &cbor);

QVariantMap mapFromCbor(const QCborMap &map) {
    QVariantMap result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.key().isString())
            fail(QStringLiteral("a map key is not text"));
        result.insert(it.key().toString(), fromCbor(it.value()));
    }
    return result;
}

AttributedString attributedStringFromCbor(const QCborValue &content) {
    const QCborArray parts = content.toArray();
    if (!content.isArray() || parts.size() != 2 || !parts.at(0).isString() || !parts.at(1).isArray())
        fail(QStringLiteral("an attributed string is not [text, runs]"));
    const QString text = parts.at(0).toString();
    std::vector<std::pair<qsizetype, Attributes>> runs;
    qsizetype total = 0;
    for (const QCborValue &entry : parts.at(1).toArray()) {
        const QCborArray run = entry.toArray();
        if (!entry.isArray() || run.size() != 2 || !run.at(0).isInteger() || !run.at(1).isMap())
            fail(QStringLiteral("an attributed-string run is not [length, attributes]"));
        const qint64 length = run.at(0).toInteger();
        if (length <= 0 || length > text.size() - total)
            fail(QStringLiteral("an attributed-string run has length %1 where %2 characters are left")
                     .arg(length).arg(text.size() - total));
        runs.emplace_back(qsizetype(length), mapFromCbor(run.at(1).toMap()));
        total += length;
    }
    if (total != text.size())
        fail(QStringLiteral("attributed-string runs cover %1 of %2 characters").arg(total).arg(text.size()));
    return AttributedString::withRuns(text, runs);
}

QVariant taggedFromCbor(const QCborValue &cbor) {
    const quint64 tag = quint64(cbor.tag());
    const QCborValue content = cbor.taggedValue();
    if (tag == cborAttributedStringTag)
        return QVariant::fromValue(attributedStringFromCbor(content));
    if (tag == cborDateTag) {
        if (content.isNull())
            return QDateTime();
        if (!content.isInteger())
            fail(QStringLiteral("a date is not milliseconds inside its tag"));
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(content.toInteger(), Qt::UTC);
        if (!date.isValid() || date.toMSecsSinceEpoch() != content.toInteger())
            fail(QStringLiteral("a date is out of range"));
        return date;
    }
    if (tag == cborFloatTag) {
        if (!content.isDouble())
            fail(QStringLiteral("a float is not a double inside its tag"));
        return float(content.toDouble());
    }
    if (tag == quint64(QCborKnownTags::PositiveBignum)) {
        const QByteArray bytes = content.toByteArray();
        if (!content.isByteArray() || bytes.isEmpty() || bytes.size() > 8)
            fail(QStringLiteral("an unsigned integer is not 1 to 8 bytes"));
        quint64 number = 0;
        for (const char byte : bytes)
            number = (number << 8) | quint8(byte);
        return number;
    }
    fail(QStringLiteral("unknown tag %1").arg(tag));
}

QVariant fromCbor(const QCborValue &cbor) {
    const DepthGuard guard;
    switch (cbor.type()) {
    case QCborValue::Integer: return cbor.toInteger();
    case QCborValue::Double: return cbor.toDouble();
    case QCborValue::False: return false;
    case QCborValue::True: return true;
    case QCborValue::Null: return nullValue();
    case QCborValue::Undefined: return QVariant();
    case QCborValue::String: return cbor.toString();
    case QCborValue::ByteArray: return cbor.toByteArray();
    case QCborValue::Url: {
        const QUrl url = cbor.toUrl();
        if (!isStableUrl(url))
            fail(QStringLiteral("a URL does not parse"));
        return url;
    }
    case QCborValue::Uuid: return cbor.toUuid();
    case QCborValue::Array: {
        QVariantList list;
        const QCborArray array = cbor.toArray();
        list.reserve(array.size());
        for (const QCborValue &element : array)
            list.append(fromCbor(element));
        return list;
    }
    case QCborValue::Map: return mapFromCbor(cbor.toMap());
    case QCborValue::Tag: return taggedFromCbor(cbor);
    default:
        fail(QStringLiteral("CBOR type %1 holds no value").arg(int(cbor.type())));
    }
}

} // namespace

QCborValue cborFromValue(const QVariant &value) {
    return toCbor(value, false);
}

QVariant valueFromCbor(const QCborValue &cbor) {
    return fromCbor(cbor);
}

QByteArray encodeValue(const QVariant &value) {
    return cborFromValue(value).toCbor();
}

QVariant decodeValue(const QByteArray &bytes) {
    QCborStreamReader reader(bytes);
    const QCborValue cbor = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError)
        fail(QStringLiteral("%1 at byte %2").arg(reader.lastError().toString()).arg(reader.currentOffset()));
    if (reader.currentOffset() != bytes.size())
        fail(QStringLiteral("%1 bytes after the value").arg(bytes.size() - reader.currentOffset()));
    return fromCbor(cbor);
}

} // namespace platform
