// The HTTP client end to end against the loopback Dropbox hosts, which
// refuse any request the real ones would refuse.
#include "Platform/Dropbox/HttpDropboxClient.h"

#include <gtest/gtest.h>
#include <QJsonObject>
#include <atomic>
#include "DropboxClientTestSupport.h"
#include "Support/FakeDropboxServer.h"

using namespace platform;
using dropboxtests::Answer;
using dropboxtests::eventually;
using testdoubles::FakeDropboxServer;
using Fault = FakeDropboxServer::Fault;
using Route = FakeDropboxServer::Route;

namespace {

// Sets up one server, a manual clock and a client configuration for a test. Declare it before the
// client: the client's callback points back into it and its threads may still call that while the
// client shuts down.
struct Fixture {
    // The server comes first in the member order because the tokens are issued by it during
    // initialisation. The time-outs of 5 seconds are real time; only the waits between tries run
    // on the manual clock.
    explicit Fixture(FakeDropboxServer::Options options = {}, int maximumAttempts = 5)
        : server(std::move(options)), clock(std::make_shared<ManualClock>()), tokens(server.issueTokens()) {
        configuration.hosts = DropboxHosts::allAt(server.baseUrl());
        configuration.appKey = server.options().appKey;
        configuration.clock = clock;
        configuration.maximumAttempts = maximumAttempts;
        configuration.longpollClientTimeout = std::chrono::seconds(5);
        configuration.requestTimeout = std::chrono::seconds(5);
    }

    // Hands over the configuration as it is at this moment, so tests change it before calling.
    // Each client starts with the tokens first issued, even if those were refreshed or revoked
    // since.
    std::unique_ptr<HttpDropboxClient> makeClient() {
        return std::make_unique<HttpDropboxClient>(configuration,
            DropboxTokens{tokens.accessToken, tokens.refreshToken}, [this](const DropboxTokens &updated) {
                // New tokens may arrive on a thread of the client while the test runs, so `kept`
                // is only touched under the mutex.
                std::lock_guard lock(mutex);
                kept.push_back(updated);
            });
    }

    FakeDropboxServer server;
    std::shared_ptr<ManualClock> clock;
    FakeDropboxServer::Tokens tokens;
    HttpDropboxClient::Configuration configuration;
    std::mutex mutex;
    std::vector<DropboxTokens> kept;
};

QStringList displayPaths(const DropboxListFolderResult &page) {
    QStringList paths;
    for (const DropboxMetadata &entry : page.entries) {
        paths.append(entry.pathDisplay.value_or(QStringLiteral("<none>")));
    }
    return paths;
}

// Sets only the path; everything else stays at the argument's defaults, which the first test
// checks as sent.
DropboxListFolderArg listing(const QString &path) {
    DropboxListFolderArg arg;
    arg.path = path;
    return arg;
}

} // namespace

