#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include "LibraryManager/Services/Sync/CloudKit/ChangesDataError.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesJsonReader.h"
#include "OrvexFoundation/Compression/Gzip.h"
#include "OrvexFoundation/Compression/GzipError.h"
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Platform/Values/ValueJson.h"

namespace ondrix {

namespace {

// The JSON text is written straight from the records: building a JSON
// document first copies every value twice, and change sets travel by the
// thousand. The text is the one the document would write (compact, the same
// escapes and number forms), so readers see no difference.

void appendJsonEscape(QByteArray &json, char16_t unit) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (unit) {
    case '"': json += "\\\""; break;
    case '\\': json += "\\\\"; break;
    case '\b': json += "\\b"; break;
    case '\f': json += "\\f"; break;
    case '\n': json += "\\n"; break;
    case '\r': json += "\\r"; break;
    case '\t': json += "\\t"; break;
    default:
        json += "\\u00";
        json += hex[unit >> 4];
        json += hex[unit & 0xf];
    }
}

void appendJsonString(QByteArray &json, QStringView text) {
    // Written from the UTF-16 text itself: ASCII, nearly all of a note's
    // text, byte for byte; only the runs of other characters go through
    // the UTF-8 encoder. Those runs end only at ASCII characters, so a
    // surrogate pair is never cut and the bytes are those of the whole
    // text encoded at once.
    json += '"';
    const char16_t *at = text.utf16();
    const char16_t *const end = at + text.size();
    while (at != end) {
        const char16_t *const run = at;
        while (at != end && *at < 0x80 && *at >= 0x20 && *at != u'"' && *at != u'\\')
            ++at;
        if (at != run) {
            const qsizetype size = json.size();
            json.resize(size + (at - run));
            char *out = json.data() + size;
            for (const char16_t *unit = run; unit != at; ++unit)
                *out++ = char(*unit);
        }
        if (at == end)
            break;
        if (*at < 0x80) {
            appendJsonEscape(json, *at++);
            continue;
        }
        const char16_t *const other = at;
        while (at != end && *at >= 0x80)
            ++at;
        json += QStringView(other, at).toUtf8();
    }
    json += '"';
}

void appendJsonInteger(QByteArray &json, qint64 number) {
    char digits[24];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), number);
    json.append(digits, written.ptr - digits);
}

/// Writes a value of the JSON-ready form; false for a type that form does
/// not hold (the caller then takes the general path).
bool appendJsonValue(QByteArray &json, const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        json += "null";
        return true;
    case QMetaType::Bool:
        json += value.toBool() ? "true" : "false";
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
        appendJsonInteger(json, value.toLongLong());
        return true;
    case QMetaType::Double: {
        const double number = value.toDouble();
        // JSON has no form for these; the JSON-ready form tags them, so
        // this only keeps the document's own rule.
        json += std::isfinite(number) ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
        return true;
    }
    case QMetaType::QString:
        appendJsonString(json, *static_cast<const QString *>(value.constData()));
        return true;
    case QMetaType::QVariantList: {
        json += '[';
        bool first = true;
        for (const QVariant &element : *static_cast<const QVariantList *>(value.constData())) {
            if (!first)
                json += ',';
            first = false;
            if (!appendJsonValue(json, element))
                return false;
        }
        json += ']';
        return true;
    }
    case QMetaType::QVariantMap: {
        json += '{';
        bool first = true;
        const auto &map = *static_cast<const QVariantMap *>(value.constData());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                json += ',';
            first = false;
            appendJsonString(json, it.key());
            json += ':';
            if (!appendJsonValue(json, it.value()))
                return false;
        }
        json += '}';
        return true;
    }
    default:
        return false;
    }
}

