#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include "Sources/LinkMetadata/LinkTitleParser.h"
#include "Sources/LinkMetadata/NetworkLinkMetadataFetcher.h"

using namespace ondrix;

namespace {

/// A web server on the loopback interface with canned answers by path; a
/// path it does not know is never answered.
class LoopbackServer {
public:
    LoopbackServer() {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending[socket] += socket->readAll();
                    if (!m_pending[socket].contains("\r\n\r\n"))
                        return;
                    const QByteArray path = m_pending[socket].split(' ').value(1);
                    lastRequest = m_pending[socket];
                    ++requests;
                    const auto answer = answers.find(path);
                    if (answer == answers.end())
                        return;
                    socket->write(answer->second);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    [[nodiscard]] QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    static QByteArray page(const QByteArray &body, const QByteArray &type = "text/html; charset=utf-8") {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    static QByteArray redirect(const QByteArray &location) {
        return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    std::map<QByteArray, QByteArray> answers;
    int requests = 0;
    QByteArray lastRequest;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

struct FetchResult {
    bool done = false;
    std::optional<QString> title;
    QString error;
};

FetchResult fetch(const QUrl &url, NetworkLinkMetadataFetcher::Limits limits = {}) {
    NetworkLinkMetadataFetcher fetcher(limits);
    FetchResult result;
    fetcher.startFetchingMetadata(url, [&](std::optional<QString> title, QString error) {
        result.done = true;
        result.title = title;
        result.error = error;
    });
    static_cast<void>(QTest::qWaitFor([&] { return result.done; }, 15000));
    return result;
}

} // namespace

TEST(LinkTitleParserTests, OpenGraphTitleWinsThenTheFirstTitle) {
    const struct {
        const char *html;
        std::optional<QString> title;
    } cases[] = {
        {"<html><head><title>  Plain \n title </title></head></html>", QStringLiteral("Plain title")},
        {"<head><meta property=\"og:title\" content=\"Graph\"><title>Plain</title></head>", QStringLiteral("Graph")},
        {"<title>First</title><title>Second</title>", QStringLiteral("First")},
        {"<title>Caf&eacute; &amp; Bar</title>", QStringLiteral("Café & Bar")},
        {"<p>no title</p>", std::nullopt},
        {"<title></title>", std::nullopt},
        {"<title>unclosed", QStringLiteral("unclosed")},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseLinkTitle(QByteArray(c.html)), c.title) << c.html;
    EXPECT_EQ(parseLinkTitle(QByteArray("<title>Gr\xFC\xDF" "e</title>"), "ISO-8859-1"), QStringLiteral("Grüße"));
}

TEST(LinkMetadataFetcherTests, FetchesTitlesOverHttpWithinItsLimits) {
    LoopbackServer server;
    server.answers["/title"] = LoopbackServer::page("<html><head><title>Hello page</title></head></html>");
    server.answers["/moved"] = LoopbackServer::redirect("/title");
    server.answers["/loop"] = LoopbackServer::redirect("/loop");
    server.answers["/to-file"] = LoopbackServer::redirect("file:///etc/hostname");
    server.answers["/picture"] = LoopbackServer::page("\x89PNG", "image/png");
    server.answers["/long"] = LoopbackServer::page(QByteArray(200000, ' ') + "<title>Too far down</title>");

    NetworkLinkMetadataFetcher::Limits limits;
    limits.maximumBytes = 64 * 1024;
    limits.timeout = std::chrono::milliseconds(1500);
    limits.maximumRedirects = 3;

    const struct {
        const char *path;
        std::optional<QString> title;
    } cases[] = {
        {"/title", QStringLiteral("Hello page")},
        {"/moved", QStringLiteral("Hello page")},
        {"/loop", std::nullopt},
        {"/to-file", std::nullopt},
        {"/picture", std::nullopt},
        {"/long", std::nullopt},
        {"/silent", std::nullopt},   // never answered: the time limit ends it
    };
    for (const auto &c : cases) {
        const FetchResult result = fetch(server.url(QString::fromLatin1(c.path)), limits);
        EXPECT_TRUE(result.done) << c.path;
        EXPECT_EQ(result.title, c.title) << c.path << " " << result.error.toStdString();
    }
}

TEST(LinkMetadataFetcherTests, OnlyWebLinksAreFetched) {
    const char *urls[] = {"file:///etc/hostname", "ftp://127.0.0.1/x", "mailto:a@example.org", "javascript:alert(1)",
                          "http://"};
    for (const char *url : urls) {
        const FetchResult result = fetch(QUrl(QString::fromLatin1(url)));
        EXPECT_TRUE(result.done) << url;
        EXPECT_FALSE(result.title.has_value()) << url;
    }
}

TEST(LinkMetadataFetcherTests, ACancelledFetchNeverCompletes) {
    LoopbackServer server;
    server.answers["/title"] = LoopbackServer::page("<title>Late</title>");
    bool completed = false;
    {
        NetworkLinkMetadataFetcher fetcher;
        fetcher.startFetchingMetadata(server.url(QStringLiteral("/title")), [&](auto, auto) { completed = true; });
        fetcher.cancel();
        QTest::qWait(200);
    }
    EXPECT_FALSE(completed);
}

TEST(LinkMetadataFetcherTests, CredentialsInALinkAreNotSent) {
    LoopbackServer server;
    server.answers["/private"] = LoopbackServer::page("<title>Private</title>");
    QUrl url = server.url(QStringLiteral("/private"));
    url.setUserName(QStringLiteral("someone"));
    url.setPassword(QStringLiteral("secret"));
    const FetchResult result = fetch(url);
    EXPECT_EQ(result.title, QStringLiteral("Private"));
    EXPECT_FALSE(server.lastRequest.toLower().contains("authorization")) << server.lastRequest.constData();
    EXPECT_FALSE(server.lastRequest.contains("secret"));
}