TEST(HttpDropboxClientTests, EachCallDoesWhatItsRouteDoes) {
    Fixture f;
    const auto client = f.makeClient();
    // The letters outside ASCII matter because the path travels in a header, where the server
    // refuses them unless they are escaped.
    const QString accented = QStringLiteral("/sync/Caf\u00e9 \u2603.txt");

    Answer<DropboxMetadata> uploaded;
    DropboxUploadArg uploadArg;
    uploadArg.path = accented;
    client->upload(uploadArg, "first bytes", uploaded.completion());
    ASSERT_TRUE(uploaded.wait());
    // The message is built only when the check fails; it guards against the case where there is
    // neither result nor error.
    ASSERT_TRUE(uploaded.result()) << (uploaded.error() ? uploaded.error()->description().toStdString() : "");
    EXPECT_EQ(uploaded.result()->pathDisplay, accented);
    // "first bytes" is 11 bytes long.
    EXPECT_EQ(uploaded.result()->size, 11);
    EXPECT_EQ(f.server.fileContents(accented), QByteArray("first bytes"));
    // What the sync service always sends with an upload.
    const QJsonObject uploadSent = f.server.requests(Route::upload).value(0).argument;
    // The defaults given to toBool are the opposite of what is expected: a field left out reads as
    // true where false is wanted, and the reverse for mute. So the client must really send each
    // one.
    EXPECT_EQ(uploadSent.value(QStringLiteral("mode")).toString(), QStringLiteral("overwrite"));
    EXPECT_EQ(uploadSent.value(QStringLiteral("autorename")).toBool(true), false);
    EXPECT_EQ(uploadSent.value(QStringLiteral("mute")).toBool(), true);
    EXPECT_EQ(uploadSent.value(QStringLiteral("strict_conflict")).toBool(true), false);

    Answer<DropboxDownloadResult> downloaded;
    client->download(accented, downloaded.completion());
    ASSERT_TRUE(downloaded.wait());
    ASSERT_TRUE(downloaded.result());
    EXPECT_EQ(downloaded.result()->contents, QByteArray("first bytes"));
    // The revision is compared with the server's own, since it is the server that assigns it.
    EXPECT_EQ(downloaded.result()->metadata.rev, f.server.fileRevision(accented));

    f.server.putFile(QStringLiteral("/sync/S1/blobs/B1"), "blob");
    // Lies outside the listed folder and must not turn up in the listing.
    f.server.putFile(QStringLiteral("/elsewhere/x"), "x");
    Answer<DropboxListFolderResult> listed;
    client->listFolder(listing(QStringLiteral("/sync")), listed.completion());
    ASSERT_TRUE(listed.wait());
    ASSERT_TRUE(listed.result());
    // The listing is recursive and starts with the folder itself. S1 and blobs were never created
    // by name; they exist because a file was put below them.
    EXPECT_EQ(displayPaths(*listed.result()),
        (QStringList{QStringLiteral("/sync"), accented, QStringLiteral("/sync/S1"), QStringLiteral("/sync/S1/blobs"),
            QStringLiteral("/sync/S1/blobs/B1")}));
    EXPECT_FALSE(listed.result()->hasMore);
    const QJsonObject listSent = f.server.requests(Route::listFolder).value(0).argument;
    const struct {
        const char *field;
        bool value;
    } sentFlags[] = {{"recursive", true}, {"include_media_info", false}, {"include_deleted", false},
        {"include_has_explicit_shared_members", false}, {"include_mounted_folders", true},
        {"include_non_downloadable_files", true}};
    for (const auto &flag : sentFlags) {
        // A field that was not sent is an undefined JSON value, which equals neither true nor
        // false, so leaving out a flag fails too.
        EXPECT_EQ(listSent.value(QLatin1String(flag.field)), QJsonValue(flag.value)) << flag.field;
    }

    Answer<DropboxMetadata> deleted;
    client->deleteV2(QStringLiteral("/sync/S1"), deleted.completion());
    ASSERT_TRUE(deleted.wait());
    ASSERT_TRUE(deleted.result());
    EXPECT_EQ(deleted.result()->tag, DropboxMetadata::Tag::folder);

    // The continuation reports what changed since the listing: the deletes.
    Answer<DropboxListFolderResult> continued;
    client->listFolderContinue(listed.result()->cursor, continued.completion());
    ASSERT_TRUE(continued.wait());
    const std::optional<DropboxListFolderResult> changes = continued.result();
    ASSERT_TRUE(changes);
    // One delete call gives three entries, for S1, S1/blobs and S1/blobs/B1, because the cursor
    // covers the tree recursively.
    EXPECT_EQ(changes->entries.size(), 3);
    for (const DropboxMetadata &entry : changes->entries) {
        EXPECT_EQ(entry.tag, DropboxMetadata::Tag::deleted);
    }

    Answer<DropboxDownloadResult> missing;
    // Asks for a file that went with its folder; the server's answer must be recognised as not
    // found, not as a general failure.
    client->download(QStringLiteral("/sync/S1/blobs/B1"), missing.completion());
    ASSERT_TRUE(missing.wait());
    ASSERT_TRUE(missing.error());
    EXPECT_TRUE(missing.error()->isLookupNotFoundOrNotFile());

    Answer<DropboxMetadata> deletedAgain;
    client->deleteV2(QStringLiteral("/sync/S1"), deletedAgain.completion());
    ASSERT_TRUE(deletedAgain.wait());
    ASSERT_TRUE(deletedAgain.error());
    // Deleting what is already gone is an error of its own shape: here the outer tag is
    // path_lookup, where a download's lookup uses path.
    EXPECT_EQ(deletedAgain.error()->routeTags(), (QStringList{QStringLiteral("path_lookup"), QStringLiteral("not_found")}));
}