/// The records from `begin` below `end` as the elements of a compact JSON
/// array, comma-separated without the brackets; none when a value holds a
/// type the direct writer does not know.
std::optional<QByteArray> changesJsonElements(const QList<orvex::ChangeRecord> &changes, qsizetype begin, qsizetype end) {
    QByteArray json;
    json.reserve((end - begin) * 160);
    for (qsizetype index = begin; index < end; ++index) {
        const orvex::ChangeRecord &change = changes.at(index);
        if (index > begin)
            json += ',';
        json += "{\"key\":";
        appendJsonString(json, change.key());
        if (change.hasPropertyList()) {
            json += ",\"propertyList\":";
            if (!appendJsonValue(json, platform::jsonValue(change.propertyList())))
                return std::nullopt;
        }
        json += ",\"timestamp\":";
        appendJsonInteger(json, change.timestamp());
        json += '}';
    }
    return json;
}

/// Records per slice of text written on its own thread: a store's first
/// change set holds thousands, and one thread writing them all is most of
/// the time its upload takes outside the store's own read.
constexpr qsizetype changesJsonSlice = 512;

/// The records as compact JSON text; none when a value holds a type the
/// direct writer does not know. Long lists are written in slices on a few
/// threads and joined, which gives the same text.
std::optional<QByteArray> changesJson(const QList<orvex::ChangeRecord> &changes) {
    const qsizetype count = changes.size();
    const auto slices = std::size_t((count + changesJsonSlice - 1) / changesJsonSlice);
    auto parts = orvex::concurrentMap<std::optional<QByteArray>>(slices, [&changes, count](std::size_t slice) {
        const qsizetype begin = qsizetype(slice) * changesJsonSlice;
        return changesJsonElements(changes, begin, std::min(count, begin + changesJsonSlice));
    });
    qsizetype size = 2 + qsizetype(slices);
    for (orvex::ConcurrentResult<std::optional<QByteArray>> &part : parts) {
        if (!part.get())
            return std::nullopt;
        size += part.get()->size();
    }
    QByteArray json;
    json.reserve(size);
    json += '[';
    for (std::size_t slice = 0; slice < slices; ++slice) {
        if (slice > 0)
            json += ',';
        json += *parts[slice].get();
    }
    json += ']';
    return json;
}

} // namespace

QByteArray changesData(const QList<orvex::ChangeRecord> &changes) {
    // Change sets are written far more often than they are stored for long
    // (a library's first upload writes all of them at once): the fastest
    // level keeps the same gzip form at a fraction of the time.
    if (const std::optional<QByteArray> json = changesJson(changes))
        return orvex::gzipped(*json, orvex::GzipLevel::fastest);
    QJsonArray array;
    for (const orvex::ChangeRecord &change : changes)
        array.append(change.jsonObject());
    return orvex::gzipped(QJsonDocument(array).toJson(QJsonDocument::Compact), orvex::GzipLevel::fastest);
}

QList<orvex::ChangeRecord> changeRecordsWithChangesData(const QByteArray &data, qsizetype maximumSize) {
    QByteArray json;
    try {
        json = orvex::unzipped(data, maximumSize);
    } catch (const orvex::GzipError &error) {
        throw ChangesDataError(error.errorCase() == orvex::GzipError::Case::tooLarge ? ChangesDataError::Case::tooLarge
                                                                                    : ChangesDataError::Case::notGzip,
                               error.description());
    }
    // The text read straight into records where the reader vouches for it;
    // anything else through the document, as before.
    if (std::optional<QList<orvex::ChangeRecord>> direct = changeRecordsFromJsonDirectly(json))
        return std::move(*direct);
    return changeRecordsFromJsonDocument(json);
}

QList<orvex::ChangeRecord> changeRecordsFromJsonDocument(const QByteArray &json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        throw ChangesDataError(ChangesDataError::Case::notJSONArray,
                               parseError.error != QJsonParseError::NoError ? parseError.errorString() : QString());
    const QJsonArray array = document.array();
    QList<orvex::ChangeRecord> changes;
    changes.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue element = array.at(index);
        if (!element.isObject())
            throw ChangesDataError(ChangesDataError::Case::notJSONArray, QStringLiteral("element %1").arg(index));
        std::optional<orvex::ChangeRecord> change = orvex::ChangeRecord::withJsonObject(element.toObject());
        if (!change)
            throw ChangesDataError(ChangesDataError::Case::unreadableChange, QStringLiteral("element %1").arg(index));
        changes.append(std::move(*change));
    }
    return changes;
}

} // namespace ondrix
