/*
 * Downloads the first part of a web page and hands its title, or the reason there is none, to a
 * completion. Data gathers in m_body as it arrives, and the end of the reply, a full buffer, a
 * refused redirect or content type, or the timer leads to finish(). That method empties the shared
 * state through cancel() before it calls the completion. Since finish() clears m_reply, code that
 * runs after a possible finish has to test the pointer again.
 */
#include "Sources/LinkMetadata/NetworkLinkMetadataFetcher.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include "Sources/LinkMetadata/LinkTitleParser.h"

namespace ondrix {

LinkMetadataFetcher::~LinkMetadataFetcher() = default;

NetworkLinkMetadataFetcher::NetworkLinkMetadataFetcher() : NetworkLinkMetadataFetcher(Limits()) {}

NetworkLinkMetadataFetcher::NetworkLinkMetadataFetcher(Limits limits)
    : m_limits(limits), m_network(std::make_unique<QNetworkAccessManager>()) {
    // No cookie jar is shared with anything, and nothing is cached.
    m_network->setCookieJar(nullptr);
}

NetworkLinkMetadataFetcher::~NetworkLinkMetadataFetcher() { cancel(); }

bool NetworkLinkMetadataFetcher::isFetchable(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void NetworkLinkMetadataFetcher::startFetchingMetadata(const QUrl &url, Completion completion) {
    cancel();
    m_completion = std::move(completion);
    m_body.clear();
    if (!isFetchable(url)) {
        // Reported from the event loop, so the completion does not run inside this call.
        QTimer::singleShot(0, this, [this] { finish(std::nullopt, QStringLiteral("only http and https links are fetched")); });
        return;
    }
    // A user name or password inside a shared link is not sent anywhere.
    QUrl target = url;
    target.setUserInfo(QString());
    QNetworkRequest request(target);
    // Under this policy a redirect waits until redirectAllowed is emitted, which gives the handler
    // below the chance to check the target first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_limits.maximumRedirects);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Limits only the time without progress: a server sending a few bytes every 9 seconds would
    // never reach a limit of 10. The timer started at the end bounds the whole fetch.
    request.setTransferTimeout(int(m_limits.timeout.count()));
    request.setRawHeader("Accept", "text/html,application/xhtml+xml");
    m_reply = m_network->get(request);

    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl &target) {
        if (isFetchable(target))
            emit m_reply->redirectAllowed();
        else
            finish(std::nullopt, QStringLiteral("redirected to a link that is not fetched: ") + target.toString());
    });
    connect(m_network.get(), &QNetworkAccessManager::authenticationRequired, this,
            [](QNetworkReply *reply, QAuthenticator *) { reply->abort(); });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { readAvailable(); });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        if (!m_reply)
            return;
        // Takes what is still buffered. This can itself finish the fetch and clear m_reply, hence
        // the second test.
        readAvailable();
        if (!m_reply)
            return;
        if (m_reply->error() != QNetworkReply::NoError) {
            finish(std::nullopt, m_reply->errorString());
            return;
        }
        finish(parseLinkTitle(m_body), QStringLiteral("the page has no title"));
    });
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { finish(std::nullopt, QStringLiteral("the page took too long")); });
    m_timer->start(m_limits.timeout);
}

void NetworkLinkMetadataFetcher::readAvailable() {
    const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    // A missing type is let through. The prefix test accepts parameters, as in "text/html;
    // charset=utf-8".
    if (!type.isEmpty() && !type.startsWith(QLatin1String("text/html")) &&
        !type.startsWith(QLatin1String("application/xhtml"))) {
        finish(std::nullopt, QStringLiteral("not a web page: ") + type);
        return;
    }
    // Asks only for the room left, so the body cannot pass the limit: with 1,048,576 allowed and
    // 1,000,000 held, at most 48,576 bytes are read.
    m_body += m_reply->read(m_limits.maximumBytes - m_body.size());
    // The title is in the head: the rest of a long page is never read.
    if (m_body.size() >= m_limits.maximumBytes)
        finish(parseLinkTitle(m_body), QStringLiteral("the page has no title in its first part"));
}

void NetworkLinkMetadataFetcher::finish(std::optional<QString> title, const QString &error) {
    // Moved out first because cancel() drops the stored completion. It is called last, when the
    // fetcher is already idle.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    cancel();
    if (completion)
        completion(title, title ? QString() : error);
}

void NetworkLinkMetadataFetcher::cancel() {
    m_completion = nullptr;
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // Cleared and disconnected before abort(), which emits finished at once and would
        // otherwise re-enter the handler. Deletion is deferred because this may run inside one of
        // the reply's own signals.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

} // namespace ondrix
