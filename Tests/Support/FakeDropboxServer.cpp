/*
 * Runs an HTTP server on a local port that answers file, long-poll and OAuth routes from an
 * in-memory tree and an accounts object. An API request passes through handleApi: a scripted fault
 * may answer first, then the argument and the token are checked, the route does its work, and the
 * outcome is recorded. Changes to the tree are numbered in one sequence, and a listing cursor is a
 * position in that sequence, so paging, deletions and long-polls all rest on those numbers.
 * Handler threads and the test's own calls share the state under one mutex, with a condition
 * variable to wake waiting requests.
 */
#include "FakeDropboxServer.h"
#include "FakeDropboxAccounts.h"
#include "FakeDropboxArgumentRules.h"
#include <QCryptographicHash>
#include <httplib.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace testdoubles {

namespace {

using Route = FakeDropboxServer::Route;

// A removed entry stays in the tree with isDeleted set, so that a cursor older than the removal
// can still report it.
struct Entry {
    QString displayPath;
    bool isFolder = false;
    bool isDeleted = false;
    QByteArray contents;
    QString identifier;
    qint64 sequence = 0;   // the change that last touched the entry
};

/// A listing position: what the client has seen of the tree below `path`.
/// While pages are handed out, `upTo` is the listing's snapshot and `after`
/// the last change delivered; a caught-up cursor has `upTo` 0.
struct Cursor {
    // Must equal the server's current epoch when the cursor is used, or the answer is a "reset"
    // error.
    qint64 epoch = 0;
    QString path;
    bool recursive = false;
    // True during the first listing, which leaves deleted entries out because the client has never
    // seen them.
    bool initial = false;
    qint64 after = 0;
    qint64 upTo = 0;
};

std::string compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

/// JSON that an HTTP header can carry: every character past ASCII escaped.
std::string headerSafe(const QJsonObject &object) {
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    std::string out;
    for (const QChar c : text) {
        if (c.unicode() < 0x7f) {
            out.push_back(static_cast<char>(c.unicode()));
        } else {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toStdString();
        }
    }
    return out;
}

// "/a/b" gives "/a", and "/a" gives the empty string, which stands for the root. The recursion in
// touchFolder and the loop in upload both end on that empty string.
QString parentOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QString() : path.left(slash);
}

