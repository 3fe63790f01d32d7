/*
 * Plays a Dropbox account in memory: a tree of files and folders, a client that answers calls from
 * it, and a manager that links and unlinks that client. The tree logs each change under a rising
 * sequence number, and cursors and long-polls compare themselves with that log. Client calls read
 * or change the tree at once, but their completions are queued and run one by one on the client's
 * own thread, where a test can hold, script or hook them. Where the tree's mutex and the client's
 * are both needed, the tree's is taken first.
 */
#include "Support/FakeDropboxClient.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <QUuid>
#include <chrono>
#include "Platform/Dispatch/DispatchQueue.h"

namespace testdoubles {

using platform::DropboxCallError;
using platform::DropboxCallErrorPointer;
using platform::DropboxMetadata;

namespace {

// Gives the key under which the tree stores a path, so lookups ignore case while the entry keeps
// the spelling for display.
QString lower(const QString &path) { return path.toLower(); }

// "/a/b" gives "/a"; "/a" gives the empty string, which is the root, as does a path without a
// slash.
QString parentOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QString() : path.left(slash);
}

// Both arguments must already be in lower case. The added slash keeps "/ab" from counting as below
// "/a".
bool isAtOrBelow(const QString &lowerPath, const QString &lowerFolder) {
    return lowerFolder.isEmpty() || lowerPath == lowerFolder || lowerPath.startsWith(lowerFolder + QLatin1Char('/'));
}

DropboxMetadata metadataOf(const FakeDropboxTree::Entry &entry) {
    DropboxMetadata metadata;
    metadata.tag = entry.isFolder ? DropboxMetadata::Tag::folder : DropboxMetadata::Tag::file;
    metadata.name = entry.displayPath.mid(entry.displayPath.lastIndexOf(QLatin1Char('/')) + 1);
    metadata.pathDisplay = entry.displayPath;
    metadata.pathLower = lower(entry.displayPath);
    if (!entry.isFolder) {
        // The identifier comes from the path alone, so it survives an overwrite, while rev follows
        // the entry's revision and changes with each write.
        metadata.identifier = QStringLiteral("id:") + lower(entry.displayPath);
        metadata.rev = QString::number(entry.revision);
        metadata.size = entry.contents.size();
    }
    return metadata;
}

// Builds the body of a route error from its "error" object as JSON text. Malformed text would give
// an empty object rather than a failure here.
DropboxCallError routeError(const QByteArray &json, const QString &summary) {
    QJsonObject body;
    body.insert(QStringLiteral("error_summary"), summary);
    body.insert(QStringLiteral("error"), QJsonDocument::fromJson(json).object());
    return DropboxCallError::route(body);
}

/// "fake|<epoch>|<sequence>|<lower path>|<offset>": an offset of a full
/// listing still under way, or -1 once it is done.
struct Cursor {
    // Must equal the tree's epoch, or the cursor is answered with a reset.
    int epoch = 0;
    // The last change this cursor has already accounted for; later ones are news to it.
    qint64 sequence = 0;
    QString lowerPath;
    qsizetype offset = -1;

    [[nodiscard]] QString text() const {
        return QStringLiteral("fake|%1|%2|%3|%4").arg(epoch).arg(sequence).arg(lowerPath).arg(offset);
    }
    // Text without exactly five parts, or with another first part, gives no cursor, and the
    // callers turn that into a reset error.
    static std::optional<Cursor> parse(const QString &text) {
        const QStringList parts = text.split(QLatin1Char('|'));
        if (parts.size() != 5 || parts.at(0) != QLatin1String("fake"))
            return std::nullopt;
        return Cursor{parts.at(1).toInt(), parts.at(2).toLongLong(), parts.at(3), parts.at(4).toLongLong()};
    }
};

} // namespace

// -- Tree ---------------------------------------------------------------------

FakeDropboxTree::FakeDropboxTree() = default;
FakeDropboxTree::~FakeDropboxTree() = default;

// The caller holds m_mutex. Numbers only rise, so the log stays sorted by sequence, which lets
// listFolderContinue stop at a full page and resume by number.
void FakeDropboxTree::recordChange(const QString &lowerPath) { m_changes.append({++m_sequence, lowerPath}); }

