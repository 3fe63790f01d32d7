/*
 * Exercises an authenticator that stands between a web view and its host and answers policy
 * questions through callbacks. A sign-on navigation to a configured origin is remembered and, if
 * the credentials suffice, cancelled and loaded again with a header. A later 200 on that page
 * while the host is logged out hands the remembered request to the host. What a response does
 * therefore depends on the navigations decided before it. The fake host and web view record what
 * they are given, and the tests compare those records.
 */
#include "Community/DiscourseAuthenticator.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

struct RecordingHost : DiscourseAuthenticatorHost {
    std::optional<orvex::Credentials> credentials;
    bool loggedIn = false;
    // One entry for each hand-back: the text of the request to resume, which the tests compare
    // with its URL, or "(none)" when there was no request to resume.
    QStringList handedBack;
    std::optional<orvex::Credentials> accountCredentials() const override { return credentials; }
    bool isAccountLoggedIn() const override { return loggedIn; }
    void handleInterceptedSignOn(const URLRequest &resuming) override { handedBack.append(resuming.description()); }
    void handleInterceptedSignOn() override { handedBack.append("(none)"); }
};

// Loads nothing, so the request that the authenticator issues stays in the list and a test can
// feed it back by hand, as a real web view would.
struct RecordingWebView : WebViewLoader {
    QList<URLRequest> loads;
    void load(const URLRequest &request) override { loads.append(request); }
};

// Without a port the scheme's default applies, which makes the row with port 8443 another origin.
const QUrl origin("https://accounts.example.com");

// Passing {} for an argument gives nullopt, which means a missing credential and not an empty
// text.
orvex::Credentials credentials(std::optional<QString> email, std::optional<QString> password,
                               std::optional<QString> appleID) {
    return {std::move(email), std::move(password), std::move(appleID)};
}

} // namespace