QString nameOf(const QString &path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QJsonObject tagged(const QString &tag) {
    return QJsonObject{{QStringLiteral(".tag"), tag}};
}

// Nests a member under its tag's own name: "path" with a "not_found" tag gives
// {".tag":"path","path":{".tag":"not_found"}}. routeError follows this nesting to build its
// summary.
QJsonObject taggedWith(const QString &tag, const QJsonObject &member) {
    return QJsonObject{{QStringLiteral(".tag"), tag}, {tag, member}};
}

// Compares the whole header value, so a type with a charset suffix must be listed on its own. A
// missing header reads as empty, and mayBeAbsent decides that case.
bool isContentType(const httplib::Request &request, std::initializer_list<const char *> accepted, bool mayBeAbsent) {
    const std::string value = request.get_header_value("Content-Type");
    if (value.empty()) {
        return mayBeAbsent;
    }
    return std::any_of(accepted.begin(), accepted.end(), [&](const char *type) { return value == type; });
}

QString randomText() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

// The request handlers hold a plain pointer to this object, so it must outlive the server thread;
// the destructor joins that thread before the state is released. Options and port are set during
// construction and read without the lock afterwards.
struct FakeDropboxServer::State {
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    // Signalled when the tree or the epoch changes and when the server stops. Waiters check their
    // own condition again on waking, so an extra signal does no harm.
    std::condition_variable changed;
    bool stopping = false;
    int waitingLongpolls = 0;

    QMap<QString, Entry> tree;   // by lower-cased path
    // Raised once for each entry touched, so no two entries carry the same number and a page can
    // be cut between any two of them.
    qint64 sequence = 0;
    qint64 epoch = 1;

    FakeDropboxAccounts accounts{QString()};

    // Faults wait per route and are used up first in, first out.
    QMap<Route, std::deque<Fault>> faults;
    QList<Request> requests;

    // MARK: tree (under the mutex)

    Entry *live(const QString &path) {
        // A deleted entry counts as missing. The pointer leads into the tree, so use it only while
        // the mutex is held.
        auto it = tree.find(path.toLower());
        return it == tree.end() || it->isDeleted ? nullptr : &*it;
    }

    // Makes missing parents first, so they get lower numbers than their children and a listing
    // names them earlier: on an empty tree "/a/b" gives "/a" 1 and "/a/b" 2. It does not signal
    // waiters; the callers do that.
    void touchFolder(const QString &path) {
        if (path.isEmpty() || live(path)) {
            return;
        }
        touchFolder(parentOf(path));
        Entry &entry = tree[path.toLower()];
        entry = Entry{path, true, false, {}, QStringLiteral("id:") + randomText(), ++sequence};
    }

    void writeFile(const QString &path, const QByteArray &contents) {
        touchFolder(parentOf(path));
        Entry &entry = tree[path.toLower()];
        // Overwriting a live file keeps its identifier; a new file, or one that returns after a
        // deletion, gets a fresh one.
        if (entry.identifier.isEmpty() || entry.isDeleted) {
            entry.identifier = QStringLiteral("id:") + randomText();
        }
        // The key is lower-cased, so a write with other capitals reaches the same entry and its
        // spelling becomes the one shown.
        entry.displayPath = path;
        entry.isFolder = false;
        entry.isDeleted = false;
        entry.contents = contents;
        entry.sequence = ++sequence;
        changed.notify_all();
    }

    void remove(const QString &path) {
        const QString lower = path.toLower();
        for (auto it = tree.begin(); it != tree.end(); ++it) {
            // The added slash keeps "/ab" out of a removal of "/a". Each entry below the path gets
            // its own number, so each deletion shows up in later listings by itself.
            if (!it->isDeleted && (it.key() == lower || it.key().startsWith(lower + QLatin1Char('/')))) {
                it->isDeleted = true;
                it->contents.clear();
                it->sequence = ++sequence;
            }
        }
        changed.notify_all();
    }

    // The change number as at least nine hexadecimal digits: sequence 26 gives "00000001a". Every
    // write therefore changes the revision, even one with the same bytes.
    static QString revision(const Entry &entry) {
        return QString::asprintf("%09llx", static_cast<unsigned long long>(entry.sequence));
    }

    /// Dropbox's content hash, as its documentation gives it: SHA-256 over
    /// the SHA-256 digests of the 4 MiB blocks.
    static QString contentHash(const QByteArray &contents) {
        constexpr qsizetype block = 4 * 1024 * 1024;
        QByteArray digests;
        // 5 MiB of contents make two blocks, of 4 MiB and 1 MiB, whose 64 digest bytes are hashed
        // again. Empty contents make no block, so the result is the hash of no bytes.
        for (qsizetype offset = 0; offset < contents.size(); offset += block) {
            digests += QCryptographicHash::hash(contents.mid(offset, block), QCryptographicHash::Sha256);
        }
        return QString::fromLatin1(QCryptographicHash::hash(digests, QCryptographicHash::Sha256).toHex());
    }

    // Carries no ".tag", as the download header and the upload answer use it as it is; metadata
    // adds the tag for listings and deletions. The dates are constant, so answers don't depend on
    // the clock.
    static QJsonObject fileMetadata(const Entry &entry) {
        return QJsonObject{
            {QStringLiteral("name"), nameOf(entry.displayPath)},
            {QStringLiteral("path_lower"), entry.displayPath.toLower()},
            {QStringLiteral("path_display"), entry.displayPath},
            {QStringLiteral("id"), entry.identifier},
            {QStringLiteral("client_modified"), QStringLiteral("2026-01-01T00:00:00Z")},
            {QStringLiteral("server_modified"), QStringLiteral("2026-01-01T00:00:00Z")},
            {QStringLiteral("rev"), revision(entry)},
            {QStringLiteral("size"), static_cast<double>(entry.contents.size())},
            {QStringLiteral("is_downloadable"), true},
            {QStringLiteral("content_hash"), contentHash(entry.contents)},
        };
    }

    static QJsonObject metadata(const Entry &entry) {
        if (entry.isDeleted) {
            return QJsonObject{{QStringLiteral(".tag"), QStringLiteral("deleted")},
                {QStringLiteral("name"), nameOf(entry.displayPath)},
                {QStringLiteral("path_lower"), entry.displayPath.toLower()},
                {QStringLiteral("path_display"), entry.displayPath}};
        }
        if (entry.isFolder) {
            return QJsonObject{{QStringLiteral(".tag"), QStringLiteral("folder")},
                {QStringLiteral("name"), nameOf(entry.displayPath)},
                {QStringLiteral("path_lower"), entry.displayPath.toLower()},
                {QStringLiteral("path_display"), entry.displayPath},
                {QStringLiteral("id"), entry.identifier}};
        }
        QJsonObject object = fileMetadata(entry);
        object.insert(QStringLiteral(".tag"), QStringLiteral("file"));
        return object;
    }

    // Both paths must be lower-cased already. An empty folder means the root.
    static bool isBelow(const QString &key, const QString &folder, bool recursive) {
        if (folder.isEmpty()) {
            return recursive || !key.mid(1).contains(QLatin1Char('/'));
        }
        // The folder's own entry matches too, so its deletion reaches a cursor that was made on
        // it.
        if (key == folder) {
            return true;
        }
        if (!key.startsWith(folder + QLatin1Char('/'))) {
            return false;
        }
        // For folder "/a", the key "/a/b/c" leaves "b/c", whose slash marks it as deeper than a
        // direct child, so it matches only when recursive.
        return recursive || !key.mid(folder.size() + 1).contains(QLatin1Char('/'));
    }

    // Deleted entries count as changes, and the snapshot limit is not looked at. A cursor from the
    // middle of a listing therefore has changes as long as pages with entries are left.
    bool hasChangesAfter(const Cursor &cursor) const {
        for (auto it = tree.begin(); it != tree.end(); ++it) {
            if (it->sequence > cursor.after && isBelow(it.key(), cursor.path, cursor.recursive)) {
                return true;
            }
        }
        return false;
    }

    // The cursor text holds the whole position, so the server keeps no table of cursors and the
    // same cursor can be used again. Numbers travel as doubles, which are exact up to 2^53.
    static QString encode(const Cursor &cursor) {
        const QJsonObject object{{QStringLiteral("e"), static_cast<double>(cursor.epoch)},
            {QStringLiteral("p"), cursor.path}, {QStringLiteral("r"), cursor.recursive},
            {QStringLiteral("i"), cursor.initial}, {QStringLiteral("a"), static_cast<double>(cursor.after)},
            {QStringLiteral("u"), static_cast<double>(cursor.upTo)}};
        return QStringLiteral("AAH") + QString::fromLatin1(
            QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding));
    }

    // The reverse of encode. Text without the prefix, or whose rest doesn't decode to an object
    // with an "e" member, gives no cursor, which the routes answer with status 400.
    static std::optional<Cursor> decode(const QString &text) {
        if (!text.startsWith(QLatin1String("AAH"))) {
            return std::nullopt;
        }
        const QByteArray json = QByteArray::fromBase64(text.mid(3).toLatin1(), QByteArray::Base64UrlEncoding);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (!object.contains(QStringLiteral("e"))) {
            return std::nullopt;
        }
        return Cursor{static_cast<qint64>(object.value(QStringLiteral("e")).toDouble()),
            object.value(QStringLiteral("p")).toString(), object.value(QStringLiteral("r")).toBool(),
            object.value(QStringLiteral("i")).toBool(), static_cast<qint64>(object.value(QStringLiteral("a")).toDouble()),
            static_cast<qint64>(object.value(QStringLiteral("u")).toDouble())};
    }

    /// The next page from `cursor` (whose snapshot is taken now when it has none).
    QJsonObject page(Cursor cursor) {
        // With a page size of 2 and entries 1, 2 and 3, the first page fixes upTo at 3, delivers 1
        // and 2 and leaves after at 2; the second delivers 3 and clears upTo. An entry written
        // between the two pages gets number 4, falls outside the snapshot and comes with the next
        // round.
        if (cursor.upTo == 0) {
            cursor.upTo = sequence;
        }
        QList<const Entry *> found;
        for (auto it = tree.begin(); it != tree.end(); ++it) {
            if (it->sequence > cursor.after && it->sequence <= cursor.upTo && isBelow(it.key(), cursor.path, cursor.recursive)
                && !(cursor.initial && it->isDeleted)) {
                found.append(&*it);
            }
        }
        // The tree is ordered by path, but the cursor remembers only a number. Without this sort,
        // a cut page could move `after` past entries that were not delivered.
        std::sort(found.begin(), found.end(), [](const Entry *a, const Entry *b) { return a->sequence < b->sequence; });
        // A page that is exactly full with nothing behind it reports has_more as false.
        const bool hasMore = found.size() > options.pageSize;
        if (hasMore) {
            found.resize(options.pageSize);
        }
        QJsonArray entries;
        for (const Entry *entry : found) {
            entries.append(metadata(*entry));
        }
        Cursor next = cursor;
        if (hasMore) {
            next.after = found.last()->sequence;
        } else {
            // Moves to the end of the snapshot, not to the last entry found, so changes outside
            // the path are passed over as well. Clearing upTo makes the next call take a new
            // snapshot, and clearing initial lets it report deletions.
            next.after = cursor.upTo;
            next.upTo = 0;
            next.initial = false;
        }
        return QJsonObject{{QStringLiteral("entries"), entries}, {QStringLiteral("cursor"), encode(next)},
            {QStringLiteral("has_more"), hasMore}};
    }

    // MARK: answers

    static void text(httplib::Response &response, int status, const QString &body) {
        response.status = status;
        response.set_content(body.toStdString(), "text/plain; charset=utf-8");
    }

    static void json(httplib::Response &response, const QJsonObject &body) {
        response.status = 200;
        response.set_content(compact(body), "application/json");
    }

    static void routeError(httplib::Response &response, const QJsonObject &error) {
        QStringList tags;
        QJsonObject object = error;
        // Follows the nested tags down, through the member named by the tag or else through
        // "reason". A "path" that holds "not_found" gives the summary "path/not_found/..", and an
        // upload conflict gives "path/conflict/file/..".
        while (object.contains(QStringLiteral(".tag"))) {
            const QString tag = object.value(QStringLiteral(".tag")).toString();
            tags.append(tag);
            object = object.value(tag).isObject() ? object.value(tag).toObject()
                                                  : object.value(QStringLiteral("reason")).toObject();
        }
        response.status = 409;
        response.set_content(compact(QJsonObject{
            {QStringLiteral("error_summary"), tags.join(QLatin1Char('/')) + QStringLiteral("/..")},
            {QStringLiteral("error"), error}}), "application/json");
    }

    static void authError(httplib::Response &response, const QString &tag) {
        response.status = 401;
        response.set_content(compact(QJsonObject{{QStringLiteral("error_summary"), tag + QStringLiteral("/..")},
            {QStringLiteral("error"), tagged(tag)}}), "application/json");
    }

    /// Plays a scripted fault; false when none is due, or when it changes
    /// the route's own answer afterwards (`changeBody` is then set). Called
    /// without the lock.
    bool playFault(Route route, httplib::Response &response, bool *changeBody) {
        Fault fault;
        {
            std::lock_guard lock(mutex);
            auto it = faults.find(route);
            if (it == faults.end() || it->empty()) {
                return false;
            }
            // Taken off the queue under the lock, so two requests at once never play the same
            // entry. The lock is given up before the fault is played, because a stall takes it
            // again below.
            fault = it->front();
            it->pop_front();
        }
        switch (fault.kind) {
        // Only sets the flag and returns false: the route still does its work, and handleApi's
        // finish alters the answer.
        case Fault::Kind::changeBody:
            *changeBody = true;
            return false;
        case Fault::Kind::tooManyRequests:
            response.status = 429;
            response.set_header("Retry-After", std::to_string(fault.seconds));
            response.set_content(compact(QJsonObject{{QStringLiteral("error_summary"), QStringLiteral("too_many_requests/..")},
                {QStringLiteral("error"), QJsonObject{{QStringLiteral("reason"), tagged(QStringLiteral("too_many_requests"))},
                    {QStringLiteral("retry_after"), fault.seconds}}}}), "application/json");
            return true;
        case Fault::Kind::serverError:
            text(response, fault.status, QStringLiteral("Internal Server Error"));
            return true;
        case Fault::Kind::answer:
            response.status = fault.status;
            response.set_content(fault.body.toStdString(), "application/json");
            return true;
        case Fault::Kind::stall: {
            // Waits the full time unless the server stops; tree changes signal the same condition
            // but don't end the stall. The wait gives up the mutex, so other requests go on.
            // Afterwards the connection is dropped as in the next case.
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(fault.seconds), [&] { return stopping; });
        }
            [[fallthrough]];
        case Fault::Kind::dropConnection: {
            // The provider runs after this function has returned, so it shares ownership of the
            // bytes. It announces 4096 bytes, sends 2048 and returns false, which ends the
            // transfer and leaves the client with a body cut short.
            const auto body = std::make_shared<std::string>(4096, 'x');
            response.status = 200;
            response.set_content_provider(body->size(), "application/octet-stream",
                [body](size_t offset, size_t, httplib::DataSink &sink) {
                    if (offset == 0) {
                        sink.write(body->data(), body->size() / 2);
                    }
                    return false;
                });
            return true;
        }
        }
        return false;
    }

    /// The bearer token of a user route, or an answer when it has none that works.
    bool authorise(const httplib::Request &request, httplib::Response &response, QString *token) {
        const std::string header = request.get_header_value("Authorization");
        if (header.rfind("Bearer ", 0) != 0) {
            text(response, 400, QStringLiteral("Error in call to API function: Must provide HTTP header \"Authorization\""));
            return false;
        }
        *token = QString::fromStdString(header.substr(7));
        // The lock is held for the check only, so a token that expires after this point doesn't
        // stop the request already under way.
        std::lock_guard lock(mutex);
        const FakeDropboxAccounts::TokenState state = accounts.check(*token);
        // Expiry has a tag of its own; every other state that is not valid is answered as an
        // invalid token.
        if (state == FakeDropboxAccounts::TokenState::expired) {
            authError(response, QStringLiteral("expired_access_token"));
            return false;
        }
        if (state != FakeDropboxAccounts::TokenState::valid) {
            authError(response, QStringLiteral("invalid_access_token"));
            return false;
        }
        return true;
    }

    void record(Route route, const httplib::Request &request, const QJsonObject &argument,
                const QMap<QString, QString> &form, int status) {
        // Takes the mutex itself, so callers must not hold it. Requests are added once their
        // answer is set, which means a long-poll appears here when it ends, not when it begins.
        std::lock_guard lock(mutex);
        requests.append(Request{QString::fromStdString(request.path),
            QString::fromStdString(request.get_header_value("Authorization")), argument, form, status});
        Q_UNUSED(route);
    }

    // MARK: routes

    void handleApi(Route route, const httplib::Request &request, httplib::Response &response) {
        // Filled once the JSON has been parsed; a call that is turned away earlier, or answered by
        // a fault, is recorded with an empty argument.
        QJsonObject argument;
        const bool isContentRoute = route == Route::download || route == Route::upload;
        const bool needsToken = route != Route::listFolderLongpoll;
        bool changeBody = false;
        const auto finish = [&] {
            // Flips one bit in the middle byte and keeps the length, so "a" becomes "A". For a
            // download the content hash in the header was made before this, so it no longer
            // matches the body. Errors and empty bodies are left as they are.
            if (changeBody && response.status == 200 && !response.body.empty()) {
                response.body[response.body.size() / 2] = char(response.body[response.body.size() / 2] ^ 0x20);
            }
            record(route, request, argument, {}, response.status);
        };
        // Comes before every check, so a fault that answers leaves the tree untouched and is used
        // up even by a malformed request.
        if (playFault(route, response, &changeBody)) {
            finish();
            return;
        }
        // The argument: JSON in the body of an RPC route, in a header of a content route.
        QByteArray argumentText;
        if (isContentRoute) {
            const std::string header = request.get_header_value("Dropbox-API-Arg");
            // The cast matters where char is signed: bytes past ASCII would be negative there and
            // pass the comparison.
            if (std::any_of(header.begin(), header.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x7f; })) {
                text(response, 400, QStringLiteral("Dropbox-API-Arg: characters past ASCII must be escaped"));
                return finish();
            }
            argumentText = QByteArray::fromStdString(header);
            // An upload has to name its type, while a download may leave the header out but must
            // then, as always, have no body.
            const bool typeOk = route == Route::upload
                ? isContentType(request, {"application/octet-stream", "application/octet-stream; charset=utf-8",
                    "text/plain", "text/plain; charset=utf-8"}, false)
                : isContentType(request, {"application/octet-stream", "text/plain", "text/plain; charset=utf-8"}, true);
            if (!typeOk || (route == Route::download && !request.body.empty())) {
                text(response, 400, QStringLiteral("Bad HTTP \"Content-Type\" header"));
                return finish();
            }
        } else {
            if (!isContentType(request, {"application/json", "application/json; charset=utf-8"}, false)) {
                text(response, 400, QStringLiteral("Bad HTTP \"Content-Type\" header: expecting \"application/json\""));
                return finish();
            }
            argumentText = QByteArray::fromStdString(request.body);
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(argumentText, &parseError);
        // Covers a parse failure as well as valid JSON that is not an object, such as an array or
        // null.
        if (!document.isObject()) {
            text(response, 400, QStringLiteral("Error in call to API function: could not decode input as JSON"));
            return finish();
        }
        argument = document.object();
        if (const QString reason = argumentViolation(route, argument); !reason.isEmpty()) {
            text(response, 400, QStringLiteral("Error in call to API function: ") + reason);
            return finish();
        }
        QString token;
        if (needsToken) {
            if (!authorise(request, response, &token)) {
                return finish();
            }
        } else if (request.has_header("Authorization")) {
            text(response, 400, QStringLiteral("Error in call to API function: this route takes no Authorization header"));
            return finish();
        }
        switch (route) {
        case Route::listFolder: listFolder(argument, response); break;
        case Route::listFolderContinue: listFolderContinue(argument, response); break;
        case Route::listFolderLongpoll: longpoll(argument, response); break;
        case Route::download: download(argument, response); break;
        case Route::upload: upload(argument, QByteArray::fromStdString(request.body), response); break;
        case Route::deleteV2: deleteV2(argument, response); break;
        // These two have handlers of their own and are never bound to handleApi; the cases only
        // complete the switch.
        case Route::token:
        case Route::revoke: break;
        }
        finish();
    }

    void listFolder(const QJsonObject &argument, httplib::Response &response) {
        const QString path = argument.value(QStringLiteral("path")).toString();
        std::lock_guard lock(mutex);
        // The root has no entry in the tree, so it is listed without a lookup.
        if (!path.isEmpty()) {
            const Entry *entry = live(path);
            if (!entry) {
                return routeError(response, taggedWith(QStringLiteral("path"), tagged(QStringLiteral("not_found"))));
            }
            if (!entry->isFolder) {
                return routeError(response, taggedWith(QStringLiteral("path"), tagged(QStringLiteral("not_folder"))));
            }
        }
        // Starts at 0 with no snapshot, so page takes one now. The path is lower-cased to match
        // the tree's keys, and the page is turned into JSON while the lock is still held.
        json(response, page(Cursor{epoch, path.toLower(), argument.value(QStringLiteral("recursive")).toBool(), true, 0, 0}));
    }

    void listFolderContinue(const QJsonObject &argument, httplib::Response &response) {
        const std::optional<Cursor> cursor = decode(argument.value(QStringLiteral("cursor")).toString());
        if (!cursor) {
            return text(response, 400, QStringLiteral("Error in call to API function: invalid cursor"));
        }
        std::lock_guard lock(mutex);
        // resetCursors raises the epoch, which makes every cursor handed out before it end here.
        if (cursor->epoch != epoch) {
            return routeError(response, tagged(QStringLiteral("reset")));
        }
        json(response, page(*cursor));
    }

    void longpoll(const QJsonObject &argument, httplib::Response &response) {
        const std::optional<Cursor> cursor = decode(argument.value(QStringLiteral("cursor")).toString());
        if (!cursor) {
            return text(response, 400, QStringLiteral("Error in call to API function: invalid cursor"));
        }
        const int timeout = argument.value(QStringLiteral("timeout")).toInt(30);
        std::unique_lock lock(mutex);
        const auto isReset = [&] { return cursor->epoch != epoch; };
        // Raised under the lock, which is next given up inside the wait. A test that sees the
        // count go up therefore knows the poll is waiting, and a change made after that will wake
        // it.
        ++waitingLongpolls;
        // The condition is checked before sleeping, so changes that are already there answer at
        // once. The length of a "second" is an option: at 10 ms, a timeout of 30 waits 300 ms. The
        // result is false when the time ran out.
        const bool woken = changed.wait_for(lock, options.longpollSecond * timeout,
            [&] { return stopping || isReset() || hasChangesAfter(*cursor); });
        --waitingLongpolls;
        // A reset also wakes the wait, so it has to be told apart before the answer reports
        // changes.
        if (isReset()) {
            return routeError(response, tagged(QStringLiteral("reset")));
        }
        json(response, QJsonObject{{QStringLiteral("changes"), woken && !stopping}});
    }

    void download(const QJsonObject &argument, httplib::Response &response) {
        std::lock_guard lock(mutex);
        const Entry *entry = live(argument.value(QStringLiteral("path")).toString());
        if (!entry) {
            return routeError(response, taggedWith(QStringLiteral("path"), tagged(QStringLiteral("not_found"))));
        }
        if (entry->isFolder) {
            return routeError(response, taggedWith(QStringLiteral("path"), tagged(QStringLiteral("not_file"))));
        }
        response.status = 200;
        // The body carries the file's bytes, so the metadata goes into a header, escaped to ASCII.
        response.set_header("Dropbox-API-Result", headerSafe(fileMetadata(*entry)));
        response.set_content(entry->contents.toStdString(), "application/octet-stream");
    }

    void upload(const QJsonObject &argument, const QByteArray &body, httplib::Response &response) {
        const QString path = argument.value(QStringLiteral("path")).toString();
        const QJsonValue modeValue = argument.value(QStringLiteral("mode"));
        // The mode is either a plain string or an object with a tag, as "update" needs a revision
        // beside it. Without a mode the upload counts as "add".
        const QString mode = modeValue.isString() ? modeValue.toString()
            : modeValue.isObject() ? modeValue.toObject().value(QStringLiteral(".tag")).toString()
                                   : QStringLiteral("add");
        const auto conflict = [&](const QString &what) {
            routeError(response, QJsonObject{{QStringLiteral(".tag"), QStringLiteral("path")},
                {QStringLiteral("reason"), taggedWith(QStringLiteral("conflict"), tagged(what))},
                {QStringLiteral("upload_session_id"), randomText()}});
        };
        std::lock_guard lock(mutex);
        // For "/a/b/c" this looks at "/a/b" and then "/a". It must run before the write, because
        // touchFolder accepts any live entry as the parent, even a file.
        for (QString folder = parentOf(path); !folder.isEmpty(); folder = parentOf(folder)) {
            if (const Entry *above = live(folder); above && !above->isFolder) {
                return conflict(QStringLiteral("file"));
            }
        }
        if (const Entry *existing = live(path)) {
            if (existing->isFolder) {
                return conflict(QStringLiteral("folder"));
            }
            // An "add" over different bytes is a conflict; over the same bytes it succeeds further
            // down without a new revision and without waking long-polls.
            if (mode == QLatin1String("add") && existing->contents != body) {
                return conflict(QStringLiteral("file"));
            }
            // The client must name the revision it last saw: with the file at "000000005", an
            // update that names "000000004" is a conflict. "overwrite" meets none of these checks
            // and goes on to the write.
            if (mode == QLatin1String("update")
                && modeValue.toObject().value(QStringLiteral("update")).toString() != revision(*existing)) {
                return conflict(QStringLiteral("file"));
            }
            if (mode == QLatin1String("add")) {
                return json(response, fileMetadata(*existing));   // the same bytes: nothing to write
            }
        }
        writeFile(path, body);
        json(response, fileMetadata(*live(path)));
    }

    void deleteV2(const QJsonObject &argument, httplib::Response &response) {
        const QString path = argument.value(QStringLiteral("path")).toString();
        std::lock_guard lock(mutex);
        const Entry *entry = live(path);
        if (!entry) {
            return routeError(response, taggedWith(QStringLiteral("path_lookup"), tagged(QStringLiteral("not_found"))));
        }
        // Must be built before the removal, which marks this same entry as deleted and clears its
        // contents.
        const QJsonObject metadataBefore = metadata(*entry);
        remove(path);
        json(response, QJsonObject{{QStringLiteral("metadata"), metadataBefore}});
    }

    // MARK: OAuth

    static void answer(httplib::Response &response, const FakeDropboxAccounts::Answer &answer) {
        // An answer with a location becomes a redirect. Otherwise the body is sent as JSON, except
        // for a 400 whose body doesn't begin with a brace, which goes out as plain text.
        if (!answer.location.isEmpty()) {
            response.set_redirect(answer.location.toStdString(), answer.status);
            return;
        }
        response.status = answer.status;
        response.set_content(answer.body.toStdString(), answer.status == 400 && !answer.body.startsWith('{')
            ? "text/plain; charset=utf-8" : "application/json");
    }

    void authorizePage(const httplib::Request &request, httplib::Response &response) {
        // The query is kept encoded here, so that an encoded "&" or "=" inside a value doesn't
        // split it. Visits to this page are not recorded among the requests.
        const QUrlQuery query(QUrl(QString::fromStdString(request.target)).query(QUrl::FullyEncoded));
        std::lock_guard lock(mutex);
        answer(response, accounts.authorize(query));
    }

    void token(const httplib::Request &request, httplib::Response &response) {
        QMap<QString, QString> form;
        const auto finish = [&] { record(Route::token, request, {}, form, response.status); };
        // The flag is dropped here, so a changeBody fault is used up and the route answers as
        // usual.
        if (bool unused = false; playFault(Route::token, response, &unused)) {
            return finish();
        }
        if (!isContentType(request, {"application/x-www-form-urlencoded"}, false)) {
            text(response, 400, QStringLiteral("expected a form"));
            return finish();
        }
        QString body = QString::fromStdString(request.body);
        // Forms write a space as "+", which QUrlQuery leaves alone. Replacing it before decoding
        // keeps a real plus intact: "a+b%2Bc" becomes "a b+c".
        body.replace(QLatin1Char('+'), QStringLiteral("%20"));
        for (const auto &[key, value] : QUrlQuery(body).queryItems(QUrl::FullyDecoded)) {
            form.insert(key, value);
        }
        {
            // The lock ends with this block, because finish calls record, which takes it again.
            std::lock_guard lock(mutex);
            answer(response, accounts.grant(form));
        }
        finish();
    }

    void revoke(const httplib::Request &request, httplib::Response &response) {
        const auto finish = [&] { record(Route::revoke, request, {}, {}, response.status); };
        if (bool unused = false; playFault(Route::revoke, response, &unused)) {
            return finish();
        }
        const bool emptyBody = request.body.empty() || request.body == "null";
        // Either no body or the text "null" is accepted, and "null" must come with the JSON
        // content type.
        if (!emptyBody || (!request.body.empty() && !isContentType(request, {"application/json"}, false))) {
            text(response, 400, QStringLiteral("Error in call to API function: this route takes no argument"));
            return finish();
        }
        QString accessToken;
        if (!authorise(request, response, &accessToken)) {
            return finish();
        }
        {
            std::lock_guard lock(mutex);
            accounts.revoke(accessToken);
        }
        response.status = 200;
        response.set_content("null", "application/json");
        finish();
    }
};

