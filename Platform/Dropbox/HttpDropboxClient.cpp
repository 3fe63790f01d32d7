/*
 * Turns Dropbox API calls into HTTP POSTs and carries them through retries, rate-limit waits and
 * token refreshes until the completion is answered. A public method builds a Core::Call, whose
 * succeed and fail closures hold the completion, and start() queues it on the transport. attempt()
 * sends it and handle() sorts the answer; retryLater(), after() and recoverFromUnauthorised() lead
 * back to attempt(). Calls that meet an expired token share one refresh request. The tokens have a
 * mutex, but the refresh state has none and relies on being used on the transport's thread.
 */
#include "Platform/Dropbox/HttpDropboxClient.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>
#include "Platform/Dropbox/DropboxContentHash.h"
#include "Platform/Dropbox/DropboxHttpTransport.h"
#include "Platform/Dropbox/DropboxRequestEncoder.h"
#include "Platform/Dropbox/DropboxResponseDecoder.h"

namespace platform {

namespace {

using Response = DropboxHttpTransport::Response;
using Kind = DropboxCallError::Kind;

// Status 0 means that no HTTP status belongs to the error; givenUp() relies on this when it picks
// the one to report.
DropboxCallErrorPointer makeError(Kind kind, const QString &summary, int status = 0) {
    return std::make_shared<const DropboxCallError>(kind, summary, status);
}

} // namespace

// The state behind the client. Its closures capture a bare `this`, so a Core must outlive its
// transport and whatever is still queued there; the client's destructor sees to that order.
struct HttpDropboxClient::Core {
    Configuration configuration;
    TokensChanged tokensChanged;
    std::unique_ptr<DropboxHttpTransport> transport;

    mutable std::mutex tokensMutex;   // read by `tokens()` from any thread
    DropboxTokens tokens;

    // Thread-only: one refresh at a time, the calls waiting for it.
    bool refreshing = false;
    // Filled by refresh() and emptied when the token answer arrives. All waiters get the same
    // outcome, with a null error for success.
    std::vector<std::function<void(DropboxCallErrorPointer)>> refreshWaiters;

    /// One call and how far its retries have gone.
    struct Call {
        // The style decides where the argument travels (body or header), whether the access token
        // is sent, and whether a 401 leads to a refresh.
        enum class Style { rpc, upload, download, longpoll };
        Style style = Style::rpc;
        QUrl url;
        QByteArray argument;    // JSON
        QByteArray body;        // an upload's bytes
        std::chrono::milliseconds timeout{0};
        // Tries that count towards maximumAttempts. attempt() adds one; a rate-limit wait or a
        // token recovery takes it off again.
        int attempts = 0;
        // Counted apart from the tries, so that a server that keeps answering 429 cannot hold a
        // call forever.
        int rateLimitWaits = 0;
        // Set once a token recovery has begun; a 401 after that ends the call.
        bool refreshed = false;
        /// The file a content call reads or writes, for its errors.
        QString path;
        /// The status of the last answer that came, 0 before any did.
        int lastStatus = 0;
        /// A whole answer with status 200; false, with the reason, when it is
        /// to be treated as cut short and asked for again.
        std::function<bool(const Response &, QString *whyIncomplete)> succeed;
        std::function<void(DropboxCallErrorPointer)> fail;
    };

    QString accessToken() const {
        std::lock_guard lock(tokensMutex);
        return tokens.accessToken;
    }

    // Hands even the first try to the transport instead of running it here, so that the completion
    // does not run inside the caller's own call.
    void start(std::shared_ptr<Call> call) {
        transport->schedule([this, call] { attempt(call); });
    }

