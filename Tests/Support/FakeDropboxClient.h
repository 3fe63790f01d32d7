#pragma once
// An in-memory Dropbox for tests of the sync service: a folder tree that
// several clients (several libraries) share, listing cursors and long-polls
// over its change log, scripted failures, and a clients manager that links
// an account through a redirect URL. Every answer comes on the fake's own
// thread, never inside the call, as the real client's do.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include "Platform/Dropbox/DropboxCallError.h"
#include "Platform/Dropbox/DropboxClientsManager.h"
#include "Platform/Dropbox/DropboxUserClient.h"

namespace testdoubles {

/// The calls of the client, to script failures and read the journal.
enum class DropboxCall { listFolder, listFolderContinue, listFolderLongpoll, download, upload, deleteV2 };

/// The shared tree. Paths are case-insensitive, as Dropbox's are: an entry
/// is found by its lower-cased path and keeps the case it was made with.
class FakeDropboxTree {
public:
    struct Entry {
        QString displayPath;
        bool isFolder = false;
        QByteArray contents;
        int revision = 0;
    };

    FakeDropboxTree();
    ~FakeDropboxTree();
    FakeDropboxTree(const FakeDropboxTree &) = delete;
    FakeDropboxTree &operator=(const FakeDropboxTree &) = delete;

    /// Writes a file, making missing parent folders.
    void putFile(const QString &path, const QByteArray &contents);
    void putFolder(const QString &path);
    /// Removes the path and everything below it; false when it is missing.
    bool remove(const QString &path);
    [[nodiscard]] std::optional<Entry> entry(const QString &path) const;
    [[nodiscard]] std::optional<QByteArray> file(const QString &path) const;
    /// Every display path at or below `path`, sorted.
    [[nodiscard]] QStringList paths(const QString &below = QString()) const;
    /// Cursors handed out so far stop working: their next use fails with `reset`.
    void invalidateCursors();

    /// Listing entries per page.
    void setPageSize(int size);

private:
    friend class FakeDropboxClient;
    struct Change {
        qint64 sequence;
        QString lowerPath;
    };
    void recordChange(const QString &lowerPath);   // under m_mutex
    void putFolderLocked(const QString &path);
    /// Tells every client's long-polls that the tree changed.
    void notifyObservers();
    int addObserver(std::function<void()> observer);
    void removeObserver(int identifier);

    mutable std::mutex m_mutex;
    QMap<QString, Entry> m_entries;   // by lower-cased path
    QList<Change> m_changes;
    qint64 m_sequence = 0;
    int m_epoch = 1;
    int m_pageSize = 100;
    std::mutex m_observerMutex;
    QMap<int, std::function<void()>> m_observers;
    int m_nextObserver = 1;
};

/// One linked account's client over a tree.
class FakeDropboxClient final : public platform::DropboxUserClient {
public:
    explicit FakeDropboxClient(std::shared_ptr<FakeDropboxTree> tree);
    ~FakeDropboxClient() override;

    void listFolder(const platform::DropboxListFolderArg &arg,
                    Completion<platform::DropboxListFolderResult> completion) override;
    void listFolderContinue(const QString &cursor, Completion<platform::DropboxListFolderResult> completion) override;
    void listFolderLongpoll(const QString &cursor, int timeoutSeconds,
                            Completion<platform::DropboxLongpollResult> completion) override;
    void download(const QString &path, Completion<platform::DropboxDownloadResult> completion) override;
    void upload(const platform::DropboxUploadArg &arg, const QByteArray &contents,
                Completion<platform::DropboxMetadata> completion) override;
    void deleteV2(const QString &path, Completion<platform::DropboxMetadata> completion) override;

    [[nodiscard]] const std::shared_ptr<FakeDropboxTree> &tree() const { return m_tree; }

    // -- Scripting ------------------------------------------------------------
    /// The next `times` calls of that kind (whose path starts with
    /// `pathPrefix`, when given) fail with `error`.
    void failNext(DropboxCall call, const platform::DropboxCallError &error, int times = 1,
                  const QString &pathPrefix = QString());
    /// The next `times` calls of that kind answer with neither result nor error.
    void answerEmptyNext(DropboxCall call, int times = 1);
    /// Long-polls answer at once with no changes instead of waiting for one
    /// (a poll that timed out).
    void setLongpollsTimeOutAtOnce(bool atOnce);
    /// Ends every waiting long-poll as timed out.
    void timeOutLongpolls();
    /// While held, answers queue up unsent (to see how many are in flight).
    void holdAnswers(bool hold);
    [[nodiscard]] int heldAnswerCount() const;
    /// Runs before every answer leaves; tests use it to act between answers.
    void setBeforeAnswer(std::function<void(DropboxCall call, const QString &path)> hook);

