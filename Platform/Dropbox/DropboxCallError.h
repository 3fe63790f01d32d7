#pragma once
#include "OndrixDropboxClientExport.h"
#include <QJsonObject>
#include <QString>
#include <memory>
#include "Platform/Core/Error.h"

namespace platform {

/// A Dropbox call that failed, after the client's own retries (a refreshed
/// token, a rate-limit wait, back-off over server errors and dropped
/// connections). A route error (HTTP 409) carries the endpoint's own error
/// object, whose ".tag" chain the predicates below read.
class ONDRIX_DROPBOX_CLIENT_EXPORT DropboxCallError : public Error {
public:
    enum class Kind {
        route,           // 409: the endpoint's own error, in `routeError()`
        badInput,        // 400: the request was malformed
        authentication,  // 401 that a refreshed token did not cure, or no token
        accessDenied,    // 403
        rateLimited,     // 429 that waiting did not cure
        server,          // 5xx after the back-off gave up
        network,         // no answer, a dropped connection or a time-out
        badResponse,     // an answer that is not what the endpoint returns
        cancelled,
    };

    DropboxCallError(Kind kind, QString summary, int httpStatus = 0);
    /// A route error from its answer body: "error_summary" and "error".
    static DropboxCallError route(const QJsonObject &body);
    ~DropboxCallError() override;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int httpStatus() const { return m_httpStatus; }
    /// "error_summary" for a route error, else a short text of the failure.
    [[nodiscard]] const QString &summary() const { return m_summary; }
    [[nodiscard]] const QJsonObject &routeError() const { return m_routeError; }

    /// The ".tag" names from the route error down, following each tag into
    /// the member it names ("path" → "not_found"; "path" → "reason" is
    /// followed for upload write failures): {"path", "not_found"}.
    [[nodiscard]] QStringList routeTags() const;
    /// A download or metadata lookup found nothing, or a folder, at the path.
    [[nodiscard]] bool isLookupNotFoundOrNotFile() const;
    /// An upload met a file or folder already at the path.
    [[nodiscard]] bool isWriteConflict() const;
    /// A listing cursor the server no longer honours: list again from scratch.
    [[nodiscard]] bool isReset() const;

    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override { return static_cast<int>(m_kind); }
    [[nodiscard]] QString description() const override;

private:
    Kind m_kind;
    QString m_summary;
    int m_httpStatus;
    QJsonObject m_routeError;
};

using DropboxCallErrorPointer = std::shared_ptr<const DropboxCallError>;

} // namespace platform