    void attempt(const std::shared_ptr<Call> &call) {
        ++call->attempts;
        DropboxHttpTransport::Request request;
        request.url = call->url;
        request.timeout = call->timeout;
        // Read once and passed on to handle(), so that a 401 is matched with the token this
        // request really carried, even if another call has refreshed it since.
        const QString token = accessToken();
        if (call->style != Call::Style::longpoll) {
            if (token.isEmpty()) {
                // Only a refresh token (or nothing) kept: get an access token first.
                return recoverFromUnauthorised(call, token, QStringLiteral("no access token"));
            }
            request.headers.emplaceBack("Authorization", "Bearer " + token.toUtf8());
        }
        switch (call->style) {
        case Call::Style::rpc:
        case Call::Style::longpoll:
            request.headers.emplaceBack("Content-Type", "application/json");
            request.body = call->argument;
            break;
        case Call::Style::upload:
            request.headers.emplaceBack("Dropbox-API-Arg", call->argument);
            request.headers.emplaceBack("Content-Type", "application/octet-stream");
            request.body = call->body;
            break;
        // The header holds the whole request; the body stays empty.
        case Call::Style::download:
            request.headers.emplaceBack("Dropbox-API-Arg", call->argument);
            break;
        }
        // No list of running calls is kept: the shared_ptr in this closure is what keeps the call
        // alive until its answer comes.
        transport->post(std::move(request), [this, call, token](const Response &response) {
            handle(call, token, response);
        });
    }

    // Sorts one answer. Network failures, incomplete 200 answers and 5xx go to retryLater(), a
    // first 401 goes to token recovery, and a 429 waits as the server asks. What remains ends the
    // call. Each branch either ends the call or sets up its next step, never both, which is what
    // keeps it to a single answer.
    void handle(const std::shared_ptr<Call> &call, const QString &tokenSent, const Response &response) {
        if (response.cancelled) {
            return call->fail(makeError(Kind::cancelled, QStringLiteral("cancelled")));
        }
        if (response.failed) {
            return retryLater(call, makeError(Kind::network, response.failure));
        }
        const int status = response.status;
        call->lastStatus = status;
        if (status == 200) {
            // The default reason, which a decoder may replace with a more exact one, as the
            // download's hash check does.
            QString whyIncomplete = QStringLiteral("the answer was cut short");
            if (!call->succeed(response, &whyIncomplete)) {
                retryLater(call, makeError(Kind::network, whyIncomplete));
            }
            return;
        }
        // Dropbox reports errors of the route itself, such as a path that is not found, with 409.
        // Sending the same request again would not help, so there is no retry.
        if (status == 409) {
            std::optional<DropboxCallError> error = DropboxResponseDecoder::routeError(response.body);
            return call->fail(error ? std::make_shared<const DropboxCallError>(std::move(*error))
                                    : makeError(Kind::badResponse, QStringLiteral("unreadable route error"), 409));
        }
        // Without the `refreshed` check, a server that refuses the new token as well would send
        // the call round in circles. A second 401 falls through to the plain status error at the
        // end.
        if (status == 401 && call->style != Call::Style::longpoll && !call->refreshed) {
            return recoverFromUnauthorised(call, tokenSent, DropboxResponseDecoder::statusError(status, response.body).summary());
        }
        // When the allowed waits are used up, a 429 also falls through to the status error at the
        // end.
        if (status == 429 && call->rateLimitWaits < configuration.maximumRateLimitWaits) {
            ++call->rateLimitWaits;
            --call->attempts;   // a wait the server asked for is not a failed try
            const std::chrono::seconds asked = DropboxResponseDecoder::retryAfter(response.header("retry-after"), response.body)
                                                   .value_or(std::chrono::seconds(1));
            // The server's wish counts up to the configured limit: asked for 600 s with a limit of
            // 60 s, the call waits 60 s. Without a readable wish it waits 1 s, under the same
            // limit.
            const Clock::Duration wait = std::min<Clock::Duration>(asked, configuration.maximumRetryAfter);
            return after(wait, call);
        }
        if (status >= 500 && status <= 599) {
            return retryLater(call, std::make_shared<const DropboxCallError>(DropboxResponseDecoder::statusError(status, response.body)));
        }
        call->fail(std::make_shared<const DropboxCallError>(DropboxResponseDecoder::statusError(status, response.body)));
    }

    // Waits twice as long after each failed try. With a first delay of 1 s and a maximum of 5 s,
    // the waits are 1, 2, 4, 5 and 5 s. The loop stops doubling once the maximum is reached, so
    // the delay cannot overflow, and std::min trims the last step (8 s to 5 s). With
    // maximumAttempts at 3, the third failure ends the call.
    void retryLater(const std::shared_ptr<Call> &call, DropboxCallErrorPointer error) {
        if (call->attempts >= configuration.maximumAttempts) {
            return call->fail(givenUp(*call, *error));
        }
        Clock::Duration delay = configuration.firstRetryDelay;
        for (int i = 1; i < call->attempts && delay < configuration.maximumRetryDelay; ++i) {
            delay *= 2;
        }
        after(std::min(delay, configuration.maximumRetryDelay), call);
    }

