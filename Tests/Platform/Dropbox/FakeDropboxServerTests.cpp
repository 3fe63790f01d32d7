// The fake Dropbox hosts refuse what the real ones refuse: if they did not,
// the client's tests would pass on requests the real service turns down.
#include "Support/FakeDropboxServer.h"

#include <httplib.h>
#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

using testdoubles::FakeDropboxServer;

namespace {

// One request as a row of the table. The defaults describe a usual RPC call, with token and JSON
// body, so a row only spells out how it differs.
struct Call {
    const char *path;
    const char *argument;      // JSON: the body of an RPC call, the Dropbox-API-Arg header of a content call
    bool withToken = true;
    const char *contentType = "application/json";
    const char *body = nullptr;   // a content call's body
};

// Posts the call and returns the HTTP status, or -1 when no answer came, which matches no expected
// status. It talks to the server directly, not through the client, because the client would not
// send the malformed requests tested here.
int send(FakeDropboxServer &server, const QString &token, const Call &call) {
    httplib::Client client("127.0.0.1", server.baseUrl().port());
    httplib::Headers headers;
    if (call.withToken) {
        headers.emplace("Authorization", "Bearer " + token.toStdString());
    }
    // Decides where the argument travels: for downloads and uploads in a header, leaving the body
    // to the file's bytes, for the other routes as the body itself.
    const bool isContent = QByteArray(call.path).startsWith("/2/files/download")
        || QByteArray(call.path).startsWith("/2/files/upload");
    std::string body = call.body ? call.body : "";
    if (isContent) {
        headers.emplace("Dropbox-API-Arg", call.argument);
    } else {
        body = call.argument;
    }
    // A null contentType, as in the download rows, must not reach a string parameter, so an empty
    // one is passed instead.
    const httplib::Result result = call.contentType
        ? client.Post(call.path, headers, body, call.contentType)
        : client.Post(call.path, headers, body, "");
    return result ? result->status : -1;
}

} // namespace

TEST(FakeDropboxServerTests, RequestsAreCheckedAgainstTheRouteDefinitions) {
    FakeDropboxServer server;
    const QString token = server.issueTokens().accessToken;
    // The download row that expects 200 needs this file to exist.
    server.putFile(QStringLiteral("/sync/a"), "A");
    // The refused rows mostly change one thing from an accepted one, so a 400 can be laid to that
    // change. The long-poll times 29 and 481 lie just outside the range from 30 to 480.
    const struct {
        Call call;
        int expected;
    } cases[] = {
        {{"/2/files/list_folder", R"({"path":"/sync","recursive":true,"include_mounted_folders":true})"}, 200},
        {{"/2/files/list_folder", R"({"path":""})"}, 200},
        {{"/2/files/list_folder", R"({"path":"/sync","recursive":"yes"})"}, 400},      // wrong type
        {{"/2/files/list_folder", R"({"path":"/sync","recursiv":true})"}, 400},        // unknown field
        {{"/2/files/list_folder", R"({"recursive":true})"}, 400},                      // path missing
        {{"/2/files/list_folder", R"({"path":"sync"})"}, 400},                         // not a path
        {{"/2/files/list_folder", R"({"path":"/sync","limit":0})"}, 400},              // below its range
        {{"/2/files/list_folder", R"({"path":"/sync"})", false}, 400},                 // no token
        {{"/2/files/list_folder", R"({"path":"/sync"})", true, "text/plain"}, 400},    // not JSON
        {{"/2/files/list_folder", "{nope", true}, 400},
        {{"/2/files/list_folder/continue", R"({"cursor":""})"}, 400},                  // too short
        {{"/2/files/list_folder/longpoll", R"({"cursor":"x","timeout":29})", false}, 400},
        {{"/2/files/list_folder/longpoll", R"({"cursor":"x","timeout":481})", false}, 400},
        {{"/2/files/list_folder/longpoll", R"({"cursor":"AAHx","timeout":30})", true}, 400},   // takes no token
        {{"/2/files/download", R"({"path":"/sync/a"})", true, nullptr}, 200},
        {{"/2/files/download", R"({"path":"/sync/a","rev":"12"})", true, nullptr}, 400},        // revision too short
        {{"/2/files/download", "{\"path\":\"/sync/\xc3\xa9\"}", true, nullptr}, 400},           // not escaped
        {{"/2/files/upload", R"({"path":"/sync/b","mode":"overwrite","mute":true})", true, "application/octet-stream", "B"}, 200},
        {{"/2/files/upload", R"({"path":"/sync/c","mode":{".tag":"overwrite"}})", true, "application/octet-stream", "C"}, 200},
        {{"/2/files/upload", R"({"path":"/sync/b","mode":"replace"})", true, "application/octet-stream", "B"}, 400},
        {{"/2/files/upload", R"({"path":"/sync/b"})", true, "application/json", "B"}, 400},      // wrong content type
        {{"/2/files/delete_v2", R"({"path":"/sync/b"})"}, 200},
        {{"/2/files/delete_v2", R"({"path":"/sync/b","parent_rev":5})"}, 400},
    };
    // The rows share one server and run in order: the delete that expects 200 removes the file
    // /sync/b which an earlier row uploaded. Moving rows about can change their results.
    for (const auto &c : cases) {
        EXPECT_EQ(send(server, token, c.call), c.expected) << c.call.path << " " << c.call.argument;
    }
}

TEST(FakeDropboxServerTests, AuthorizationPageRefusesRequestsWithoutProofKeyOrOfflineAccess) {
    FakeDropboxServer server;
    const QString challenge = QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // Appends the query as ready text, so each case controls exactly what the page receives.
    const auto page = [&](const QString &query) {
        return QUrl(server.authorizationPageUrl().toString() + QStringLiteral("?") + query);
    };
    // A complete request. Its client_id must match the server's app key, and the redirect address
    // is built from the same key.
    const QString good = QStringLiteral("client_id=fakeappkey&response_type=code&code_challenge=%1"
                                        "&code_challenge_method=S256&token_access_type=offline"
                                        "&redirect_uri=db-fakeappkey://oauth&state=s1").arg(challenge);
    // Plays the user's consent and returns the address the browser would be sent to. It must hand
    // back the state unchanged next to the code, since the state ties the answer to the request.
    const QUrl redirect = server.authorize(page(good));
    EXPECT_EQ(redirect.scheme(), QStringLiteral("db-fakeappkey"));
    EXPECT_TRUE(redirect.query().contains(QStringLiteral("code=")));
    EXPECT_TRUE(redirect.query().contains(QStringLiteral("state=s1")));

    // Each entry spoils one parameter of the good query: the challenge method, the app, the
    // offline access or the challenge. Every one works on a copy, because QString::replace changes
    // the string it is called on.
    const QString bad[] = {
        QString(good).replace(QStringLiteral("S256"), QStringLiteral("plain")),
        QString(good).replace(QStringLiteral("client_id=fakeappkey"), QStringLiteral("client_id=other")),
        QString(good).replace(QStringLiteral("&token_access_type=offline"), QString()),
        QString(good).replace(challenge, QStringLiteral("short")),
    };
    for (const QString &query : bad) {
        QString reason;
        // A refusal shows as an empty address, and the reason must then be filled in.
        EXPECT_TRUE(server.authorize(page(query), &reason).isEmpty()) << query.toStdString();
        EXPECT_FALSE(reason.isEmpty());
    }
}
