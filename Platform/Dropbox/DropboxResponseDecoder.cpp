/*
 * Turns the bodies and headers of answers into typed results, or into none. A body passes
 * objectOf() first, so anything but a JSON object stops there; its members are then checked for
 * type and copied into a local result, which is returned only once the checks have passed. File
 * metadata from listings, uploads, downloads and deletions ends in fileFields(), so a rule changed
 * there changes for all of them. The functions share no state and need no order; statusError()
 * alone gives a result whatever the input.
 */
#include "Platform/Dropbox/DropboxResponseDecoder.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::optional<QJsonObject> objectOf(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body is a parse error, and a valid array or other non-object document is refused
    // too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

/// An optional text member: absent or null is fine, another type is not.
bool readOptionalText(const QJsonObject &object, const QString &key, std::optional<QString> *out) {
    // Leaves `out` untouched when the member is absent or null, so callers pass an optional that
    // is still empty.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    *out = value.toString();
    return true;
}

/// A whole number in [0, 2^53]: what JSON can carry exactly.
std::optional<qint64> wholeNumber(const QJsonValue &value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The range is checked before the cast, since converting a double that does not fit an integer
    // is undefined. 12 and 12.0 pass; 1.5, -1 and the string "12" do not.
    if (!std::isfinite(number) || number < 0 || number > 9007199254740992.0 || std::floor(number) != number) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

// The name is required, both paths are optional. On false, `metadata` may already be partly
// filled, so callers drop it.
bool readCommon(const QJsonObject &object, DropboxMetadata *metadata) {
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString()) {
        return false;
    }
    metadata->name = name.toString();
    return readOptionalText(object, QStringLiteral("path_display"), &metadata->pathDisplay)
        && readOptionalText(object, QStringLiteral("path_lower"), &metadata->pathLower);
}

/// 64 lower-case hex digits, as Dropbox writes a content hash.
bool isContentHashText(const QString &text) {
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// Does not look at ".tag"; the callers decide first that the object is a file. The id, rev and
// size are required here, the content hash is not.
std::optional<DropboxMetadata> fileFields(const QJsonObject &object) {
    DropboxMetadata metadata;
    metadata.tag = DropboxMetadata::Tag::file;
    const QJsonValue identifier = object.value(QStringLiteral("id"));
    const QJsonValue rev = object.value(QStringLiteral("rev"));
    const std::optional<qint64> size = wholeNumber(object.value(QStringLiteral("size")));
    // `!size` asks whether a number was read, not whether it is zero, so an empty file with size 0
    // passes.
    if (!readCommon(object, &metadata) || !identifier.isString() || !rev.isString() || !size
        || !readOptionalText(object, QStringLiteral("content_hash"), &metadata.contentHash)) {
        return std::nullopt;
    }
    // A missing hash is accepted, but a malformed one, even just in upper case, rejects the whole
    // metadata.
    if (metadata.contentHash && !isContentHashText(*metadata.contentHash)) {
        return std::nullopt;   // not a hash this reader could compare with
    }
    metadata.identifier = identifier.toString();
    metadata.rev = rev.toString();
    metadata.size = *size;
    return metadata;
}

} // namespace

std::optional<DropboxMetadata> DropboxResponseDecoder::metadata(const QJsonObject &object) {
    // A missing or non-string tag reads as empty text, matches no branch and ends in the final
    // nullopt.
    const QString tag = object.value(QStringLiteral(".tag")).toString();
    if (tag == QLatin1String("file")) {
        return fileFields(object);
    }
    DropboxMetadata metadata;
    if (tag == QLatin1String("folder")) {
        metadata.tag = DropboxMetadata::Tag::folder;
        std::optional<QString> identifier;
        if (!readCommon(object, &metadata) || !readOptionalText(object, QStringLiteral("id"), &identifier)) {
            return std::nullopt;
        }
        // A folder may come without an id, which then reads as empty; an id that is not a string
        // still rejects the entry.
        metadata.identifier = identifier.value_or(QString());
        return metadata;
    }
    // A deleted entry gives only its name and paths; the identifier, rev and size keep the
    // defaults of DropboxMetadata.
    if (tag == QLatin1String("deleted")) {
        metadata.tag = DropboxMetadata::Tag::deleted;
        if (!readCommon(object, &metadata)) {
            return std::nullopt;
        }
        return metadata;
    }
    return std::nullopt;
}