    /// The error of a call that failed every try: the last failure, with the
    /// file and the last HTTP status that came, so that it says what failed
    /// where even when the last try got no answer at all.
    static DropboxCallErrorPointer givenUp(const Call &call, const DropboxCallError &last) {
        QString summary = call.path.isEmpty() ? QString() : call.path + QStringLiteral(": ");
        summary += last.summary().isEmpty() ? QStringLiteral("no reason given") : last.summary();
        summary += QStringLiteral("; gave up after %1 tries").arg(call.attempts);
        // A network failure has no status of its own and borrows the last one seen. A 503 on the
        // first try and broken connections on the next two give "gave up after 3 tries, the last
        // answer HTTP 503". A download whose bytes were incomplete each time reports HTTP 200 in
        // the same way.
        const int status = last.httpStatus() != 0 ? last.httpStatus() : call.lastStatus;
        if (last.httpStatus() == 0 && status != 0) {
            summary += QStringLiteral(", the last answer HTTP %1").arg(status);
        }
        return makeError(last.kind(), summary, status);
    }

    // A call that is waiting when the transport stops is still answered, as cancelled, instead of
    // being dropped silently.
    void after(Clock::Duration delay, const std::shared_ptr<Call> &call) {
        transport->scheduleAfter(delay, [this, call](bool stopped) {
            if (stopped) {
                return call->fail(makeError(Kind::cancelled, QStringLiteral("cancelled")));
            }
            attempt(call);
        });
    }

    // Gets a valid token and sends the call again. The try is taken back, so a stale token does
    // not use up a retry: attempts goes from 1 to 0 here and is 1 again when the call is resent.
    void recoverFromUnauthorised(const std::shared_ptr<Call> &call, const QString &tokenSent, const QString &summary) {
        call->refreshed = true;
        --call->attempts;
        refresh(tokenSent, [this, call, summary](DropboxCallErrorPointer error) {
            if (error) {
                // When the refresh itself is refused, the caller sees the reason of its own 401 if
                // there was one. Other errors of the refresh, such as a lost connection, are
                // passed on unchanged.
                return call->fail(error->kind() == Kind::authentication
                        ? makeError(Kind::authentication, summary.isEmpty() ? error->summary() : summary, 401)
                        : error);
            }
            attempt(call);
        });
    }