TEST(HttpDropboxClientTests, AnUploadOntoAFolderIsAWriteConflict) {
    Fixture f;
    const auto client = f.makeClient();
    // The folder takes the very path of the upload. The overwrite mode replaces files only, so the
    // server answers with a conflict.
    f.server.createFolder(QStringLiteral("/sync/S1-deleted"));
    Answer<DropboxMetadata> uploaded;
    DropboxUploadArg arg;
    arg.path = QStringLiteral("/sync/S1-deleted");
    client->upload(arg, "S1", uploaded.completion());
    ASSERT_TRUE(uploaded.wait());
    ASSERT_TRUE(uploaded.error());
    EXPECT_TRUE(uploaded.error()->isWriteConflict());
    EXPECT_EQ(f.server.requests(Route::upload).size(), 1);   // a route error is not retried
}

TEST(HttpDropboxClientTests, PagesFollowEachOtherUntilTheLastAndItsCursorSeesLaterChanges) {
    FakeDropboxServer::Options options;
    // The listing has seven entries, the folder and six files, so it comes in pages of 2, 2, 2 and
    // 1: the four pages expected below.
    options.pageSize = 2;
    Fixture f(options);
    const auto client = f.makeClient();
    QStringList expected{QStringLiteral("/sync")};
    for (int i = 1; i <= 6; ++i) {
        expected.append(QStringLiteral("/sync/f%1").arg(i));
        f.server.putFile(expected.last(), QByteArray::number(i));
    }
    QStringList collected;
    Answer<DropboxListFolderResult> page;
    client->listFolder(listing(QStringLiteral("/sync")), page.completion());
    int pages = 1;
    for (;;) {
        ASSERT_TRUE(page.wait());
        ASSERT_TRUE(page.result());
        collected += displayPaths(*page.result());
        if (!page.result()->hasMore) {
            break;
        }
        // A change while the pages are read comes with the next listing, not this one.
        if (pages == 2) {
            // Put in between the second and third page, while the listing is still unfinished.
            f.server.putFile(QStringLiteral("/sync/late"), "late");
        }
        // The cursor is copied out first, because the next line throws the old answer away.
        const QString cursor = page.result()->cursor;
        // A fresh answer is needed for each page: the old one already has a count of 1, so its
        // wait would return at once with the previous page.
        page = Answer<DropboxListFolderResult>();
        client->listFolderContinue(cursor, page.completion());
        ++pages;
    }
    EXPECT_EQ(collected, expected);
    EXPECT_EQ(pages, 4);

    Answer<DropboxListFolderResult> next;
    // The cursor of the last page picks up where the listing began to be read, so the file added
    // midway comes now, and comes alone.
    client->listFolderContinue(page.result()->cursor, next.completion());
    ASSERT_TRUE(next.wait());
    ASSERT_TRUE(next.result());
    EXPECT_EQ(displayPaths(*next.result()), QStringList{QStringLiteral("/sync/late")});
}