TEST(DiscourseAuthenticatorTests, SignOnNavigationsToTheConfiguredOriginGetTheHeaderOnce) {
    const struct {
        const char *name;
        const char *url;
        // A header takes either an email with its password or an Apple ID; an email alone is not
        // enough. Both forms are Base64 of two parts joined by a colon, and for an Apple ID a
        // fixed marker stands where the email would be.
        std::optional<orvex::Credentials> credentials;
        std::optional<QString> header;   // none: allowed without a reload
        // Whether the request is remembered for a later hand-back. Origin and path decide this,
        // not the credentials, so the rows without usable credentials are captured too.
        bool captured;
    } cases[] = {
        {"email and password", "https://accounts.example.com/discourse/signon?sso=x", credentials("a@b.c", "pw", {}),
         "YUBiLmM6cHc=", true},
        {"apple id when no password", "https://accounts.example.com/discourse/signon/more",
         credentials("a@b.c", {}, "001.abc"), QString::fromLatin1(QByteArray("__ONDRIX_APPLEID:001.abc").toBase64()), true},
        {"email alone", "https://accounts.example.com/discourse/signon", credentials("a@b.c", {}, {}), std::nullopt, true},
        {"no credentials", "https://accounts.example.com/discourse/signon", std::nullopt, std::nullopt, true},
        {"other letter case", "https://accounts.example.com/Discourse/SignOn", credentials("a@b.c", "pw", {}),
         std::nullopt, false},
        {"prefix not at the start", "https://accounts.example.com/x/discourse/signon", credentials("a@b.c", "pw", {}),
         std::nullopt, false},
        {"another host", "https://evil.example/discourse/signon", credentials("a@b.c", "pw", {}), std::nullopt, false},
        {"plain http", "http://accounts.example.com/discourse/signon", credentials("a@b.c", "pw", {}), std::nullopt, false},
        {"another port", "https://accounts.example.com:8443/discourse/signon", credentials("a@b.c", "pw", {}),
         std::nullopt, false},
        {"loopback http outside tests", "http://127.0.0.1/discourse/signon", credentials("a@b.c", "pw", {}),
         std::nullopt, false},
    };
    for (const auto &c : cases) {
        const auto host = std::make_shared<RecordingHost>();
        host->credentials = c.credentials;
        // The loopback origin is in the list on purpose: its row then fails because plain HTTP was
        // not switched on, and not because the origin is unknown.
        DiscourseAuthenticator authenticator(host, {origin, QUrl("http://127.0.0.1")});
        RecordingWebView webView;
        QList<NavigationActionPolicy> answers;
        authenticator.decidePolicy(webView, NavigationAction{URLRequest(QUrl(c.url))},
                                   [&](NavigationActionPolicy policy) { answers.append(policy); });
        // The callback has to run exactly once, and before decidePolicy returns.
        ASSERT_EQ(answers.size(), 1) << c.name;
        if (c.header) {
            EXPECT_EQ(answers.first(), NavigationActionPolicy::cancel) << c.name;
            ASSERT_EQ(webView.loads.size(), 1) << c.name;
            EXPECT_EQ(webView.loads.first().url(), QUrl(c.url)) << c.name;
            // The header is sent as X-Discourse-Authentication, so this lookup also relies on
            // names being matched without regard to case.
            EXPECT_EQ(webView.loads.first().value("x-discourse-authentication"), c.header) << c.name;
            // The reissued request comes back with the header and passes.
            answers.clear();
            authenticator.decidePolicy(webView, NavigationAction{webView.loads.first()},
                                       [&](NavigationActionPolicy policy) { answers.append(policy); });
            EXPECT_EQ(answers, QList<NavigationActionPolicy>{NavigationActionPolicy::allow}) << c.name;
            // Still one load. If the header already present were not noticed, each reissued
            // request would be cancelled and loaded again without end.
            EXPECT_EQ(webView.loads.size(), 1) << c.name;
        } else {
            EXPECT_EQ(answers.first(), NavigationActionPolicy::allow) << c.name;
            EXPECT_TRUE(webView.loads.isEmpty()) << c.name;
        }
        // Whether the request was captured shows when a 200 arrives logged out.
        QList<NavigationResponsePolicy> responseAnswers;
        // The host stays logged out in this test, so a 200 on a sign-on page leads to a hand-back.
        authenticator.decidePolicy(webView, NavigationResponse{QUrl(c.url), true, 200},
                                   [&](NavigationResponsePolicy policy) { responseAnswers.append(policy); });
        if (c.captured) {
            EXPECT_EQ(host->handedBack, QStringList{QUrl(c.url).toString()}) << c.name;
        } else {
            // These URLs are no sign-on pages of an accepted origin, so the response passes
            // although the host is logged out.
            EXPECT_TRUE(host->handedBack.isEmpty()) << c.name;
            EXPECT_EQ(responseAnswers, QList<NavigationResponsePolicy>{NavigationResponsePolicy::allow}) << c.name;
        }
    }
}

TEST(DiscourseAuthenticatorTests, ResponsesOnTheSignOnPageHandTheSignOnBackWhileLoggedOut) {
    const QUrl signOn("https://accounts.example.com/discourse/signon?sso=1");
    const struct {
        const char *name;
        // When false, no navigation comes before the response, so the host gets the callback that
        // carries no request.
        bool captureFirst;
        bool loggedIn;
        bool isHTTP;
        int status;
        // Cancel needs three things at once: an HTTP response, status 200 and a host that is
        // logged out. Each row that expects allow changes just one of them.
        NavigationResponsePolicy expected;
        QStringList handedBack;
    } cases[] = {
        {"logged out, captured", true, false, true, 200, NavigationResponsePolicy::cancel, {signOn.toString()}},
        {"logged out, nothing captured", false, false, true, 200, NavigationResponsePolicy::cancel, {"(none)"}},
        {"logged in", true, true, true, 200, NavigationResponsePolicy::allow, {}},
        {"redirect", true, false, true, 302, NavigationResponsePolicy::allow, {}},
        {"not found", true, false, true, 404, NavigationResponsePolicy::allow, {}},
        {"not HTTP", true, false, false, 200, NavigationResponsePolicy::allow, {}},
    };
    for (const auto &c : cases) {
        const auto host = std::make_shared<RecordingHost>();
        host->loggedIn = c.loggedIn;
        DiscourseAuthenticator authenticator(host, {origin});
        RecordingWebView webView;
        // Only the remembered request matters here, so the answer is ignored. The host has no
        // credentials in this test, which does not stop the capture.
        if (c.captureFirst)
            authenticator.decidePolicy(webView, NavigationAction{URLRequest(signOn)}, [](NavigationActionPolicy) {});
        QList<NavigationResponsePolicy> answers;
        authenticator.decidePolicy(webView, NavigationResponse{signOn, c.isHTTP, c.status},
                                   [&](NavigationResponsePolicy policy) { answers.append(policy); });
        EXPECT_EQ(answers, QList<NavigationResponsePolicy>{c.expected}) << c.name;
        EXPECT_EQ(host->handedBack, c.handedBack) << c.name;
    }
}