    /// Gets a new access token unless one newer than `tokenSent` is there.
    void refresh(const QString &tokenSent, std::function<void(DropboxCallErrorPointer)> next) {
        DropboxTokens current;
        {
            // A copy is taken so that the lock is free before `next` runs: that may lead back to
            // accessToken(), which takes the same non-recursive mutex.
            std::lock_guard lock(tokensMutex);
            current = tokens;
        }
        // Say two calls were sent with token T1 and both get a 401. The first refreshes it to T2;
        // when the second arrives here, T2 differs from the T1 it sent, so it is resent without
        // another refresh.
        if (!current.accessToken.isEmpty() && current.accessToken != tokenSent) {
            return next(nullptr);   // another call refreshed it meanwhile
        }
        if (current.refreshToken.isEmpty()) {
            return next(makeError(Kind::authentication, QStringLiteral("the access token is not valid and no refresh token is kept"), 401));
        }
        // Queued before the check, so the call that starts the refresh is answered in the same way
        // as those that join it.
        refreshWaiters.push_back(std::move(next));
        if (refreshing) {
            return;
        }
        refreshing = true;
        // The refresh is not a Call and has no retries of its own: if it fails, the calls waiting
        // for it fail too.
        DropboxHttpTransport::Request request;
        request.url = DropboxRequestEncoder::endpoint(configuration.hosts.api, "/oauth2/token");
        request.timeout = configuration.requestTimeout;
        request.headers.emplaceBack("Content-Type", "application/x-www-form-urlencoded");
        // The app key goes along as client_id with no client secret, as OAuth allows for public
        // clients.
        request.body = DropboxRequestEncoder::formBody({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
            {QStringLiteral("refresh_token"), current.refreshToken}, {QStringLiteral("client_id"), configuration.appKey}});
        transport->post(std::move(request), [this](const Response &response) {
            // Cleared before the waiters run. One of them may need another refresh, and with the
            // flag still set it would wait for a request that is not under way.
            refreshing = false;
            DropboxCallErrorPointer error;
            std::optional<DropboxResponseDecoder::TokenAnswer> answer;
            if (response.cancelled) {
                error = makeError(Kind::cancelled, QStringLiteral("cancelled"));
            } else if (response.failed) {
                error = makeError(Kind::network, response.failure);
            } else if (response.status == 200 && (answer = DropboxResponseDecoder::tokenAnswer(response.body))) {
                DropboxTokens updated;
                {
                    std::lock_guard lock(tokensMutex);
                    tokens.accessToken = answer->accessToken;
                    // An answer without a refresh token leaves the present one in use.
                    if (answer->refreshToken) {
                        tokens.refreshToken = *answer->refreshToken;
                    }
                    updated = tokens;
                }
                // Called with the mutex released, so the callback may itself call tokens(), and
                // before the waiters, so the owner hears of the new tokens before any waiting call
                // is resent.
                if (tokensChanged) {
                    tokensChanged(updated);
                }
            } else if (response.status == 400 || response.status == 401) {
                // The authentication kind matters here: recoverFromUnauthorised() looks for it to
                // tell a refused refresh from a passing failure.
                const auto oauth = DropboxResponseDecoder::oauthError(response.body);
                error = makeError(Kind::authentication,
                    QStringLiteral("refreshing the access token failed: ") + (oauth ? oauth->error : QStringLiteral("refused")),
                    response.status);
            } else {
                error = std::make_shared<const DropboxCallError>(
                    response.status == 200 ? DropboxCallError(Kind::badResponse, QStringLiteral("unreadable token answer"), 200)
                                           : DropboxResponseDecoder::statusError(response.status, response.body));
            }
            // Emptied first, because a waiter may add to refreshWaiters while this loop runs; such
            // an entry then belongs to the next refresh.
            const auto waiters = std::exchange(refreshWaiters, {});
            for (const auto &waiter : waiters) {
                waiter(error);
            }
        });
    }

