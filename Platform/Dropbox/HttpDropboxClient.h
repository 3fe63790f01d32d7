#pragma once
#include "OndrixDropboxClientExport.h"
#include <chrono>
#include <functional>
#include <memory>
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dropbox/DropboxSettings.h"
#include "Platform/Dropbox/DropboxTokens.h"
#include "Platform/Dropbox/DropboxUserClient.h"

namespace platform {

/// The Dropbox calls over HTTP, for one linked account. The requests go out
/// from, and every completion runs on, a thread of the client's own.
///
/// What the client cures by itself before a call answers:
/// - 401: the access token is refreshed once (one refresh however many calls
///   met it) and the call sent again; a second 401 is the call's error;
/// - 429: it waits what Retry-After asks (at most `maximumRetryAfter`), up
///   to `maximumRateLimitWaits` times;
/// - 5xx, a refused or dropped connection, a time-out, a download cut short:
///   it waits `firstRetryDelay`, doubling up to `maximumRetryDelay`, and tries
///   again, `maximumAttempts` tries in all.
/// The waits run on the configured clock, so tests move time instead of
/// sleeping. Route errors (409) and refused requests (400, 403) are answered
/// at once.
class ONDRIX_DROPBOX_CLIENT_EXPORT HttpDropboxClient final : public DropboxUserClient {
public:
    struct Configuration {
        DropboxHosts hosts = DropboxHosts::standard();
        /// The app key, sent when refreshing the access token.
        QString appKey;
        /// The clock of the waits between tries; null is the system clock.
        std::shared_ptr<Clock> clock;
        int maximumAttempts = 5;
        Clock::Duration firstRetryDelay = std::chrono::seconds(1);
        Clock::Duration maximumRetryDelay = std::chrono::seconds(30);
        int maximumRateLimitWaits = 3;
        Clock::Duration maximumRetryAfter = std::chrono::minutes(10);
        /// How long a call may go without any data arriving.
        std::chrono::milliseconds requestTimeout{60000};
        /// How long to wait for the answer of a 30-second long-poll; a longer
        /// poll adds its extra seconds. The server holds a poll up to 90 s
        /// past its time-out, so the default leaves room for that.
        std::chrono::milliseconds longpollClientTimeout{130000};
    };

    /// Told (on the client's thread) when a refresh changed the tokens, so
    /// the new ones can be kept.
    using TokensChanged = std::function<void(const DropboxTokens &tokens)>;

    HttpDropboxClient(Configuration configuration, const DropboxTokens &tokens, TokensChanged tokensChanged = {});
    /// Calls still under way are answered with a `cancelled` error first.
    ~HttpDropboxClient() override;

    void listFolder(const DropboxListFolderArg &arg, Completion<DropboxListFolderResult> completion) override;
    void listFolderContinue(const QString &cursor, Completion<DropboxListFolderResult> completion) override;
    void listFolderLongpoll(const QString &cursor, int timeoutSeconds, Completion<DropboxLongpollResult> completion) override;
    void download(const QString &path, Completion<DropboxDownloadResult> completion) override;
    void upload(const DropboxUploadArg &arg, const QByteArray &contents, Completion<DropboxMetadata> completion) override;
    void deleteV2(const QString &path, Completion<DropboxMetadata> completion) override;

    /// Revokes the account's authorization (auth/token/revoke), refreshing
    /// the access token first when it has expired.
    void revokeToken(std::function<void(DropboxCallErrorPointer error)> completion);

    [[nodiscard]] DropboxTokens tokens() const;

    /// The largest upload one call takes.
    static constexpr qint64 maximumUploadSize = 150LL * 1024 * 1024;

private:
    struct Core;
    std::shared_ptr<Core> d;
};

} // namespace platform