std::optional<DropboxMetadata> DropboxResponseDecoder::fileMetadata(const QJsonObject &object) {
    const QJsonValue tag = object.value(QStringLiteral(".tag"));
    // The tag may be missing, but one that is present must say "file"; a null or non-string tag
    // reads as empty and is refused.
    if (!tag.isUndefined() && tag.toString() != QLatin1String("file")) {
        return std::nullopt;
    }
    return fileFields(object);
}

std::optional<DropboxListFolderResult> DropboxResponseDecoder::listFolderResult(const QByteArray &body) {
    const std::optional<QJsonObject> object = objectOf(body);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue entries = object->value(QStringLiteral("entries"));
    const QJsonValue cursor = object->value(QStringLiteral("cursor"));
    const QJsonValue hasMore = object->value(QStringLiteral("has_more"));
    // An empty `entries` array is a valid page, while an empty cursor is not, as the listing could
    // not be continued from it.
    if (!entries.isArray() || !cursor.isString() || cursor.toString().isEmpty() || !hasMore.isBool()) {
        return std::nullopt;
    }
    DropboxListFolderResult result;
    result.cursor = cursor.toString();
    result.hasMore = hasMore.toBool();
    const QJsonArray array = entries.toArray();
    result.entries.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (!entry.isObject()) {
            return std::nullopt;
        }
        const QJsonObject entryObject = entry.toObject();
        const QString tag = entryObject.value(QStringLiteral(".tag")).toString();
        // These tags must match the ones metadata() handles: a kind added only there would still
        // be skipped here.
        if (tag != QLatin1String("file") && tag != QLatin1String("folder") && tag != QLatin1String("deleted")) {
            if (tag.isEmpty()) {
                return std::nullopt;   // not a union member at all
            }
            continue;                  // a kind added to the API after this reader
        }
        std::optional<DropboxMetadata> metadata = DropboxResponseDecoder::metadata(entryObject);
        // One broken entry of a known kind fails the whole page, cursor included, so a caller
        // cannot continue past a change it was never told about.
        if (!metadata) {
            return std::nullopt;
        }
        result.entries.append(std::move(*metadata));
    }
    return result;
}

std::optional<DropboxLongpollResult> DropboxResponseDecoder::longpollResult(const QByteArray &body) {
    const std::optional<QJsonObject> object = objectOf(body);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue changes = object->value(QStringLiteral("changes"));
    if (!changes.isBool()) {
        return std::nullopt;
    }
    DropboxLongpollResult result;
    result.changes = changes.toBool();
    const QJsonValue backoff = object->value(QStringLiteral("backoff"));
    if (!backoff.isUndefined() && !backoff.isNull()) {
        const std::optional<qint64> seconds = wholeNumber(backoff);
        // The limit of one day also keeps the cast to int in range. 86400 is accepted; 86401 fails
        // the whole answer, not just the backoff.
        if (!seconds || *seconds > 86400) {
            return std::nullopt;
        }
        result.backoff = static_cast<int>(*seconds);
    }
    return result;
}

std::optional<DropboxMetadata> DropboxResponseDecoder::uploadResult(const QByteArray &body) {
    const std::optional<QJsonObject> object = objectOf(body);
    // The metadata is the top-level object here, whereas deleteResult() finds it under "metadata".
    return object ? fileMetadata(*object) : std::nullopt;
}

std::optional<DropboxMetadata> DropboxResponseDecoder::deleteResult(const QByteArray &body) {
    const std::optional<QJsonObject> object = objectOf(body);
    if (!object || !object->value(QStringLiteral("metadata")).isObject()) {
        return std::nullopt;
    }
    // Goes through metadata() rather than fileMetadata(), so the tag is required and a folder is
    // accepted as well as a file.
    return metadata(object->value(QStringLiteral("metadata")).toObject());
}

std::optional<DropboxMetadata> DropboxResponseDecoder::downloadResult(const QByteArray &headerValue) {
    const std::optional<QJsonObject> object = objectOf(headerValue);
    return object ? fileMetadata(*object) : std::nullopt;
}

