// The sign-on header as it reaches a server: a web view stand-in whose loads
// go through QtNetwork to a server on the loopback interface.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include "Community/DiscourseAuthenticator.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

/// Answers every request with an empty 200 and keeps the raw request bytes.
class RecordingServer : public QObject {
public:
    RecordingServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_buffer += socket->readAll();
                    // A request may arrive in several reads, so the answer waits for the blank
                    // line that ends the headers. The requests are GETs without a body, so that
                    // line also ends the request.
                    if (m_buffer.contains("\r\n\r\n")) {
                        requests.append(m_buffer);
                        m_buffer.clear();
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        socket->disconnectFromHost();
                    }
                });
            }
        });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }
    // No port is passed to listen, so the system picks a free one and two servers can run side by
    // side. The number is known once the constructor is done.
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    // Shared by all connections, which works only because the web view finishes one load before it
    // starts the next. Overlapping requests would mix their bytes here.
    QByteArray m_buffer;
};

/// Loads go over the network, one at a time, before `load` returns.
class NetworkWebView : public WebViewLoader {
public:
    void load(const URLRequest &request) override {
        QNetworkRequest networkRequest(*request.url());
        for (const auto &[name, value] : request.allHTTPHeaderFields())
            networkRequest.setRawHeader(name.toUtf8(), value.toUtf8());
        QNetworkReply *reply = m_manager.get(networkRequest);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The server lives on this same thread, so this loop also runs its slots and lets it
        // answer. A wait that blocked the thread would leave the request without a reply.
        loop.exec();
        reply->deleteLater();
    }

private:
    QNetworkAccessManager m_manager;
};

struct AccountHost : DiscourseAuthenticatorHost {
    std::optional<orvex::Credentials> accountCredentials() const override {
        return orvex::Credentials{QString("reader@example.com"), QString("s3cret-Passw0rd"), std::nullopt};
    }
    bool isAccountLoggedIn() const override { return true; }
    // The test asks about navigations and not about responses, so it needs nothing from these two
    // callbacks.
    void handleInterceptedSignOn(const URLRequest &) override {}
    void handleInterceptedSignOn() override {}
};

/// What a web view does with an answer: an allowed navigation is loaded as it is.
void navigate(DiscourseAuthenticator &authenticator, NetworkWebView &webView, const QUrl &url) {
    const NavigationAction action{URLRequest(url)};
    // For the allowed origin the authenticator cancels and loads the request with the header
    // through webView itself, so only a plain allow needs a load here. The callback holds
    // references to locals and has to run before decidePolicy returns.
    authenticator.decidePolicy(webView, action, [&](NavigationActionPolicy policy) {
        if (policy == NavigationActionPolicy::allow)
            webView.load(action.request);
    });
}

} // namespace

TEST(DiscourseAuthenticatorNetworkTests, HeaderGoesOnTheWireOnlyToTheAllowedOriginAndNeverIntoTheLog) {
    testsupport::ScratchFolder folder;
    const QString logPath = folder.filePath("trace.log");
    // The logger is shared by the process, so its level is kept here and put back after the
    // navigations.
    const auto level = orvex::Log().level();
    orvex::Log().setLevel(orvex::Logger::Level::trace);
    ASSERT_TRUE(orvex::Log().setLogFilePath(logPath));

    RecordingServer allowed;
    RecordingServer other;
    const auto host = std::make_shared<AccountHost>();
    DiscourseAuthenticator authenticator(host, {QUrl(QStringLiteral("http://127.0.0.1:%1").arg(allowed.port()))});
    // Without this the first server would not get the header either, since plain HTTP origins are
    // refused by default, even on loopback.
    authenticator.setAllowsLoopbackHTTPOrigins(true);
    NetworkWebView webView;

    navigate(authenticator, webView, QUrl(QStringLiteral("http://127.0.0.1:%1/discourse/signon?sso=1").arg(allowed.port())));
    // Same host and path, but another port, and the port is part of the origin.
    navigate(authenticator, webView, QUrl(QStringLiteral("http://127.0.0.1:%1/discourse/signon?sso=2").arg(other.port())));

    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // logger changed for later tests.
    orvex::Log().setLogFilePath(std::nullopt);
    orvex::Log().setLevel(level);

    const QByteArray encoded = QByteArray("reader@example.com:s3cret-Passw0rd").toBase64();
    ASSERT_EQ(allowed.requests.size(), 1);
    EXPECT_TRUE(allowed.requests.first().contains("X-Discourse-Authentication: " + encoded)) << allowed.requests.first().constData();
    // The request has to arrive, or the missing header would prove nothing.
    ASSERT_EQ(other.requests.size(), 1);
    // Header names ignore case, so the bytes are lowercased to catch each spelling.
    EXPECT_FALSE(other.requests.first().toLower().contains("x-discourse-authentication")) << other.requests.first().constData();

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // Guards the two checks below, which an empty log would pass as well.
    EXPECT_TRUE(logged.contains("Decide policy for")) << "the decisions are logged";
    EXPECT_FALSE(logged.contains("s3cret-Passw0rd"));
    // Base64 can be decoded by anyone, so the header value counts as much as the password itself.
    EXPECT_FALSE(logged.contains(encoded));
}