FakeDropboxServer::FakeDropboxServer() : FakeDropboxServer(Options{}) {}

FakeDropboxServer::FakeDropboxServer(Options options) : d(std::make_shared<State>()) {
    d->options = std::move(options);
    d->accounts = FakeDropboxAccounts(d->options.appKey);
    // The handlers live inside the state, so capturing the shared pointer would make the state own
    // itself and never be freed.
    State *state = d.get();
    // Long-polls hold their thread, so the pool is larger than the default.
    state->server.new_task_queue = [] { return new httplib::ThreadPool(24); };
    // A connection per request: a kept-alive socket the server closes while
    // the client reuses it would make the client's retries part of every test.
    state->server.set_keep_alive_max_count(1);
    // 200 MiB, the largest request body the server takes.
    state->server.set_payload_max_length(200u << 20);
    const auto api = [state](Route route) {
        return [state, route](const httplib::Request &request, httplib::Response &response) {
            state->handleApi(route, request, response);
        };
    };
    // These paths are repeated in requests(Route), which finds a route's requests by path; change
    // both together.
    state->server.Post("/2/files/list_folder", api(Route::listFolder));
    state->server.Post("/2/files/list_folder/continue", api(Route::listFolderContinue));
    state->server.Post("/2/files/list_folder/longpoll", api(Route::listFolderLongpoll));
    state->server.Post("/2/files/download", api(Route::download));
    state->server.Post("/2/files/upload", api(Route::upload));
    state->server.Post("/2/files/delete_v2", api(Route::deleteV2));
    state->server.Get("/oauth2/authorize",
        [state](const httplib::Request &request, httplib::Response &response) { state->authorizePage(request, response); });
    state->server.Post("/oauth2/token",
        [state](const httplib::Request &request, httplib::Response &response) { state->token(request, response); });
    state->server.Post("/2/auth/token/revoke",
        [state](const httplib::Request &request, httplib::Response &response) { state->revoke(request, response); });
    // Binding here, before the thread starts, means the port is known by the time the constructor
    // returns.
    state->port = state->server.bind_to_any_port("127.0.0.1");
    state->thread = std::thread([state] { state->server.listen_after_bind(); });
    // A stop before the accept loop runs would be lost and the join would hang.
    while (!state->server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeDropboxServer::~FakeDropboxServer() {
    {
        // The flag is set under the mutex, so a waiter can't miss it between its check and its
        // sleep. Long-polls and stalls must be released before the join, which would otherwise
        // last until they time out.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->changed.notify_all();
    d->server.stop();
    if (d->thread.joinable()) {
        d->thread.join();
    }
}

QUrl FakeDropboxServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(d->port));
}

QUrl FakeDropboxServer::authorizationPageUrl() const {
    return QUrl(baseUrl().toString() + QStringLiteral("/oauth2/authorize"));
}

const FakeDropboxServer::Options &FakeDropboxServer::options() const {
    return d->options;
}

void FakeDropboxServer::putFile(const QString &path, const QByteArray &contents) {
    std::lock_guard lock(d->mutex);
    d->writeFile(path, contents);
}

void FakeDropboxServer::createFolder(const QString &path) {
    std::lock_guard lock(d->mutex);
    // touchFolder doesn't signal by itself, so the long-polls are woken on the next line.
    d->touchFolder(path);
    d->changed.notify_all();
}

void FakeDropboxServer::removePath(const QString &path) {
    std::lock_guard lock(d->mutex);
    d->remove(path);
}

// A missing path and a folder both give no value, while an empty file gives an empty array.
std::optional<QByteArray> FakeDropboxServer::fileContents(const QString &path) const {
    std::lock_guard lock(d->mutex);
    const Entry *entry = d->live(path);
    if (!entry || entry->isFolder) {
        return std::nullopt;
    }
    return entry->contents;
}

std::optional<QString> FakeDropboxServer::fileRevision(const QString &path) const {
    std::lock_guard lock(d->mutex);
    const Entry *entry = d->live(path);
    if (!entry || entry->isFolder) {
        return std::nullopt;
    }
    // The same text as the "rev" member in the answers, so it can serve as the revision of an
    // "update" upload.
    return State::revision(*entry);
}

QStringList FakeDropboxServer::paths() const {
    std::lock_guard lock(d->mutex);
    QStringList result;
    for (const Entry &entry : std::as_const(d->tree)) {
        if (!entry.isDeleted) {
            result.append(entry.displayPath);
        }
    }
    // The tree's order follows the lower-cased paths. This sort goes by the spelling shown and is
    // case-sensitive, so "/B" comes before "/a".
    result.sort();
    return result;
}

FakeDropboxServer::Tokens FakeDropboxServer::issueTokens() {
    std::lock_guard lock(d->mutex);
    return d->accounts.issue();
}

void FakeDropboxServer::expireAccessToken(const QString &accessToken) {
    std::lock_guard lock(d->mutex);
    d->accounts.expire(accessToken);
}

bool FakeDropboxServer::isAccessTokenValid(const QString &accessToken) const {
    std::lock_guard lock(d->mutex);
    return d->accounts.check(accessToken) == FakeDropboxAccounts::TokenState::valid;
}

bool FakeDropboxServer::isRefreshTokenValid(const QString &refreshToken) const {
    std::lock_guard lock(d->mutex);
    return d->accounts.isRefreshTokenValid(refreshToken);
}

void FakeDropboxServer::declineNextAuthorization() {
    std::lock_guard lock(d->mutex);
    d->accounts.declineNext();
}

// Plays the browser's part: it requests the page and hands back the address it is redirected to,
// without following it. Only the path and query of the URL are used; the request goes to this
// server whatever host the URL names. The mutex must not be held, as the handler that answers
// needs it.
QUrl FakeDropboxServer::authorize(const QUrl &authorizationUrl, QString *errorText) const {
    httplib::Client client("127.0.0.1", d->port);
    const std::string target = authorizationUrl.path(QUrl::FullyEncoded).toStdString() + "?"
        + authorizationUrl.query(QUrl::FullyEncoded).toStdString();
    const httplib::Result result = client.Get(target);
    // No answer and any status but 302 give an empty URL; the text says why if the caller asked
    // for it.
    if (!result || result->status != 302) {
        if (errorText) {
            *errorText = result ? QString::fromStdString(result->body) : QStringLiteral("no answer");
        }
        return {};
    }
    return QUrl(QString::fromStdString(result->get_header_value("Location")), QUrl::StrictMode);
}

void FakeDropboxServer::scheduleFault(Route route, Fault fault, int times) {
    std::lock_guard lock(d->mutex);
    // Copies go behind the faults already waiting: two tooManyRequests and then one stall make the
    // route's third request stall.
    for (int i = 0; i < times; ++i) {
        d->faults[route].push_back(fault);
    }
}

void FakeDropboxServer::resetCursors() {
    std::lock_guard lock(d->mutex);
    // Waiting long-polls wake as well and answer with "reset", not just the cursors used later.
    ++d->epoch;
    d->changed.notify_all();
}

int FakeDropboxServer::waitingLongpollCount() const {
    std::lock_guard lock(d->mutex);
    return d->waitingLongpolls;
}

QList<FakeDropboxServer::Request> FakeDropboxServer::requests() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

QList<FakeDropboxServer::Request> FakeDropboxServer::requests(Route route) const {
    // Indexed by the route's numeric value, so the order here must follow the enum's.
    static const char *const paths[] = {"/2/files/list_folder", "/2/files/list_folder/continue",
        "/2/files/list_folder/longpoll", "/2/files/download", "/2/files/upload", "/2/files/delete_v2", "/oauth2/token",
        "/2/auth/token/revoke"};
    const QString path = QString::fromLatin1(paths[static_cast<int>(route)]);
    QList<Request> result;
    // requests() locks and returns a copy, so this function must not hold the mutex itself.
    for (const Request &request : requests()) {
        if (request.path == path) {
            result.append(request);
        }
    }
    return result;
}

void FakeDropboxServer::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

} // namespace testdoubles
