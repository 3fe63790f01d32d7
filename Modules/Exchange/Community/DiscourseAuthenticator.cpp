/*
 * Steers a web view through forum sign-on with two decisions, one before a request and one on its
 * response. A request for a sign-on page is remembered and, when credentials exist, cancelled and
 * loaded again with the authentication header. If a sign-on page then answers with status 200
 * while the account is not logged in, the response is cancelled and the host receives the
 * remembered request so that it can resume later. Everything else is allowed, and isSignOnPage is
 * the one test both decisions share.
 */
#include "Community/DiscourseAuthenticator.h"
#include <QByteArray>
#include <QStringList>
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

DiscourseAuthenticatorHost::~DiscourseAuthenticatorHost() = default;

const QString &DiscourseAuthenticator::signOnPathPrefix() {
    static const QString prefix = QStringLiteral("/discourse/signon");
    return prefix;
}

const QString &DiscourseAuthenticator::authenticationHeaderField() {
    static const QString field = QStringLiteral("X-Discourse-Authentication");
    return field;
}

DiscourseAuthenticator::DiscourseAuthenticator(const std::weak_ptr<DiscourseAuthenticatorHost> &host,
                                               const QList<QUrl> &signOnOrigins)
    : m_host(host), m_signOnOrigins(signOnOrigins) {}

std::optional<QString> DiscourseAuthenticator::headerValue(const orvex::Credentials &credentials) {
    QString text;
    // Email and password count only as a pair; with just one of them the Apple ID is tried
    // instead.
    if (credentials.emailAddress && credentials.password)
        text = *credentials.emailAddress + u':' + *credentials.password;
    else if (credentials.appleID)
        text = QStringLiteral("__ONDRIX_APPLEID:") + *credentials.appleID;
    else
        return std::nullopt;
    return QString::fromLatin1(text.toUtf8().toBase64());
}

namespace {

bool isLoopbackHost(const QString &host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // 127.0.0.0/8 and ::1, as QUrl writes hosts (no brackets, lower case).
    if (host == QStringLiteral("::1") || host == QStringLiteral("0:0:0:0:0:0:0:1"))
        return true;
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4 || parts.first() != QStringLiteral("127"))
        return false;
    // Each part must be a number up to 255, so a name such as "127.a.b.c" is not taken for an
    // address. toUInt sets the flag before the right side of the test reads it.
    for (const QString &part : parts) {
        bool number = false;
        if (part.toUInt(&number) > 255 || !number)
            return false;
    }
    return true;
}

} // namespace

bool DiscourseAuthenticator::isSignOnPage(const QUrl &url) const {
    // The decoded path is compared as a prefix, so deeper paths such as "/discourse/signon/x"
    // match too.
    if (!url.path(QUrl::FullyDecoded).startsWith(signOnPathPrefix()))
        return false;
    const QString scheme = url.scheme().toLower();
    const bool https = scheme == QStringLiteral("https");
    // This only admits the scheme; a loopback address must still match a configured origin below.
    const bool loopbackHTTP = m_allowsLoopbackHTTPOrigins && scheme == QStringLiteral("http") && isLoopbackHost(url.host());
    if (!https && !loopbackHTTP)
        return false;
    for (const QUrl &origin : m_signOnOrigins) {
        if (origin.scheme().toLower() == scheme && origin.host().compare(url.host(), Qt::CaseInsensitive) == 0 &&
            origin.port(https ? 443 : 80) == url.port(https ? 443 : 80))
            return true;
    }
    return false;
}

void DiscourseAuthenticator::decidePolicy(WebViewLoader &webView, const NavigationAction &action,
                                          const NavigationActionDecisionHandler &decisionHandler) {
    const auto host = m_host.lock();
    if (!host) {
        decisionHandler(NavigationActionPolicy::allow);
        return;
    }
    ORVEX_LOG_VERBOSE(QStringLiteral("Decide policy for ") + action.description() + QStringLiteral(" - ") +
                      action.request.description());
    const auto &url = action.request.url();
    if (!url || !isSignOnPage(*url)) {
        decisionHandler(NavigationActionPolicy::allow);
        return;
    }
    // Captured before the credentials are looked at, so the response decision can hand the request
    // over even when there was nothing to add.
    m_capturedSSORequest = action.request;
    const auto credentials = host->accountCredentials();
    // A request that already carries the header is let through. Without this test the request
    // loaded below would be cancelled and loaded again without end when it comes back here.
    if (!credentials || action.request.value(authenticationHeaderField())) {
        decisionHandler(NavigationActionPolicy::allow);
        return;
    }
    const auto value = headerValue(*credentials);
    if (!value) {
        decisionHandler(NavigationActionPolicy::allow);
        return;
    }
    URLRequest request = action.request;
    request.setValue(*value, authenticationHeaderField());
    // The original navigation is answered before its replacement is loaded, and the header goes on
    // a copy because the action is const.
    decisionHandler(NavigationActionPolicy::cancel);
    webView.load(request);
}

void DiscourseAuthenticator::decidePolicy(WebViewLoader &, const NavigationResponse &response,
                                          const NavigationResponseDecisionHandler &decisionHandler) {
    const auto host = m_host.lock();
    if (!host) {
        decisionHandler(NavigationResponsePolicy::allow);
        return;
    }
    ORVEX_LOG_VERBOSE(QStringLiteral("Decide policy for ") + response.description() + QStringLiteral(" - ") +
                      response.responseDescription());
    // With the account logged out, a 200 on a sign-on page is taken as the login form. Redirects,
    // errors and non-HTTP responses pass through.
    if (!response.url || !isSignOnPage(*response.url) || !response.isHTTP || response.statusCode != 200 ||
        host->isAccountLoggedIn()) {
        decisionHandler(NavigationResponsePolicy::allow);
        return;
    }
    decisionHandler(NavigationResponsePolicy::cancel);
    // The captured request stays stored after this. The overload without a request covers a
    // response for which no sign-on request was captured.
    if (m_capturedSSORequest)
        host->handleInterceptedSignOn(*m_capturedSSORequest);
    else
        host->handleInterceptedSignOn();
}

} // namespace ondrix