// The caller holds m_mutex. Missing parents are made first, so "/a/b" in an empty tree logs "/a"
// and then "/a/b". An entry already there, of either kind, is left as it is and ends the climb.
void FakeDropboxTree::putFolderLocked(const QString &path) {
    if (path.isEmpty())
        return;
    const QString key = lower(path);
    if (m_entries.contains(key))
        return;
    putFolderLocked(parentOf(path));
    m_entries.insert(key, Entry{path, true, {}, 0});
    recordChange(key);
}

void FakeDropboxTree::putFile(const QString &path, const QByteArray &contents) {
    {
        // The lock ends with this block, before the observers run, because a client's observer
        // locks the same mutex in checkPolls().
        const std::lock_guard lock(m_mutex);
        putFolderLocked(parentOf(path));
        const QString key = lower(path);
        // Creates the entry if there is none. An existing one keeps its display path: writing
        // "/a.txt" over "/A.txt" still shows "/A.txt".
        Entry &entry = m_entries[key];
        if (entry.displayPath.isEmpty())
            entry.displayPath = path;
        entry.isFolder = false;
        entry.contents = contents;
        // Counts up even when the contents are the same, so each write gives the file another rev.
        ++entry.revision;
        recordChange(key);
    }
    notifyObservers();
}

void FakeDropboxTree::putFolder(const QString &path) {
    {
        const std::lock_guard lock(m_mutex);
        putFolderLocked(path);
    }
    // Observers are told even if the folder was there already; they look in the change log and
    // find nothing new.
    notifyObservers();
}

