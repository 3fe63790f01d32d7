/*
 * Packs a property dictionary as gzipped JSON and unpacks it in two steps, inflating and then
 * parsing, which callers can also run separately.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxPayloadFile.h"

#include "OrvexFoundation/Compression/Gzip.h"
#include "OrvexFoundation/Compression/GzipError.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"

namespace ondrix {

std::optional<QByteArray> zippedJSONData(const QVariantMap &dictionary) {
    const std::optional<QByteArray> json = orvex::jsonData(dictionary);
    if (!json)
        return std::nullopt;
    // Only gzip's own errors become an empty result; another exception, such as failed allocation,
    // passes to the caller.
    try {
        return orvex::gzipped(*json);
    } catch (const orvex::GzipError &) {
        return std::nullopt;
    }
}

std::optional<QByteArray> unzippedPayloadJSON(const QByteArray &fileContents, qsizetype maximumSize) {
    try {
        return orvex::unzipped(fileContents, maximumSize);
    } catch (const orvex::GzipError &) {
        return std::nullopt;
    }
}

std::optional<QVariantMap> dictionaryWithPayloadJSON(const QByteArray &json) {
    // Wider than the gzip steps: each standard exception while parsing counts as unreadable JSON,
    // so damaged text cannot stop the caller with a throw.
    try {
        return orvex::dictionaryWithJSON(json);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QVariantMap> dictionaryWithZippedJSONData(const QByteArray &fileContents, qsizetype maximumSize) {
    const std::optional<QByteArray> json = unzippedPayloadJSON(fileContents, maximumSize);
    if (!json)
        return std::nullopt;
    return dictionaryWithPayloadJSON(*json);
}

} // namespace ondrix