    // Builds a call around a typed completion. The result type lives on inside the closures alone,
    // so Call, attempt() and handle() are the same code for all routes. Both closures share the
    // one completion, and whichever runs first leaves nothing for the other to call.
    template <typename Result>
    std::shared_ptr<Call> makeCall(Call::Style style, const char *route, const QUrl &host, const QJsonObject &argument,
                                   Completion<Result> completion,
                                   std::function<std::optional<std::optional<Result>>(const Response &, QString *)> decode) {
        auto call = std::make_shared<Call>();
        call->style = style;
        call->url = DropboxRequestEncoder::endpoint(host, route);
        // An upload or download sends its argument in an HTTP header, which needs the header-safe
        // form; the others send plain compact JSON as the body.
        call->argument = style == Call::Style::upload || style == Call::Style::download
            ? DropboxRequestEncoder::headerSafeJson(argument)
            : QJsonDocument(argument).toJson(QJsonDocument::Compact);
        call->timeout = configuration.requestTimeout;
        // Completions are moved out when called, so each answers once.
        auto shared = std::make_shared<Completion<Result>>(std::move(completion));
        // The other styles leave the path empty, so their final error does not name one.
        if (style == Call::Style::upload || style == Call::Style::download) {
            call->path = argument.value(QStringLiteral("path")).toString();
        }
        // Returning false leaves the completion untouched, ready for the answer of the next try.
        call->succeed = [shared, decode = std::move(decode)](const Response &response, QString *whyIncomplete) {
            const std::optional<std::optional<Result>> decoded = decode(response, whyIncomplete);
            if (!decoded) {
                return false;
            }
            const Completion<Result> done = std::exchange(*shared, {});
            if (done) {
                done(*decoded, nullptr);
            }
            return true;
        };
        call->fail = [shared](DropboxCallErrorPointer error) {
            const Completion<Result> done = std::exchange(*shared, {});
            if (done) {
                done(std::nullopt, std::move(error));
            }
        };
        return call;
    }
};

HttpDropboxClient::HttpDropboxClient(Configuration configuration, const DropboxTokens &tokens, TokensChanged tokensChanged)
    : d(std::make_shared<Core>()) {
    d->configuration = std::move(configuration);
    // A configured 0 or less counts as one try.
    d->configuration.maximumAttempts = std::max(1, d->configuration.maximumAttempts);
    d->tokensChanged = std::move(tokensChanged);
    d->tokens = tokens;
    // Made last, when the configuration and tokens that its handlers read are in place.
    d->transport = std::make_unique<DropboxHttpTransport>(d->configuration.clock);
}

HttpDropboxClient::~HttpDropboxClient() {
    // In this case the helper takes over the Core itself, so the bare `this` in the closures stays
    // valid until the transport is gone.
    if (d->transport->isOnTransportThread()) {
        // Dropped inside one of its own completions, while a reply of the
        // client's thread is still being delivered: a helper stops it once
        // that delivery has returned.
        std::thread([core = std::move(d)] { core->transport.reset(); }).detach();
        return;
    }
    // Answers what is under way while the rest still stands. The pointer
    // stays set until the transport is gone: a handler running on its thread
    // meanwhile (a retry, a refresh) still posts through it, and is answered
    // as cancelled.
    delete d->transport.get();
    (void)d->transport.release();
}

// Returns a copy, since a refresh on the transport's thread may replace the tokens at any time.
// After one, they differ from those given to the constructor.
DropboxTokens HttpDropboxClient::tokens() const {
    std::lock_guard lock(d->tokensMutex);
    return d->tokens;
}

// A decoded 200 answer: nullopt when it is to be treated as cut short, an
// empty result when it arrived whole but is not the route's answer (the
// completion then gets neither result nor error).

void HttpDropboxClient::listFolder(const DropboxListFolderArg &arg, Completion<DropboxListFolderResult> completion) {
    const QJsonObject argument{{QStringLiteral("path"), arg.path}, {QStringLiteral("recursive"), arg.recursive},
        {QStringLiteral("include_media_info"), arg.includeMediaInfo}, {QStringLiteral("include_deleted"), arg.includeDeleted},
        {QStringLiteral("include_has_explicit_shared_members"), arg.includeHasExplicitSharedMembers},
        {QStringLiteral("include_mounted_folders"), arg.includeMountedFolders},
        {QStringLiteral("include_non_downloadable_files"), arg.includeNonDownloadableFiles}};
    d->start(d->makeCall<DropboxListFolderResult>(Core::Call::Style::rpc, "/2/files/list_folder", d->configuration.hosts.api,
        argument, std::move(completion), [](const Response &response, QString *) {
            // The outer optional is filled even when the body cannot be read, so a 200 answer to a
            // listing is not asked for again.
            return std::optional(DropboxResponseDecoder::listFolderResult(response.body));
        }));
}

void HttpDropboxClient::listFolderContinue(const QString &cursor, Completion<DropboxListFolderResult> completion) {
    // The cursor alone is sent, because it stands for the path and options of the first listing.
    d->start(d->makeCall<DropboxListFolderResult>(Core::Call::Style::rpc, "/2/files/list_folder/continue",
        d->configuration.hosts.api, QJsonObject{{QStringLiteral("cursor"), cursor}}, std::move(completion),
        [](const Response &response, QString *) { return std::optional(DropboxResponseDecoder::listFolderResult(response.body)); }));
}

void HttpDropboxClient::listFolderLongpoll(const QString &cursor, int timeoutSeconds, Completion<DropboxLongpollResult> completion) {
    auto call = d->makeCall<DropboxLongpollResult>(Core::Call::Style::longpoll, "/2/files/list_folder/longpoll",
        d->configuration.hosts.notify,
        QJsonObject{{QStringLiteral("cursor"), cursor}, {QStringLiteral("timeout"), timeoutSeconds}}, std::move(completion),
        [](const Response &response, QString *) { return std::optional(DropboxResponseDecoder::longpollResult(response.body)); });
    // The client has to wait longer than the server may hold the request. A poll of 30 s uses the
    // configured timeout as it is, one of 120 s adds 90 s, and one below 30 s does not shorten it.
    call->timeout = d->configuration.longpollClientTimeout + std::chrono::seconds(std::max(0, timeoutSeconds - 30));
    d->start(std::move(call));
}

void HttpDropboxClient::download(const QString &path, Completion<DropboxDownloadResult> completion) {
    d->start(d->makeCall<DropboxDownloadResult>(Core::Call::Style::download, "/2/files/download",
        d->configuration.hosts.content, QJsonObject{{QStringLiteral("path"), path}}, std::move(completion),
        [](const Response &response, QString *whyIncomplete) -> std::optional<std::optional<DropboxDownloadResult>> {
            std::optional<DropboxMetadata> metadata = DropboxResponseDecoder::downloadResult(response.header("dropbox-api-result"));
            if (!metadata) {
                // On return this empty optional is wrapped in a filled outer one, which ends the
                // call with neither result nor error. Returning std::nullopt here would mean a
                // retry instead.
                return std::optional<DropboxDownloadResult>();
            }
            // With a size of 1000 and 600 bytes received, the call is retried with the default
            // reason, until its tries run out.
            if (metadata->size != response.body.size()) {
                return std::nullopt;   // fewer (or more) bytes than the file has
            }
            // Bytes that differ at the same length are no better than
            // missing ones: asked for again.
            if (metadata->contentHash && *metadata->contentHash != dropboxContentHash(response.body)) {
                *whyIncomplete = QStringLiteral("the bytes do not match the file's content hash");
                return std::nullopt;
            }
            return std::optional(DropboxDownloadResult{std::move(*metadata), response.body});
        }));
}

void HttpDropboxClient::upload(const DropboxUploadArg &arg, const QByteArray &contents, Completion<DropboxMetadata> completion) {
    if (contents.size() > maximumUploadSize) {
        // No request is made, but the error still goes through the transport, so that it arrives
        // like other answers and not inside this call.
        d->transport->schedule([completion = std::move(completion)] {
            completion(std::nullopt, makeError(Kind::badInput, QStringLiteral("a file larger than 150 MiB cannot be uploaded in one call")));
        });
        return;
    }
    const QJsonObject argument{{QStringLiteral("path"), arg.path},
        {QStringLiteral("mode"), arg.mode == DropboxUploadArg::WriteMode::overwrite ? QStringLiteral("overwrite") : QStringLiteral("add")},
        {QStringLiteral("autorename"), arg.autorename}, {QStringLiteral("mute"), arg.mute},
        {QStringLiteral("strict_conflict"), arg.strictConflict}};
    auto call = d->makeCall<DropboxMetadata>(Core::Call::Style::upload, "/2/files/upload", d->configuration.hosts.content,
        argument, std::move(completion),
        [](const Response &response, QString *) { return std::optional(DropboxResponseDecoder::uploadResult(response.body)); });
    // Kept in the call because each retry sends it again. QByteArray shares its data, so this does
    // not copy the bytes.
    call->body = contents;
    d->start(std::move(call));
}

void HttpDropboxClient::deleteV2(const QString &path, Completion<DropboxMetadata> completion) {
    d->start(d->makeCall<DropboxMetadata>(Core::Call::Style::rpc, "/2/files/delete_v2", d->configuration.hosts.api,
        QJsonObject{{QStringLiteral("path"), path}}, std::move(completion),
        [](const Response &response, QString *) { return std::optional(DropboxResponseDecoder::deleteResult(response.body)); }));
}

// Built without makeCall() because there is no result to decode: a 200 is success whatever its
// body holds. Retries and token recovery apply as for other calls. The tokens held by this client
// are not cleared.
void HttpDropboxClient::revokeToken(std::function<void(DropboxCallErrorPointer error)> completion) {
    auto call = std::make_shared<Core::Call>();
    call->style = Core::Call::Style::rpc;
    call->url = DropboxRequestEncoder::endpoint(d->configuration.hosts.api, "/2/auth/token/revoke");
    // The route takes no argument, but the request is still sent as JSON and needs a valid JSON
    // body.
    call->argument = "null";
    call->timeout = d->configuration.requestTimeout;
    auto shared = std::make_shared<std::function<void(DropboxCallErrorPointer)>>(std::move(completion));
    call->succeed = [shared](const Response &, QString *) {
        if (const auto done = std::exchange(*shared, {})) {
            done(nullptr);
        }
        return true;
    };
    call->fail = [shared](DropboxCallErrorPointer error) {
        if (const auto done = std::exchange(*shared, {})) {
            done(std::move(error));
        }
    };
    d->start(std::move(call));
}

} // namespace platform