// Removes the entry and everything below it, with one logged change for each. A missing path
// returns false without telling the observers.
bool FakeDropboxTree::remove(const QString &path) {
    {
        const std::lock_guard lock(m_mutex);
        const QString key = lower(path);
        if (!m_entries.contains(key))
            return false;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (isAtOrBelow(it.key(), key)) {
                // Logged before the erase, which makes the iterator and its key invalid.
                recordChange(it.key());
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    notifyObservers();
    return true;
}

// Returns a copy, so the caller may use it without the lock and later writes do not alter it.
std::optional<FakeDropboxTree::Entry> FakeDropboxTree::entry(const QString &path) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(lower(path));
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

// A folder and a missing path both give nullopt; an empty file gives an empty array instead.
std::optional<QByteArray> FakeDropboxTree::file(const QString &path) const {
    const auto found = entry(path);
    if (!found || found->isFolder)
        return std::nullopt;
    return found->contents;
}

// Lists files and folders alike, `below` itself included, in their display spelling. The empty
// string selects the whole tree.
QStringList FakeDropboxTree::paths(const QString &below) const {
    const std::lock_guard lock(m_mutex);
    QStringList result;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (isAtOrBelow(it.key(), lower(below)))
            result.append(it->displayPath);
    result.sort();
    return result;
}

// Raises the epoch, so cursors handed out before get a reset when next used. The entries and the
// change log stay.
void FakeDropboxTree::invalidateCursors() {
    const std::lock_guard lock(m_mutex);
    ++m_epoch;
}

void FakeDropboxTree::setPageSize(int size) {
    const std::lock_guard lock(m_mutex);
    // At least one, because a page size of 0 would return an empty page with hasMore set and the
    // same offset, over and over.
    m_pageSize = std::max(1, size);
}

void FakeDropboxTree::notifyObservers() {
    QList<std::function<void()>> observers;
    {
        const std::lock_guard lock(m_observerMutex);
        // Copied so that the observers run without this mutex and may themselves add or remove
        // observers.
        observers = m_observers.values();
    }
    for (const auto &observer : observers)
        observer();
}

// The returned number is the handle for removeObserver(). The observer runs on whichever thread
// changes the tree.
int FakeDropboxTree::addObserver(std::function<void()> observer) {
    const std::lock_guard lock(m_observerMutex);
    const int identifier = m_nextObserver++;
    m_observers.insert(identifier, std::move(observer));
    return identifier;
}

void FakeDropboxTree::removeObserver(int identifier) {
    const std::lock_guard lock(m_observerMutex);
    m_observers.remove(identifier);
}

// -- Client -------------------------------------------------------------------

FakeDropboxClient::FakeDropboxClient(std::shared_ptr<FakeDropboxTree> tree) : m_tree(std::move(tree)) {
    m_observer = m_tree->addObserver([this] { checkPolls(); });
    // Started in the body, when the members that run() uses have been constructed.
    m_thread = std::thread([this] { run(); });
}

// Delivers what is still queued before it returns: run() leaves only once the queue is empty, and
// join() waits for that. It must therefore not run on the client's own thread, so a completion
// must not drop the last reference to the client.
FakeDropboxClient::~FakeDropboxClient() {
    m_tree->removeObserver(m_observer);
    {
        // Long-polls still waiting end as dropped connections, so nothing
        // that waits for them hangs.
        const std::lock_guard lock(m_mutex);
        for (Poll &poll : m_polls) {
            auto completion = std::move(poll.completion);
            m_queue.push_back({{DropboxCall::listFolderLongpoll, QString()}, [completion] {
                                   completion(std::nullopt, std::make_shared<DropboxCallError>(networkError()));
                               }});
        }
        m_polls.clear();
        // Held answers have to be let go, or run() would wait forever with a queue that is not
        // empty and join() would never return.
        m_hold = false;
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// The worker's loop: takes one answer at a time from the front of the queue. The hook and the
// reply run without m_mutex, so both may call the client again.
void FakeDropboxClient::run() {
    for (;;) {
        std::function<void()> reply;
        std::pair<DropboxCall, QString> what;
        std::function<void(DropboxCall, const QString &)> hook;
        {
            std::unique_lock lock(m_mutex);
            // Stopping alone does not end the wait while answers remain; they are delivered first.
            m_wake.wait(lock, [this] { return (!m_hold && !m_queue.empty()) || (m_stopping && m_queue.empty()); });
            if (m_queue.empty())
                return;
            what = m_queue.front().first;
            reply = std::move(m_queue.front().second);
            m_queue.pop_front();
            // Set under the same lock as the removal, so waitUntilIdle() cannot take an empty
            // queue for idle while the last reply is still running.
            m_busy = true;
            hook = m_beforeAnswer;
        }
        if (hook)
            hook(what.first, what.second);
        reply();
        {
            const std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

// Queues a reply for the worker. It locks m_mutex itself, so code that already holds that mutex
// appends to m_queue directly. The call and path serve only the hook.
void FakeDropboxClient::answer(DropboxCall call, const QString &path, std::function<void()> reply) {
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back({{call, path}, std::move(reply)});
    }
    m_wake.notify_all();
}

// Every call passes through here first. It is written to the journal and counted whether scripted
// or not; true means that a scripted answer was queued and the caller must do nothing more.
template <typename Result>
bool FakeDropboxClient::takeScripted(DropboxCall call, const QString &path, const Completion<Result> &completion) {
    std::optional<Scripted> taken;
    {
        const std::lock_guard lock(m_mutex);
        // Indexed by the numeric value of the call, so the order must follow the enumerators of
        // DropboxCall.
        static const char *const names[] = {"listFolder", "listFolderContinue", "listFolderLongpoll",
                                            "download", "upload", "deleteV2"};
        m_journal.append(QString::fromLatin1(names[int(call)]) + QLatin1Char(' ') + path);
        ++m_callCounts[int(call)];
        // The first matching script wins, in the order they were added.
        for (qsizetype index = 0; index < m_scripted.size(); ++index) {
            Scripted &scripted = m_scripted[index];
            if (scripted.call != call || !path.startsWith(scripted.pathPrefix))
                continue;
            taken = scripted;
            // With times 2, the first match leaves 1 and the second removes the script. A count of
            // 0 or less still serves one call.
            if (--scripted.times <= 0)
                m_scripted.removeAt(index);
            break;
        }
    }
    if (!taken)
        return false;
    // Without an error, as answerEmptyNext() sets it up, the completion gets neither a result nor
    // an error.
    const std::optional<DropboxCallError> error = taken->error;
    answer(call, path, [completion, error] {
        completion(std::nullopt, error ? std::make_shared<DropboxCallError>(*error) : nullptr);
    });
    return true;
}

// Makes a cursor at offset 0 and lets listFolderContinue() build the first page. A path that is
// not in the tree gives not_found; the empty path is the root and needs no entry.
void FakeDropboxClient::listFolder(const platform::DropboxListFolderArg &arg,
                                   Completion<platform::DropboxListFolderResult> completion) {
    if (takeScripted(DropboxCall::listFolder, arg.path, completion))
        return;
    Cursor cursor;
    {
        const std::lock_guard lock(m_tree->m_mutex);
        // The sequence is fixed when the listing starts, so a change made between pages is
        // reported once the listing is done.
        cursor = Cursor{m_tree->m_epoch, m_tree->m_sequence, lower(arg.path), 0};
        if (!arg.path.isEmpty() && !m_tree->m_entries.contains(cursor.lowerPath)) {
            // Takes the client's mutex while the tree's is held, the same order as in
            // checkPolls().
            answer(DropboxCall::listFolder, arg.path, [completion] {
                completion(std::nullopt, std::make_shared<DropboxCallError>(notFound()));
            });
            return;
        }
    }
    listFolderContinue(cursor.text(), std::move(completion));
}

// Serves two kinds of cursor: an offset of 0 or more pages through a full listing, and -1 asks for
// the changes since the cursor's sequence.
void FakeDropboxClient::listFolderContinue(const QString &cursorText,
                                           Completion<platform::DropboxListFolderResult> completion) {
    const std::optional<Cursor> cursor = Cursor::parse(cursorText);
    // Offset 0 comes from listFolder(), which has already been logged and offered to the scripts,
    // so it must not be counted again as a continue call.
    const bool continuing = cursor && cursor->offset != 0;
    if (continuing || !cursor) {
        if (takeScripted(DropboxCall::listFolderContinue, QString(), completion))
            return;
    }
    platform::DropboxListFolderResult page;
    bool reset = !cursor;
    {
        const std::lock_guard lock(m_tree->m_mutex);
        if (cursor && cursor->epoch != m_tree->m_epoch)
            reset = true;
        if (!reset && cursor->offset >= 0) {
            // Gathered anew for each page, with the folder itself and its whole subtree; the
            // offset counts within this list.
            QList<FakeDropboxTree::Entry> all;
            for (auto it = m_tree->m_entries.cbegin(); it != m_tree->m_entries.cend(); ++it)
                if (isAtOrBelow(it.key(), cursor->lowerPath))
                    all.append(*it);
            // With five entries and a page size of 2, the offsets run 0, 2, 4. The last page ends
            // at 5, so hasMore is false and its cursor gets -1.
            const qsizetype end = std::min<qsizetype>(all.size(), cursor->offset + m_tree->m_pageSize);
            for (qsizetype index = cursor->offset; index < end; ++index)
                page.entries.append(metadataOf(all.at(index)));
            page.hasMore = end < all.size();
            page.cursor = Cursor{cursor->epoch, cursor->sequence, cursor->lowerPath, page.hasMore ? end : -1}.text();
        } else if (!reset) {
            qint64 last = cursor->sequence;
            QStringList seen;
            for (const FakeDropboxTree::Change &change : std::as_const(m_tree->m_changes)) {
                if (change.sequence <= cursor->sequence || !isAtOrBelow(change.lowerPath, cursor->lowerPath))
                    continue;
                // Tested before `last` moves on, so the change that did not fit is the first one
                // looked at on the next page.
                if (page.entries.size() >= m_tree->m_pageSize) {
                    page.hasMore = true;
                    break;
                }
                // Moved on for repeated paths as well, so that they are not read again.
                last = change.sequence;
                // A path changed several times appears once in a page, in its present state.
                if (seen.contains(change.lowerPath))
                    continue;
                seen.append(change.lowerPath);
                // A path no longer in the tree adds no entry, though its change still moves the
                // cursor on.
                const auto found = m_tree->m_entries.constFind(change.lowerPath);
                if (found != m_tree->m_entries.cend())
                    page.entries.append(metadataOf(*found));
            }
            // Once all changes are read, the cursor jumps to the tree's newest number, so changes
            // outside the folder are not scanned again.
            if (!page.hasMore)
                last = std::max(last, m_tree->m_sequence);
            page.cursor = Cursor{cursor->epoch, last, cursor->lowerPath, -1}.text();
        }
    }
    if (reset) {
        answer(DropboxCall::listFolderContinue, QString(), [completion] {
            completion(std::nullopt, std::make_shared<DropboxCallError>(FakeDropboxClient::reset()));
        });
        return;
    }
    // The hook sees a first page as listFolder, the call the user made.
    answer(continuing ? DropboxCall::listFolderContinue : DropboxCall::listFolder, QString(),
           [completion, page] { completion(page, nullptr); });
}

// Answers at once if something below the cursor's folder has changed, and otherwise parks the
// poll. The timeout does not run a clock: it only goes to the journal and the scripts in place of
// a path, as in "listFolderLongpoll 30".
void FakeDropboxClient::listFolderLongpoll(const QString &cursorText, int timeoutSeconds,
                                           Completion<platform::DropboxLongpollResult> completion) {
    if (takeScripted(DropboxCall::listFolderLongpoll, QString::number(timeoutSeconds), completion))
        return;
    const std::optional<Cursor> cursor = Cursor::parse(cursorText);
    bool changed = false;
    bool reset = !cursor;
    {
        const std::lock_guard lock(m_tree->m_mutex);
        if (cursor && cursor->epoch != m_tree->m_epoch)
            reset = true;
        if (!reset)
            for (const FakeDropboxTree::Change &change : std::as_const(m_tree->m_changes))
                if (change.sequence > cursor->sequence && isAtOrBelow(change.lowerPath, cursor->lowerPath))
                    changed = true;
    }
    if (reset) {
        answer(DropboxCall::listFolderLongpoll, QString(), [completion] {
            completion(std::nullopt, std::make_shared<DropboxCallError>(FakeDropboxClient::reset()));
        });
        return;
    }
    const std::lock_guard lock(m_mutex);
    // While stopping, a newly parked poll would have nobody left to finish it, so it is answered
    // like a timeout, with `changed` false.
    if (changed || m_longpollsTimeOutAtOnce || m_stopping) {
        m_queue.push_back({{DropboxCall::listFolderLongpoll, QString()},
                           [completion, changed] { completion(platform::DropboxLongpollResult{changed, {}}, nullptr); }});
        m_wake.notify_all();
        return;
    }
    // Ends through checkPolls(), timeOutLongpolls() or the destructor.
    m_polls.append(Poll{cursor->sequence, cursor->lowerPath, std::move(completion)});
}

// Runs as the tree's observer after a change and moves each poll that the change log satisfies
// from m_polls to the queue. The completions themselves run on the worker, not on the thread that
// changed the tree.
void FakeDropboxClient::checkPolls() {
    QList<Poll> ready;
    {
        // The tree's mutex comes first, as in listFolder(); the opposite order could deadlock with
        // it.
        const std::lock_guard treeLock(m_tree->m_mutex);
        const std::lock_guard lock(m_mutex);
        for (qsizetype index = 0; index < m_polls.size();) {
            bool changed = false;
            for (const FakeDropboxTree::Change &change : std::as_const(m_tree->m_changes))
                if (change.sequence > m_polls.at(index).sequence
                    && isAtOrBelow(change.lowerPath, m_polls.at(index).lowerPath))
                    changed = true;
            // The index stays put after a removal, because the next poll has moved into that
            // place.
            if (changed)
                ready.append(m_polls.takeAt(index));
            else
                ++index;
        }
        for (Poll &poll : ready) {
            auto completion = std::move(poll.completion);
            m_queue.push_back({{DropboxCall::listFolderLongpoll, QString()},
                               [completion] { completion(platform::DropboxLongpollResult{true, {}}, nullptr); }});
        }
    }
    m_wake.notify_all();
}

void FakeDropboxClient::download(const QString &path, Completion<platform::DropboxDownloadResult> completion) {
    if (takeScripted(DropboxCall::download, path, completion))
        return;
    // Read at the time of the call, so a held answer delivers the contents as they were then,
    // whatever is written in between.
    const std::optional<FakeDropboxTree::Entry> entry = m_tree->entry(path);
    answer(DropboxCall::download, path, [completion, entry] {
        if (!entry)
            completion(std::nullopt, std::make_shared<DropboxCallError>(notFound()));
        else if (entry->isFolder)
            completion(std::nullopt, std::make_shared<DropboxCallError>(notFile()));
        else
            completion(platform::DropboxDownloadResult{metadataOf(*entry), entry->contents}, nullptr);
    });
}

void FakeDropboxClient::upload(const platform::DropboxUploadArg &arg, const QByteArray &contents,
                               Completion<platform::DropboxMetadata> completion) {
    {
        const std::lock_guard lock(m_mutex);
        // Recorded before the scripts are asked, so uploads that are made to fail show up in
        // uploadArguments() too.
        m_uploads.append(arg);
    }
    if (takeScripted(DropboxCall::upload, arg.path, completion))
        return;
    const std::optional<FakeDropboxTree::Entry> existing = m_tree->entry(arg.path);
    // A folder in the way is a conflict in every mode, a file only in add mode; any other mode
    // overwrites the file.
    if (existing && (existing->isFolder || arg.mode == platform::DropboxUploadArg::WriteMode::add)) {
        const char *with = existing->isFolder ? "folder" : "file";
        answer(DropboxCall::upload, arg.path, [completion, with] {
            completion(std::nullopt, std::make_shared<DropboxCallError>(writeConflict(with)));
        });
        return;
    }
    // The tree changes now, even if the answer is held. A scripted failure returns earlier and
    // leaves the tree alone.
    m_tree->putFile(arg.path, contents);
    const std::optional<FakeDropboxTree::Entry> written = m_tree->entry(arg.path);
    answer(DropboxCall::upload, arg.path, [completion, written] { completion(metadataOf(*written), nullptr); });
}

void FakeDropboxClient::deleteV2(const QString &path, Completion<platform::DropboxMetadata> completion) {
    if (takeScripted(DropboxCall::deleteV2, path, completion))
        return;
    // Read before the removal, because the answer describes the entry that was deleted.
    const std::optional<FakeDropboxTree::Entry> existing = m_tree->entry(path);
    if (!existing || !m_tree->remove(path)) {
        answer(DropboxCall::deleteV2, path, [completion] {
            completion(std::nullopt,
                       std::make_shared<DropboxCallError>(routeError(
                           R"({".tag":"path_lookup","path_lookup":{".tag":"not_found"}})", QStringLiteral("path_lookup/not_found/"))));
        });
        return;
    }
    answer(DropboxCall::deleteV2, path, [completion, existing] { completion(metadataOf(*existing), nullptr); });
}

// Makes the next `times` matching calls fail. The prefix is compared with case, and an empty one
// fits any call. Since listFolderContinue passes an empty path, a prefix that is not empty never
// matches it.
void FakeDropboxClient::failNext(DropboxCall call, const DropboxCallError &error, int times, const QString &pathPrefix) {
    const std::lock_guard lock(m_mutex);
    m_scripted.append(Scripted{call, error, times, pathPrefix});
}

void FakeDropboxClient::answerEmptyNext(DropboxCall call, int times) {
    const std::lock_guard lock(m_mutex);
    m_scripted.append(Scripted{call, std::nullopt, times, QString()});
}

// Setting it also ends the polls already waiting; clearing it affects later calls only. The lock
// is released first because timeOutLongpolls() takes it again.
void FakeDropboxClient::setLongpollsTimeOutAtOnce(bool atOnce) {
    {
        const std::lock_guard lock(m_mutex);
        m_longpollsTimeOutAtOnce = atOnce;
    }
    if (atOnce)
        timeOutLongpolls();
}

// Ends each waiting poll as a normal answer that reports no changes.
void FakeDropboxClient::timeOutLongpolls() {
    {
        const std::lock_guard lock(m_mutex);
        for (Poll &poll : m_polls) {
            auto completion = std::move(poll.completion);
            m_queue.push_back({{DropboxCall::listFolderLongpoll, QString()},
                               [completion] { completion(platform::DropboxLongpollResult{false, {}}, nullptr); }});
        }
        m_polls.clear();
    }
    m_wake.notify_all();
}

// While held, calls still act on the tree and their answers pile up in order. A reply already
// running is not stopped.
void FakeDropboxClient::holdAnswers(bool hold) {
    {
        const std::lock_guard lock(m_mutex);
        m_hold = hold;
    }
    m_wake.notify_all();
}

// Leaves out the answer being delivered and the parked polls, which are not in the queue.
int FakeDropboxClient::heldAnswerCount() const {
    const std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

// The hook runs on the worker before each reply, so blocking in it delays all later answers as
// well.
void FakeDropboxClient::setBeforeAnswer(std::function<void(DropboxCall, const QString &)> hook) {
    const std::lock_guard lock(m_mutex);
    m_beforeAnswer = std::move(hook);
}

QStringList FakeDropboxClient::journal() const {
    const std::lock_guard lock(m_mutex);
    return m_journal;
}

// Clears the call counts and recorded uploads along with the journal, but leaves scripts and
// queued answers in place.
void FakeDropboxClient::clearJournal() {
    const std::lock_guard lock(m_mutex);
    m_journal.clear();
    m_callCounts.clear();
    m_uploads.clear();
}

int FakeDropboxClient::callCount(DropboxCall call) const {
    const std::lock_guard lock(m_mutex);
    return m_callCounts.value(int(call));
}

QList<platform::DropboxUploadArg> FakeDropboxClient::uploadArguments() const {
    const std::lock_guard lock(m_mutex);
    return m_uploads;
}

// Returns false if the client is still busy after ten seconds. Held answers count as idle, and
// parked polls do not matter. Called from a completion it could only time out, since m_busy is set
// there.
bool FakeDropboxClient::waitUntilIdle() const {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::seconds(10), [this] { return !m_busy && (m_queue.empty() || m_hold); });
}

DropboxCallError FakeDropboxClient::notFound() {
    return routeError(R"({".tag":"path","path":{".tag":"not_found"}})", QStringLiteral("path/not_found/"));
}

DropboxCallError FakeDropboxClient::notFile() {
    return routeError(R"({".tag":"path","path":{".tag":"not_file"}})", QStringLiteral("path/not_file/"));
}

DropboxCallError FakeDropboxClient::reset() {
    return routeError(R"({".tag":"reset"})", QStringLiteral("reset/"));
}

// `with` names what is in the way: "file" gives the summary "path/conflict/file/" and the same
// word as the inner tag.
DropboxCallError FakeDropboxClient::writeConflict(const char *with) {
    return routeError(QByteArray(R"({".tag":"path","reason":{".tag":"conflict","conflict":{".tag":")") + with
                          + R"("}},"upload_session_id":"x"})",
                      QStringLiteral("path/conflict/") + QString::fromLatin1(with) + QLatin1Char('/'));
}

DropboxCallError FakeDropboxClient::networkError() {
    return DropboxCallError(DropboxCallError::Kind::network, QStringLiteral("connection dropped"));
}

// -- Clients manager ------------------------------------------------------------

FakeDropboxClientsManager::FakeDropboxClientsManager(std::shared_ptr<FakeDropboxTree> tree)
    : m_tree(std::move(tree)), m_client(std::make_shared<FakeDropboxClient>(m_tree)) {}

FakeDropboxClientsManager::~FakeDropboxClientsManager() = default;

void FakeDropboxClientsManager::setupWithAppKey(const QString &appKey) {
    const std::lock_guard lock(m_mutex);
    m_appKey = appKey;
    ++m_setups;
}

// Null until link() or a successful redirect, and again after unlinkAndResetClients().
std::shared_ptr<platform::DropboxUserClient> FakeDropboxClientsManager::authorizedClient() const {
    const std::lock_guard lock(m_mutex);
    return m_linkedClient;
}

QUrl FakeDropboxClientsManager::beginAuthorization() {
    const std::lock_guard lock(m_mutex);
    if (m_appKey.isEmpty())
        throw platform::Error(QStringLiteral("FakeDropboxClientsManager"), 1, QStringLiteral("No app key"));
    // Each attempt gets a new state, so a redirect that belongs to an earlier attempt no longer
    // matches.
    m_state = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return QUrl(QStringLiteral("https://fake.dropbox.test/oauth2/authorize?client_id=%1&state=%2").arg(m_appKey, m_state));
}

// Returns false, without calling the completion, for a URL that is not the answer to the pending
// authorization; the attempt then stays open. Otherwise the outcome is an error, a success that
// links the client, or a cancel when neither "error" nor "code" is present.
bool FakeDropboxClientsManager::handleRedirectURL(const QUrl &url, RedirectCompletion completion) {
    platform::DropboxOAuthResult result;
    {
        const std::lock_guard lock(m_mutex);
        const QUrlQuery query(url);
        // Compared without case because QUrl gives schemes in lower case, while the app key may
        // hold capitals.
        if (m_appKey.isEmpty() || url.scheme().compare(QStringLiteral("db-") + m_appKey, Qt::CaseInsensitive) != 0
            || m_state.isEmpty() || query.queryItemValue(QStringLiteral("state")) != m_state)
            return false;
        // A state is good for one redirect: the same URL handed in again returns false.
        m_state.clear();
        if (query.hasQueryItem(QStringLiteral("error"))) {
            result.kind = platform::DropboxOAuthResult::Kind::error;
            result.errorKind = query.queryItemValue(QStringLiteral("error"));
            if (query.hasQueryItem(QStringLiteral("error_description")))
                result.errorDescription = query.queryItemValue(QStringLiteral("error_description"));
        } else if (query.hasQueryItem(QStringLiteral("code"))) {
            result.kind = platform::DropboxOAuthResult::Kind::success;
            m_linkedClient = m_client;
        } else {
            result.kind = platform::DropboxOAuthResult::Kind::cancel;
        }
    }
    // Dispatched after the lock is released, so the completion may call the manager again.
    platform::DispatchQueue::global()->async([completion = std::move(completion), result] { completion(result); });
    return true;
}

// Drops only the link. The client object lives on with its journal and scripts, and link() brings
// the same one back.
void FakeDropboxClientsManager::unlinkAndResetClients() {
    const std::lock_guard lock(m_mutex);
    m_linkedClient.reset();
    ++m_unlinks;
}

void FakeDropboxClientsManager::link() {
    const std::lock_guard lock(m_mutex);
    m_linkedClient = m_client;
}

std::shared_ptr<FakeDropboxClient> FakeDropboxClientsManager::client() const { return m_client; }

QString FakeDropboxClientsManager::appKey() const {
    const std::lock_guard lock(m_mutex);
    return m_appKey;
}

// Builds the redirect a browser would deliver for the pending authorization: the caller's items,
// such as a code or an error, followed by the current state. Without a pending authorization the
// URL is empty.
QUrl FakeDropboxClientsManager::redirectURL(const QList<std::pair<QString, QString>> &items) const {
    const std::lock_guard lock(m_mutex);
    if (m_state.isEmpty())
        return {};
    QUrl url(QStringLiteral("db-%1://2/token").arg(m_appKey));
    QUrlQuery query;
    for (const auto &item : items)
        query.addQueryItem(item.first, item.second);
    query.addQueryItem(QStringLiteral("state"), m_state);
    url.setQuery(query);
    return url;
}

int FakeDropboxClientsManager::setupCount() const {
    const std::lock_guard lock(m_mutex);
    return m_setups;
}

int FakeDropboxClientsManager::unlinkCount() const {
    const std::lock_guard lock(m_mutex);
    return m_unlinks;
}

// Installs the manager as the shared one and keeps the one that setShared() hands back.
ScopedDropboxClientsManager::ScopedDropboxClientsManager(std::shared_ptr<platform::DropboxClientsManager> manager)
    : m_previous(platform::DropboxClientsManager::setShared(std::move(manager))) {}

// Puts the previous manager back, so nested scopes have to end in the reverse order of their
// creation.
ScopedDropboxClientsManager::~ScopedDropboxClientsManager() {
    platform::DropboxClientsManager::setShared(std::move(m_previous));
}

} // namespace testdoubles