TEST(HttpDropboxClientTests, LongpollEndsAtTheServersTimeOutOrAtTheFirstChange) {
    FakeDropboxServer::Options options;
    // Makes one second of long-polling last 5 milliseconds on the server: a poll of 30 ends after
    // about 150 milliseconds, well within the client's own time-out of 5 seconds.
    options.longpollSecond = std::chrono::milliseconds(5);
    Fixture f(options);
    const auto client = f.makeClient();
    f.server.putFile(QStringLiteral("/sync/a"), "a");
    Answer<DropboxListFolderResult> listed;
    client->listFolder(listing(QStringLiteral("/sync")), listed.completion());
    ASSERT_TRUE(listed.wait());
    ASSERT_TRUE(listed.result());
    const QString cursor = listed.result()->cursor;

    Answer<DropboxLongpollResult> quiet;
    client->listFolderLongpoll(cursor, 30, quiet.completion());
    ASSERT_TRUE(quiet.wait());
    ASSERT_TRUE(quiet.result()) << (quiet.error() ? quiet.error()->description().toStdString() : "");
    // Running out of time is a normal answer that says nothing changed, not an error.
    EXPECT_FALSE(quiet.result()->changes);
    // The long-poll is the one call sent without the account's token.
    EXPECT_TRUE(f.server.requests(Route::listFolderLongpoll).value(0).authorization.isEmpty());

    Answer<DropboxLongpollResult> woken;
    client->listFolderLongpoll(cursor, 480, woken.completion());
    // The change must come while the poll is being held. If the file were put in earlier, the poll
    // would be answered straight away and the waking would go untested.
    ASSERT_TRUE(eventually([&] { return f.server.waitingLongpollCount() == 1; }));
    f.server.putFile(QStringLiteral("/sync/b"), "b");
    ASSERT_TRUE(woken.wait());
    ASSERT_TRUE(woken.result());
    EXPECT_TRUE(woken.result()->changes);
}

TEST(HttpDropboxClientTests, CursorsTheServerNoLongerHonoursFailWithReset) {
    FakeDropboxServer::Options options;
    // At 50 milliseconds a second, the poll of 480 would last about 24 seconds, long enough for
    // the reset to find it waiting.
    options.longpollSecond = std::chrono::milliseconds(50);
    Fixture f(options);
    const auto client = f.makeClient();
    Answer<DropboxListFolderResult> listed;
    client->listFolder(listing(QString()), listed.completion());
    ASSERT_TRUE(listed.wait());
    ASSERT_TRUE(listed.result());
    const QString cursor = listed.result()->cursor;

    // One poll is waiting when the reset comes, the other asks afterwards.
    Answer<DropboxLongpollResult> waiting;
    client->listFolderLongpoll(cursor, 480, waiting.completion());
    // Without this the reset could overtake the first poll, and both would then test the same
    // case.
    ASSERT_TRUE(eventually([&] { return f.server.waitingLongpollCount() == 1; }));
    f.server.resetCursors();
    Answer<DropboxLongpollResult> later;
    client->listFolderLongpoll(cursor, 30, later.completion());
    Answer<DropboxListFolderResult> continued;
    client->listFolderContinue(cursor, continued.completion());
    // Three paths lead to the same error: a poll cut off while held, a poll begun with a dead
    // cursor, and a continuation with it.
    ASSERT_TRUE(waiting.wait() && later.wait() && continued.wait());
    for (const DropboxCallErrorPointer &error : {waiting.error(), later.error(), continued.error()}) {
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isReset()) << error->description().toStdString();
        // The two kinds of route error call for different answers from a caller, so a reset must
        // not pass for a missing file as well.
        EXPECT_FALSE(error->isLookupNotFoundOrNotFile());
    }
}

