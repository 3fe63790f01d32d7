#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

namespace testdoubles {

/// The Dropbox API hosts on the loopback interface, in memory, for tests of
/// the HTTP client: one account's file tree with revisions, listing cursors
/// that are positions in the tree's change sequence, paged listings, a
/// long-poll that blocks until the tree changes or its time-out passes,
/// downloads and uploads with their argument and result headers, deletes, and
/// the OAuth 2 authorization-code flow with PKCE, refresh tokens and revoke.
///
/// Every request is checked the way the real hosts check it (argument names
/// and types of the public route definitions, the long-poll time-out range,
/// the content types, a bearer token except on the long-poll, which refuses
/// one); a request that breaks a rule gets 400 with the reason as text.
///
/// Faults are scripted per route and taken in order by the next requests:
/// 401 for an expired token (`expireAccessToken`), 429 with Retry-After,
/// 5xx, a connection dropped half-way through the answer, a stalled answer,
/// a body changed on the way (same length, other bytes),
/// an answer of the test's own (malformed pages and error bodies), and cursors the server no longer honours (`resetCursors`). Path errors
/// (not found, conflicts) come from the tree itself.
///
/// The server answers on threads of its own. All members are safe to call
/// from any thread.
class FakeDropboxServer {
public:
    struct Options {
        /// Entries per listing page.
        int pageSize = 1000;
        /// How long one second of a long-poll's time-out lasts here, so tests
        /// see the server's own time-out without waiting half a minute.
        std::chrono::milliseconds longpollSecond{1000};
        /// The app key the OAuth endpoints accept as client_id.
        QString appKey = QStringLiteral("fakeappkey");
    };

    enum class Route { listFolder, listFolderContinue, listFolderLongpoll, download, upload, deleteV2, token, revoke };

    struct Fault {
        enum class Kind {
            tooManyRequests,   // 429 with Retry-After `seconds`
            serverError,       // `status` (500, 503, …)
            dropConnection,    // the answer's headers and half its body, then the connection closes
            stall,             // no answer for `seconds` (real seconds), then the connection closes
            answer,            // `status` with `body`, whatever the request was
            changeBody,        // the route's own answer with one byte of its body changed, at its length
        };
        Kind kind = Kind::serverError;
        int status = 500;
        int seconds = 1;
        QByteArray body = {};
    };

    struct Tokens {
        QString accessToken;
        QString refreshToken;
    };

    /// One request as the server saw it.
    struct Request {
        QString path;                  // "/2/files/upload"
        QString authorization;         // the Authorization header, empty without one
        QJsonObject argument;          // the JSON body or Dropbox-API-Arg header
        QMap<QString, QString> form;   // the form fields of an OAuth token request
        int status = 0;                // what the server answered
    };

    FakeDropboxServer();
    explicit FakeDropboxServer(Options options);
    ~FakeDropboxServer();
    FakeDropboxServer(const FakeDropboxServer &) = delete;
    FakeDropboxServer &operator=(const FakeDropboxServer &) = delete;

    /// "http://127.0.0.1:<port>": every host and the authorization page.
    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] QUrl authorizationPageUrl() const;
    [[nodiscard]] const Options &options() const;

    // The tree. Paths are Dropbox paths; folders above a file are made as needed.
    void putFile(const QString &path, const QByteArray &contents);
    void createFolder(const QString &path);
    void removePath(const QString &path);
    [[nodiscard]] std::optional<QByteArray> fileContents(const QString &path) const;
    [[nodiscard]] std::optional<QString> fileRevision(const QString &path) const;
    /// Display paths of every file and folder, sorted.
    [[nodiscard]] QStringList paths() const;

    // Accounts and tokens.
    /// Tokens of a linked account, as a finished authorization would give.
    Tokens issueTokens();
    /// The access token stops working (401 expired_access_token); its refresh
    /// token still gives a new one.
    void expireAccessToken(const QString &accessToken);
    [[nodiscard]] bool isAccessTokenValid(const QString &accessToken) const;
    [[nodiscard]] bool isRefreshTokenValid(const QString &refreshToken) const;
    /// The next authorization is declined by the user (error=access_denied).
    void declineNextAuthorization();
    /// Opens the authorization page as the user's browser would, approving
    /// (or declining, see above); returns where the page redirects, or an
    /// empty URL when the page refused the request (its reason in `errorText`).
    [[nodiscard]] QUrl authorize(const QUrl &authorizationUrl, QString *errorText = nullptr) const;

    // Faults.
    void scheduleFault(Route route, Fault fault, int times = 1);
    /// Every cursor handed out so far answers `reset`.
    void resetCursors();
    /// Long-polls that are waiting now.
    [[nodiscard]] int waitingLongpollCount() const;

    [[nodiscard]] QList<Request> requests() const;
    [[nodiscard]] QList<Request> requests(Route route) const;
    void clearRequests();

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace testdoubles
