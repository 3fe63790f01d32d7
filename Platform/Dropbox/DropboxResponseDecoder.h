#pragma once
#include "OndrixDropboxClientExport.h"
#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include "Platform/Dropbox/DropboxCallError.h"
#include "Platform/Dropbox/DropboxTypes.h"

class QJsonObject;

namespace platform {

/// Reads what the Dropbox hosts answer. Everything here is outside input: a
/// field of the wrong type, a missing member or a body that is not JSON
/// gives no result rather than a guess, so nothing half-read is ever acted
/// upon. Entries of a kind this reader does not know (the API may add some)
/// are left out of a page, as the route definitions allow.
class ONDRIX_DROPBOX_CLIENT_EXPORT DropboxResponseDecoder {
public:
    /// A metadata union member (".tag" file, folder or deleted).
    [[nodiscard]] static std::optional<DropboxMetadata> metadata(const QJsonObject &object);
    /// A file's metadata without its tag, as uploads and downloads return it.
    [[nodiscard]] static std::optional<DropboxMetadata> fileMetadata(const QJsonObject &object);

    /// The body of files/list_folder and files/list_folder/continue.
    [[nodiscard]] static std::optional<DropboxListFolderResult> listFolderResult(const QByteArray &body);
    /// The body of files/list_folder/longpoll.
    [[nodiscard]] static std::optional<DropboxLongpollResult> longpollResult(const QByteArray &body);
    /// The body of files/upload.
    [[nodiscard]] static std::optional<DropboxMetadata> uploadResult(const QByteArray &body);
    /// The body of files/delete_v2: the deleted entry's metadata.
    [[nodiscard]] static std::optional<DropboxMetadata> deleteResult(const QByteArray &body);
    /// The Dropbox-API-Result header of files/download.
    [[nodiscard]] static std::optional<DropboxMetadata> downloadResult(const QByteArray &headerValue);

    /// The body of a 409 answer: the route's own error.
    [[nodiscard]] static std::optional<DropboxCallError> routeError(const QByteArray &body);
    /// The error of an answer with another failing status (400, 401, 403,
    /// 429, 5xx, anything unexpected), its text from the body when it has one.
    [[nodiscard]] static DropboxCallError statusError(int status, const QByteArray &body);
    /// How long a 429 asks to wait: its Retry-After header (seconds), else
    /// the body's "retry_after"; none when neither is a usable number.
    [[nodiscard]] static std::optional<std::chrono::seconds> retryAfter(const QByteArray &header, const QByteArray &body);

    /// What the OAuth token endpoint answers.
    struct TokenAnswer {
        QString accessToken;
        std::optional<QString> refreshToken;
    };
    [[nodiscard]] static std::optional<TokenAnswer> tokenAnswer(const QByteArray &body);
    /// An OAuth error answer ({"error", "error_description"}); none when the
    /// body is not one.
    struct OAuthError {
        QString error;
        std::optional<QString> description;
    };
    [[nodiscard]] static std::optional<OAuthError> oauthError(const QByteArray &body);
};

} // namespace platform
