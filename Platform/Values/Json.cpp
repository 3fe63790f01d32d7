#include "Platform/Values/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <cmath>
#include <limits>
#include "Platform/Values/Value.h"

namespace platform {

namespace {

/// Deeper values could be written, but Qt's reader refuses them past 1024
/// levels; we stop well before, so whatever we write we can read.
constexpr int maximumWriteDepth = 512;

[[noreturn]] void throwUnsupported(const QString &detail) {
    throw JsonError(JsonError::Case::unsupportedValue, detail);
}

QString typeName(const QVariant &value) {
    const char *name = value.typeName();
    return name ? QString::fromLatin1(name) : QStringLiteral("an unknown type");
}

QJsonValue jsonFromValue(const QVariant &value, int depth);

QJsonArray jsonArray(const QVariantList &elements, int depth) {
    QJsonArray array;
    for (const QVariant &element : elements) {
        if (element.isValid())
            array.append(jsonFromValue(element, depth + 1));
    }
    return array;
}

QJsonValue jsonFromValue(const QVariant &value, int depth) {
    if (isNullValue(value))
        return QJsonValue(QJsonValue::Null);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::SChar: case QMetaType::Char: case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::ULong: {
        const quint64 number = value.toULongLong();
        if (number <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(number);
        return double(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            throwUnsupported(QStringLiteral("the number %1").arg(number));
        return number;
    }
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        break;
    default:
        throwUnsupported(value.isValid() ? QStringLiteral("a value of type %1").arg(typeName(value))
                                         : QStringLiteral("an absent value"));
    }
    if (depth >= maximumWriteDepth)
        throwUnsupported(QStringLiteral("nesting deeper than %1 levels").arg(maximumWriteDepth));
    if (value.typeId() == QMetaType::QVariantList)
        return jsonArray(value.toList(), depth);
    QJsonObject object;
    const auto insert = [&object, depth](const QString &key, const QVariant &entry) {
        if (entry.isValid())
            object.insert(key, jsonFromValue(entry, depth + 1));
    };
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            insert(it.key(), it.value());
    } else {
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            insert(it.key(), it.value());
    }
    return object;
}

constexpr char byteOrderMark[] = "\xEF\xBB\xBF";

/// Qt's reader drops a U+FEFF at the start of a string (its UTF-8 decoder
/// takes it for a byte-order mark), while the escape "\ufeff" survives: spell
/// every raw U+FEFF as the escape. Outside strings both are errors alike; after
/// an odd run of backslashes the raw form is kept so that it stays an error.
QByteArray escapingByteOrderMarks(QByteArrayView text) {
    const QByteArrayView mark(byteOrderMark, 3);
    qsizetype found = text.indexOf(mark);
    if (found < 0)
        return text.toByteArray();
    QByteArray result;
    result.reserve(text.size() + 16);
    qsizetype start = 0;
    while (found >= 0) {
        qsizetype backslashes = 0;
        while (found - backslashes > 0 && text.at(found - backslashes - 1) == '\\')
            ++backslashes;
        result.append(text.sliced(start, found - start));
        result.append(backslashes % 2 ? mark : QByteArrayView("\\ufeff"));
        start = found + mark.size();
        found = text.indexOf(mark, start);
    }
    result.append(text.sliced(start));
    return result;
}

} // namespace

namespace {

QJsonValue parseJson(const QByteArray &data, JsonReadingOptions options) {
    QByteArrayView withoutMark(data);
    if (withoutMark.startsWith(byteOrderMark))
        withoutMark = withoutMark.sliced(3);
    const QByteArray text = escapingByteOrderMarks(withoutMark);
    const QByteArrayView trimmed = QByteArrayView(text).trimmed();
    QJsonValue value;
    QJsonParseError error;
    if (trimmed.startsWith('[') || trimmed.startsWith('{')) {
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            throw JsonError(JsonError::Case::malformed, QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
        value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    } else {
        // Qt reads only arrays and objects at the top level: wrap the text in
        // an array and take its one element. "[" + text + "]" is an array of
        // exactly one element only when the text is exactly one JSON value.
        QByteArray wrapped;
        wrapped.reserve(text.size() + 2);
        wrapped.append('[').append(text).append(']');
        const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
        if (error.error != QJsonParseError::NoError) {
            const qsizetype offset = std::clamp<qsizetype>(error.offset - 1, 0, text.size());
            throw JsonError(JsonError::Case::malformed, QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(offset));
        }
        const QJsonArray array = document.array();
        if (array.size() != 1)
            throw JsonError(JsonError::Case::malformed, array.isEmpty() ? QStringLiteral("no value")
                                                                         : QStringLiteral("more than one value"));
        value = array.first();
    }
    if (!options.testFlag(JsonReadingOption::fragmentsAllowed) && !value.isArray() && !value.isObject())
        throw JsonError(JsonError::Case::unexpectedType, QStringLiteral("a top-level value that is neither an array nor an object"));
    return value;
}

} // namespace

QVariant readJson(const QByteArray &data, JsonReadingOptions options) {
    return parseJson(data, options).toVariant();
}

QJsonObject readJsonObjectUnconverted(const QByteArray &data) {
    const QJsonValue value = parseJson(data, JsonReadingOption::fragmentsAllowed);
    if (!value.isObject())
        throw JsonError(JsonError::Case::unexpectedType, QStringLiteral("a value that is not an object"));
    return value.toObject();
}

QVariantMap readJsonObject(const QByteArray &data) {
    const QVariant value = readJson(data, JsonReadingOption::fragmentsAllowed);
    if (value.typeId() != QMetaType::QVariantMap)
        throw JsonError(JsonError::Case::unexpectedType, QStringLiteral("a value that is not an object"));
    return value.toMap();
}

QByteArray writeJson(const QVariant &value, JsonWritingOptions options) {
    const QJsonValue json = jsonFromValue(value, 0);
    const auto format = options.testFlag(JsonWritingOption::prettyPrinted) ? QJsonDocument::Indented : QJsonDocument::Compact;
    QByteArray text;
    if (json.isArray()) {
        text = QJsonDocument(json.toArray()).toJson(format);
    } else if (json.isObject()) {
        text = QJsonDocument(json.toObject()).toJson(format);
    } else {
        if (!options.testFlag(JsonWritingOption::fragmentsAllowed))
            throwUnsupported(QStringLiteral("a top-level value that is neither an array nor an object"));
        // Qt writes only arrays and objects: write a one-element array and take its element.
        const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
        text = wrapped.mid(1, wrapped.size() - 2);
    }
    // Raw U+FEFF appears only inside strings; readers (Qt's among them) may drop
    // it at the start of a string, the escape they keep.
    return text.replace(QByteArrayView(byteOrderMark, 3), QByteArrayView("\\ufeff"));
}

} // namespace platform