std::optional<DropboxCallError> DropboxResponseDecoder::routeError(const QByteArray &body) {
    const std::optional<QJsonObject> object = objectOf(body);
    // Here "error" must be an object with a tag, as in {"error": {".tag": "path"}}; the OAuth
    // form, where "error" is plain text, is read by oauthError() instead.
    if (!object || !object->value(QStringLiteral("error")).isObject()
        || !object->value(QStringLiteral("error")).toObject().value(QStringLiteral(".tag")).isString()) {
        return std::nullopt;
    }
    const QJsonValue summary = object->value(QStringLiteral("error_summary"));
    if (!summary.isUndefined() && !summary.isString()) {
        return std::nullopt;
    }
    return DropboxCallError::route(*object);
}

DropboxCallError DropboxResponseDecoder::statusError(int status, const QByteArray &body) {
    using Kind = DropboxCallError::Kind;
    // JSON error bodies carry a summary; others (400's) are a line of text.
    QString summary;
    // A JSON object without a summary leaves the text empty, even for a 400: the raw body is used
    // only when it is not a JSON object.
    if (const std::optional<QJsonObject> object = objectOf(body)) {
        summary = object->value(QStringLiteral("error_summary")).toString();
    } else if (status == 400) {
        summary = QString::fromUtf8(body.left(500)).trimmed();
    }
    // Stays for any status not listed below, such as 404, and also for a 409 passed here.
    Kind kind = Kind::badResponse;
    if (status == 400) {
        kind = Kind::badInput;
    } else if (status == 401) {
        kind = Kind::authentication;
    } else if (status == 403) {
        kind = Kind::accessDenied;
    } else if (status == 429) {
        kind = Kind::rateLimited;
    } else if (status >= 500 && status <= 599) {
        kind = Kind::server;
    }
    return DropboxCallError(kind, summary, status);
}

std::optional<std::chrono::seconds> DropboxResponseDecoder::retryAfter(const QByteArray &header, const QByteArray &body) {
    bool ok = false;
    const qint64 fromHeader = header.trimmed().toLongLong(&ok);
    // A header that is empty, negative or an HTTP date falls through to the body; "0" is usable
    // and means no wait.
    if (ok && fromHeader >= 0) {
        return std::chrono::seconds(fromHeader);
    }
    if (const std::optional<QJsonObject> object = objectOf(body)) {
        // A missing "error" turns into an empty object and then an undefined value, which
        // wholeNumber() refuses, so the chain needs no checks between.
        const std::optional<qint64> fromBody =
            wholeNumber(object->value(QStringLiteral("error")).toObject().value(QStringLiteral("retry_after")));
        if (fromBody) {
            return std::chrono::seconds(*fromBody);
        }
    }
    return std::nullopt;
}

std::optional<DropboxResponseDecoder::TokenAnswer> DropboxResponseDecoder::tokenAnswer(const QByteArray &body) {
    const std::optional<QJsonObject> object = objectOf(body);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue accessToken = object->value(QStringLiteral("access_token"));
    const QJsonValue tokenType = object->value(QStringLiteral("token_type"));
    // The token type is required: when missing it reads as empty and fails the comparison.
    // "Bearer" and "bearer" both pass.
    if (!accessToken.isString() || accessToken.toString().isEmpty()
        || tokenType.toString().compare(QLatin1String("bearer"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    TokenAnswer answer;
    answer.accessToken = accessToken.toString();
    if (!readOptionalText(*object, QStringLiteral("refresh_token"), &answer.refreshToken)) {
        return std::nullopt;
    }
    // An empty refresh token counts as none, so callers need only test whether the optional is
    // set.
    if (answer.refreshToken && answer.refreshToken->isEmpty()) {
        answer.refreshToken.reset();
    }
    return answer;
}

std::optional<DropboxResponseDecoder::OAuthError> DropboxResponseDecoder::oauthError(const QByteArray &body) {
    const std::optional<QJsonObject> object = objectOf(body);
    if (!object || !object->value(QStringLiteral("error")).isString()) {
        return std::nullopt;
    }
    OAuthError error;
    error.error = object->value(QStringLiteral("error")).toString();
    // Unlike in tokenAnswer(), a member of the wrong type costs only itself here: the error code
    // is still worth reporting without its description.
    if (!readOptionalText(*object, QStringLiteral("error_description"), &error.description)) {
        error.description.reset();
    }
    return error;
}

} // namespace platform
