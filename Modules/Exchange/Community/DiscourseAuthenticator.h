#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include "Community/SignOnNavigation.h"
#include "OrvexFoundation/Accounts/Credentials.h"

namespace ondrix {

/// What the application supplies to the forum sign-on.
class ONDRIX_EXCHANGE_EXPORT DiscourseAuthenticatorHost {
public:
    virtual ~DiscourseAuthenticatorHost();
    [[nodiscard]] virtual std::optional<orvex::Credentials> accountCredentials() const = 0;
    [[nodiscard]] virtual bool isAccountLoggedIn() const = 0;
    virtual void handleInterceptedSignOn(const URLRequest &resuming) = 0;
    virtual void handleInterceptedSignOn() = 0;
};

/// Adds the account's credentials to the forum's sign-on requests and hands a
/// sign-on back to the application when the page asks the user to log in.
///
/// Credentials go only to the sign-on origins the application configured
/// (scheme, host and port), and only over https: a sign-on path on any other
/// host, or over plain http, is a page like any other, allowed unchanged and
/// not captured. Nothing it logs carries a header.
class ONDRIX_EXCHANGE_EXPORT DiscourseAuthenticator {
public:
    /// "/discourse/signon": the path prefix of sign-on pages, letter case included.
    static const QString &signOnPathPrefix();
    /// "X-Discourse-Authentication".
    static const QString &authenticationHeaderField();

    /// `init(withHost:)`; the host is held weakly. `signOnOrigins` are the
    /// addresses of the product's sign-on service whose paths may receive
    /// credentials (only their scheme, host and port count).
    DiscourseAuthenticator(const std::weak_ptr<DiscourseAuthenticatorHost> &host, const QList<QUrl> &signOnOrigins);
    virtual ~DiscourseAuthenticator() = default;

    [[nodiscard]] std::shared_ptr<DiscourseAuthenticatorHost> host() const { return m_host.lock(); }
    void setHost(const std::weak_ptr<DiscourseAuthenticatorHost> &host) { m_host = host; }

    [[nodiscard]] const QList<QUrl> &signOnOrigins() const { return m_signOnOrigins; }
    void setSignOnOrigins(const QList<QUrl> &signOnOrigins) { m_signOnOrigins = signOnOrigins; }
    /// Lets origins on the loopback interface (127.0.0.1, ::1, localhost)
    /// receive credentials over plain http, for a test server. Off unless set.
    void setAllowsLoopbackHTTPOrigins(bool allows) { m_allowsLoopbackHTTPOrigins = allows; }

    /// Answers exactly once before returning. After the host has gone every
    /// question is allowed, nothing is captured and nothing is logged.
    virtual void decidePolicy(WebViewLoader &webView, const NavigationAction &action,
                              const NavigationActionDecisionHandler &decisionHandler);
    virtual void decidePolicy(WebViewLoader &webView, const NavigationResponse &response,
                              const NavigationResponseDecisionHandler &decisionHandler);

    /// The header value for credentials: Base64 of "email:password", else of
    /// "__ONDRIX_APPLEID:" and the Apple ID; none when neither is possible.
    static std::optional<QString> headerValue(const orvex::Credentials &credentials);

protected:
    [[nodiscard]] const std::optional<URLRequest> &capturedSSORequest() const { return m_capturedSSORequest; }

private:
    [[nodiscard]] bool isSignOnPage(const QUrl &url) const;

    std::optional<URLRequest> m_capturedSSORequest;
    std::weak_ptr<DiscourseAuthenticatorHost> m_host;
    QList<QUrl> m_signOnOrigins;
    bool m_allowsLoopbackHTTPOrigins = false;
};

} // namespace ondrix