TEST(HttpDropboxClientTests, TransientFaultsAreRetriedWithinTheirBoundsThenReported) {
    // `times` is how many requests in a row meet the fault. When the call succeeds, the expected
    // requests are those plus the good one: two server errors make three. When it fails, they show
    // the bound: five tries in general, but four for rate limiting, which allows only three waits.
    const struct {
        const char *name;
        Route route;
        Fault fault;
        int times;
        std::optional<DropboxCallError::Kind> expected;   // none: the call succeeds
        int expectedRequests;
    } cases[] = {
        {"server error twice", Route::download, {Fault::Kind::serverError, 500}, 2, std::nullopt, 3},
        {"unavailable past the tries", Route::download, {Fault::Kind::serverError, 503}, 5, DropboxCallError::Kind::server, 5},
        {"dropped mid-download once", Route::download, {Fault::Kind::dropConnection}, 1, std::nullopt, 2},
        {"dropped every time", Route::download, {Fault::Kind::dropConnection}, 5, DropboxCallError::Kind::network, 5},
        {"rate limited twice", Route::download, {Fault::Kind::tooManyRequests, 429, 3}, 2, std::nullopt, 3},
        {"rate limited past the waits", Route::download, {Fault::Kind::tooManyRequests, 429, 3}, 4,
            DropboxCallError::Kind::rateLimited, 4},
        {"listing fails on the server", Route::listFolder, {Fault::Kind::serverError, 502}, 1, std::nullopt, 2},
        {"upload dropped", Route::upload, {Fault::Kind::dropConnection}, 1, std::nullopt, 2},
        {"bytes changed on the way once", Route::download, {Fault::Kind::changeBody}, 1, std::nullopt, 2},
        {"bytes changed on the way every time", Route::download, {Fault::Kind::changeBody}, 5, DropboxCallError::Kind::network, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own server, clock and client, so request counts and leftover faults
        // don't carry over.
        Fixture f;
        // All bytes are alike and the size is known, so a cut or changed download is told from the
        // right one by plain comparison.
        f.server.putFile(QStringLiteral("/sync/file"), QByteArray(10000, 'z'));
        f.server.scheduleFault(c.route, c.fault, c.times);
        const auto client = f.makeClient();
        std::optional<DropboxCallError::Kind> kind;
        bool succeeded = false;
        if (c.route == Route::download) {
            Answer<DropboxDownloadResult> answer;
            client->download(QStringLiteral("/sync/file"), answer.completion());
            // Passing the clock lets the waits between tries go by at once: it is moved on 10
            // minutes whenever the client waits on it.
            ASSERT_TRUE(answer.wait(f.clock.get()));
            succeeded = answer.result() && answer.result()->contents == QByteArray(10000, 'z');
            kind = answer.error() ? std::optional(answer.error()->kind()) : std::nullopt;
        } else if (c.route == Route::listFolder) {
            Answer<DropboxListFolderResult> answer;
            client->listFolder(listing(QStringLiteral("/sync")), answer.completion());
            ASSERT_TRUE(answer.wait(f.clock.get()));
            succeeded = answer.result().has_value();
            kind = answer.error() ? std::optional(answer.error()->kind()) : std::nullopt;
        } else {
            Answer<DropboxMetadata> answer;
            DropboxUploadArg arg;
            arg.path = QStringLiteral("/sync/up");
            client->upload(arg, "up", answer.completion());
            ASSERT_TRUE(answer.wait(f.clock.get()));
            // Looks at the server's copy too, because an upload repeated after a dropped
            // connection has to leave the right bytes behind.
            succeeded = answer.result().has_value() && f.server.fileContents(arg.path) == QByteArray("up");
            kind = answer.error() ? std::optional(answer.error()->kind()) : std::nullopt;
        }
        // Together with the next check this allows exactly one outcome: contents and no error, or
        // an error of the expected kind and no contents.
        EXPECT_EQ(kind, c.expected);
        EXPECT_EQ(succeeded, !c.expected.has_value());
        EXPECT_EQ(f.server.requests(c.route).size(), c.expectedRequests);
    }
}

TEST(HttpDropboxClientTests, ACallGivenUpNamesItsFileTheLastStatusAndTheTries) {
    // The faults are listed one for each try, five in all, which uses up the configured maximum so
    // that the call is given up.
    const struct {
        const char *what;
        Route route;
        std::vector<Fault> faults;
        QStringList named;   // what the error's description must name
    } cases[] = {
        {"an upload the server keeps refusing", Route::upload, std::vector<Fault>(5, Fault{Fault::Kind::serverError, 503}),
         {QStringLiteral("HTTP 503"), QStringLiteral("/sync/up"), QStringLiteral("5 tries")}},
        {"an upload whose last try got no answer", Route::upload,
         {Fault{Fault::Kind::serverError, 502}, Fault{Fault::Kind::serverError, 502}, Fault{Fault::Kind::serverError, 502},
          Fault{Fault::Kind::serverError, 502}, Fault{Fault::Kind::dropConnection}},
         {QStringLiteral("HTTP 502"), QStringLiteral("/sync/up")}},
        {"a download whose bytes never match", Route::download, std::vector<Fault>(5, Fault{Fault::Kind::changeBody}),
         {QStringLiteral("content hash"), QStringLiteral("/sync/file")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.server.putFile(QStringLiteral("/sync/file"), QByteArray(10000, 'z'));
        // Faults for a route are queued and met in this order, so the dropped connection in the
        // second case falls on the fifth try. The description must still name HTTP 502, the last
        // status that did arrive.
        for (const Fault &fault : c.faults)
            f.server.scheduleFault(c.route, fault);
        const auto client = f.makeClient();
        DropboxCallErrorPointer error;
        if (c.route == Route::upload) {
            Answer<DropboxMetadata> answer;
            DropboxUploadArg arg;
            arg.path = QStringLiteral("/sync/up");
            client->upload(arg, "up", answer.completion());
            ASSERT_TRUE(answer.wait(f.clock.get()));
            error = answer.error();
        } else {
            Answer<DropboxDownloadResult> answer;
            client->download(QStringLiteral("/sync/file"), answer.completion());
            ASSERT_TRUE(answer.wait(f.clock.get()));
            error = answer.error();
        }
        // Every case has to fail; without an error there is no description to look into.
        ASSERT_TRUE(error);
        for (const QString &part : c.named)
            EXPECT_TRUE(error->description().contains(part)) << error->description().toStdString();
    }
}

TEST(HttpDropboxClientTests, AnswersThatAreNotTheRoutesAreReportedNotGuessed) {
    // The table separates two ways to fail. A 200 whose body can't be decoded gives neither result
    // nor error, so callers must allow for both being empty. Any other status here gives an error
    // with a kind: 400 is bad input, 403 is access denied, 404 or an unreadable 409 is a bad
    // response.
    const struct {
        int status;
        const char *body;
        std::optional<DropboxCallError::Kind> expected;   // none: neither result nor error
    } cases[] = {
        {200, R"({"entries":[],"has_more":false})", std::nullopt},                   // no cursor
        {200, R"({"entries":[{".tag":"file","name":"a"}],"cursor":"c","has_more":false})", std::nullopt},
        {200, "<html>", std::nullopt},
        {409, "<html>Conflict</html>", DropboxCallError::Kind::badResponse},
        {409, R"({"error_summary":"x"})", DropboxCallError::Kind::badResponse},
        {400, "Error in call to API function", DropboxCallError::Kind::badInput},
        {403, R"({"error_summary":"no_permission/"})", DropboxCallError::Kind::accessDenied},
        {404, "", DropboxCallError::Kind::badResponse},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        Fixture f;
        // The fault makes the server give this status and body in place of its own answer, so the
        // request itself is in order.
        Fault fault{Fault::Kind::answer, c.status};
        fault.body = c.body;
        f.server.scheduleFault(Route::listFolder, fault);
        const auto client = f.makeClient();
        Answer<DropboxListFolderResult> answer;
        client->listFolder(listing(QString()), answer.completion());
        // The clock is passed although no wait is expected: a client that did retry would then go
        // on, and be caught by the request count below.
        ASSERT_TRUE(answer.wait(f.clock.get()));
        EXPECT_FALSE(answer.result());
        EXPECT_EQ(answer.error() ? std::optional(answer.error()->kind()) : std::nullopt, c.expected);
        EXPECT_EQ(f.server.requests(Route::listFolder).size(), 1);   // nothing here is cured by asking again
    }
}

TEST(HttpDropboxClientTests, WaitsAreThoseTheServerAskedAndTheBackOffDoubles) {
    Fixture f;
    f.server.putFile(QStringLiteral("/sync/file"), "bytes");
    // Three faults are queued for the four requests: a rate limit that asks for 7 seconds, then
    // two server errors. The fourth request succeeds.
    f.server.scheduleFault(Route::download, {Fault::Kind::tooManyRequests, 429, 7});
    f.server.scheduleFault(Route::download, {Fault::Kind::serverError, 500}, 2);
    const auto client = f.makeClient();
    Answer<DropboxDownloadResult> answer;
    client->download(QStringLiteral("/sync/file"), answer.completion());

    // Each step: the client is waiting on the clock; just short of its wait
    // nothing is sent, at its end the next request goes out.
    const struct {
        std::chrono::milliseconds wait;
        int requestsAfter;
    } steps[] = {{std::chrono::seconds(7), 2}, {std::chrono::seconds(1), 3}, {std::chrono::seconds(2), 4}};
    int requests = 1;
    for (const auto &step : steps) {
        // The client starts its wait on another thread, after the answer has come. Moving the
        // clock before the wait is registered would not count towards it.
        ASSERT_TRUE(eventually([&] { return f.clock->pendingCallCount() > 0; }));
        EXPECT_EQ(f.server.requests(Route::download).size(), requests);
        f.clock->advance(step.wait - std::chrono::milliseconds(1));
        // Real time, to give the client's thread a chance to send too early; without it the next
        // check could pass merely because it ran first.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(f.server.requests(Route::download).size(), requests) << "sent before its wait ended";
        f.clock->advance(std::chrono::milliseconds(1));
        // The last millisecond completes the wait, and the request then goes out on the client's
        // thread, hence the polling.
        ASSERT_TRUE(eventually([&] { return f.server.requests(Route::download).size() == step.requestsAfter; }));
        requests = step.requestsAfter;
    }
    // No clock is given here: after the third step nothing should be waiting any more.
    ASSERT_TRUE(answer.wait());
    EXPECT_TRUE(answer.result());
}

TEST(HttpDropboxClientTests, AStalledAnswerTimesOutAsANetworkError) {
    // A listing waits the request time-out, a long-poll its own longer one.
    for (const Route route : {Route::listFolder, Route::listFolderLongpoll}) {
        SCOPED_TRACE(route == Route::listFolder ? "listing" : "long-poll");
        // Two tries at most, and the stall is scheduled for both, so no request is left that could
        // succeed.
        Fixture f({}, 2);
        // Must be set before makeClient, which passes the configuration on. These limits run in
        // real time and are kept short; the wait between the two tries still needs the manual
        // clock.
        f.configuration.requestTimeout = std::chrono::milliseconds(200);
        f.configuration.longpollClientTimeout = std::chrono::milliseconds(300);
        f.server.scheduleFault(route, {Fault::Kind::stall, 0, 3}, 2);
        const auto client = f.makeClient();
        DropboxCallErrorPointer error;
        if (route == Route::listFolder) {
            Answer<DropboxListFolderResult> answer;
            client->listFolder(listing(QString()), answer.completion());
            ASSERT_TRUE(answer.wait(f.clock.get()));
            error = answer.error();
        } else {
            Answer<DropboxLongpollResult> answer;
            client->listFolderLongpoll(QStringLiteral("AAHcursor"), 30, answer.completion());
            ASSERT_TRUE(answer.wait(f.clock.get()));
            error = answer.error();
        }
        ASSERT_TRUE(error);
        // Silence from the server is the same kind of error as a dropped connection.
        EXPECT_EQ(error->kind(), DropboxCallError::Kind::network);
    }
}

TEST(HttpDropboxClientTests, AnExpiredTokenIsRefreshedOnceForEveryCallThatMetIt) {
    Fixture f;
    f.server.putFile(QStringLiteral("/sync/a"), "a");
    // Ends only the access token, on the server's side. The client is not told and finds out from
    // its first refused request.
    f.server.expireAccessToken(f.tokens.accessToken);
    const auto client = f.makeClient();
    Answer<DropboxDownloadResult> first;
    Answer<DropboxListFolderResult> second;
    // Both calls are started before either is waited for, so they can meet the expired token at
    // the same time.
    client->download(QStringLiteral("/sync/a"), first.completion());
    client->listFolder(listing(QStringLiteral("/sync")), second.completion());
    ASSERT_TRUE(first.wait() && second.wait());
    ASSERT_TRUE(first.result()) << first.error()->description().toStdString();
    ASSERT_TRUE(second.result()) << second.error()->description().toStdString();
    // A single token request serves both calls. Each call refreshing by itself would show as two
    // here.
    EXPECT_EQ(f.server.requests(Route::token).size(), 1);
    const DropboxTokens now = client->tokens();
    EXPECT_NE(now.accessToken, f.tokens.accessToken);
    EXPECT_TRUE(f.server.isAccessTokenValid(now.accessToken));
    // A refresh brings a new access token only, so the old refresh token has to be carried over
    // and not be lost from what is kept.
    EXPECT_EQ(now.refreshToken, f.tokens.refreshToken);
    std::lock_guard lock(f.mutex);
    // The callback ran once, with the pair the client now uses. This is the owner's only chance to
    // store the new token.
    ASSERT_EQ(f.kept.size(), 1u);
    EXPECT_EQ(f.kept.front(), now);
}

TEST(HttpDropboxClientTests, AnAuthorizationThatCannotBeRefreshedFailsTheCall) {
    Fixture f;
    const auto unlinked = f.makeClient();
    Answer<DropboxMetadata> revoked;
    // Revoking ends both tokens, as unlinking on another computer would.
    std::function<void(DropboxCallErrorPointer)> done = [&revoked](DropboxCallErrorPointer error) {
        // The revoke call answers with an error alone, while Answer expects a result too, so
        // success is passed on as an empty metadata.
        revoked.completion()(error ? std::nullopt : std::optional(DropboxMetadata{}), error);
    };
    unlinked->revokeToken(done);
    ASSERT_TRUE(revoked.wait());
    EXPECT_FALSE(revoked.error());
    EXPECT_FALSE(f.server.isRefreshTokenValid(f.tokens.refreshToken));

    // A second client with the same, now revoked tokens; the fixture still hands out the first
    // pair.
    const auto client = f.makeClient();
    Answer<DropboxListFolderResult> answer;
    client->listFolder(listing(QString()), answer.completion());
    ASSERT_TRUE(answer.wait());
    ASSERT_TRUE(answer.error());
    EXPECT_EQ(answer.error()->kind(), DropboxCallError::Kind::authentication);
    // The listing is refused once, the refresh is tried once and refused too, and the call ends
    // there. A second listing request would mean that the client asked again without a new token.
    EXPECT_EQ(f.server.requests(Route::token).size(), 1);
    EXPECT_EQ(f.server.requests(Route::listFolder).size(), 1);
}

TEST(HttpDropboxClientTests, CallsUnderWayAreAnsweredAsCancelledWhenTheClientGoes) {
    FakeDropboxServer::Options options;
    // Real seconds, so the poll of 480 is surely still being held when the client goes.
    options.longpollSecond = std::chrono::seconds(1);
    Fixture f(options);
    auto client = f.makeClient();
    Answer<DropboxListFolderResult> listed;
    client->listFolder(listing(QString()), listed.completion());
    ASSERT_TRUE(listed.wait());
    Answer<DropboxLongpollResult> polling;
    client->listFolderLongpoll(listed.result()->cursor, 480, polling.completion());
    // The fault sends the download into its back-off. Nobody moves the manual clock in this test,
    // so it stays there.
    f.server.scheduleFault(Route::download, {Fault::Kind::serverError, 500});
    Answer<DropboxDownloadResult> backingOff;
    client->download(QStringLiteral("/x"), backingOff.completion());
    // Both calls have to be in their state first, one held by the server and one waiting on the
    // clock. Otherwise the test would cancel calls at some earlier point.
    ASSERT_TRUE(eventually([&] { return f.server.waitingLongpollCount() == 1 && f.clock->pendingCallCount() > 0; }));
    client.reset();
    // There is deliberately no wait here: the client's destructor must have answered both calls
    // before it returns, and each exactly once. A later answer could reach an owner that is
    // already gone.
    ASSERT_EQ(polling.count(), 1);
    ASSERT_EQ(backingOff.count(), 1);
    ASSERT_TRUE(polling.error() && backingOff.error());
    EXPECT_EQ(polling.error()->kind(), DropboxCallError::Kind::cancelled);
    EXPECT_EQ(backingOff.error()->kind(), DropboxCallError::Kind::cancelled);
}