    /// "listFolder /sync", "download /sync/S1/C1", … in call order.
    [[nodiscard]] QStringList journal() const;
    void clearJournal();
    [[nodiscard]] int callCount(DropboxCall call) const;
    /// The upload arguments, in call order.
    [[nodiscard]] QList<platform::DropboxUploadArg> uploadArguments() const;
    /// Waits (up to a few seconds) until no answer is queued or being given.
    bool waitUntilIdle() const;

    // Route errors as the API gives them.
    [[nodiscard]] static platform::DropboxCallError notFound();
    [[nodiscard]] static platform::DropboxCallError notFile();
    [[nodiscard]] static platform::DropboxCallError reset();
    [[nodiscard]] static platform::DropboxCallError writeConflict(const char *with = "file");
    [[nodiscard]] static platform::DropboxCallError networkError();

private:
    struct Scripted {
        DropboxCall call;
        std::optional<platform::DropboxCallError> error;   // none: an empty answer
        int times;
        QString pathPrefix;
    };
    struct Poll {
        qint64 sequence;
        QString lowerPath;
        Completion<platform::DropboxLongpollResult> completion;
    };
    /// Records the call; the scripted failure it meets, if any (answered already).
    template <typename Result>
    bool takeScripted(DropboxCall call, const QString &path, const Completion<Result> &completion);
    void answer(DropboxCall call, const QString &path, std::function<void()> reply);
    void run();
    void checkPolls();

    std::shared_ptr<FakeDropboxTree> m_tree;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    mutable std::condition_variable m_idle;
    std::deque<std::pair<std::pair<DropboxCall, QString>, std::function<void()>>> m_queue;
    QList<Poll> m_polls;
    QList<Scripted> m_scripted;
    QStringList m_journal;
    QList<platform::DropboxUploadArg> m_uploads;
    QHash<int, int> m_callCounts;
    std::function<void(DropboxCall, const QString &)> m_beforeAnswer;
    bool m_hold = false;
    bool m_longpollsTimeOutAtOnce = false;
    bool m_busy = false;
    bool m_stopping = false;
    int m_observer = 0;
    std::thread m_thread;
};

/// Links one account (a FakeDropboxClient over a tree) through the redirect
/// URL "db-<app key>://2/token?code=…&state=…" as the OAuth answer comes back.
class FakeDropboxClientsManager final : public platform::DropboxClientsManager {
public:
    explicit FakeDropboxClientsManager(std::shared_ptr<FakeDropboxTree> tree);
    ~FakeDropboxClientsManager() override;

    void setupWithAppKey(const QString &appKey) override;
    [[nodiscard]] std::shared_ptr<platform::DropboxUserClient> authorizedClient() const override;
    [[nodiscard]] QUrl beginAuthorization() override;
    bool handleRedirectURL(const QUrl &url, RedirectCompletion completion) override;
    void unlinkAndResetClients() override;

    /// Links at once, as a token kept from an earlier run does.
    void link();
    [[nodiscard]] std::shared_ptr<FakeDropboxClient> client() const;
    [[nodiscard]] QString appKey() const;
    /// The redirect URL of the linking under way with these query items
    /// ("code", "error", "error_description"); empty without one.
    [[nodiscard]] QUrl redirectURL(const QList<std::pair<QString, QString>> &items) const;
    [[nodiscard]] int setupCount() const;
    [[nodiscard]] int unlinkCount() const;

private:
    std::shared_ptr<FakeDropboxTree> m_tree;
    mutable std::mutex m_mutex;
    QString m_appKey;
    QString m_state;
    std::shared_ptr<FakeDropboxClient> m_linkedClient;
    std::shared_ptr<FakeDropboxClient> m_client;   // made once, kept for its journal
    int m_setups = 0;
    int m_unlinks = 0;
};

/// Installs a manager as the shared one for a scope, restoring the old one.
class ScopedDropboxClientsManager {
public:
    explicit ScopedDropboxClientsManager(std::shared_ptr<platform::DropboxClientsManager> manager);
    ~ScopedDropboxClientsManager();
    ScopedDropboxClientsManager(const ScopedDropboxClientsManager &) = delete;
    ScopedDropboxClientsManager &operator=(const ScopedDropboxClientsManager &) = delete;

private:
    std::shared_ptr<platform::DropboxClientsManager> m_previous;
};

} // namespace testdoubles
