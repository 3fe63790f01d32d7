/*
 * Converts values to a form built from JSON's own kinds and reads that form back. Writing goes
 * through the two-argument `jsonValue`, which switches on the value's family and calls itself for
 * elements; an invalid QVariant from it means "no form", and containers drop that element. Reading
 * goes through `fromJson`, which hands maps to `taggedFromJson` or `mapFromJson`, and these lead
 * back into it, so one malformed element turns the whole read into nullopt. Both directions share
 * the tag keys and the URL test, so a new tag has to be added on both sides. The one piece of
 * state kept is a nesting counter per thread.
 */
#include "Platform/Values/ValueJson.h"

#include <QDateTime>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"

namespace platform {

namespace {

// The keys of a tagged map. Writer and reader both use them, so changing one makes forms stored
// earlier unreadable.
const QString typeKey = QStringLiteral("$type");
const QString valueKey = QStringLiteral("value");
// Counted in calls of `fromJson`, scalars included: a number inside 511 nested lists is still
// read, inside 512 it is refused. This bounds the recursion, and with it the stack a deep input
// can use.
constexpr int maximumJsonDepth = 512;

QVariantMap tagged(const QString &type, const QVariant &value) {
    return QVariantMap{{typeKey, type}, {valueKey, value}};
}

/// Whether a URL comes back the same from its encoded text; an invalid URL,
/// or one that Qt's URL parser would change, has no JSON form.
bool hasStableJsonForm(const QUrl &url) {
    // QUrl calls an empty URL invalid, so without this return the test below would refuse it.
    if (url.isEmpty())
        return true;
    return url.isValid() && QUrl::fromEncoded(url.toEncoded()) == url;
}

QVariant numberJsonValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.typeId() == QMetaType::Float ? double(value.toFloat()) : value.toDouble();
        // JSON numbers have no NaN or infinity, so these three travel as text; every finite double
        // goes on as a plain number.
        if (std::isnan(d))
            return tagged(QStringLiteral("double"), QStringLiteral("nan"));
        if (std::isinf(d))
            return tagged(QStringLiteral("double"), d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
        return d;
    }
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::ULong: {
        const quint64 u = value.toULongLong();
        // A cast alone would wrap: 9223372036854775808 would become the lowest qint64. Values up
        // to 9223372036854775807 stay plain integers.
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return tagged(QStringLiteral("uint64"), QString::number(u));
        return qint64(u);
    }
    default:
        return value.toLongLong();
    }
}

// `inContainer` matters only for an absent value: inside a list or map it gets a tag of its own,
// because a bare invalid QVariant there means "leave this out".
QVariant jsonValue(const QVariant &value, bool inContainer) {
    switch (valueFamily(value)) {
    case ValueFamily::absent:
        return inContainer ? QVariant(QVariantMap{{typeKey, QStringLiteral("absent")}}) : QVariant();
    case ValueFamily::null:
        return nullValue();
    case ValueFamily::boolean:
        return value.toBool();
    case ValueFamily::number:
        return numberJsonValue(value);
    case ValueFamily::string:
        return value.toString();
    case ValueFamily::data:
        return tagged(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
    case ValueFamily::date: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return tagged(QStringLiteral("date"), QString());
        // Converted before the year is tested, so that the test sees the year that would be
        // written: a local time late in 9999 may already fall in 10000 in UTC.
        const QDateTime utc = date.toUTC();
        if (utc.date().year() < 1 || utc.date().year() > 9999)   // beyond what ISO 8601 text holds
            return tagged(QStringLiteral("date"), utc.toMSecsSinceEpoch());
        return tagged(QStringLiteral("date"), utc.toString(Qt::ISODateWithMs));
    }
    case ValueFamily::url: {
        const QUrl url = value.toUrl();
        if (!hasStableJsonForm(url))
            return QVariant();
        return tagged(QStringLiteral("url"), QString::fromUtf8(url.toEncoded()));
    }
    case ValueFamily::uuid:
        return tagged(QStringLiteral("uuid"), value.toUuid().toString(QUuid::WithoutBraces).toUpper());
    case ValueFamily::list: {
        QVariantList list;
        const QVariantList source = value.toList();   // a QStringList converts
        list.reserve(source.size());
        for (const QVariant &element : source) {
            QVariant json = jsonValue(element, true);
            // A left-out element moves the later ones down by one index. Absent elements do not,
            // since they arrive here as a tagged map.
            if (json.isValid())
                list.append(std::move(json));
        }
        return list;
    }
    case ValueFamily::map: {
        QVariantMap map;
        const QVariantMap source = value.toMap();   // a QVariantHash converts
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            QVariant json = jsonValue(it.value(), true);
            if (json.isValid())
                map.insert(it.key(), std::move(json));
        }
        // Tested on the converted map, so a "$type" entry whose value was left out needs no
        // wrapping. Without the wrapping the reader would take the map's own entry for a tag.
        if (map.contains(typeKey))
            return tagged(QStringLiteral("map"), map);
        return map;
    }
    case ValueFamily::attributedString:
        return tagged(QStringLiteral("attributedString"), attributedStringValue(value)->jsonValue());
    case ValueFamily::identity:
    case ValueFamily::other:
        return QVariant();
    }
    return QVariant();
}