TEST(DiscourseAuthenticatorTests, WithoutAHostEveryQuestionIsAllowedOnce) {
    auto host = std::make_shared<RecordingHost>();
    host->credentials = credentials("a@b.c", "pw", {});
    DiscourseAuthenticator authenticator(host, {origin});
    // Drops the test's only reference. With credentials set and a sign-on URL, a host kept alive
    // by the authenticator would still cause a reload, so the empty load list shows that it does
    // not own the host.
    host.reset();
    RecordingWebView webView;
    int allowed = 0;
    authenticator.decidePolicy(webView, NavigationAction{URLRequest(QUrl("https://accounts.example.com/discourse/signon"))},
                               [&](NavigationActionPolicy policy) { allowed += policy == NavigationActionPolicy::allow; });
    authenticator.decidePolicy(webView, NavigationResponse{QUrl("https://accounts.example.com/discourse/signon"), true, 200},
                               [&](NavigationResponsePolicy policy) { allowed += policy == NavigationResponsePolicy::allow; });
    // One allow for each of the two questions. A callback that ran twice would raise the count,
    // and a missing answer would lower it.
    EXPECT_EQ(allowed, 2);
    EXPECT_TRUE(webView.loads.isEmpty());
}

TEST(DiscourseAuthenticatorTests, LoopbackOriginsTakePlainHTTPOnlyWhenAllowed) {
    const auto host = std::make_shared<RecordingHost>();
    host->credentials = credentials("a@b.c", "pw", {});
    for (const char *url : {"http://127.0.0.1:8080/discourse/signon", "http://[::1]:8080/discourse/signon",
                            "http://localhost:8080/discourse/signon"}) {
        // Removing the path leaves scheme, host and port, so the configured origin matches the URL
        // and only the plain HTTP rule is left to refuse it.
        DiscourseAuthenticator authenticator(host, {QUrl(url).adjusted(QUrl::RemovePath)});
        RecordingWebView webView;
        authenticator.decidePolicy(webView, NavigationAction{URLRequest(QUrl(url))}, [](NavigationActionPolicy) {});
        EXPECT_TRUE(webView.loads.isEmpty()) << url;
        // Set on an authenticator that has already answered, so the setting has to act on later
        // navigations and not only on those of a new object.
        authenticator.setAllowsLoopbackHTTPOrigins(true);
        authenticator.decidePolicy(webView, NavigationAction{URLRequest(QUrl(url))}, [](NavigationActionPolicy) {});
        EXPECT_EQ(webView.loads.size(), 1) << url;
    }
    // The origin is configured and the setting is on, so only the host, which is private but not
    // loopback, is left as a ground for refusal.
    DiscourseAuthenticator authenticator(host, {QUrl("http://10.0.0.1:8080")});
    authenticator.setAllowsLoopbackHTTPOrigins(true);
    RecordingWebView webView;
    authenticator.decidePolicy(webView, NavigationAction{URLRequest(QUrl("http://10.0.0.1:8080/discourse/signon"))},
                               [](NavigationActionPolicy) {});
    EXPECT_TRUE(webView.loads.isEmpty()) << "only loopback hosts take plain http";
}