// Declared ahead because the two map readers below and `fromJson` call each other.
std::optional<QVariant> fromJson(const QVariant &json);

// Does not look for "$type", which is how the payload of a "map" tag gets its own "$type" entry
// back as ordinary data.
std::optional<QVariant> mapFromJson(const QVariantMap &map) {
    QVariantMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        std::optional<QVariant> value = fromJson(it.value());
        if (!value)
            return std::nullopt;
        result.insert(it.key(), std::move(*value));
    }
    return result;
}

// The tags whose payload may be something other than text are settled first; after the string
// check in the middle, each remaining tag can rely on `text`. A tag that matches nothing ends in
// nullopt.
std::optional<QVariant> taggedFromJson(const QVariantMap &map) {
    const QVariant typeValue = map.value(typeKey);
    if (typeValue.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString type = typeValue.toString();
    // An engaged optional holding an invalid QVariant: a successful read of "absent", which
    // callers must keep apart from nullopt.
    if (type == QLatin1String("absent"))
        return QVariant();
    const QVariant payload = map.value(valueKey);
    if (type == QLatin1String("map")) {
        if (payload.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return mapFromJson(payload.toMap());
    }
    if (type == QLatin1String("attributedString")) {
        if (payload.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const std::optional<AttributedString> string = AttributedString::fromJsonValue(payload.toMap());
        if (!string)
            return std::nullopt;
        return QVariant::fromValue(*string);
    }
    if (type == QLatin1String("date") && isNumber(payload)) {
        const std::optional<qint64> milliseconds = integerValue(payload);
        if (!milliseconds)
            return std::nullopt;
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
        // The round trip catches a count of milliseconds that QDateTime cannot hold unchanged.
        if (!date.isValid() || date.toMSecsSinceEpoch() != *milliseconds)
            return std::nullopt;
        return date;
    }
    if (payload.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = payload.toString();
    if (type == QLatin1String("data")) {
        // With this option a character outside the base64 alphabet fails the read; by default Qt
        // would skip it and return other bytes.
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    if (type == QLatin1String("date")) {
        if (text.isEmpty())
            return QDateTime();
        const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!date.isValid())
            return std::nullopt;
        return date;
    }
    if (type == QLatin1String("url")) {
        const QUrl url = QUrl::fromEncoded(text.toUtf8());
        if (!hasStableJsonForm(url))
            return std::nullopt;
        return url;
    }
    if (type == QLatin1String("uuid")) {
        const QUuid uuid = QUuid::fromString(text);
        // `fromString` gives the null UUID for malformed text too, so a null result counts only
        // when the text spells it out.
        if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
            return std::nullopt;
        return uuid;
    }
    if (type == QLatin1String("uint64")) {
        bool ok = false;
        // Any decimal text that fits is accepted, also below the range the writer tags: "5" comes
        // back as a quint64 of 5.
        const quint64 number = text.toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        return number;
    }
    if (type == QLatin1String("double")) {
        if (text == QLatin1String("nan"))
            return std::numeric_limits<double>::quiet_NaN();
        if (text == QLatin1String("inf"))
            return std::numeric_limits<double>::infinity();
        if (text == QLatin1String("-inf"))
            return -std::numeric_limits<double>::infinity();
        return std::nullopt;
    }
    return std::nullopt;
}

/// Nesting depth of the read in progress on this thread; it carries on
/// through nested attributed strings, which read their attributes through
/// `valueFromJsonValue` again.
thread_local int jsonReadDepth = 0;

// Counts one level for the lifetime of a `fromJson` call. The destructor runs on every return
// path, so a read that stops early still leaves the counter where it found it; a copy would count
// down twice, hence no copying.
struct JsonDepthGuard {
    JsonDepthGuard() { ++jsonReadDepth; }
    ~JsonDepthGuard() { --jsonReadDepth; }
    JsonDepthGuard(const JsonDepthGuard &) = delete;
    JsonDepthGuard &operator=(const JsonDepthGuard &) = delete;
};

std::optional<QVariant> fromJson(const QVariant &json) {
    const JsonDepthGuard guard;
    if (jsonReadDepth > maximumJsonDepth)
        return std::nullopt;
    switch (valueFamily(json)) {
    // These are their own JSON form. An invalid QVariant is not among them and falls to the
    // default, so a raw one inside a list fails the read.
    case ValueFamily::null:
    case ValueFamily::boolean:
    case ValueFamily::number:
    case ValueFamily::string:
        return json;
    case ValueFamily::list: {
        QVariantList result;
        const QVariantList list = json.toList();
        result.reserve(list.size());
        for (const QVariant &element : list) {
            std::optional<QVariant> value = fromJson(element);
            if (!value)
                return std::nullopt;
            result.append(std::move(*value));
        }
        return result;
    }
    case ValueFamily::map: {
        const QVariantMap map = json.toMap();
        if (map.contains(typeKey))
            return taggedFromJson(map);
        return mapFromJson(map);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QVariant jsonValue(const QVariant &value) {
    return jsonValue(value, false);
}

std::optional<QVariant> valueFromJsonValue(const QVariant &json) {
    return fromJson(json);
}

} // namespace platform
